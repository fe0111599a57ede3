#pragma once

// A window manager's close request as the X server hands it to the program,
// offered to a window's watcher of blocked closes (offscreen, where no X
// server sends one).

#include "platform/system/blocked_close.h"

#include <QWidget>

#include <xcb/xcb.h>

namespace testsupport {

inline constexpr platform::BlockedCloseRequests::Atoms kCloseAtoms{301, 302};

// Whether the window's watcher took the request: only while a modal window
// blocks the window, for Qt would drop it then.
inline bool offerWindowManagerClose(QWidget& window)
{
    platform::BlockedCloseRequests* watch = nullptr;
    for (QObject* child : window.children())
        if (auto* w = dynamic_cast<platform::BlockedCloseRequests*>(child))
            watch = w;
    if (!watch)
        return false;
    watch->setAtoms(kCloseAtoms);
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE | 0x80; // sent by another client
    e.format = 32;
    e.window = xcb_window_t(window.winId());
    e.type = kCloseAtoms.protocols;
    e.data.data32[0] = kCloseAtoms.deleteWindow;
    return watch->nativeEventFilter("xcb_generic_event_t", &e, nullptr);
}

} // namespace testsupport
