#pragma once

// The progress window of the file commands: a caption-less box with one
// line of large text, shown while a file is read, converted or written.
// A conversion, which can take long, gets a Cancel button (and Esc).

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace documents {

class Form31 : public QWidget {
    Q_OBJECT
public:
    explicit Form31(QWidget* parent = nullptr);

    // Shows the window (centred the first time) with caption, and repaints it.
    void showWith(const QString& caption);
    // The same, with a Cancel button that runs onCancel; the other windows
    // take no input meanwhile. Ends with the next showWith() or hide().
    void showCancellable(const QString& caption, std::function<void()> onCancel);
    // The caption followed by how much is done ("Loading File. 42%"), repainted at once.
    void setProgress(int percent);
    // Cancel greys out and Esc does nothing until the window is hidden.
    void disableCancel();

    QLabel* Label1 = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();
    void setCancellable(bool on);

    bool placed_ = false;
    QString caption_;
    std::function<void()> onCancel_;
};

} // namespace documents
