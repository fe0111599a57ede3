#include "vexel/vexel_p.h"

#include <array>

namespace vexel {

using platform::Color;

namespace {

// The classic desktop colour scheme, by system colour index. A fixed table, so
// that "Use Windows" buttons look the same on every desktop.
constexpr std::array<Color, 31> classicColors{
    Color::fromRgb(212, 208, 200), // 0 scroll bar
    Color::fromRgb(58, 110, 165),  // 1 desktop
    Color::fromRgb(10, 36, 106),   // 2 active caption
    Color::fromRgb(128, 128, 128), // 3 inactive caption
    Color::fromRgb(212, 208, 200), // 4 menu
    Color::fromRgb(255, 255, 255), // 5 window
    Color::fromRgb(0, 0, 0),       // 6 window frame
    Color::fromRgb(0, 0, 0),       // 7 menu text
    Color::fromRgb(0, 0, 0),       // 8 window text
    Color::fromRgb(255, 255, 255), // 9 caption text
    Color::fromRgb(212, 208, 200), // 10 active border
    Color::fromRgb(212, 208, 200), // 11 inactive border
    Color::fromRgb(128, 128, 128), // 12 application workspace
    Color::fromRgb(10, 36, 106),   // 13 highlight
    Color::fromRgb(255, 255, 255), // 14 highlight text
    Color::fromRgb(212, 208, 200), // 15 button face
    Color::fromRgb(128, 128, 128), // 16 button shadow
    Color::fromRgb(128, 128, 128), // 17 grey text
    Color::fromRgb(0, 0, 0),       // 18 button text
    Color::fromRgb(212, 208, 200), // 19 inactive caption text
    Color::fromRgb(255, 255, 255), // 20 button highlight
    Color::fromRgb(64, 64, 64),    // 21 3D dark shadow
    Color::fromRgb(212, 208, 200), // 22 3D light
    Color::fromRgb(0, 0, 0),       // 23 tooltip text
    Color::fromRgb(255, 255, 225), // 24 tooltip background
    Color::fromRgb(181, 181, 181), // 25 (unused index)
    Color::fromRgb(0, 0, 128),     // 26 hot-tracked item
    Color::fromRgb(166, 202, 240), // 27 active caption gradient
    Color::fromRgb(192, 192, 192), // 28 inactive caption gradient
    Color::fromRgb(10, 36, 106),   // 29 menu highlight
    Color::fromRgb(212, 208, 200), // 30 menu bar
};

bool validSystemIndex(int index) { return index >= 0 && index < int(classicColors.size()); }

} // namespace

Color Vexel::SystemColor(int index)
{
    return validSystemIndex(index) ? classicColors[std::size_t(index)] : platform::colors::black;
}

Color Vexel::TranslateColor(OleColor colour)
{
    switch (colour >> 24) {
    case 0x00: // plain RGB
    case 0x02: // palette-relative RGB: with no palette, the RGB itself
        return Color(colour & 0xFFFFFFu);
    case 0x80: {
        // A system colour reference; anything but a known index fails.
        if ((colour & 0x00FFFF00u) != 0 || !validSystemIndex(int(colour & 0xFF)))
            return platform::colors::black;
        return Vexel::SystemColor(int(colour & 0xFF));
    }
    default:
        return platform::colors::black;
    }
}

Color Vexel::ShiftColor(Color colour, int amount, bool relative) const
{
    if (d->softBevel)
        amount /= 2; // truncates towards zero
    long long red = colour.red() + amount;
    long long green = colour.green() + amount;
    long long blue = relative ? colour.blue() + (colour.blue() * (long long)amount) / 192
                              : colour.blue() + (long long)amount;
    auto limit = [amount](long long c) {
        if (amount > 0 && c > 255)
            return 255LL;
        if (amount < 0 && c < 0)
            return 0LL;
        return c;
    };
    red = limit(red);
    green = limit(green);
    blue = limit(blue);
    // Inputs are RGB values, so the limits above keep every channel a byte.
    return Color(std::uint32_t(red + 256 * green + 65536 * blue));
}

Color Vexel::LightenColor(Color colour, int k)
{
    auto mix = [k](int c) {
        const int v = k + ((255 - k) * c) / 255;
        return v > 255 ? 255 : v;
    };
    return Color::fromRgb(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

void Vexel::ComputeSchemeColors() { d->computeScheme(d->scheme, d->backColor); }

void Vexel::Private::computeScheme(SchemeColors& s, OleColor back) const
{
    auto ShiftColor = [this](Color c, int amount, bool relative) { return q->ShiftColor(c, amount, relative); };
    switch (colorScheme) {
    case ColorTypes::Custom:
        s.FaceColor = Vexel::TranslateColor(back);
        s.CaptionColor = Vexel::TranslateColor(foreColor);
        s.CaptionOverColor = Vexel::TranslateColor(foreOver);
        s.ShadowColor = ShiftColor(s.FaceColor, -64, false);
        s.LightColor = ShiftColor(s.FaceColor, 31, false);
        s.HighlightColor = ShiftColor(s.FaceColor, 47, false);
        s.DarkShadowColor = ShiftColor(s.FaceColor, -192, false);
        s.SelectionColor = ShiftColor(s.FaceColor, -128, false);
        s.SelectionLightColor = s.FaceColor;
        break;
    case ColorTypes::ForceStandard:
        s.FaceColor = Color::fromRgb(192, 192, 192);
        s.CaptionColor = Color::fromRgb(0, 0, 0);
        s.CaptionOverColor = Color::fromRgb(0, 0, 0);
        s.ShadowColor = Color::fromRgb(128, 128, 128);
        s.LightColor = Color::fromRgb(223, 223, 223);
        s.HighlightColor = Color::fromRgb(255, 255, 255);
        s.DarkShadowColor = Color::fromRgb(0, 0, 0);
        s.SelectionColor = Color::fromRgb(0, 0, 128);
        s.SelectionLightColor = Color::fromRgb(173, 173, 209);
        break;
    case ColorTypes::UseContainer:
        s.FaceColor = host->containerBackColor();
        s.CaptionColor = host->containerTextColor();
        s.CaptionOverColor = s.CaptionColor;
        s.ShadowColor = ShiftColor(s.FaceColor, -64, false);
        s.LightColor = ShiftColor(s.FaceColor, 31, false);
        s.HighlightColor = ShiftColor(s.FaceColor, 47, false);
        s.DarkShadowColor = ShiftColor(s.FaceColor, -192, false);
        s.SelectionColor = Vexel::SystemColor(COLOR_HIGHLIGHT);
        s.SelectionLightColor = Vexel::LightenColor(s.SelectionColor, 176);
        break;
    default:
        s.FaceColor = Vexel::SystemColor(COLOR_BTNFACE);
        s.CaptionColor = Vexel::SystemColor(COLOR_BTNTEXT);
        s.CaptionOverColor = s.CaptionColor;
        s.ShadowColor = Vexel::SystemColor(COLOR_BTNSHADOW);
        s.LightColor = Vexel::SystemColor(COLOR_3DLIGHT);
        s.HighlightColor = Vexel::SystemColor(COLOR_BTNHIGHLIGHT);
        s.DarkShadowColor = Vexel::SystemColor(COLOR_3DDKSHADOW);
        s.SelectionColor = Vexel::SystemColor(COLOR_HIGHLIGHT);
        s.SelectionLightColor = Vexel::LightenColor(s.SelectionColor, 176);
        break;
    }
    s.MaskColorRgb = Vexel::TranslateColor(maskColor);
    s.ShadeBaseColor = ShiftColor(s.FaceColor, 48, buttonType == ButtonTypes::WindowsXP);
}

} // namespace vexel
