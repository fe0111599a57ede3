#pragma once

// What the prompter's key and mouse maps work on: the shared run variables and
// settings, the window's own input values, and the few things only the window
// can do (move its controls, jump to a line, search the editor). The maps are
// plain functions over an InputContext, so the window stays a thin forwarder
// and tests drive the maps without widgets.

#include "platform/system/clock.h"
#include "platform/system/cursor_control.h"
#include "platform/system/event_pump.h"
#include "platform/system/screens.h"
#include "shared_state/shared_state.h"

#include <QString>

#include <cstdint>

namespace prompter {

// Input values that belong to the prompter window object. The window keeps
// one for the life of the program: LastSpeedKeyTime carries the speed keys'
// rhythm into the next run. The pointer's reference does not carry over.
struct InputState {
    double LastSpeedKeyTime = 0;       // millisecond clock at the last F13 or F14; 0 before the first
    float KnobLeft = 315;              // the speed knob's left edge in the control bar, pixels
    std::int16_t MouseAnchorX = 0;     // pointer position a drag is measured from; 0: none yet
    std::int16_t MouseAnchorY = 0;
    std::int16_t SkipNextMouseMove = 0; // 1: the next move is the one our own re-centring caused
    float KnobGrabX = 0;               // pointer x over the knob when a button went down, pixels

    // A run's first pointer move takes a fresh reference. The last run's
    // re-centring point and its pending skip belong to a pointer that has
    // moved since (or to another controller): kept, they jolt the speed.
    void runStarting()
    {
        MouseAnchorX = 0;
        MouseAnchorY = 0;
        SkipNextMouseMove = 0;
    }
};

// Where the windows that share the maps differ. The defaults are the normal
// prompter window's.
struct InputLayout {
    // PlaceSpeedKnob: the knob's left edge = knobAtZero + knobPerSpeed × ScrollSpeed.
    double knobAtZero = 315;
    double knobPerSpeed = -0.8667;
    // Entering full screen moves the display and its margin strip by this
    // much; leaving moves them back.
    int fullScreenShiftX = 10;
    int fullScreenShiftY = 20;
    // The mirrored window's control bar is the normal one flipped: run and
    // pause at its right end, the speed growing from left to right, and a
    // mouse drag to the right slows the script down.
    bool mirroredBar = false;
    // The right button on the display toggles full screen for both hand
    // controllers, not only for the RF wireless one.
    bool rightButtonFullScreenForHandControllers = false;

    static InputLayout mirrored() { return {23, 0.8667, -10, 20, true, true}; }
};

// What the prompter window provides to the maps.
class InputOperations {
public:
    virtual ~InputOperations() = default;

    // The display surface takes the keyboard focus, so keys keep reaching the map.
    virtual void focusDisplay() = 0;
    // The speed knob's left edge in the control bar (the window rounds it to a pixel).
    virtual void moveSpeedKnob(float left) = 0;
    // The forward and reverse direction icons of the control bar.
    virtual void showDirectionIcons(bool forward, bool reverse) = 0;

    // The line slider beside the display: 0-based line values from 0 to max.
    virtual int lineSliderMax() = 0;
    // The 0-based line the presenter reads at the display's top (the one
    // that starts nearest its top text row), on the slider's scale, wherever
    // the slider stands meanwhile.
    virtual int shownTopLine() = 0;
    // Sets the slider without letting its own change handler jump (the
    // caller jumps once itself). A value outside 0..max is refused and the
    // slider keeps its value.
    virtual void setLineSliderValue(int value) = 0;
    // Redraws the display from the line the slider names.
    virtual void JumpToLine() = 0;
    // The run's elapsed clock starts from now.
    virtual void startElapsedClock() = 0;

    // Searches the editor for text without regard to case, from one character
    // after the start of the line the display printed last to the end; selects
    // the match and returns its 0-based editor line, or -1 when there is none.
    virtual int findAgain(const QString& text) = 0;

    // Full screen. Hiding takes every control off the screen; showing brings
    // back the control bar, the clocks and their captions, both direction
    // icons and the line slider; the exit controls are the Exit button and
    // the cue position control, shown only without a hand controller.
    virtual void hideControls() = 0;
    virtual void showControls() = 0;
    virtual void showExitControls() = 0;
    virtual void moveDisplay(int dx, int dy) = 0;
    virtual void moveMarginStrip(int dx, int dy) = 0;
    // Hidden over the display for hand controllers, the arrow otherwise.
    virtual void setDisplayCursor(platform::CursorShape shape) = 0;
    // The display surface in desktop pixels (right and bottom exclusive).
    virtual platform::ScreenRect displayScreenRect() = 0;
};

struct InputContext {
    orvello::Settings& settings;
    orvello::RunVariables& run;
    InputState& state;
    std::int16_t& EndWaitState; // the end-of-script wait ends when this changes; 99 ends it at once
    const QString& LastSearchText;
    InputOperations& ops;
    platform::Clock& clock;
    platform::EventPump& pump;
    platform::CursorControl& cursor;
    InputLayout layout{};
};

using orvello::isHandController;

// The operations the key and mouse maps share.

// Moves the knob to match ScrollSpeed; a speed outside 0..255 leaves it.
void PlaceSpeedKnob(InputContext& c);
// Starts a waiting run (with a fresh elapsed clock), pauses a running one,
// resumes a paused one.
void StepPauseState(InputContext& c);
// Full range: asks the loop for the other direction and ends an end-of-script wait.
void ToggleDirection(InputContext& c);
// Split range: the same speed in the other direction.
void MirrorSpeed(InputContext& c);
// Shows or hides the controls around the display.
void ToggleFullScreen(InputContext& c);

// Clamps ScrollSpeed to 0..255 and moves the knob to match.
void setSpeed(InputContext& c, double speed);

} // namespace prompter
