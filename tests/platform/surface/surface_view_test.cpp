#include "platform/surface/surface_view.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using platform::Color;
using platform::Surface;
using platform::SurfaceView;

TEST(SurfaceView, PresentsAtMostOncePerRefreshHoweverOftenTheSurfaceChanges)
{
    Surface s(64, 32, Color(0));
    SurfaceView view;
    std::int64_t now = 1'000'000'000;
    view.setTimeSource([&] { return now; });
    view.setRefreshInterval(16'000'000);
    view.resize(64, 32);
    view.setSurface(&s);
    view.show();
    QCoreApplication::processEvents();
    const int first = view.presentCount();
    EXPECT_EQ(first, 1);

    for (int i = 0; i < 200; ++i) {
        s.setPixel(i % 64, 0, Color(std::uint32_t(i)));
        s.bitBlt(0, 1, 64, 30, s, 0, 2);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(view.presentCount(), first); // still inside the same refresh interval

    now += 16'000'000;
    s.setPixel(0, 0, Color(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.presentCount(), first + 1);
}

TEST(SurfaceView, ShowsTheLogicalPicturePastTheRing)
{
    Surface s(8, 20, Color(0));
    for (int y = 0; y < 20; ++y)
        s.fillRect(0, y, 8, 1, Color(std::uint32_t(y * 10)));
    s.bitBlt(0, 0, 8, 19, s, 0, 1); // a ring rotation
    ASSERT_EQ(s.ringRotationCount(), 1);

    SurfaceView view;
    view.resize(8, 20);
    view.setSurface(&s);
    QImage shot(8, 20, QImage::Format_RGB32);
    view.render(&shot);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(Color::fromQRgb(shot.pixel(3, y)), s.pixel(3, y)) << y;
}
