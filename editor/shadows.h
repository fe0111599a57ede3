#pragma once

// Drop shadows painted on the window's own surface behind its buttons, its
// size list and its width slider, darker versions of the blue beneath.

#include <QRect>

#include <vector>

namespace platform {
class Surface;
class Color;
} // namespace platform

namespace orvello {

enum class ShadowKind { None, Button, DropDownList, FlatScrollBar };

struct ShadowControl {
    ShadowKind kind = ShadowKind::None;
    QRect box; // left, top, width, height in the window's pixels
    bool visible = true;
};

// Half the blue of the surface at (x, y), as a pure blue; outside the
// surface there is no blue.
platform::Color shadowColorAt(const platform::Surface& surface, int x, int y);

// Each visible control in turn; each samples the surface as the shadows
// drawn before it left it.
void drawDropShadows(platform::Surface& surface, const std::vector<ShadowControl>& controls);

} // namespace orvello
