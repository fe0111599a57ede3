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
// wait for it too. Held keys for the target keep the order of their typing
// (the server's time), also when one comes back late.
//
// A window of the program that goes while it has the keyboard hands it
// straight to the window that takes its place (the window below it, else the
// target, else the one active before it), in the server, before the window
// is taken off the screen: the desktop would otherwise move the keyboard in
// its own time, and a key typed meanwhile reach no window at all. No grab is
// taken, so the desktop's own keys (Alt+F4) keep working throughout. A key
// typed at a window the program has since destroyed (a dialog deleted as it
// closes) goes to the window that has the keyboard now, in its place.
//
// A modal window that opens takes the keys typed at the window below until
// the desktop gives it the keyboard (the server addresses them there, and Qt
// would drop them), in the order typed; one the operator opens with a key or
// a click takes every key typed after that one. Keys typed before it stay
// where they were typed.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QInputEvent;
class QKeyEvent;
class QWindow;

namespace platform {

class Clock;
class EventPump;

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
    // Whether keys typed are still on their way to a window: held, or kept
    // from Qt to be sent again. Reaches the KeyHandOff of the program; false
    // where there is none.
    static bool keysOnTheirWay(QWidget& window);

    // The program has decided that `window` goes (an answer given, a run
    // ended) though it is still on screen: keys addressed to it from now on,
    // until it is shown again, are held for the window that has the keyboard
    // next, as those typed once it has gone. Reaches the KeyHandOff of the
    // program, whichever code decides.
    static void windowLeaving(QWidget& window);
    // On X11, where the desktop puts a window on the screen in its own time:
    // delivers events until `window` is there, for at most about a second,
    // so that a window of the program going after it hands it the keyboard
    // directly. Elsewhere it returns at once.
    static void waitOnScreen(QWidget& window, Clock& clock, EventPump& pump);

    // An X11 key event as the server sends it (32 bytes).
    using XKeyEvent = std::array<char, 32>;
    // Where the keys kept from Qt are sent again; the X server unless set.
    void setResender(std::function<void(const XKeyEvent&)> resender) { resender_ = std::move(resender); }

    // On X11: hears the moment a start-up window went on screen, follows
    // the keyboard's focus as Qt does, and keeps the keys that Qt would drop
    // for a window the start-up window blocks (the desktop passes the
    // keyboard on through the editor for a moment), to send them again once
    // the keyboard has reached a window that takes them.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    // X11: a key Qt was given, and the window Qt gives it to.
    struct Passed {
        XKeyEvent raw;
        std::uint32_t to = 0;
    };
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

    bool leftExplicitly(const QWidget* window) const;
    bool leaving(const QWidget* window) const;
    // Where a held key goes now; null while it must wait.
    QWidget* destination(const Held& held) const;
    void deliver();
    void coverShown(QWidget& window);
    void coverExposed(Cover& cover);
    Cover* coverOf(const QWidget* window);
    // The window that takes the keyboard when `going` goes; null when none is on screen.
    QWidget* successorOf(const QWidget& going) const;
    // X11: gives the keyboard to the successor of `going`, which is on its way off the screen.
    void handFocusOn(const QWidget& going);
    // X11: the window that takes keys now (null when none is up).
    QWindow* keyboardWindow() const;
    void noteActive(QWidget& window);
    // Whether the release of this press is held for the target already.
    bool releaseHeld(const QKeyEvent& press) const;
    // X11: a key Qt would drop is kept and sent again through the server once
    // the keyboard has reached a window that takes it.
    void keepToResend(const void* xcbKeyEvent);
    void resendWaiting();
    static constexpr std::size_t kMostWaiting = 256;
    // X11: the keys Qt has been given and not yet served, as far as known.
    void notePassed(const void* xcbKeyEvent, std::uint32_t to);
    void noteServed(const QInputEvent& event);
    static constexpr std::size_t kMostPassed = 128;
    // A modal window opens: keys typed at the window below are its own until
    // it has had the keyboard.
    void opened(QWidget& window);
    bool opening() const;
    // The keys given to Qt before a window opened that Qt drops under it wait
    // to be sent again, ahead of those kept since.
    void settleDoomed();
    // Whether the key was typed before `cover` went on screen.
    static bool typedBefore(const Cover& cover, const QKeyEvent& key);
    // Whether a key addressed to `window` is the target's because it was on
    // its way there during the start-up.
    bool forTargetDuringStartUp(const QWidget* window, const QKeyEvent& key);

    std::vector<QPointer<QWidget>> left_;
    std::vector<QPointer<QWidget>> leaving_; // until shown again
    QPointer<QWidget> target_;
    bool startingUp_ = false;
    std::vector<Cover> covers_;
    std::vector<int> keysDownForTarget_; // a key pressed for the target is released there too
    std::vector<XKeyEvent> waiting_;
    std::function<void(const XKeyEvent&)> resender_;
    std::uint32_t markAtom_ = 0;         // X11
    std::uint32_t markWindow_ = 0;       // X11: a window of our own whose property change follows keys sent again
    int resending_ = 0;                  // X11: batches of keys sent again on their way back; later keys queue behind them
    std::deque<Passed> passed_;          // X11: given to Qt, in order, not known to be served
    std::vector<Passed> doomed_;         // X11: given to Qt before a window opened over theirs
    bool servedTimeKnown_ = false;
    std::uint32_t servedTime_ = 0;       // the server's time of the latest input Qt has served
    QPointer<QWidget> opening_;          // a modal window opened that has not had the keyboard yet
    bool servingInput_ = false;          // a key or click of the operator is being served
    std::uint32_t xFocus_ = 0;           // X11: the window the focus events gave the keyboard last
    std::vector<QPointer<QWidget>> activeOrder_; // windows of the program in the order they were last active
    std::deque<Held> held_;
    bool delivering_ = false;
};

} // namespace platform
