#pragma once

// A window that takes no input for a while, as a disabled window of the
// system would, but without greying it: keys, clicks, the wheel, drops and
// shortcuts addressed to the window, its children and its pop-ups (menus, a
// list's drop-down) are dropped. Everything else (paint, closes from the
// window manager, timers) goes on. Windows of their own that the held window
// opens (dialogs) are not held.

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

namespace orvello {

class InputHold final : public QObject {
public:
    explicit InputHold(QWidget& window);
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // From now on keys are kept, not dropped; the rest of the input still is.
    void keepKeys() { keeping_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether input for receiver goes to the held window.
    bool holds(const QObject* receiver) const;

    QWidget& window_;
    QPointer<QWidget> alive_; // the window may go before its hold
    bool keeping_ = false;
    std::vector<std::unique_ptr<QKeyEvent>> kept_;
};

} // namespace orvello
