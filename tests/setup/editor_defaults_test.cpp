/*
 * Tests the editor defaults dialog: picks for text colour, font, size and prompter width are held
 * as candidates and written only by save, and the preview narrows as the width slider rises.
 */
#include "setup/editor_defaults.h"

#include <gtest/gtest.h>

namespace orvello::setup {
namespace {

// Only entries 0, 8, 9, 13 and 15 are set; every other entry stays zero.
ColorTable table()
{
    ColorTable t{};
    t[0] = platform::Color::fromRgb(0, 0, 0);
    t[8] = platform::Color::fromRgb(0, 0, 0);
    t[9] = platform::Color::fromRgb(0, 0, 255);
    t[13] = platform::Color::fromRgb(255, 0, 0);
    t[15] = platform::Color::fromRgb(255, 255, 255);
    return t;
}

Settings defaults()
{
    Settings s;
    s.ScreenColor = 0;
    s.TextColor = 0xFFFFFF;
    s.EditorFontName = "Arial";
    s.EditorFontSize = 26;
    s.PrompterWidth = 12;
    return s;
}

TEST(EditorDefaults, PreviewNarrowsAndStaysCentred)
{
    const QRectF slider(8, 440, 321, 17);
    const QRectF preview(8, 56, 321, 359);
    // At width 12 the preview keeps its full 321 pixels; at 320 it is 138.6 pixels narrower, still
    // centred on the slider, with the same top and height.
    EXPECT_EQ(previewRect(slider, preview, 12), preview);
    const QRectF narrow = previewRect(slider, preview, 320);
    EXPECT_DOUBLE_EQ(narrow.width(), 321 - 138.6);
    EXPECT_DOUBLE_EQ(narrow.center().x(), slider.center().x());
    EXPECT_EQ(narrow.top(), 56);
    EXPECT_EQ(narrow.height(), 359);
}

TEST(EditorDefaults, SaveStoresTheFiveCandidates)
{
    const ColorTable t = table();
    Settings s = defaults();
    EditorDefaults d(s, t);
    d.pickTextColor(2);
    d.pickFont("DejaVu Sans");
    d.pickSize("36");
    d.slide(200);
    // save writes all five values at once; the screen colour was never picked and keeps its 0.
    d.save(s);
    EXPECT_EQ(s.TextColor, 0xFF0000); // blue: 65536 × 255
    EXPECT_EQ(s.ScreenColor, 0);
    EXPECT_EQ(s.EditorFontName, "DejaVu Sans");
    EXPECT_EQ(s.EditorFontSize, 36);
    EXPECT_EQ(s.PrompterWidth, 200);
}

TEST(EditorDefaults, SaveWithoutChangesStoresTheSameValues)
{
    const ColorTable t = table();
    Settings s = defaults();
    s.ScreenColor = 0x123456;
    const Settings before = s;
    // A dialog saved untouched writes back the values it read, so the settings compare equal.
    EditorDefaults(s, t).save(s);
    EXPECT_EQ(s, before);
}

TEST(EditorDefaults, ScreenButtonAlwaysGivesBlack)
{
    const ColorTable t = table();
    Settings s = defaults();
    s.ScreenColor = 0x00FF00;
    EditorDefaults d(s, t);
    EXPECT_EQ(d.screenColor.value(), 0x00FF00u) << "the stored colour stays until the button";
    d.pickScreenColor();
    EXPECT_EQ(d.screenColor.value(), 0u);
}

TEST(EditorDefaults, CandidatesAloneChangeNothing)
{
    const ColorTable t = table();
    Settings s = defaults();
    const Settings before = s;
    EditorDefaults d(s, t);
    d.pickTextColor(6);
    d.pickFont("Liberation Serif");
    d.slide(320);
    EXPECT_EQ(s, before);
}

TEST(EditorDefaults, SizesRoundHalfToEven)
{
    const ColorTable t = table();
    Settings s = defaults();
    EditorDefaults d(s, t);
    // "26.5" lies exactly halfway, and rounding half to even gives 26, not 27.
    d.pickSize("26.5");
    d.save(s);
    EXPECT_EQ(s.EditorFontSize, 26);
}

} // namespace
} // namespace orvello::setup
