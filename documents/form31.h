#pragma once

// The progress window of the file commands: a caption-less box with one
// line of large text, shown while a file is read, converted or written.
// A conversion, or a load that takes long, gets a Cancel button (and Esc):
// the box then takes the keyboard and the program's other windows take no
// input, and it gives the keyboard back to the window it took it from when
// it hides. Only a click on Cancel or Esc cancels: other keys typed at the
// box are dropped, as the other windows drop theirs. It changes in place: a box that went away and came back would
// look, for that moment, as if the load were over.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace orvello {
class InputHold;
}

namespace platform {
class Screens;
}

namespace documents {

class Form31 : public QWidget {
    Q_OBJECT
public:
    // With screens, the box centres on their dialog area; else on the primary screen.
    explicit Form31(platform::Screens* screens = nullptr, QWidget* parent = nullptr);
    ~Form31() override;

    // Shows the window (centred the first time) with caption, and repaints it.
    void showWith(const QString& caption);
    // The same, with a Cancel button that runs onCancel; the other windows
    // take no input meanwhile, and Esc in any of them cancels too. Ends with
    // the next showWith() or hide().
    void showCancellable(const QString& caption, std::function<void()> onCancel);
    // The caption followed by how much is done ("Loading File. 42%"), repainted at once.
    void setProgress(int percent);
    // Cancel greys out and Esc does nothing until the window is hidden; the
    // other windows still take no input.
    void disableCancel();
    // Whether the other windows take no input now.
    bool holdsOtherWindows() const { return holding_; }
    // Runs whenever the box goes off the screen.
    void setOnHidden(std::function<void()> onHidden) { onHidden_ = std::move(onHidden); }

    QLabel* Label1 = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();
    void setCancellable(bool on);
    void releaseOtherWindows();
    void showBox();
    void handBackKeyboard();

    platform::Screens* screens_ = nullptr;
    bool placed_ = false;
    bool holding_ = false;
    QPointer<QWidget> keyboardOwner_; // the active window when the box showed
    std::vector<std::unique_ptr<orvello::InputHold>> holds_;
    QString caption_;
    std::function<void()> onCancel_;
    std::function<void()> onHidden_;
};

} // namespace documents
