#pragma once

// Keys typed at a window the operator has just left reach the window that
// takes its place. The desktop moves the keyboard focus only once the next
// window is shown and active: keys typed in between are addressed to the old
// window, which would drop them. They are held and go, in the order typed, to
// the next window: the program's active window once there is one (a closed
// dialog's keys go to the window below it), or for a window left explicitly
// (one still on screen), the target named for it, once that is active with no
// modal window above it. Keys typed at the next window meanwhile queue behind
// them; a window shown over the target meanwhile takes its own.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

class QKeyEvent;

namespace platform {

class KeyHandOff final : public QObject {
public:
    KeyHandOff();
    ~KeyHandOff() override;
    KeyHandOff(const KeyHandOff&) = delete;
    KeyHandOff& operator=(const KeyHandOff&) = delete;

    // From now on keys addressed to `window`, though it is still shown, are
    // the target's.
    void leave(QWidget& window);
    // The window the keys of the windows left explicitly are for.
    void setTarget(QWidget& target);

    // Keys held and not yet delivered.
    std::size_t held() const { return held_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        std::unique_ptr<QKeyEvent> key;
        bool forTarget = false; // else for whichever window is active
    };

    bool leftExplicitly(const QWidget* window) const;
    // Where a held key goes now; null while it must wait.
    QWidget* destination(const Held& held) const;
    void deliver();

    std::vector<QPointer<QWidget>> left_;
    QPointer<QWidget> target_;
    std::deque<Held> held_;
    bool delivering_ = false;
};

} // namespace platform
