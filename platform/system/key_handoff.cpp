#include "platform/system/key_handoff.h"

#include "platform/system/clock.h"
#include "platform/system/event_pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <xcb/xcb.h>

namespace platform {

namespace {

// The top-level widget whose window `window` is, or lies in: a key reaches
// a native child (a view of the prompter) where the pointer is, when the
// desktop gives the keyboard to no window.
QWidget* widgetOf(const QObject* window)
{
    const auto* handle = qobject_cast<const QWindow*>(window);
    while (handle && handle->parent())
        handle = handle->parent();
    if (!handle)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == handle)
            return w;
    return nullptr;
}

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

xcb_connection_t* xConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Whether Qt drops input for `window`: a modal window other than its own
// blocks it.
bool blockedByModal(const QWindow* window)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!window || !modal || window == modal)
        return false;
    // As for Qt: windows of these kinds take their input whatever is modal.
    const Qt::WindowType type = window->type();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return false;
    for (const QWindow* p = window->transientParent(); p; p = p->transientParent())
        if (p == modal)
            return false;
    if (modal->modality() == Qt::ApplicationModal)
        return true;
    for (const QWindow* p = modal->transientParent(); p; p = p->transientParent())
        if (p == window)
            return true;
    return false;
}

// How long after `since` the X server's time `at` is: negative when before.
// The server's times wrap around after 49 days.
std::int32_t serverTimeAfter(std::uint64_t at, std::uint64_t since)
{
    return std::int32_t(std::uint32_t(at) - std::uint32_t(since));
}

QWindow* windowOfId(std::uint32_t id)
{
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == id)
            return w;
    return nullptr;
}

// Served once everything queued before it has been: the events typed before
// a window went on screen.
const QEvent::Type kQueueMark = QEvent::Type(QEvent::registerEventType());

struct QueueMark final : QEvent {
    explicit QueueMark(const QWidget* window)
        : QEvent(kQueueMark)
        , window(window)
    {
    }
    const QWidget* window;
};

// Sent to a window the program has decided to take off the screen.
const QEvent::Type kLeaving = QEvent::Type(QEvent::registerEventType());
// Sent to ask whether keys are on their way; accepted when they are.
const QEvent::Type kKeysOnTheirWay = QEvent::Type(QEvent::registerEventType());

bool isPress(QEvent::Type type) { return type == QEvent::KeyPress || type == QEvent::ShortcutOverride; }

const xcb_key_press_event_t& keyOf(const KeyHandOff::XKeyEvent& raw)
{
    return *reinterpret_cast<const xcb_key_press_event_t*>(raw.data());
}

} // namespace

void KeyHandOff::windowLeaving(QWidget& window)
{
    QEvent leaving(kLeaving);
    QCoreApplication::sendEvent(&window, &leaving);
}

bool KeyHandOff::keysOnTheirWay(QWidget& window)
{
    QEvent ask(kKeysOnTheirWay);
    ask.ignore();
    QCoreApplication::sendEvent(&window, &ask);
    return ask.isAccepted();
}

void KeyHandOff::waitOnScreen(QWidget& window, Clock& clock, EventPump& pump)
{
    if (!xConnection())
        return;
    const std::int64_t step = clock.frequency() / 100;
    for (int k = 0; k < 100; ++k) {
        const QWindow* handle = window.windowHandle();
        if (!window.isVisible() || (handle && handle->isExposed()))
            return;
        pump.waitUntil(clock.counter() + step);
    }
}

KeyHandOff::KeyHandOff()
{
    // Application-wide: a key addressed to a window is seen before the
    // window hands it to its focus widget.
    QCoreApplication::instance()->installEventFilter(this);
    // On X11 a key carries the server's time of its typing, and keys reach
    // the program long after when it is busy: the server's time of a
    // property change on a window tells which keys came before it showed.
    if (xcb_connection_t* c = xConnection()) {
        const char name[] = "_KEY_HANDOFF_MARK";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        markAtom_ = reply ? reply->atom : 0;
        std::free(reply);
        if (markAtom_ != 0) {
            // Keys sent again come back before a property change requested
            // after them: a window of our own, which no one else touches.
            if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data) {
                markWindow_ = xcb_generate_id(c);
                const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_create_window(c, XCB_COPY_FROM_PARENT, markWindow_, screen->root, -1, -1, 1, 1, 0,
                                  XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
            }
            QCoreApplication::instance()->installNativeEventFilter(this);
            connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
                if (now && !blockedByModal(now))
                    resendWaiting();
            });
        }
    }
}

