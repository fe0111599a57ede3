/*
 * Catches a window manager's request to close one widget's window while a modal window blocks it,
 * swallows it, and reports it to a callback instead. The widget's WindowBlocked and
 * WindowUnblocked events set the blocked flag, and an application-wide native filter checks each X
 * event against the WM_PROTOCOLS and WM_DELETE_WINDOW atoms looked up on the toolkit's connection.
 * Without those atoms (not on X11, or the lookup failed) the native filter is not installed and
 * nothing is intercepted.
 */
#include "platform/system/blocked_close.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace platform {

namespace {

BlockedCloseRequests::Atoms displayAtoms()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    // Both requests go out before either reply is awaited, so the two lookups cost one round trip;
    // a failed lookup gives atom 0.
    const auto ask = [c](const char* name) { return xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name); };
    const auto answer = [c](xcb_intern_atom_cookie_t cookie) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        const std::uint32_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    };
    const xcb_intern_atom_cookie_t protocols = ask("WM_PROTOCOLS");
    const xcb_intern_atom_cookie_t deleteWindow = ask("WM_DELETE_WINDOW");
    return {answer(protocols), answer(deleteWindow)};
}

} // namespace

BlockedCloseRequests::BlockedCloseRequests(QWidget& window, std::function<void()> requested)
    : BlockedCloseRequests(window, std::move(requested), displayAtoms())
{
}

BlockedCloseRequests::BlockedCloseRequests(QWidget& window, std::function<void()> requested, Atoms atoms)
    : QObject(&window)
    , window_(&window)
    , requested_(std::move(requested))
    , atoms_(atoms)
{
    window.installEventFilter(this);
    if (atoms_.deleteWindow != 0)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

void BlockedCloseRequests::setAtoms(Atoms atoms)
{
    atoms_ = atoms;
    // Atoms set later, such as those supplied from outside, turn on native filtering when they
    // carry a delete-window atom.
    if (atoms_.deleteWindow != 0)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedCloseRequests::~BlockedCloseRequests()
{
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool BlockedCloseRequests::eventFilter(QObject* watched, QEvent* event)
{
    // Only the watched widget's own blocked state counts; every event still passes on unchanged.
    if (watched == window_) {
        if (event->type() == QEvent::WindowBlocked)
            blocked_ = true;
        else if (event->type() == QEvent::WindowUnblocked)
            blocked_ = false;
    }
    return QObject::eventFilter(watched, event);
}

bool BlockedCloseRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!blocked_ || !window_ || atoms_.deleteWindow == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as window managers send this one, so it is
    // masked off.
    if ((generic->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* e = static_cast<const xcb_client_message_event_t*>(message);
    // A delete request is a 32-bit WM_PROTOCOLS message whose first word is WM_DELETE_WINDOW,
    // addressed to this widget's native window.
    if (e->format != 32 || e->type != atoms_.protocols || e->data.data32[0] != atoms_.deleteWindow
        || WId(e->window) != window_->internalWinId())
        return false;
    // Reported from the event loop, not from inside the X event handling;
    // Qt would drop the request anyway, so it goes no further.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (requested_)
                requested_();
        },
        Qt::QueuedConnection);
    // Consumed here, the event never reaches Qt.
    return true;
}

} // namespace platform
