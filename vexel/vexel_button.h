#pragma once

#include "vexel/vexel.h"

#include <QWidget>

class QTimer;

namespace vexel {

// A Vexel button in a window: owns the control, forwards the window's events
// to it and shows its image. Properties and methods are reached through
// control(); the events arrive as the signals below, connected directly, so
// their handlers run before the control goes on and may change the
// arguments. A Click handler may delete the window that holds this button.
class VEXEL_EXPORT VexelButton : public QWidget {
    Q_OBJECT
public:
    explicit VexelButton(QWidget* parent = nullptr);
    ~VexelButton() override;

    Vexel& control() { return *control_; }
    const Vexel& control() const { return *control_; }

    // The window; what hWnd names.
    QWidget* hWnd() { return this; }

    // Whether the container shows this button as its default button.
    void setDisplayAsDefault(bool on);
    // Longest time from a sign that the cursor may have left (a leave event,
    // a move out of the shape, a hide) to the check that ends the hover (3 ms).
    int overTimerInterval() const;

signals:
    void Click();
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    void KeyPress(short& KeyAscii);
    void KeyDown(short& KeyCode, short& Shift);
    void KeyUp(short& KeyCode, short& Shift);
    void MouseOver();
    void MouseOut();
    // The stored design changed; the property's stored name.
    void PropertyChanged(const QString& storedName);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    VEXEL_HIDDEN bool isSecondPress(const QMouseEvent* e);
    VEXEL_HIDDEN void checkHoverSoon();

    class Host;
    friend class Host;
    class HoverWatch;
    friend class HoverWatch;

    std::unique_ptr<Host> host_;
    std::unique_ptr<Vexel> control_;
    QTimer* overTimer_ = nullptr;
    HoverWatch* hoverWatch_ = nullptr;
    int shortcutId_ = 0;
    bool displayAsDefault_ = false;
    bool doubleClicked_ = false;
    bool hoverWatched_ = false;
    std::optional<QPoint> eventCursor_;
    struct Press {
        Qt::MouseButton button = Qt::NoButton;
        ulong time = 0;
        QPoint global;
        bool wasSecond = false;
    } lastPress_;
};

} // namespace vexel
