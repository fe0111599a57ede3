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
