/*
 * Runs the engine's PrompterRun against a fake strip with mirrorCopies set, and checks that every
 * displayed row shows the row map's row reversed left to right across a fill, a reverse, a slider
 * jump and a return to forward. Milestones fire callbacks at given step counts from the event
 * pump's per-pass hook, and each callback sets run requests that the run then acts on. Two further
 * tests check the mirrored clock's pixel copy, and that across automatic restarts the remaining
 * clock only updates at phase 0.
 */
#include "prompter_engine/prompter_run.h"
#include "prompter_mirrored/mirrored_window_clock.h"
#include "tests/prompter_engine/run_fixture.h"
#include "tests/support/milestones.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using namespace prompter;
using testsupport::Milestones;
using testsupport::RunFixture;
using testsupport::rowCode;

namespace {

// Twenty uneven row heights, including a one-pixel row, so row boundaries fall at irregular
// places.
const std::vector<int> kHeights = {15, 22, 9, 30, 18, 1, 25, 40, 12, 20, 33, 16, 27, 14, 19, 21, 35, 11, 24, 17};

// Every text row of the display shows the row map's row for its place, seen
// in a mirror: the strip's copy column (white in the fake strip) lands at the
// right edge, and the strip's far columns at the left.
void expectMirroredRowMap(const RunFixture& f, const char* when)
{
    constexpr int W = RunFixture::W;
    const int top = f.topRow();
    // Display row 10 shows script row topRow and each row below shows the next, leaving the top
    // and bottom 10 rows unchecked.
    for (int y = 10; y <= RunFixture::H - 10; ++y) {
        const RowMapEntry e = f.tables.row(top + y - 10);
        const platform::Color want = e.line ? rowCode(e.line, e.stripY) : f.bg;
        ASSERT_EQ(f.display.pixel(W - 6, y).value(), want.value())
            << when << ": display row " << y << ", script row " << top + y - 10;
        // Column 0 must match column W - 6, so the whole row carries one code; a failing ASSERT
        // leaves only this helper.
        ASSERT_EQ(f.display.pixel(0, y).value(), want.value()) << when << ": left edge of row " << y;
        if (e.line) {
            ASSERT_EQ(f.display.pixel(W - 1, y), platform::colors::white) << when << ": copy column, row " << y;
        }
    }
}

struct MirrorCase {
    int scrollStep;
    int offset;
};

class MirroredDisplay : public ::testing::TestWithParam<MirrorCase> {};

} // namespace

TEST_P(MirroredDisplay, SnapshotsDecodeToTheRowMapMirrored)
{
    const MirrorCase c = GetParam();
    RunFixture f(kHeights);
    f.run.ScrollStep = std::int16_t(c.scrollStep);
    f.printer.offset = c.offset;
    PrompterRun& r = f.make();
    r.mirrorCopies = true;
    Milestones m;
    bool filled = false;
    int checks = 0;
    f.fp.eventPump.onEveryPass([&](int) {
        // The first check waits for step 0 with the current row at H - 20, after the fill; filled
        // keeps it to a single check.
        if (!filled && r.steps() == 0 && f.run.CurrentRow == RunFixture::H - 20) {
            filled = true;
            expectMirroredRowMap(f, "after the fill");
            ++checks;
        }
        m.check(r.steps());
    });
    // Reverse and forward are only requested here; the later milestones check that Direction has
    // changed by then.
    m.at(40, [&] {
        expectMirroredRowMap(f, "forward");
        f.run.ReverseRequest = 1;
        ++checks;
    });
    m.at(65, [&] {
        ASSERT_EQ(f.run.Direction, -1);
        expectMirroredRowMap(f, "reverse");
        r.sliderChanged(8);
        expectMirroredRowMap(f, "after the jump");
        ++checks;
    });
    m.at(95, [&] {
        expectMirroredRowMap(f, "reverse after the jump");
        f.run.ForwardRequest = 1;
        ++checks;
    });
    m.at(155, [&] {
        ASSERT_EQ(f.run.Direction, 1);
        expectMirroredRowMap(f, "forward again");
        f.run.ExitRequest = 1;
        ++checks;
    });
    r.run();
    // Five checks prove that the fill check and all four milestones ran, and one leave shows that
    // the run exited once.
    EXPECT_EQ(checks, 5);
    EXPECT_EQ(f.leaves, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, MirroredDisplay,
                         ::testing::Values(MirrorCase{1, 0}, MirrorCase{2, 0}, MirrorCase{1, 20}, MirrorCase{2, 20}),
                         [](const ::testing::TestParamInfo<MirrorCase>& info) {
                             return "Step" + std::to_string(info.param.scrollStep) + "_Offset" +
                                    std::to_string(info.param.offset);
                         });

TEST(MirroredWindowClock, ShowsTheTextMirroredEndingTwoPixelsFromTheRightEdge)
{
    prompter_mirrored::MirroredWindowClock clock;
    const platform::Color back = platform::Color::fromRgb(200, 200, 200);
    clock.setBackground(back);
    clock.show(QStringLiteral("12:34"));
    const platform::Surface& src = clock.source;
    const platform::Surface& vis = clock.visible;
    const int w = vis.width();
    // ink guards against a blank copy, which would match a blank source and still pass the column
    // check.
    bool ink = false;
    // Visible column x shows source column w - 3 - x; the last two columns
    // lie outside the copy and keep the background.
    for (int y = 0; y < vis.height(); ++y) {
        for (int x = 0; x < w - 2; ++x) {
            // For a width of 50, visible column 0 shows source column 47, and column 47 shows
            // source column 0.
            ASSERT_EQ(vis.pixel(x, y).value(), src.pixel(w - 3 - x, y).value()) << x << "," << y;
            ink = ink || vis.pixel(x, y) != back;
        }
        EXPECT_EQ(vis.pixel(w - 1, y), back);
        EXPECT_EQ(vis.pixel(w - 2, y), back);
    }
    EXPECT_TRUE(ink);
}

// An automatic restart keeps the clocks' last texts: the remaining clock only
// changes at the step cycle's phase 0, never at a pass start or the exit.
TEST(MirroredRun, ClocksKeepTheirTextsAcrossARestart)
{
    RunFixture f({30, 40, 50, 40, 30});
    f.settings.AutoLoop = 1;
    PrompterRun& r = f.make();
    r.mirrorCopies = true;
    // With no zeroing at start and exit, any change to the remaining clock can come only from the
    // step cycle.
    r.clocksZeroAtStartAndExit = false;
    std::size_t seen = 0;
    std::int64_t stepsAtRestart = -1;
    f.fp.eventPump.onEveryPass([&](int) {
        if (f.remaining.size() != seen) {
            seen = f.remaining.size();
            EXPECT_EQ(r.phaseCounter(), 0) << "remaining clock changed outside phase 0";
        }
        // The step count is recorded when the second restart is first seen, and the run is asked
        // to exit ten steps later.
        if (f.printer.restarts == 2 && stepsAtRestart < 0)
            stepsAtRestart = r.steps();
        if (stepsAtRestart >= 0 && r.steps() > stepsAtRestart + 10)
            f.run.ExitRequest = 1;
    });
    r.run();
    EXPECT_EQ(f.printer.restarts, 2);
    EXPECT_GE(f.remaining.size(), 1u);
    EXPECT_EQ(f.leaves, 1);
}
