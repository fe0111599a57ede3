#pragma once

// Keys typed at a window the operator has just left reach the window that
// takes its place. The desktop moves the keyboard focus only once the next
// window is shown and active: keys typed in between are addressed to the old
// window, which would drop them. They are held and go, in the order typed, to
// the next window: the program's active window once there is one (a closed
// dialog's keys go to the window below it), or for a window left explicitly
// (one still on screen), the target named for it, once that is active with no
// modal window above it. Keys typed at the next window meanwhile queue behind
// them.
//
// While the target starts up, the keys typed so far are on their way to it,
// whatever window the desktop hands them to: a modal window the start-up
// shows over it (a notice) takes only the keys typed once it is on screen,
// and the others wait for the target. Keys addressed to the target itself
// wait for it too.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QKeyEvent;

namespace platform {

class KeyHandOff final : public QObject, public QAbstractNativeEventFilter {
public:
    KeyHandOff();
    ~KeyHandOff() override;
    KeyHandOff(const KeyHandOff&) = delete;
    KeyHandOff& operator=(const KeyHandOff&) = delete;

    // From now on keys addressed to `window`, though it is still shown, are
    // the target's.
    void leave(QWidget& window);
    // The window the keys of the windows left explicitly are for; its
    // start-up begins.
    void setTarget(QWidget& target);
    // The target's start-up is over: a window shown over it from now on is
    // one the operator asked for, and takes every key typed at it.
    void targetStarted();
    // Keys held and not yet delivered.
    std::size_t held() const { return held_.size(); }

    // On X11: hears the moment a start-up window went on screen, and hands
    // it the keys the desktop sends to the windows it blocks, which Qt would
    // drop.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    struct Held {
        std::unique_ptr<QKeyEvent> key;
        bool forTarget = false; // else for whichever window is active
    };
    // A window shown over the target during its start-up, and when it went on
    // screen: keys queued before then were typed before it.
    struct Cover {
        QPointer<QWidget> window;
        bool exposed = false;
        bool queuePassed = false;      // everything queued at the exposure has been served
        std::uint32_t xWindow = 0;     // X11: the window whose property change marks the time
        bool xTimeKnown = false;
        std::uint32_t xTime = 0;       // X11: the server's time at the exposure
    };

    // A key the desktop sent to the target or a window left for it while a
    // start-up window blocked them, given to that window instead.
    struct Redirected {
        std::uint32_t time = 0;
        std::uint32_t code = 0;
        bool press = false;
    };

    bool leftExplicitly(const QWidget* window) const;
    // Where a held key goes now; null while it must wait.
    QWidget* destination(const Held& held) const;
    void deliver();
    void coverShown(QWidget& window);
    void coverExposed(Cover& cover);
    Cover* coverOf(const QWidget* window);
    // The start-up window on screen now, if any.
    const Cover* coverUp() const;
    // Whether X11 window `id` is the target's or that of a window left for it.
    bool waitsForTarget(std::uint32_t id) const;
    bool redirectedFromTarget(const QKeyEvent& key);
    // Whether the key was typed before `cover` went on screen.
    static bool typedBefore(const Cover& cover, const QKeyEvent& key);
    // Whether a key addressed to `window` is the target's because it was on
    // its way there during the start-up.
    bool forTargetDuringStartUp(const QWidget* window, const QKeyEvent& key);

    std::vector<QPointer<QWidget>> left_;
    QPointer<QWidget> target_;
    bool startingUp_ = false;
    std::vector<Cover> covers_;
    std::vector<int> keysDownForTarget_; // a key pressed for the target is released there too
    std::vector<Redirected> redirected_;
    std::uint32_t markAtom_ = 0;         // X11
    std::deque<Held> held_;
    bool delivering_ = false;
};

} // namespace platform
