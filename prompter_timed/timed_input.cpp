/*
 * Turns keys, presses and duration-bar moves in a timed window into changes of settings, run
 * variables and the pacing, and into calls on the window's operations interface. timedKeyDown()
 * first rewrites controller keys, then maps Shift+F24 to F10 and unshifted F23 to Space before
 * dispatching.
 */
#include "prompter_timed/timed_input.h"

#include "platform/system/keys.h"
#include "prompter_engine/input_keys.h"

namespace prompter_timed {

namespace {

constexpr int Esc = 27, Space = 32, F9 = 120, F10 = 121, F23 = 134, F24 = 135;

// ShowCueArrow cycles 0, 1, 0. Any value that reaches 2 or more wraps to 0 and hides the strip, so
// a stored 5 becomes 0.
void toggleCueStrip(TimedInput& in)
{
    orvello::Settings& S = in.settings;
    S.ShowCueArrow = std::int16_t(S.ShowCueArrow + 1);
    if (S.ShowCueArrow < 2) {
        in.window.setCueStripVisible(true);
    } else {
        S.ShowCueArrow = 0;
        in.window.setCueStripVisible(false);
    }
}

// FullScreenMode cycles 0, 1, 0. Entering hides the controls, then moves the text by
// fullScreenShiftX and 20 rows down. Leaving moves it back by the same amounts, shows the controls
// for the pacing's state and restores the default cursor.
void toggleFullScreen(TimedInput& in)
{
    orvello::Settings& S = in.settings;
    S.FullScreenMode = std::int16_t(S.FullScreenMode + 1);
    if (S.FullScreenMode > 1) {
        in.window.moveDisplayAndCueStrip(-in.fullScreenShiftX, -20);
        in.window.showControls(in.pacing.awaitingStart());
        S.FullScreenMode = 0;
        in.window.setDisplayCursorDefault();
    } else {
        in.window.hideControls();
        in.window.moveDisplayAndCueStrip(in.fullScreenShiftX, 20);
    }
}

} // namespace

void timedKeyDown(TimedInput& in, int& code, int& shift)
{
    // The controller rewrite comes first, so the F23 and F24 mappings see the rewritten code.
    prompter::rewriteControllerKey(code, shift, in.settings);
    {
        if (code == F24 && shift == platform::ShiftKey)
            code = F10;
        if (code == F23 && shift == 0)
            code = Space;
        switch (code) {
        // Esc and Space leave code unchanged and go on to refocus the display. F9 and F10 zero the
        // code and return without refocusing.
        case Esc:
            in.run.ExitRequest = 1;
            break;
        case Space:
            in.pacing.startOrReset(in.run);
            break;
        case F9:
            toggleCueStrip(in);
            code = 0;
            return;
        case F10:
            toggleFullScreen(in);
            code = 0;
            return;
        default:
            break;
        }
    }
    in.window.focusDisplay();
}

void timedDisplayMouseDown(TimedInput& in)
{
    in.pacing.startOrReset(in.run);
    in.window.focusDisplay();
}

void timedStartResetClick(TimedInput& in)
{
    in.pacing.startOrReset(in.run);
    in.window.focusDisplay();
}

void timedExitMouseDown(TimedInput& in) { in.run.ExitRequest = 1; }

void timedDurationChanged(TimedInput& in, int seconds)
{
    in.pacing.durationChanged(seconds, in.settings);
    if (in.window.displayVisible())
        in.window.focusDisplay();
}

} // namespace prompter_timed