KeyHandOff::~KeyHandOff()
{
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    if (xcb_connection_t* c = markWindow_ != 0 ? xConnection() : nullptr) {
        xcb_destroy_window(c, markWindow_);
        xcb_flush(c);
    }
}

void KeyHandOff::leave(QWidget& window)
{
    if (!leftExplicitly(&window))
        left_.emplace_back(&window);
}

void KeyHandOff::setTarget(QWidget& target)
{
    target_ = &target;
    startingUp_ = true;
    deliver();
}

void KeyHandOff::targetStarted()
{
    startingUp_ = false;
    covers_.clear();
    keysDownForTarget_.clear();
    resendWaiting();
}

bool KeyHandOff::leftExplicitly(const QWidget* window) const
{
    return std::any_of(left_.begin(), left_.end(), [&](const QPointer<QWidget>& w) { return w == window; });
}

bool KeyHandOff::leaving(const QWidget* window) const
{
    return std::any_of(leaving_.begin(), leaving_.end(), [&](const QPointer<QWidget>& w) { return w == window; });
}

QWidget* KeyHandOff::destination(const Held& held) const
{
    if (held.forTarget) {
        const bool ready = target_ && target_->isVisible() && target_->isActiveWindow()
                           && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
        return ready ? target_.data() : nullptr;
    }
    // Not a window a modal one blocks: a window the keys' window opened (a
    // question's answer that opens a dialog) takes them once it is active.
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() && !leftExplicitly(active) && !leaving(active)
                   && !blockedByModal(active->windowHandle())
               ? active
               : nullptr;
}

void KeyHandOff::deliver()
{
    if (delivering_)
        return;
    delivering_ = true;
    // One at a time and in order: a key may open a window of its own, and
    // the rest wait until their window is active again.
    while (!held_.empty()) {
        QWidget* to = destination(held_.front());
        if (!to || !to->windowHandle())
            break;
        const std::unique_ptr<QKeyEvent> key = std::move(held_.front().key);
        held_.pop_front();
        QCoreApplication::sendEvent(to->windowHandle(), key.get());
    }
    delivering_ = false;
}

KeyHandOff::Cover* KeyHandOff::coverOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    const auto it = std::find_if(covers_.begin(), covers_.end(), [&](const Cover& c) { return c.window == window; });
    return it != covers_.end() ? &*it : nullptr;
}

void KeyHandOff::coverShown(QWidget& window)
{
    // Shown again: it is on screen anew once exposed again.
    std::erase_if(covers_, [&](const Cover& c) { return !c.window || c.window == &window; });
    covers_.push_back({&window});
}

void KeyHandOff::coverExposed(Cover& cover)
{
    cover.exposed = true;
    QCoreApplication::postEvent(this, new QueueMark(cover.window));
    if (xcb_connection_t* c = markAtom_ != 0 ? xConnection() : nullptr) {
        cover.xWindow = std::uint32_t(cover.window->winId());
        // Appending nothing changes nothing but is reported, with the time.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, cover.xWindow, markAtom_, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
    }
}

void KeyHandOff::customEvent(QEvent* event)
{
    if (event->type() != kQueueMark)
        return;
    if (Cover* cover = coverOf(static_cast<QueueMark*>(event)->window))
        cover->queuePassed = true;
}

void KeyHandOff::keepToResend(const void* xcbKeyEvent)
{
    if (waiting_.size() >= kMostWaiting)
        return; // dropped, as Qt would have
    XKeyEvent raw{};
    static_assert(sizeof(xcb_key_press_event_t) == std::tuple_size_v<XKeyEvent>);
    std::memcpy(raw.data(), xcbKeyEvent, raw.size());
    waiting_.push_back(raw);
}

void KeyHandOff::settleDoomed()
{
    // Qt drops those whose window a modal one blocks; the others it serves.
    std::vector<XKeyEvent> dropped;
    for (const Passed& p : doomed_)
        if (blockedByModal(windowOfId(p.to)))
            dropped.push_back(p.raw);
    doomed_.clear();
    waiting_.insert(waiting_.begin(), dropped.begin(), dropped.end());
    if (waiting_.size() > kMostWaiting)
        waiting_.resize(kMostWaiting);
}

void KeyHandOff::resendWaiting()
{
    // The keyboard has reached a window that takes keys: the one opened has had it.
    opening_ = nullptr;
    settleDoomed();
    if (waiting_.empty())
        return;
    std::vector<XKeyEvent> keys;
    keys.swap(waiting_);
    if (resender_) {
        for (const XKeyEvent& key : keys)
            resender_(key);
        return;
    }
    xcb_connection_t* c = xConnection();
    if (!c)
        return;
    for (XKeyEvent& raw : keys) {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(raw.data());
        key->response_type &= 0x7f;
        xcb_send_event(c, 0, key->event, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE, raw.data());
    }
    if (markWindow_ != 0) {
        // Keys read meanwhile were typed after these: they queue behind them.
        ++resending_;
        xcb_change_property(c, XCB_PROP_MODE_APPEND, markWindow_, markAtom_, XCB_ATOM_STRING, 8, 0, nullptr);
    }
    xcb_flush(c);
}

