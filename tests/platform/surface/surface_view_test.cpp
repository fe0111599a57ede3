#include "platform/surface/surface_view.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using platform::Color;
using platform::Surface;
using platform::SurfacePresenter;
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

namespace {

// What the window system was last given for a top-level window.
QImage shownImage(QWidget& window) { return window.screen()->grabWindow(window.winId()).toImage(); }

// Two top-level windows, one view each, presented as one group on a fake clock.
struct PresentedPair {
    static constexpr std::int64_t Interval = 16'000'000;
    Surface a{48, 24, Color(0)}, b{48, 24, Color(0)};
    QWidget windowA, windowB;
    SurfaceView* viewA = new SurfaceView(&windowA);
    SurfaceView* viewB = new SurfaceView(&windowB);
    std::unique_ptr<SurfacePresenter> presenter = std::make_unique<SurfacePresenter>();
    std::int64_t now = 1'000'000'000;

    PresentedPair()
    {
        presenter->setTimeSource([this] { return now; });
        presenter->setRefreshInterval(Interval);
        for (auto [view, surface, window] : {std::tuple{viewA, &a, &windowA}, std::tuple{viewB, &b, &windowB}}) {
            // On its own a view keeps the same time as the group.
            view->setTimeSource([this] { return now; });
            view->setRefreshInterval(Interval);
            view->resize(surface->size());
            presenter->add(view);
            view->setSurface(surface);
            window->resize(surface->size());
            window->show();
        }
        QCoreApplication::processEvents(); // the group's first presentation
    }

    // Both surfaces take one more step of the same drawing: a shift and a
    // new row whose colour numbers the step.
    void step(std::uint32_t n)
    {
        for (Surface* s : {&a, &b}) {
            s->bitBlt(0, 0, 48, 23, *s, 0, 1);
            s->fillRect(0, 23, 48, 1, Color(n));
        }
    }

    void expectShown(QWidget& window, const Surface& s, const char* what)
    {
        const QImage shot = shownImage(window);
        ASSERT_GE(shot.height(), 24) << what;
        for (int y = 0; y < 24; ++y)
            ASSERT_EQ(Color::fromQRgb(shot.pixel(5, y)), s.pixel(5, y)) << what << ", row " << y;
    }
};

} // namespace

TEST(SurfacePresenter, PresentsEveryMemberInOneCallAtMostOncePerRefresh)
{
    PresentedPair p;
    ASSERT_EQ(p.viewA->presentCount(), 1);
    ASSERT_EQ(p.viewB->presentCount(), 1);
    const int group = p.presenter->presentCount();

    // Many steps inside one refresh interval: nothing reaches the screen,
    // neither through the caller nor through events.
    for (std::uint32_t i = 1; i <= 50; ++i) {
        p.step(i);
        EXPECT_FALSE(p.presenter->presentIfDue());
        QCoreApplication::processEvents();
        p.now += PresentedPair::Interval / 60;
    }
    EXPECT_EQ(p.viewA->presentCount(), 1);
    EXPECT_EQ(p.viewB->presentCount(), 1);

    // A refresh later one call puts both windows on the screen at the same step.
    p.now += PresentedPair::Interval;
    p.step(51);
    EXPECT_TRUE(p.presenter->presentIfDue());
    EXPECT_EQ(p.viewA->presentCount(), 2);
    EXPECT_EQ(p.viewB->presentCount(), 2);
    EXPECT_EQ(p.presenter->presentCount(), group + 1);
    p.expectShown(p.windowA, p.a, "first window");
    p.expectShown(p.windowB, p.b, "second window");

    // Nothing changed: nothing to present, however much time passes.
    p.now += 10 * PresentedPair::Interval;
    EXPECT_FALSE(p.presenter->presentIfDue());
    EXPECT_EQ(p.viewA->presentCount(), 2);
}

TEST(SurfacePresenter, ChangesNobodyPresentsReachTheScreenTogetherThroughEvents)
{
    PresentedPair p;
    p.now += PresentedPair::Interval;
    p.step(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.viewA->presentCount(), 2);
    EXPECT_EQ(p.viewB->presentCount(), 2);
    p.expectShown(p.windowA, p.a, "first window");
    p.expectShown(p.windowB, p.b, "second window");

    // Only one member changed: only that one is painted again.
    p.now += PresentedPair::Interval;
    p.a.setPixel(3, 3, Color(99));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.viewA->presentCount(), 3);
    EXPECT_EQ(p.viewB->presentCount(), 2);
    p.expectShown(p.windowA, p.a, "the changed window");
}

TEST(SurfacePresenter, MembersComeAndGoSafely)
{
    PresentedPair p;
    // A hidden member neither paints nor holds the others back.
    p.viewB->hide();
    p.now += PresentedPair::Interval;
    p.step(3);
    EXPECT_TRUE(p.presenter->presentIfDue());
    EXPECT_EQ(p.viewA->presentCount(), 2);
    EXPECT_EQ(p.viewB->presentCount(), 1);
    p.viewB->show();

    // A member that leaves presents on its own again, whatever the group's time.
    p.presenter->remove(p.viewB);
    EXPECT_EQ(p.viewB->presenter(), nullptr);
    p.now += PresentedPair::Interval;
    p.b.setPixel(1, 1, Color(5));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.viewB->presentCount(), 2);
    p.expectShown(p.windowB, p.b, "the view on its own");

    // A view that goes leaves the group; a group that goes lets its views be.
    delete p.viewA;
    EXPECT_TRUE(p.presenter->views().empty());
    p.presenter->add(p.viewB);
    p.presenter.reset();
    EXPECT_EQ(p.viewB->presenter(), nullptr);
    p.now += PresentedPair::Interval;
    p.b.setPixel(2, 2, Color(6));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.viewB->presentCount(), 3);
}
