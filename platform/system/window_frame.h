#pragma once

// The frame a window manager puts round a top-level window. It is known only
// once the window is shown, and Qt does not always hear of it: the window's
// frame position and size are read here.

#include <QMargins>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// The frame's margins round the window; nothing before the window manager has
// framed the window, or where none frames windows.
std::optional<QMargins> windowFrame(const QWidget& window);

// Runs place now with the frame the window has (none yet: no margins), and
// once more when the window manager has framed it, if it has not yet. A later
// call for the same window takes the place of an earlier one's second run.
void placeNowAndOnceFramed(QWidget& window, std::function<void(const QMargins& frame)> place);

} // namespace platform
