#pragma once

#include <QImage>

namespace prompter_mirrored {

// The control-strip artwork of the mirrored window, drawn in code: the normal
// window's pictures seen in a mirror.

// 347 x 34: the faster end at the left, the scale growing to the right
// (speed 0 at x = 23), pause from 276 and run from 312 to the right end.
QImage mirroredSpeedBarSkin(bool fullRange);

// The Exit button's face: "Exit" mirror-written, black on white (white is the
// button's mask colour).
QImage mirroredExitPicture();

} // namespace prompter_mirrored
