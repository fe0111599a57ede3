#include "platform/surface/surface_view.h"
#include "prompter_engine/pacing.h"
#include "prompter_engine/prompter_run.h"
#include "run_fixture.h"
#include "tests/support/screen_refresh.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace prompter;
using platform::Color;
using platform::SurfacePresenter;
using platform::SurfaceView;
using testsupport::RunFixture;

namespace {

// What the window system was last given for a top-level window.
QImage shownImage(QWidget& window) { return window.screen()->grabWindow(window.winId()).toImage(); }

// The run's displays, each in a top-level window of its own as the operator's
// and the speaker's are, presented through one presenter on the fake clock.
struct ShownRun : RunFixture {
    QWidget operatorWindow, speakerWindow;
    SurfaceView* operatorView = nullptr;
    SurfaceView* speakerView = nullptr;
    SurfacePresenter presenter;

    explicit ShownRun(bool twoDisplays)
        : RunFixture(std::vector<int>(60, 23))
    {
        presenter.setTimeSource([this] { return fp.clock.now() * 100; });
        operatorView = show(operatorWindow, display);
        if (twoDisplays)
            speakerView = show(speakerWindow, speakerDisplay);
        present = [this] { presenter.presentIfDue(); };
        make(twoDisplays);
        QCoreApplication::processEvents(); // the windows open with their first picture
    }

    SurfaceView* show(QWidget& window, platform::Surface& surface)
    {
        auto* view = new SurfaceView(&window);
        view->resize(surface.size());
        presenter.add(view);
        view->setSurface(&surface);
        window.resize(surface.size());
        window.show();
        return view;
    }
};

struct PresentCase {
    bool twoDisplays;
    int speed;
    int scrollStep;
};

class RunPresentation : public ::testing::TestWithParam<PresentCase> {};

} // namespace

// After every step both windows show the same step, or have not been given
// that step yet; what they show is the displays as the step left them; the
// screen gets at most one picture per refresh, and the first step after a
// refresh falls due brings the next.
TEST_P(RunPresentation, BothDisplaysReachTheScreenInTheSameRefresh)
{
    const PresentCase c = GetParam();
    ShownRun f(c.twoDisplays);
    f.settings.ScrollSpeed = c.speed;
    f.run.ScrollStep = std::int16_t(c.scrollStep);
    PrompterRun& r = *f.r;
    const double delayMs = buildDelayTable(1, true)[std::size_t(c.speed)];
    const std::int64_t W = RunFixture::W, H = RunFixture::H;

    // Fake counter and step of each presentation, from the windows' first.
    ASSERT_EQ(f.operatorView->presentCount(), 1);
    std::vector<std::int64_t> presentedAt{f.fp.clock.now()};
    std::vector<std::int64_t> presentedStep{0};
    int seen = 1;
    f.fp.eventPump.onEveryPass([&](int) {
        const int count = f.operatorView->presentCount();
        if (f.speakerView) {
            ASSERT_EQ(f.speakerView->presentCount(), count) << "after step " << r.steps();
        }
        if (count != seen) {
            seen = count;
            presentedAt.push_back(f.fp.clock.now());
            presentedStep.push_back(r.steps());
            const QImage op = shownImage(f.operatorWindow);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; x += 3)
                    ASSERT_EQ(Color::fromQRgb(op.pixel(x, y)), f.display.pixel(x, y))
                        << "step " << r.steps() << " at " << x << "," << y;
        }
        if (f.speakerView) {
            // Whatever the screen holds, the speaker's is the operator's mirrored.
            const QImage op = shownImage(f.operatorWindow), sp = shownImage(f.speakerWindow);
            for (int y = 10; y <= H - 10; ++y)
                for (int x : {0, 5, int(W) / 2, int(W) - 1})
                    ASSERT_EQ(sp.pixel(int(W) - 1 - x, y), op.pixel(x, y))
                        << "step " << r.steps() << " at " << x << "," << y;
        }
        if (r.steps() >= 300)
            f.run.ExitRequest = 1;
    });
    r.run();

    ASSERT_GE(presentedAt.size(), 3u);
    const std::int64_t refreshCounts = testsupport::screenRefreshNs() / 100;
    const std::int64_t stepCounts = std::int64_t(std::ceil(delayMs * 10'000));
    for (std::size_t i = 1; i < presentedAt.size(); ++i) {
        const std::int64_t gap = presentedAt[i] - presentedAt[i - 1];
        EXPECT_GE(gap, refreshCounts) << "presentation " << i;
        EXPECT_LE(gap, std::max(refreshCounts, stepCounts) + stepCounts) << "presentation " << i;
    }
    // Slower than the screen: every step is shown (after the first, which
    // follows the windows' first picture at once).
    if (stepCounts >= refreshCounts) {
        EXPECT_EQ(presentedStep.back(), r.steps());
        for (std::size_t i = 2; i < presentedStep.size(); ++i)
            EXPECT_EQ(presentedStep[i], presentedStep[i - 1] + 1) << "presentation " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunPresentation,
                         ::testing::Values(PresentCase{true, 0, 1}, PresentCase{true, 60, 2},
                                           PresentCase{true, 200, 1}, PresentCase{true, 243, 1},
                                           PresentCase{false, 0, 1}, PresentCase{false, 243, 2}),
                         [](const ::testing::TestParamInfo<PresentCase>& info) {
                             const PresentCase& c = info.param;
                             return std::string(c.twoDisplays ? "TwoDisplays" : "OneDisplay") + "_Speed" +
                                    std::to_string(c.speed) + "_Step" + std::to_string(c.scrollStep);
                         });
