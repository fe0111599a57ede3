#include "platform/system/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace platform {

namespace {

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What the window manager says of a window's frame: _NET_FRAME_EXTENTS
// (left, right, top, bottom), and whether it says it at all (announced in
// _NET_SUPPORTED): one that does sets it on every window it frames.
struct FrameWord {
    std::optional<QMargins> extents;
    bool given = false;
};

FrameWord frameWord(WId window)
{
    xcb_connection_t* c = x11Connection();
    if (window == 0 || !c)
        return {};
    static const xcb_atom_t extents = atomNamed(c, "_NET_FRAME_EXTENTS");
    static const xcb_atom_t supported = atomNamed(c, "_NET_SUPPORTED");
    if (extents == XCB_ATOM_NONE)
        return {};
    FrameWord word;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32
        && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        word.extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(reply);
    if (word.extents || supported == XCB_ATOM_NONE) {
        word.given = bool(word.extents);
        return word;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        word.given = std::find(atoms, atoms + count, extents) != atoms + count;
    }
    std::free(reply);
    return word;
}

// Runs a placement again once the window is framed: looked for whenever the
// window or its handle is shown, moved, resized or exposed, and for a while
// after it shows, as the window manager may frame it only then.
class OnceFramed final : public QObject {
public:
    OnceFramed(QWidget& window, std::function<void(const QMargins&)> place)
        : QObject(&window), window_(window), place_(std::move(place))
    {
        window.installEventFilter(this);
        watchHandle();
        // For five seconds: a busy machine's window manager takes its time.
        retry_.setInterval(50);
        connect(&retry_, &QTimer::timeout, this, [this] {
            if (++retries_ >= 100)
                retry_.stop();
            check();
        });
    }
    void setPlace(std::function<void(const QMargins&)> place) { place_ = std::move(place); }

    static OnceFramed* of(QWidget& window)
    {
        for (QObject* child : window.children())
            if (auto* f = dynamic_cast<OnceFramed*>(child))
                return f;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == &window_) {
                watchHandle();
                retries_ = 0;
                retry_.start();
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
            if (window_.isVisible())
                check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchHandle()
    {
        if (QWindow* handle = window_.windowHandle(); handle && handle != handle_) {
            handle->installEventFilter(this);
            handle_ = handle;
        }
    }

    void check()
    {
        if (!place_)
            return;
        const std::optional<QMargins> frame = windowFrame(window_);
        if (!frame)
            return;
        retry_.stop();
        window_.removeEventFilter(this);
        if (handle_)
            handle_->removeEventFilter(this);
        // After the window has taken in the event that told of the frame; not
        // at all once the window is gone.
        QMetaObject::invokeMethod(
            &window_, [place = std::move(place_), margins = *frame] { place(margins); }, Qt::QueuedConnection);
        place_ = nullptr;
        setParent(nullptr); // spent: a later placement gets one of its own
        deleteLater();
    }

    QWidget& window_;
    QPointer<QWindow> handle_;
    std::function<void(const QMargins&)> place_;
    QTimer retry_;
    int retries_ = 0;
};

} // namespace

std::optional<QMargins> windowFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!handle)
        return std::nullopt;
    // The window manager's own word, where it gives one. Qt measures the
    // margins against the frame window as it finds it, which may be half
    // made: not sized yet (negative margins) or not yet holding the window
    // where it goes.
    if (const FrameWord word = frameWord(window.internalWinId()); word.given)
        return word.extents;
    if (const QMargins margins = handle->frameMargins();
        !margins.isNull() && margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0
        && margins.bottom() >= 0)
        return margins;
    return std::nullopt;
}

void placeNowAndOnceFramed(QWidget& window, std::function<void(const QMargins& frame)> place)
{
    const std::optional<QMargins> frame = windowFrame(window);
    place(frame.value_or(QMargins()));
    OnceFramed* pending = OnceFramed::of(window);
    if (frame)
        delete pending;
    else if (pending)
        pending->setPlace(std::move(place));
    else
        new OnceFramed(window, std::move(place));
}

} // namespace platform
