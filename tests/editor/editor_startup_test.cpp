/*
 * Tests the small start-up helpers one at a time: the editor zoom from ScaleX, the 16-entry colour
 * table, and the font and colours taken from the settings. They also cover clamping the stored
 * width-slider value, the display-2 check, the dirty flag set by text changes, and where a run
 * begins. Each test calls its function directly on plain values, with no window.
 */
#include "editor/editor_layout.h"
#include "editor/editor_startup.h"
#include "shared_state/settings_file.h"

#include <gtest/gtest.h>

using namespace orvello;
using platform::Color;

TEST(EditorStartup, ZoomIsTwentyTimesScaleXOverTen)
{
    // The numerator is 20 × ScaleX rounded, over 10. So 1024 gives 1.6 × 20 = 32, while 1008 gives
    // 1.575 × 20 = 31.5 and 1040 gives 32.5, and both of those become 32.
    const std::pair<float, int> cases[] = {
        {640, 20}, {800, 25}, {1024, 32}, {1280, 40}, {1366, 43}, {1920, 60},
        {1008, 32}, // 31.5: ties go to the even neighbour
        {1040, 32}, // 32.5
    };
    for (auto [width, numerator] : cases) {
        ScreenMetrics m;
        measureEditorScreen(m, width, 768);
        EXPECT_EQ(editorZoom(m.ScaleX), (EditorZoom{numerator, 10})) << width;
    }
}

TEST(EditorStartup, ColorTableHoldsTheDarkAndTheBrightSet)
{
    ColorTable table{};
    fillColorTable(table);
    // Entries 0 to 7 are the dark set with 128-level channels, and 8 to 15 are the bright set with
    // 255. Entries 7 and 15 are both white.
    const int rgb[16][3] = {
        {0, 0, 0},     {0, 0, 128},   {0, 128, 128}, {0, 128, 0},   {128, 0, 128}, {128, 0, 0},
        {128, 128, 0}, {255, 255, 255}, {0, 0, 0},   {0, 0, 255},   {0, 255, 255}, {0, 255, 0},
        {255, 0, 255}, {255, 0, 0},   {255, 255, 0}, {255, 255, 255},
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(table[size_t(i)], Color::fromRgb(rgb[i][0], rgb[i][1], rgb[i][2])) << i;
    // fromRgb(0, 0, 128) gives 128 × 65536 = 8388608.
    EXPECT_EQ(table[1].value(), 128u * 65536u); // stored as red + 256 × green + 65536 × blue
}

TEST(EditorStartup, SettingsAppliedToTheEditor)
{
    Settings s;
    setDefaultSettings(s, {768, QStringLiteral("/opt/o")}, 26);
    EditorAppearance a = editorAppearance(s);
    EXPECT_EQ(a.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(a.fontSize, 26);
    EXPECT_EQ(a.fontSizeText, QStringLiteral("26"));
    EXPECT_EQ(a.textColor, platform::colors::white);
    EXPECT_EQ(a.backColor, platform::colors::black);

    s.EditorFontSize = 72;
    s.ScreenColor = 127.5;   // nearest, ties to even: 128
    s.TextColor = -1;        // no colour: the box keeps its own
    a = editorAppearance(s);
    EXPECT_EQ(a.fontSizeText, QStringLiteral("72"));
    EXPECT_EQ(a.backColor, Color(128));
    EXPECT_FALSE(a.textColor.has_value());

    // 16777215 is the largest value three 8-bit channels hold. One more, or a huge double, gives
    // no colour.
    EXPECT_EQ(colorFromSetting(16777215), Color(0xFFFFFF));
    EXPECT_FALSE(colorFromSetting(16777216).has_value());
    EXPECT_FALSE(colorFromSetting(1e300).has_value());

    const QStringList sizes = fontSizeChoices();
    // There are 41 entries, one for each whole size from 8 to 48.
    ASSERT_EQ(sizes.size(), 41);
    EXPECT_EQ(sizes.first(), QStringLiteral("8"));
    EXPECT_EQ(sizes.last(), QStringLiteral("48"));
}

TEST(EditorStartup, StoredWidthIsHeldWithinTheSlidersRange)
{
    const std::pair<double, int> cases[] = {
        {12, 12}, {310, 310}, {320, 320}, {5, 12}, {400, 320}, {231.5, 232}, {-7, 12}, {1e9, 310},
    };
    for (auto [stored, value] : cases)
        EXPECT_EQ(initialSliderValue(stored), value) << stored;
}

TEST(EditorStartup, Display2Check)
{
    // Display 1 is 1920 wide and ScaleX is 3.0. The first member of the result is a value to move
    // the slider to, and the second is a new slider limit; an empty member means leave it as it
    // is.
    const DisplayRect d1{0, 0, 1920, 1080};
    struct Case {
        const char* what;
        DisplayRect d2;
        int sliderValue;
        Display2Check expected;
    } cases[] = {
        {"1024 wide", {1920, 0, 1024, 768}, 12, {317, 317}},
        {"1280 wide, equality fits", {1920, 0, 1280, 1024}, 12, {231, 231}},
        {"1280 wide, slider narrower already", {1920, 0, 1280, 1024}, 300, {{}, 231}},
        {"1280 wide, slider at the limit", {1920, 0, 1280, 1024}, 231, {{}, 231}},
        {"800 wide: nothing fits", {1920, 0, 800, 600}, 12, {{}, {}}},
        {"as wide", {1920, 0, 1920, 1080}, 12, {{}, {}}},
        {"wider", {-2560, 0, 2560, 1440}, 12, {{}, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkDisplay2(3.0, d1, c.d2, c.sliderValue), c.expected) << c.what;
}

TEST(EditorStartup, EditorChangesMarkTheScriptDirtyUnlessSuppressed)
{
    EditorFlags flags;
    // The flag means the text is empty. An empty text leaves ScriptDirty alone, and a non-empty
    // text sets it.
    EXPECT_TRUE(editorTextChanged(flags, true));
    EXPECT_EQ(flags.ScriptDirty, 0) << "an empty text is nothing to save";
    EXPECT_TRUE(editorTextChanged(flags, false));
    EXPECT_EQ(flags.ScriptDirty, 1);
    EXPECT_TRUE(editorTextChanged(flags, true));
    EXPECT_EQ(flags.ScriptDirty, 1) << "emptying the text does not clear it";

    EditorFlags suppressed;
    suppressed.SuppressEditorEvents = 1;
    // With SuppressEditorEvents set, the change is not handled and nothing is marked.
    EXPECT_FALSE(editorTextChanged(suppressed, false));
    EXPECT_EQ(suppressed.ScriptDirty, 0);
}

TEST(EditorStartup, WhereARunStarts)
{
    Settings s;
    RunVariables run;
    s.StartAtCurrentLine = 0;
    // StartAtCurrentLine picks which of the two given lines becomes StartLine. With 0 it takes the
    // first (1234) and does not start from the cursor; with 1 it takes the second (17) and does.
    startFromButton(s, run, 1234, 17);
    EXPECT_EQ(run.StartFromCursor, 0);
    EXPECT_EQ(run.StartLine, 1234);
    s.StartAtCurrentLine = 1;
    startFromButton(s, run, 1234, 17);
    EXPECT_EQ(run.StartFromCursor, 1);
    EXPECT_EQ(run.StartLine, 17);
    startFromBeginning(run);
    EXPECT_EQ(run.StartFromCursor, 0);
    EXPECT_EQ(run.StartLine, 0);
    startFromCaretLine(run, 9);
    EXPECT_EQ(run.StartFromCursor, 1);
    EXPECT_EQ(run.StartLine, 9);
}
