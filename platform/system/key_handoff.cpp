#include "platform/system/key_handoff.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace platform {

namespace {

// The top-level widget whose window handle is `window`.
QWidget* widgetOf(const QObject* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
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

} // namespace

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
        if (markAtom_ != 0)
            QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

KeyHandOff::~KeyHandOff()
{
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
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
    redirected_.clear();
}

bool KeyHandOff::leftExplicitly(const QWidget* window) const
{
    return std::any_of(left_.begin(), left_.end(), [&](const QPointer<QWidget>& w) { return w == window; });
}

QWidget* KeyHandOff::destination(const Held& held) const
{
    if (held.forTarget) {
        const bool ready = target_ && target_->isVisible() && target_->isActiveWindow()
                           && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
        return ready ? target_.data() : nullptr;
    }
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() && !leftExplicitly(active) ? active : nullptr;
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

const KeyHandOff::Cover* KeyHandOff::coverUp() const
{
    const auto it = std::find_if(covers_.rbegin(), covers_.rend(),
                                 [](const Cover& c) { return c.window && c.window->isVisible(); });
    return it != covers_.rend() ? &*it : nullptr;
}

bool KeyHandOff::waitsForTarget(std::uint32_t id) const
{
    const auto is = [id](const QWidget* w) {
        // Only a window that has its X11 window already: asking for the id would make one.
        const QWindow* handle = w ? w->windowHandle() : nullptr;
        return handle && handle->handle() && handle->winId() == id;
    };
    return is(target_) || std::any_of(left_.begin(), left_.end(), [&](const QPointer<QWidget>& w) { return is(w); });
}

bool KeyHandOff::redirectedFromTarget(const QKeyEvent& key)
{
    const auto it = std::find_if(redirected_.begin(), redirected_.end(), [&](const Redirected& r) {
        return r.time == std::uint32_t(key.timestamp()) && r.code == key.nativeScanCode()
               && r.press == (key.type() != QEvent::KeyRelease);
    });
    if (it == redirected_.end())
        return false;
    // A press's shortcut check comes first, with the same time and key.
    if (key.type() != QEvent::ShortcutOverride)
        redirected_.erase(it);
    return true;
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

bool KeyHandOff::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) {
        // Qt drops a key sent to a window that a modal window blocks, before
        // any filter sees it: the start-up window takes it, marked as the target's.
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        const Cover* up = startingUp_ ? coverUp() : nullptr;
        if (up && waitsForTarget(key->event)) {
            redirected_.push_back({key->time, key->detail, kind == XCB_KEY_PRESS});
            key->event = xcb_window_t(up->window->winId());
        }
        return false;
    }
    if (kind != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->atom != markAtom_)
        return false;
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
    // The server's times, which wrap around after 49 days.
    if (cover.xWindow != 0 && key.timestamp() != 0)
        return !cover.xTimeKnown || std::int32_t(std::uint32_t(key.timestamp()) - cover.xTime) < 0;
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

bool KeyHandOff::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && startingUp_ && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && window->windowModality() != Qt::NonModal && window != target_
            && !leftExplicitly(window))
            coverShown(*window);
        return false;
    }
    if (type == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
        if (Cover* cover = coverOf(widgetOf(watched)); cover && !cover->exposed)
            coverExposed(*cover);
        return false;
    }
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
    bool forTarget = leftExplicitly(window) || redirectedFromTarget(key) || forTargetDuringStartUp(window, key);
    // A key pressed for the target is released there, wherever the desktop
    // sends the release.
    const auto down = std::find(keysDownForTarget_.begin(), keysDownForTarget_.end(), key.key());
    if (down != keysDownForTarget_.end() && (type == QEvent::KeyRelease || key.isAutoRepeat())) {
        forTarget = true;
        if (type == QEvent::KeyRelease)
            keysDownForTarget_.erase(down);
    } else if (forTarget && startingUp_ && type == QEvent::KeyPress && down == keysDownForTarget_.end()) {
        keysDownForTarget_.push_back(key.key());
    }
    // A window left explicitly, or a modal window once gone (a dialog the
    // operator has just closed).
    const bool gone = forTarget || (!window->isVisible() && window->windowModality() != Qt::NonModal);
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
    if (type != QEvent::ShortcutOverride)
        held_.push_back({std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone())), forTarget});
    event->accept();
    deliver();
    return true;
}

} // namespace platform
