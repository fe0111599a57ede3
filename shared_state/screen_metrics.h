#pragma once

#include "shared_state/shared_state.h"

#include <cstdint>

namespace platform {
class Screens;
}

namespace orvello {

ScreenMetrics measureScreen(platform::Screens& screens);

// The three parts of a colour value, each by truncating division and a
// remainder with the sign of the dividend (negative values give parts in -255..0).
struct ColorParts {
    std::int16_t r = 0, g = 0, b = 0;
};
ColorParts SplitColor(std::int32_t colour);

// A rectangle in twips relative to a window's client area, in whole pixels
// (twips per pixel rounded, divisions truncating).
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
PixelRect twipsRectToPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, double twipsPerPixelX,
                            double twipsPerPixelY);

} // namespace orvello
