/*
 * Checks platform::QtScreens on a fixed two-screen offscreen layout: rectangles, work areas, the
 * primary screen, the desktop, and which monitor holds a point under each fallback.
 */
#include "platform/system/screens.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using platform::MonitorFallback;
using platform::ScreenRect;

// Runs with the offscreen platform configured with two screens side by side:
// 1920 x 1080 at (0, 0) and 1280 x 1024 at (1920, 0).
TEST(TwoScreens, MonitorRectanglesOfTheVirtualDesktop)
{
    // Any other platform setup reports other screens, so every expectation below would fail.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").contains("configfile"))
        GTEST_SKIP() << "needs the two-screen offscreen configuration of its CMake test";

    platform::QtScreens screens;
    const auto monitors = screens.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].rect, (ScreenRect{0, 0, 1920, 1080}));
    // Rectangles hold edges, not sizes: the second screen ends at 1920 + 1280 = 3200.
    EXPECT_EQ(monitors[1].rect, (ScreenRect{1920, 0, 3200, 1024}));
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_FALSE(monitors[1].primary);
    EXPECT_EQ(monitors[1].work, monitors[1].rect);

    // This is the union of both screens: its right edge, 3200, comes from the second screen and
    // its bottom, 1080, from the taller first one.
    EXPECT_EQ(screens.virtualDesktop(), (ScreenRect{0, 0, 3200, 1080}));
    EXPECT_EQ(screens.widthPixels(), 1920);
    EXPECT_EQ(screens.heightPixels(), 1080);

    EXPECT_EQ(screens.monitorFromPoint(1919, 500, MonitorFallback::Null), monitors[0].handle);
    // Right edges are exclusive: x 1919 is the first screen's last column, and 1920 is the second
    // screen's first.
    EXPECT_EQ(screens.monitorFromPoint(1920, 500, MonitorFallback::Null), monitors[1].handle);
    EXPECT_EQ(screens.monitorFromPoint(2000, 1050, MonitorFallback::Null), 0); // below the shorter screen
    EXPECT_EQ(screens.monitorFromPoint(2000, 1050, MonitorFallback::Primary), monitors[0].handle);
    const auto info = screens.monitorInfo(monitors[1].handle);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->rect.width(), 1280);
    EXPECT_EQ(info->rect.height(), 1024);
}
