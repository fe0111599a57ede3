/*
 * Checks the shared start-up services against a fake screen set. These are monitor geometry
 * lookup, the monitor probe, screen measurement, colour splitting, twips-to-pixel conversion and
 * appearance setting rules. Each test builds its own FakeScreens, sets monitors, size, depth or
 * DPI, then compares what GetMonitorRect, clsMonitors, measureScreen, SplitColor,
 * twipsRectToPixels or ClsAppearanceEffects report. Monitors go in as left, top, right, bottom,
 * while DisplayRect comes back as left, top, width and height.
 */
#include "shared_state/appearance.h"
#include "shared_state/monitors.h"
#include "shared_state/screen_metrics.h"

#include "platform/numbers.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

using namespace orvello;
using platform::ScreenRect;

namespace {

// Starts from a zeroed rectangle, so a display that GetMonitorRect does not fill reads back as {0,
// 0, 0, 0}; the empty expectations in the cases below rely on this.
DisplayRect displayN(fakes::FakeScreens& screens, int n, const CommandLineRects& cmd = {})
{
    DisplayRect r{};
    GetMonitorRect(std::int16_t(n), cmd, screens, r);
    return r;
}

} // namespace

TEST(MonitorGeometry, DisplayOneIsThePrimaryAndTheOthersFollowInTheOrderTheProbeMeetsThem)
{
    struct Case {
        const char* name;
        std::vector<ScreenRect> monitors;
        int primary;
        DisplayRect display1, display2, display3;
    };
    // Widths and heights come from right minus left and bottom minus top. For example, {1920, 0,
    // 3200, 1024} becomes {1920, 0, 1280, 1024}, and {-1280, 0, 0, 1024} becomes width 1280 at x =
    // -1280.
    const DisplayRect left{0, 0, 1920, 1080}, right{1920, 0, 1920, 1080};
    // In every case display 1 is the monitor at index primary, whatever its position. With the
    // lower of two stacked monitors primary, display 1 is {0, 1080, 1920, 1080} and the upper one
    // becomes display 2.
    const Case cases[] = {
        {"side by side, the left one primary", {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}, 0, left, right, {}},
        {"side by side, the right one primary", {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}, 1, right, left, {}},
        {"a smaller monitor right of the primary",
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}, 0,
         left, {1920, 0, 1280, 1024}, {}},
        {"a smaller monitor left of the primary",
         {{0, 0, 1280, 1024}, {1280, 0, 3200, 1080}}, 1,
         {1280, 0, 1920, 1080}, {0, 0, 1280, 1024}, {}},
        {"a second monitor left of a primary at (0, 0)",
         {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}}, 0,
         {0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}, {}},
        {"stacked, the lower one primary",
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 2160}}, 1,
         {0, 1080, 1920, 1080}, {0, 0, 1920, 1080}, {}},
        {"stacked, the upper one primary",
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 2160}}, 0,
         {0, 0, 1920, 1080}, {0, 1080, 1920, 1080}, {}},
        {"three monitors, the middle one primary and higher",
         {{0, 300, 1280, 1324}, {1280, 0, 3200, 1080}, {3200, 300, 4480, 1324}}, 1,
         {1280, 0, 1920, 1080}, {0, 300, 1280, 1024}, {3200, 300, 1280, 1024}},
        // The first row of probes passes above the outer ones' tops: it
        // meets the middle one first.
        {"three monitors, the middle one higher, the right one primary",
         {{0, 300, 1280, 1324}, {1280, 0, 3200, 1080}, {3200, 300, 4480, 1324}}, 2,
         {3200, 300, 1280, 1024}, {1280, 0, 1920, 1080}, {0, 300, 1280, 1024}},
        // Both tops are met by the first row of probes: left to right then.
        {"three monitors, the middle one a little higher, the right one primary",
         {{0, 100, 1280, 1124}, {1280, 0, 3200, 1080}, {3200, 100, 4480, 1124}}, 2,
         {3200, 100, 1280, 1024}, {0, 100, 1280, 1024}, {1280, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        fakes::FakeScreens screens;
        screens.setMonitors(c.monitors, c.primary);
        EXPECT_EQ(displayN(screens, 1), c.display1) << c.name;
        EXPECT_EQ(displayN(screens, 2), c.display2) << c.name;
        EXPECT_EQ(displayN(screens, 3), c.display3) << c.name;
        // The probe may reach one monitor from several probe points, yet its list must still hold
        // one entry per monitor.
        clsMonitors probe(screens);
        EXPECT_EQ(probe.Monitors().size(), c.monitors.size()) << c.name << ": each monitor once";
    }
}

