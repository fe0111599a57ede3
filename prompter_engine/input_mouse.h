#pragma once

// The prompter's mouse map: the display surface (mouse drags and the hand
// controllers that arrive as pointer movement), the control bar, the speed
// knob, the wheel and the Exit button.

#include "prompter_engine/input_context.h"

namespace prompter {

// Mouse buttons, added when several are held.
enum MouseButton : int { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

// The control bar: 347 × 34 pixels; x in pixels from its left edge. The
// normal bar has its run area below x = 36, its pause area below 72 and its
// speed scale from 73 on (255 at x = 93 down to 0 at x = 324); the knob's
// left edge slides from 94 (255) to 315 (0). The mirrored bar has its scale
// up to x = 275 (0 at x = 23), pause up to 311 and run beyond; its knob
// slides from 23 (0) to 244.
double barSpeedAt(const InputLayout& layout, int x);
double knobSpeedAt(const InputLayout& layout, int left);
int knobLeftMin(const InputLayout& layout);
int knobLeftMax(const InputLayout& layout);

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
