/*
 * Maps a scroll speed from 0 to 255 onto a step delay and decides which speeds stop the scroll.
 * Split range mirrors its lower half onto the upper half, and the zero-initialised table leaves
 * the middle at 0.
 */
#include "prompter_engine/pacing.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace prompter {

DelayTable buildDelayTable(double maxSpeedFactor, bool fullRange)
{
    DelayTable t{};
    if (fullRange) {
        for (int i = 0; i <= 255; ++i)
            t[std::size_t(i)] = maxSpeedFactor * std::pow(1.025, i / 2.0);
    } else {
        for (int i = 0; i <= 119; ++i) {
            t[std::size_t(i)] = maxSpeedFactor * std::pow(1.025, i);
            // For example, speeds 10 and 245 get the same delay.
            t[std::size_t(255 - i)] = t[std::size_t(i)];
        }
    }
    return t;
}

int speedIndex(double scrollSpeed)
{
    // NaN would make the rounding below meaningless, so it reads as speed 0.
    if (std::isnan(scrollSpeed))
        return 0;
    return int(std::clamp<std::int64_t>(platform::nearestInt(scrollSpeed), 0, 255));
}

bool inStopZone(int speed, bool fullRange)
{
    return fullRange ? speed >= 244 : (speed >= 120 && speed <= 136);
}

} // namespace prompter
