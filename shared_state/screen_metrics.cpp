/*
 * Measures the screen for the shared state: twips per pixel, the pixel size after a round trip
 * through whole twips, the scale against 640 × 480 and the colour depth. It also splits a colour
 * value into parts and converts a twips rectangle to pixels.
 */
#include "shared_state/screen_metrics.h"

#include "platform/numbers.h"
#include "platform/system/screens.h"

namespace orvello {

ScreenMetrics measureScreen(platform::Screens& screens)
{
    ScreenMetrics m;
    m.TwipsPerPixelX = screens.twipsPerPixelX();
    m.TwipsPerPixelY = screens.twipsPerPixelY();
    // Twips and back: the screen's size in whole twips over twips per pixel.
    const double widthTwips = platform::nearest(screens.widthPixels() * m.TwipsPerPixelX);
    const double heightTwips = platform::nearest(screens.heightPixels() * m.TwipsPerPixelY);
    m.ScreenWidthPixels = float(widthTwips / m.TwipsPerPixelX);
    m.ScreenHeightPixels = float(heightTwips / m.TwipsPerPixelY);
    m.ScaleX = m.ScreenWidthPixels / 640.0;
    m.ScaleY = m.ScreenHeightPixels / 480.0;
    m.ColorDepth = screens.colorDepth();
    m.HighColorDisplay = m.ColorDepth <= 8 ? 0 : 1;
    return m;
}

ColorParts SplitColor(std::int32_t colour)
{
    ColorParts p;
    // For 33023 this gives r 255, g 128 and b 0.
    p.r = std::int16_t(colour % 256);
    const std::int32_t t = colour / 256;
    p.g = std::int16_t(t % 256);
    p.b = std::int16_t((t / 256) % 256);
    return p;
}

PixelRect twipsRectToPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, double twipsPerPixelX,
                            double twipsPerPixelY)
{
    const std::int32_t tx = std::int32_t(platform::nearest(twipsPerPixelX));
    const std::int32_t ty = std::int32_t(platform::nearest(twipsPerPixelY));
    // Twips per pixel that round to 0 give an empty rectangle instead of a division by zero.
    if (tx == 0 || ty == 0)
        return {};
    // Right and bottom come from the far edges x + w and y + h: x 300 and w 600 at 15 twips give
    // left 20 and right 60.
    return {x / tx, y / ty, (x + w) / tx, (y + h) / ty};
}

} // namespace orvello