TEST(MonitorGeometry, MissingDisplayLeavesTheRectangleAndCommandLineOverrides)
{
    fakes::FakeScreens screens;
    screens.setMonitors({{0, 0, 1920, 1080}});
    // The sevens show whether GetMonitorRect wrote anything. Display 2 with a single monitor, and
    // display 0, must both leave them untouched.
    DisplayRect r{7, 7, 7, 7};
    GetMonitorRect(2, {}, screens, r);
    EXPECT_EQ(r, (DisplayRect{7, 7, 7, 7}));
    GetMonitorRect(0, {}, screens, r);
    EXPECT_EQ(r, (DisplayRect{7, 7, 7, 7}));

    // The numbers are read in groups of four: the first group gives display 1 as {0, 0, 1280,
    // 1024} and the second gives display 2. Display 3, which has no group of its own, gets the
    // last group again.
    const CommandLineRects cmd = parseCommandLineRects("0000 0000 1280 1024 1280 0000 1024 0768");
    const int before = screens.enumerations;
    EXPECT_EQ(displayN(screens, 1, cmd), (DisplayRect{0, 0, 1280, 1024}));
    EXPECT_EQ(displayN(screens, 2, cmd), (DisplayRect{1280, 0, 1024, 768}));
    EXPECT_EQ(displayN(screens, 3, cmd), (DisplayRect{1280, 0, 1024, 768}));
    // A command line answers from its own numbers, so the fake screens are never enumerated.
    EXPECT_EQ(screens.enumerations, before) << "no enumeration with a command line";

    const CommandLineRects four = parseCommandLineRects("0000 0000 1280 1024");
    // With only one group, display 2 gets nothing and reads as the zeros displayN started with.
    EXPECT_EQ(displayN(screens, 2, four), (DisplayRect{0, 0, 0, 0}));
}

TEST(MonitorGeometry, NoMonitorFunctionsGiveOneScreenSizedMonitor)
{
    fakes::FakeScreens screens;
    // With no monitor information, the probe falls back to a single monitor keyed "0" that is
    // exactly as large as the whole screen.
    screens.setMonitorInfos({});
    screens.width = 1366;
    screens.height = 768;
    clsMonitors probe(screens);
    ASSERT_EQ(probe.Monitors().size(), 1u);
    EXPECT_EQ(probe.Keys()[0], "0");
    EXPECT_EQ(probe.DesktopWidth(), 1366);
    EXPECT_EQ(displayN(screens, 1), (DisplayRect{0, 0, 1366, 768}));
}

TEST(ScreenMetrics, ColourDepthDecidesHighColourAndScalesFollowTheScreen)
{
    struct Case {
        int depth;
        int high;
    };
    // Depths of 16 and above count as high colour; 8, 4 and an unknown depth of 0 do not.
    for (const Case c : {Case{8, 0}, Case{4, 0}, Case{0, 0}, Case{16, 1}, Case{24, 1}, Case{32, 1}}) {
        fakes::FakeScreens screens;
        screens.depth = c.depth;
        EXPECT_EQ(measureScreen(screens).HighColorDisplay, c.high) << c.depth;
    }
    fakes::FakeScreens screens;
    screens.width = 1280;
    screens.height = 1024;
    // At 120 DPI, 1440 twips per inch give 12 twips per pixel. The scales are screen size over 640
    // × 480: 1280 / 640 = 2.0, and 1024 / 480 vertically.
    screens.dpiX = screens.dpiY = 120;
    const ScreenMetrics m = measureScreen(screens);
    EXPECT_FLOAT_EQ(m.ScreenWidthPixels, 1280);
    EXPECT_DOUBLE_EQ(m.ScaleX, 2.0);
    EXPECT_NEAR(m.ScaleY, 1024 / 480.0, 1e-6);
    EXPECT_DOUBLE_EQ(m.TwipsPerPixelX, 12);
}

TEST(ColourSplitting, PartsByTruncatingDivision)
{
    struct Case {
        std::int32_t colour;
        int r, g, b;
    };
    // Every case fits r = colour % 256, g = colour / 256 % 256 and b = colour / 65536 % 256 under
    // C++ truncation. So -1 splits into -1, 0, 0, and 0x80000005 keeps negative parts: -251, -255,
    // -255.
    const Case cases[] = {
        {0x00FF8040, 0x40, 0x80, 0xFF}, {0, 0, 0, 0}, {0xFFFFFF, 255, 255, 255}, {-1, -1, 0, 0},
        {std::int32_t(0x80000005), -251, -255, -255},
    };
    for (const Case& c : cases) {
        const ColorParts p = SplitColor(c.colour);
        EXPECT_EQ(p.r, c.r) << c.colour;
        EXPECT_EQ(p.g, c.g) << c.colour;
        EXPECT_EQ(p.b, c.b) << c.colour;
    }
    // The inputs are a twips rectangle (left, top, width, height) and 15 twips per pixel. The
    // result is left, top, right, bottom in pixels: 300 / 15 = 20, 150 / 15 = 10, 20 + 3000 / 15 =
    // 220, 10 + 1500 / 15 = 110.
    EXPECT_EQ(twipsRectToPixels(300, 150, 3000, 1500, 15, 15), (PixelRect{20, 10, 220, 110}));
}

TEST(Appearance, SettingRulesAndSendChange)
{
    ClsAppearanceEffects::Values v;
    ClsAppearanceEffects a(v);
    // SendChange starts on, and turning it off clears SendChangeFlags to 0.
    EXPECT_TRUE(a.SendChange());
    a.SendChange(false);
    EXPECT_EQ(a.SendChangeFlags, 0);

    a.FontSmoothing(false);
    // A nonzero smoothing type makes FontSmoothing read true even after it was set false. Only
    // type 0 leaves it off.
    a.FontSmoothingType(2);
    EXPECT_TRUE(a.FontSmoothing());
    EXPECT_EQ(a.FontSmoothingType(), 2);
    a.FontSmoothing(false);
    a.FontSmoothingType(0);
    EXPECT_FALSE(a.FontSmoothing());

    a.MenuAnimation(false);
    // MenuAnimation still reads true after being set false, while MenuFade follows its own
    // setting.
    a.MenuFade(false);
    EXPECT_TRUE(a.MenuAnimation());
    EXPECT_FALSE(a.MenuFade());
}
