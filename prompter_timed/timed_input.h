#pragma once

// The input handlers of the timed prompter windows: Start/Reset, Exit, the
// cue strip, the control strip and the duration bar. They only change run
// variables, settings and the window's controls; the run acts on them.

#include "prompter_engine/timed_pacing.h"
#include "shared_state/shared_state.h"

namespace prompter_timed {

// What the handlers ask of the window.
class TimedWindowOperations {
public:
    virtual ~TimedWindowOperations() = default;
    virtual void focusDisplay() = 0;
    virtual bool displayVisible() = 0;
    // The cue strip (and the speaker's) shown or hidden.
    virtual void setCueStripVisible(bool visible) = 0;
    // The control strip: hidden for full screen, or shown for the state the
    // run is in (Start and the duration bar while awaiting Start).
    virtual void hideControls() = 0;
    virtual void showControls(bool awaitingStart) = 0;
    // The cue strip, then the display, moved by (dx, dy).
    virtual void moveDisplayAndCueStrip(int dx, int dy) = 0;
    virtual void setDisplayCursorDefault() = 0;
};

struct TimedInput {
    orvello::Settings& settings;
    orvello::RunVariables& run;
    prompter::TimedPacing& pacing;
    TimedWindowOperations& window;
    // Going full screen moves the text area this far right (the mirrored
    // window: left) and 20 rows down.
    int fullScreenShiftX = 10;
};

// Picture1's key handler: a virtual-key code and shift mask, both rewritten;
// code 0 on return means the key was consumed.
void timedKeyDown(TimedInput& in, int& code, int& shift);
// Any mouse button on the display: Start or Reset.
void timedDisplayMouseDown(TimedInput& in);
// The Start/Reset button(s).
void timedStartResetClick(TimedInput& in);
// The Exit button, any mouse button.
void timedExitMouseDown(TimedInput& in);
// The duration bar moved or dragged to seconds (10 to 3599).
void timedDurationChanged(TimedInput& in, int seconds);

} // namespace prompter_timed
