#include "platform/system/screens.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

using platform::MonitorFallback;
using platform::ScreenRect;

// The lookups the monitor probe relies on, over configured monitors: a
// primary 1920 x 1080 at (0, 0) and a second 1280 x 1024 to its left.
class MonitorLookup : public ::testing::Test {
protected:
    void SetUp() override { screens.setMonitors({{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}}, 0); }
    fakes::FakeScreens screens;
};

TEST_F(MonitorLookup, PointOnAMonitor)
{
    EXPECT_EQ(screens.monitorFromPoint(0, 0, MonitorFallback::Null), 1);
    EXPECT_EQ(screens.monitorFromPoint(1919, 1079, MonitorFallback::Null), 1);
    EXPECT_EQ(screens.monitorFromPoint(-1280, 0, MonitorFallback::Null), 2);
    EXPECT_EQ(screens.monitorFromPoint(-1, 1023, MonitorFallback::Null), 2);
}

TEST_F(MonitorLookup, PointOffEveryMonitorFollowsTheFallback)
{
    // Right and bottom edges are exclusive; below the shorter monitor is empty.
    EXPECT_EQ(screens.monitorFromPoint(1920, 0, MonitorFallback::Null), 0);
    EXPECT_EQ(screens.monitorFromPoint(-1, 1024, MonitorFallback::Null), 0);
    EXPECT_EQ(screens.monitorFromPoint(-1, 1024, MonitorFallback::Primary), 1);
    EXPECT_EQ(screens.monitorFromPoint(-100, 1050, MonitorFallback::Nearest), 2);
    EXPECT_EQ(screens.monitorFromPoint(5000, 10, MonitorFallback::Nearest), 1);
}

TEST_F(MonitorLookup, RectangleGoesToTheMonitorItOverlapsMost)
{
    EXPECT_EQ(screens.monitorFromRect({-300, 0, 100, 100}, MonitorFallback::Null), 2);
    EXPECT_EQ(screens.monitorFromRect({-100, 0, 300, 100}, MonitorFallback::Null), 1);
}

TEST_F(MonitorLookup, InfoAndVirtualDesktop)
{
    const auto second = screens.monitorInfo(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->rect, (ScreenRect{-1280, 0, 0, 1024}));
    EXPECT_EQ(second->rect.width(), 1280);
    EXPECT_FALSE(second->primary);
    EXPECT_FALSE(screens.monitorInfo(0).has_value());
    EXPECT_FALSE(screens.monitorInfo(3).has_value());

    EXPECT_EQ(screens.virtualDesktop(), (ScreenRect{-1280, 0, 1920, 1080}));
    EXPECT_EQ(screens.monitorCount(), 2);
}

TEST(Screens, WithoutMonitorEnumerationTheDesktopIsThePrimaryScreen)
{
    fakes::FakeScreens screens;
    screens.setMonitors({});
    screens.width = 1024;
    screens.height = 768;
    EXPECT_EQ(screens.monitorCount(), 0);
    EXPECT_EQ(screens.virtualDesktop(), (ScreenRect{0, 0, 1024, 768}));
    EXPECT_EQ(screens.monitorFromPoint(1, 1, MonitorFallback::Primary), 0);
}

TEST(Screens, TwipsPerPixelFollowTheLogicalDpi)
{
    fakes::FakeScreens screens;
    EXPECT_DOUBLE_EQ(screens.twipsPerPixelX(), 15.0);
    screens.dpiX = 120;
    screens.dpiY = 144;
    EXPECT_DOUBLE_EQ(screens.twipsPerPixelX(), 12.0);
    EXPECT_DOUBLE_EQ(screens.twipsPerPixelY(), 10.0);
}

TEST(QtScreens, PrimaryScreenOfTheTestPlatform)
{
    platform::QtScreens screens;
    EXPECT_GT(screens.widthPixels(), 0);
    EXPECT_GT(screens.heightPixels(), 0);
    EXPECT_DOUBLE_EQ(screens.twipsPerPixelX(), 15.0);
    EXPECT_GT(screens.colorDepth(), 8);
    ASSERT_GE(screens.monitorCount(), 1);
    EXPECT_TRUE(screens.monitors().front().primary);
}

// A window centred on an area stays wholly on the monitor that shows most of
// the area, clear of its panels, with its top left corner (its title bar) on
// it where it is larger.
TEST(Screens, AWindowCentredOnAnAreaKeepsToItsMonitor)
{
    using platform::MonitorInfo;
    fakes::FakeScreens screens;
    // Side by side; the left one has a panel along its top.
    screens.setMonitorInfos({MonitorInfo{1, {0, 0, 1920, 1080}, {0, 30, 1920, 1080}, true},
                             MonitorInfo{2, {1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false}});
    struct Case {
        const char* what;
        ScreenRect area;
        int width, height;
        ScreenRect frame;
    } cases[] = {
        {"smaller than the area", {0, 0, 1920, 1080}, 498, 537, {711, 271, 1209, 808}},
        {"taller than the area", {0, 0, 640, 480}, 498, 537, {71, 30, 569, 567}},
        {"area at the bottom right", {1000, 600, 1920, 1080}, 498, 537, {1211, 543, 1709, 1080}},
        {"area partly off the screens", {2900, 900, 3540, 1380}, 613, 450, {2587, 574, 3200, 1024}},
        {"area across both monitors", {0, 0, 3200, 1080}, 613, 450, {1293, 315, 1906, 765}},
        {"area on the other monitor", {1920, 0, 3200, 1024}, 613, 450, {2253, 287, 2866, 737}},
        {"larger than the monitor", {1920, 0, 3200, 1024}, 1400, 1200, {1920, 0, 3320, 1200}},
        {"area off every monitor", {4000, 0, 4640, 480}, 613, 450, {2587, 15, 3200, 465}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens.centredFrame(c.area, c.width, c.height), c.frame) << c.what;

    // Nothing to keep to: centred, whatever comes of it.
    screens.setMonitorInfos({});
    EXPECT_EQ(screens.centredFrame({0, 0, 640, 480}, 498, 537), (ScreenRect{71, -28, 569, 509}));
}
