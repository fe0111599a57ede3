/*
 * Draws drop shadows below and to the right of controls onto a surface, each shaded from the
 * surface colour just beyond its control. Hidden controls and ShadowKind::None draw nothing.
 */
#include "editor/shadows.h"

#include "platform/numbers.h"
#include "platform/surface/surface.h"

namespace orvello {

namespace {

// A box with both corners included, as the window's box drawing has it.
void filledBox(platform::Surface& s, int x1, int y1, int x2, int y2, platform::Color c)
{
    // Example: corners (2, 3) and (5, 3) fill a 4-by-1 strip.
    s.fillRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1, c);
}

void boxOutline(platform::Surface& s, int x1, int y1, int x2, int y2, platform::Color c)
{
    s.fillRect(x1, y1, x2 - x1 + 1, 1, c);
    s.fillRect(x1, y2, x2 - x1 + 1, 1, c);
    s.fillRect(x1, y1, 1, y2 - y1 + 1, c);
    s.fillRect(x2, y1, 1, y2 - y1 + 1, c);
}

} // namespace

platform::Color shadowColorAt(const platform::Surface& surface, int x, int y)
{
    if (!surface.rect().contains(x, y))
        return platform::Color::fromRgb(0, 0, 0);
    // Takes bits 16 to 23 of the pixel value and halves them, rounded, as the only channel of the
    // shade: 200 gives 100. A point off the surface gives black.
    const int blue = int((surface.pixel(x, y).value() / 65536) % 256);
    return platform::Color::fromRgb(0, 0, int(platform::nearestInt(blue / 2.0)));
}

void drawDropShadows(platform::Surface& s, const std::vector<ShadowControl>& controls)
{
    for (const ShadowControl& c : controls) {
        if (!c.visible)
            continue;
        int L = c.box.x(), T = c.box.y(), W = c.box.width();
        const int H = c.box.height();
        switch (c.kind) {
        case ShadowKind::None: break;
        case ShadowKind::Button: {
            const platform::Color shade = shadowColorAt(s, L + W + 2, T + H);
            filledBox(s, L + 4, T + 4, L + W, T + H, shade);
            boxOutline(s, L + 5, T + 5, L + W + 1, T + H + 1, shade);
            s.drawLine(L + 5, T + H + 2, L + W, T + H + 2, shade);
            s.drawLine(L + W + 2, T + 5, L + W + 2, T + H, shade);
            break;
        }
        case ShadowKind::DropDownList: {
            // Drop-down lists are moved down and widened by one before the shade is sampled and
            // drawn.
            T += 1;
            W += 1;
            const platform::Color shade = shadowColorAt(s, L + W + 2, T + H);
            filledBox(s, L + 4, T + 4, L + W + 2, T + H + 2, shade);
            break;
        }
        case ShadowKind::FlatScrollBar: {
            L -= 1;
            T += 1;
            W += 1;
            // The scroll bar's shade is the one sampled to the left of its control rather than
            // past the right edge.
            const platform::Color shade = shadowColorAt(s, L - 2, T + H);
            filledBox(s, L + 4, T + 4, L + W + 2, T + H + 2, shade);
            break;
        }
        }
    }
}

} // namespace orvello
