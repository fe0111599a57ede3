/*
 * Runs the Setup command: clears the done flag, shows the setup window and pumps events until
 * DialogDone is set. Only when the display mode changed does it then set the width slider's
 * minimum or value from the two displays' rectangles. The line-spacing text is returned on every
 * path.
 */
#include "editor/setup_command.h"

#include "editor/editor_startup.h"
#include "shared_state/display_geometry.h"

#include <QScrollBar>

#include <cmath>

namespace orvello {

QString runSetupCommand(AppState& state, QScrollBar& slider, const SetupCommandActions& a)
{
    // Cleared first, or a done flag left from an earlier run would end the wait at once.
    state.dialog.DialogDone = 0;
    const auto before = state.settings.DisplayMode;
    if (a.showSetupWindow)
        a.showSetupWindow();
    // Without a processPending action there is no wait at all.
    while (state.dialog.DialogDone == 0 && a.processPending)
        a.processPending();
    const QString spacing = lineSpacingText(state.settings.LineSpacingIndex);
    if (state.settings.DisplayMode == before)
        return spacing;
    if (state.settings.DisplayMode != TwoDisplays) {
        slider.setMinimum(kSliderWidest);
        return spacing;
    }
    if (a.getMonitorRect)
        a.getMonitorRect(1, state.MonitorRect);
    const DisplayRect display1 = state.MonitorRect;
    // Cleared so display 2 is read into an empty rect rather than over display 1's values;
    // MonitorRect holds display 2's afterwards.
    state.MonitorRect = DisplayRect{};
    if (a.getMonitorRect)
        a.getMonitorRect(2, state.MonitorRect);
    const DisplayRect display2 = state.MonitorRect;
    if (a.display2Missing && a.display2Missing(display2)) {
        if (a.showCriticalMessage)
            a.showCriticalMessage(QString::fromLatin1(display2MissingTitle), QString::fromLatin1(display2MissingText));
        return spacing;
    }
    if (display2.Width >= display1.Width) {
        slider.setMinimum(kSliderWidest);
        return spacing;
    }
    const Display2Check check = checkDisplay2(state.screen.ScaleX, display1, display2, slider.value(),
                                              slider.minimum(), slider.maximum());
    if (check.sliderValue)
        slider.setValue(*check.sliderValue);
    if (check.sliderWidest)
        slider.setMinimum(*check.sliderWidest);
    return spacing;
}

} // namespace orvello
