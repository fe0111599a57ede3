/*
 * Tests BlockedCloseRequests, a native event filter that takes the window manager's delete-window
 * client message for a watched window only while an application-modal widget blocks that window.
 * The test feeds it hand-built XCB client messages through nativeEventFilter, first with the
 * window free, then under a modal widget, then after the modal is hidden. A taken close reaches
 * the callback only once posted events are dispatched, never from inside the filter call.
 */
#include "platform/system/blocked_close.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

using platform::BlockedCloseRequests;

namespace {

// The two atoms are the message type and protocol the filter matches; kTakeFocus only needs to
// differ from both.
constexpr BlockedCloseRequests::Atoms kAtoms{301, 302};
constexpr std::uint32_t kTakeFocus = 303;

// A client message as the window manager sends it to a window.
xcb_client_message_event_t clientMessage(WId window, std::uint32_t type, std::uint32_t protocol)
{
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE | 0x80; // sent by another client
    e.format = 32;
    e.window = xcb_window_t(window);
    e.type = type;
    e.data.data32[0] = protocol;
    return e;
}

} // namespace

// Qt drops a close of a blocked window: only then is the request taken and
// reported, once, from the event loop; everything else stays Qt's.
TEST(BlockedCloseRequests, TakesTheWindowManagersCloseOnlyWhileAModalWindowBlocksTheWindow)
{
    QWidget window;
    window.show();
    int requests = 0;
    // The callback only counts how many close requests were reported.
    BlockedCloseRequests watch(window, [&] { ++requests; }, kAtoms);
    const QByteArray xcb("xcb_generic_event_t");
    const auto offer = [&](xcb_client_message_event_t e, const QByteArray& type) {
        // A true return means the filter took the event and Qt will not handle it.
        return watch.nativeEventFilter(type, &e, nullptr);
    };
    const xcb_client_message_event_t close = clientMessage(window.winId(), kAtoms.protocols, kAtoms.deleteWindow);
    EXPECT_FALSE(offer(close, xcb)) << "a free window hears its close itself";

    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // Showing an application-modal widget is what makes blocked() true; without it the later
    // expectations would test nothing.
    ASSERT_TRUE(watch.blocked());
    xcb_client_message_event_t keyPress = close;
    keyPress.response_type = XCB_KEY_PRESS;
    const struct {
        const char* name;
        xcb_client_message_event_t event;
        QByteArray type;
    } others[] = {
        {"the modal window's close", clientMessage(modal.winId(), kAtoms.protocols, kAtoms.deleteWindow), xcb},
        {"another protocol", clientMessage(window.winId(), kAtoms.protocols, kTakeFocus), xcb},
        {"another message", clientMessage(window.winId(), kAtoms.protocols + 100, kAtoms.deleteWindow), xcb},
        {"not a client message", keyPress, xcb},
        {"not an X event", close, "windows_generic_MSG"},
    };
    // Each case differs from close in one respect (target window, protocol, message type, response
    // type or native event type), and each must still be left to Qt.
    for (const auto& o : others) {
        SCOPED_TRACE(o.name);
        EXPECT_FALSE(offer(o.event, o.type));
    }
    EXPECT_TRUE(offer(close, xcb));
    EXPECT_EQ(requests, 0) << "not inside the X event handling";
    // Dispatching posted events is what runs the deferred report.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests, 1);

    modal.hide();
    EXPECT_FALSE(watch.blocked());
    // Once the modal is hidden, the same close passes to Qt again and no second request is posted.
    EXPECT_FALSE(offer(close, xcb));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests, 1);
}