void KeyHandOff::notePassed(const void* xcbKeyEvent, std::uint32_t to)
{
    Passed p;
    std::memcpy(p.raw.data(), xcbKeyEvent, p.raw.size());
    p.to = to;
    passed_.push_back(p);
    if (passed_.size() > kMostPassed)
        passed_.pop_front();
}

void KeyHandOff::noteServed(const QInputEvent& event)
{
    const auto time = std::uint32_t(event.timestamp());
    if (time == 0)
        return;
    if (!servedTimeKnown_ || serverTimeAfter(time, servedTime_) > 0)
        servedTime_ = time;
    servedTimeKnown_ = true;
    if (!isKey(event.type())) {
        // Served in order: the keys typed before it have been served.
        std::erase_if(passed_, [&](const Passed& p) { return serverTimeAfter(keyOf(p.raw).time, time) < 0; });
        return;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    const auto same = [&](const Passed& p) {
        const xcb_key_press_event_t& raw = keyOf(p.raw);
        return raw.time == time && raw.detail == key.nativeScanCode()
               && ((raw.response_type & 0x7f) == XCB_KEY_PRESS) == isPress(event.type());
    };
    // Served in order: those given before it that Qt did not hand on, it dropped.
    if (const auto it = std::find_if(passed_.begin(), passed_.end(), same); it != passed_.end())
        passed_.erase(passed_.begin(), std::next(it));
    // Served after all, though a window opened over its own.
    std::erase_if(doomed_, same);
}

bool KeyHandOff::opening() const { return opening_ && opening_->isVisible(); }

void KeyHandOff::opened(QWidget& window)
{
    opening_ = &window;
    // Given to Qt after the key or click that opens it, not served yet: Qt
    // serves them once the window blocks theirs, and drops them. (A window
    // the program opens of itself, after a load say, has no such key: what
    // Qt was given before it, another filter may have taken unseen.)
    if (servingInput_ || delivering_)
        for (const Passed& p : passed_)
            if (!servedTimeKnown_ || serverTimeAfter(keyOf(p.raw).time, servedTime_) > 0)
                doomed_.push_back(p);
    passed_.clear();
}

bool KeyHandOff::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) {
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        // A key typed at a window that was destroyed before the key came in
        // (a dialog deleted as it closes) would be dropped: it goes to the
        // window that has the keyboard now, in its place among the keys.
        if (!windowOfId(key->event))
            if (const QWindow* now = keyboardWindow())
                key->event = xcb_window_t(now->winId());
        // Qt gives a key to the window it has seen take the keyboard last (as
        // the server's focus events, in their order, tell), else to the one
        // addressed, and drops it there when a start-up window blocks that
        // one: for the moment the desktop passes the keyboard on through the
        // editor. Kept, the key is sent again once the keyboard has moved on,
        // with the time of its typing, and waits in its place.
        const std::uint32_t to = xFocus_ != 0 ? xFocus_ : key->event;
        // A window opened before the desktop gives it the keyboard: the keys
        // typed at the window below are its own.
        if ((startingUp_ || opening()) && blockedByModal(windowOfId(to))) {
            keepToResend(key);
            return true;
        }
        // Keys sent again are on their way back: one typed after them waits its turn.
        if (resending_ > 0 && !(event->response_type & 0x80)) {
            keepToResend(key);
            return true;
        }
        notePassed(key, to);
        return false;
    }
    if (kind == XCB_FOCUS_IN || kind == XCB_FOCUS_OUT) {
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        if (focus->detail != XCB_NOTIFY_DETAIL_POINTER) {
            if (kind == XCB_FOCUS_IN) {
                xFocus_ = focus->event;
                // At once, so that the keys kept come back among those typed after them.
                if (!blockedByModal(windowOfId(xFocus_)))
                    resendWaiting();
            } else if (focus->event == xFocus_) {
                xFocus_ = 0;
            }
        }
        return false;
    }
    if (kind != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->atom != markAtom_)
        return false;
    if (change->window == markWindow_ && markWindow_ != 0) {
        // Every key sent again is back: those kept meanwhile follow them.
        --resending_;
        if (resending_ == 0 && !waiting_.empty() && !blockedByModal(windowOfId(xFocus_)))
            resendWaiting();
        return true;
    }
    for (Cover& cover : covers_) {
        if (cover.xWindow == change->window && !cover.xTimeKnown) {
            cover.xTime = change->time;
            cover.xTimeKnown = true;
        }
    }
    return true;
}

