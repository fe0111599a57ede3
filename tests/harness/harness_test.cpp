#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

TEST(Harness, RunsOffscreenAtNinetySixDpiWithoutScaling)
{
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(qRound(screen->logicalDotsPerInch()), 96);
    EXPECT_EQ(screen->devicePixelRatio(), 1.0);
}

// Scripts name "Arial" everywhere; line breaks and strip heights depend on
// its metrics, so it must resolve to a metric-compatible face.
TEST(Harness, ArialResolvesToMetricCompatibleFace)
{
    QFont arial("Arial");
    arial.setPixelSize(100);
    arial.setHintingPreference(QFont::PreferNoHinting);
    QFontInfo info(arial);
    EXPECT_EQ(info.family(), "Liberation Sans");

    // Arial's advance widths in units of 2048/em: 'W' 1933, 'i' 455, space 569.
    QFontMetricsF m(arial);
    EXPECT_NEAR(m.horizontalAdvance('W'), 100.0 * 1933 / 2048, 0.6);
    EXPECT_NEAR(m.horizontalAdvance('i'), 100.0 * 455 / 2048, 0.6);
    EXPECT_NEAR(m.horizontalAdvance(' '), 100.0 * 569 / 2048, 0.6);
}
