#pragma once

// The prompter's mouse map: the display surface (mouse drags and the hand
// controllers that arrive as pointer movement), the control bar, the speed
// knob, the wheel and the Exit button.

#include "prompter/input_context.h"

namespace prompter {

// Mouse buttons, added when several are held.
enum MouseButton : int { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

// The control bar: 347 × 34 pixels; x in pixels from its left edge.
inline constexpr int kBarRunEnd = 36;    // run area: x below this
inline constexpr int kBarPauseEnd = 72;  // pause area: up to below this
inline constexpr int kBarScaleStart = 73;
inline constexpr int kKnobLeftMin = 94;  // the knob's left edge at speed 255 ...
inline constexpr int kKnobLeftMax = 315; // ... and at speed 0

// The speed the bar's scale shows at x: 255 at x = 93 down to 0 at x = 324.
double barSpeedAt(int x);
// The speed the knob shows with its left edge at left (94 to 315).
double knobSpeedAt(int left);

// Display surface. button: the one that went down; buttons: the mask held.
void displayMouseDown(InputContext& c, int button);
void displayMouseMove(InputContext& c, int buttons, int x, int y);
void displayMouseUp(InputContext& c);

// Control bar, x in pixels from its left edge.
void barMouseDown(InputContext& c, int x);
void barMouseMove(InputContext& c, int buttons, int x);

// Speed knob, x in pixels from the knob's left edge.
void knobMouseDown(InputContext& c, int x);
void knobMouseMove(InputContext& c, int buttons, int x);

// A wheel turn: 120 per notch (positive lowers the speed), flag non-zero for
// steps twelve times as coarse. Fractions of a step stay in ScrollSpeed.
void wheelTurn(InputContext& c, int amount, int flag);

// The Exit button acts when a button goes down on it, not on the click.
void exitMouseDown(InputContext& c);

// Clicks on the window's background (while a run is active) and on the
// clocks, margin strip and direction icons give the display the focus back.
void windowClick(InputContext& c, bool runActive);
void controlClick(InputContext& c);

} // namespace prompter
