#include "platform/system/key_drop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <xcb/xcb.h>

namespace platform {

namespace {

xcb_connection_t* xConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Served once everything the program had to serve before it has been.
const QEvent::Type kServed = QEvent::Type(QEvent::registerEventType());

} // namespace

// One stretch of dropping. After its end it drops on until the keys typed
// before the end have all come through, then deletes itself.
class KeyDrop::Stretch final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Stretch(std::function<bool(const QKeyEvent&)> passes)
        : QObject(QCoreApplication::instance())
        , passes_(std::move(passes))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    ~Stretch() override
    {
        if (auto* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        if (xcb_connection_t* c = markWindow_ != 0 ? xConnection() : nullptr) {
            xcb_destroy_window(c, markWindow_);
            xcb_flush(c);
        }
    }

    void end()
    {
        xcb_connection_t* c = xConnection();
        if (!c || !markTheEnd(c)) {
            // Events are served in the order they came in: what is pending now was typed before.
            state_ = State::Closing;
            QCoreApplication::postEvent(this, new QEvent(kServed));
            return;
        }
        state_ = State::Ending;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        const auto& key = *static_cast<const QKeyEvent*>(event);
        if (state_ == State::Over || (passes_ && passes_(key)))
            return false;
        // Typed after the end: the server's time says so once the mark is through.
        if (state_ == State::Closing && endTimeKnown_ && key.timestamp() != 0
            && std::int32_t(std::uint32_t(key.timestamp()) - endTime_) > 0)
            return false;
        // The shortcut check Qt makes of the focus widget first: taken, no
        // shortcut acts on the key either.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // Keys as the desktop addresses them, to a window: a key sent to a
        // widget itself is meant for it.
        if (!watched->isWindowType())
            return false;
        event->accept();
        return true;
    }

    void customEvent(QEvent* event) override
    {
        if (event->type() == kServed)
            over();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || state_ != State::Ending)
            return false;
        const auto* generic = static_cast<const xcb_generic_event_t*>(message);
        if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window != markWindow_)
            return false;
        // The keys read before the mark are served from now on, some with
        // keys read after it: the server's time tells them apart. One held
        // back by a busy program still comes within the while.
        endTime_ = change->time;
        endTimeKnown_ = true;
        state_ = State::Closing;
        QTimer::singleShot(kLateMs, this, [this] { over(); });
        return true;
    }

private:
    void over()
    {
        if (state_ == State::Over)
            return;
        state_ = State::Over;
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
    }

    enum class State { Dropping, Ending, Closing, Over };
    static constexpr int kLateMs = 2000;

    // A property change on a window of its own comes back through the
    // server behind every key typed before it, with the server's time.
    bool markTheEnd(xcb_connection_t* c)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (!screen)
            return false;
        const char name[] = "_KEY_DROP_MARK";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        if (atom == XCB_ATOM_NONE)
            return false;
        markWindow_ = xcb_generate_id(c);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, markWindow_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        QCoreApplication::instance()->installNativeEventFilter(this);
        xcb_change_property(c, XCB_PROP_MODE_APPEND, markWindow_, atom, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        return true;
    }

    std::function<bool(const QKeyEvent&)> passes_;
    State state_ = State::Dropping;
    xcb_window_t markWindow_ = 0;
    bool endTimeKnown_ = false;
    std::uint32_t endTime_ = 0;
};

KeyDrop::KeyDrop(std::function<bool(const QKeyEvent&)> passes)
    : passes_(std::move(passes))
{
}

KeyDrop::~KeyDrop()
{
    end();
}

void KeyDrop::begin()
{
    if (!stretch_)
        stretch_ = new Stretch(passes_);
}

void KeyDrop::end()
{
    if (Stretch* s = std::exchange(stretch_, nullptr))
        s->end();
}

} // namespace platform
