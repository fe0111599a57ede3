#pragma once

#include "shared_state/line_spacing_text.h"

// The Setup command: opens the setup window and, once it has closed, brings
// the editor in line with what changed there.

#include "shared_state/shared_state.h"

#include <QString>

#include <functional>

class QScrollBar;

namespace orvello {


struct SetupCommandActions {
    // Shows the setup window modally; its Exit and Esc set DialogDone.
    std::function<void()> showSetupWindow;
    std::function<void()> processPending;
    std::function<void(int n, DisplayRect& rect)> getMonitorRect;
    // Whether display 2, as getMonitorRect gave it, counts as missing (see
    // display2Missing in shared_state/display_geometry.h).
    std::function<bool(const DisplayRect& display2)> display2Missing;
    std::function<void(const QString& title, const QString& text)> showCriticalMessage;
};

// Runs the command on the width slider (minimum = the widest editor
// allowed); returns the new line-spacing text.
QString runSetupCommand(AppState& state, QScrollBar& slider, const SetupCommandActions& actions);

} // namespace orvello