bool KeyHandOff::typedBefore(const Cover& cover, const QKeyEvent& key)
{
    if (!cover.exposed)
        return true;
    if (cover.xWindow != 0 && key.timestamp() != 0)
        return !cover.xTimeKnown || serverTimeAfter(key.timestamp(), cover.xTime) < 0;
    return !cover.queuePassed;
}

bool KeyHandOff::forTargetDuringStartUp(const QWidget* window, const QKeyEvent& key)
{
    if (!startingUp_ || !target_)
        return false;
    // Keys typed at the target wait for it as those of the window left, unless
    // it takes them now and nothing typed earlier waits.
    if (window == target_)
        return !held_.empty() || !destination(Held{nullptr, true});
    const Cover* cover = coverOf(window);
    return cover && typedBefore(*cover, key);
}

QWidget* KeyHandOff::successorOf(const QWidget& going) const
{
    // Another modal window still up blocks the windows below it (every
    // other one, when modal to the application): the keyboard goes to it
    // rather than to one it blocks.
    const auto below = [](const QWidget* lower, const QWidget* upper) {
        for (const QWidget* p = upper->parentWidget(); p; p = p->parentWidget())
            if (p->window() == lower)
                return true;
        return false;
    };
    const auto blockedBesides = [&](const QWidget* w) {
        for (const QWidget* m : QApplication::topLevelWidgets()) {
            if (m == &going || m == w || !m->isVisible() || m->windowModality() == Qt::NonModal || below(m, w))
                continue;
            if (m->windowModality() == Qt::ApplicationModal || below(w, m))
                return true;
        }
        return false;
    };
    const auto takes = [&](QWidget* w) {
        return w && w != &going && w->isWindow() && w->isVisible() && !w->testAttribute(Qt::WA_WState_Hidden)
               && !leftExplicitly(w) && !leaving(w) && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip
               && !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus) && !blockedBesides(w);
    };
    if (const QWidget* parent = going.parentWidget(); parent && takes(parent->window()))
        return parent->window();
    if (takes(target_))
        return target_;
    for (auto it = activeOrder_.rbegin(); it != activeOrder_.rend(); ++it)
        if (takes(*it))
            return *it;
    return nullptr;
}

void KeyHandOff::handFocusOn(const QWidget& going)
{
    // The window had the keyboard and is being taken off the screen now:
    // given straight to the next window, the keyboard never passes through
    // no window while the desktop notices and moves it.
    xcb_connection_t* c = xConnection();
    QWidget* next = c ? successorOf(going) : nullptr;
    const QWindow* handle = next ? next->windowHandle() : nullptr;
    if (!handle || !handle->handle() || !handle->isExposed())
        return; // not on the screen yet: the desktop's own hand-over it is
    // A window the server does not show (yet) refuses the focus: nothing to report.
    const xcb_void_cookie_t set =
        xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(next->winId()), XCB_CURRENT_TIME);
    xcb_discard_reply(c, set.sequence);
    xcb_flush(c);
}

QWindow* KeyHandOff::keyboardWindow() const
{
    if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->handle() && focus->isVisible())
        return focus;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible() && modal->windowHandle())
        return modal->windowHandle();
    for (auto it = activeOrder_.rbegin(); it != activeOrder_.rend(); ++it) {
        QWindow* handle = *it && (*it)->isVisible() ? (*it)->windowHandle() : nullptr;
        if (handle && handle->handle() && !blockedByModal(handle))
            return handle;
    }
    return nullptr;
}

void KeyHandOff::noteActive(QWidget& window)
{
    std::erase_if(activeOrder_, [&](const QPointer<QWidget>& w) { return !w || w == &window; });
    activeOrder_.emplace_back(&window);
}

bool KeyHandOff::releaseHeld(const QKeyEvent& press) const
{
    return std::any_of(held_.begin(), held_.end(), [&](const Held& h) {
        return h.forTarget && h.key->type() == QEvent::KeyRelease && h.key->key() == press.key()
               && serverTimeAfter(h.key->timestamp(), press.timestamp()) >= 0;
    });
}

