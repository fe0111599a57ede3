#pragma once

#include <QImage>

namespace prompter {

// The prompter's control-strip artwork, drawn in code.
QImage forwardIcon();  // 39 x 33: an upward triangle
QImage reverseIcon();  // 39 x 33: a downward triangle
// 347 x 34: run button (0-35), pause (36-71), slower (72-91), the scale with
// ticks (92-324) and faster (325-346). The full-range scale widens left to
// right; the split-range scale narrows from both ends to the middle.
QImage speedBarSkin(bool fullRange);
QImage speedKnob(); // 9 x 28 black bar

} // namespace prompter
