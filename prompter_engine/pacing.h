#pragma once

#include <array>

namespace prompter {

// Least milliseconds between the end of one step's drawing and the next step,
// per speed 0 to 255.
using DelayTable = std::array<double, 256>;

// Full range: maxSpeedFactor × 1.025^(i / 2) for every speed. Split range:
// maxSpeedFactor × 1.025^i for 0 to 119 and mirrored onto 255 - i; the stop
// band 120 to 135 stays 0.
DelayTable buildDelayTable(double maxSpeedFactor, bool fullRange);

// The one whole speed a pass works with: nearest, clamped to 0..255. The stop
// test, the direction half and the delay all use it, so a fractional speed
// just below the split-range stop band runs at its own delay, not at a stop
// band entry of 0.
int speedIndex(double scrollSpeed);

// Full range stops at 244 to 255; split range at 120 to 136.
bool inStopZone(int speed, bool fullRange);

// Split range: the upper half scrolls in reverse.
inline bool splitRangeReverse(int speed) { return speed > 127; }

} // namespace prompter