bool KeyHandOff::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == kKeysOnTheirWay) {
        if (!held_.empty() || !waiting_.empty() || resending_ > 0)
            event->accept();
        return true;
    }
    if (type == kLeaving && watched->isWidgetType()) {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!leaving(window))
            leaving_.emplace_back(window);
        return true;
    }
    if (type == QEvent::WindowDeactivate && watched->isWidgetType()) {
        // Qt lets a window go as the active one before it takes it off the
        // screen: this is the moment, with the window still up.
        const auto* window = static_cast<const QWidget*>(watched);
        if (window->isWindow() && window->testAttribute(Qt::WA_WState_Hidden)
            && window->testAttribute(Qt::WA_WState_Visible))
            handFocusOn(*window);
        return false;
    }
    if (type == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        std::erase_if(leaving_, [&](const QPointer<QWidget>& w) { return !w || w == watched; });
    if (type == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && window->windowModality() != Qt::NonModal && window != target_
            && !leftExplicitly(window)) {
            // A window opened from the target (a key the operator typed there,
            // while the start-up still ends) is the operator's, not a cover.
            if (startingUp_ && QApplication::activeWindow() != target_)
                coverShown(*window);
            else
                opened(*window);
        }
        return false;
    }
    if (type == QEvent::Hide && watched == opening_.data()) {
        // Gone before it had the keyboard: its keys go to the window that takes it next.
        settleDoomed();
        opening_ = nullptr;
    }
    if (event->spontaneous() && watched->isWindowType()
        && (isKey(type) || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)) {
        noteServed(*static_cast<const QInputEvent*>(event));
        // Until the event loop turns again, a window that opens is this input's.
        if (!servingInput_)
            QMetaObject::invokeMethod(this, [this] { servingInput_ = false; }, Qt::QueuedConnection);
        servingInput_ = true;
    }
    if (type == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
        const bool topLevel = !static_cast<QWindow*>(watched)->parent();
        if (Cover* cover = topLevel ? coverOf(widgetOf(watched)) : nullptr; cover && !cover->exposed)
            coverExposed(*cover);
        return false;
    }
    if (type == QEvent::WindowActivate && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        noteActive(*static_cast<QWidget*>(watched));
    if (type == QEvent::WindowActivate || (type == QEvent::Hide && watched->isWidgetType()
                                           && static_cast<QWidget*>(watched)->isWindow())) {
        if (!held_.empty()) {
            deliver();
            // A modal window leaves the modal stack only after its hide and the
            // activation it causes: look again once they are done.
            if (!held_.empty())
                QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
        }
        return false;
    }
    // Only keys as the desktop addresses them, to a window: a key sent to a
    // widget itself is meant for it.
    if (!isKey(type) || delivering_ || !watched->isWindowType())
        return false;
    const QWidget* window = widgetOf(watched);
    if (!window)
        return false;
    const auto& key = *static_cast<const QKeyEvent*>(event);
    bool forTarget = leftExplicitly(window) || forTargetDuringStartUp(window, key);
    // A key pressed for the target is released there, wherever the desktop
    // sends the release.
    const auto down = std::find(keysDownForTarget_.begin(), keysDownForTarget_.end(), key.key());
    if (down != keysDownForTarget_.end() && (type == QEvent::KeyRelease || key.isAutoRepeat())) {
        forTarget = true;
        if (type == QEvent::KeyRelease)
            keysDownForTarget_.erase(down);
    } else if (forTarget && startingUp_ && type == QEvent::KeyPress && down == keysDownForTarget_.end()
               && !releaseHeld(key)) {
        // (A press sent again comes after its own release: that key is up.)
        keysDownForTarget_.push_back(key.key());
    }
    // A window left explicitly, one on its way out, or a modal window once
    // gone (a dialog the operator has just closed).
    const bool gone = forTarget || leaving(window)
                      || (!window->isVisible() && window->windowModality() != Qt::NonModal);
    if (!gone) {
        if (held_.empty())
            return false;
        // Keys held for this window go first; this one waits behind any that still cannot go.
        // Keys held for the target wait for it alone: a window up meanwhile (a notice over
        // the target) takes its own, or its OK could not be pressed from the keyboard.
        deliver();
        if (held_.empty() || (held_.front().forTarget && window != target_.data()))
            return false;
    }
    if (type != QEvent::ShortcutOverride) {
        // A key sent again arrives after keys typed later: by the server's
        // time it goes back to its place among those held for the target.
        auto at = held_.end();
        if (forTarget && key.timestamp() != 0)
            while (at != held_.begin() && std::prev(at)->forTarget && std::prev(at)->key->timestamp() != 0
                   && serverTimeAfter(std::prev(at)->key->timestamp(), key.timestamp()) > 0)
                --at;
        held_.insert(at, {std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone())), forTarget});
    }
    event->accept();
    deliver();
    return true;
}

} // namespace platform
