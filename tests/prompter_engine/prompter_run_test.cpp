#include "prompter_engine/prompter_run.h"

#include "platform/richedit/richtext.h"
#include "prompter_engine/line_printer.h"
#include "prompter_engine/pacing.h"
#include "prompter_engine/run_clock.h"
#include "run_fixture.h"
#include "tests/support/milestones.h"

#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <set>
#include <string>

using namespace prompter;
using testsupport::Milestones;
using testsupport::RunFixture;

namespace {

const std::vector<int> kHeights = {15, 22, 9, 30, 18, 1, 25, 40, 12, 20, 33, 16, 27, 14, 19, 21, 35, 11, 24, 17};

struct DisplayCase {
    int scrollStep;
    bool twoDisplays;
    int offset;
};

class RunDisplay : public ::testing::TestWithParam<DisplayCase> {};

} // namespace

// Fill, forward steps, reverse, a line jump and more steps: every snapshot of
// the display (and the speaker's, mirrored) shows exactly the rows the row map
// names for its place.
TEST_P(RunDisplay, SnapshotsDecodeToTheRowMap)
{
    const DisplayCase c = GetParam();
    RunFixture f(kHeights);
    f.run.ScrollStep = std::int16_t(c.scrollStep);
    f.printer.offset = c.offset;
    PrompterRun& r = f.make(c.twoDisplays);
    Milestones m;
    bool filled = false;
    int checks = 0;
    f.fp.eventPump.onEveryPass([&](int) {
        if (!filled && r.steps() == 0 && f.run.CurrentRow == RunFixture::H - 20) {
            filled = true;
            f.expectDisplayMatchesRowMap("after the fill");
            // Each line of the first screen was printed once.
            std::set<int> distinct(f.printer.printed.begin(), f.printer.printed.end());
            EXPECT_EQ(distinct.size(), f.printer.printed.size());
            ++checks;
        }
        m.check(r.steps());
    });
    m.at(40, [&] {
        f.expectDisplayMatchesRowMap("forward");
        f.run.ReverseRequest = 1;
        ++checks;
    });
    m.at(65, [&] {
        ASSERT_EQ(f.run.Direction, -1);
        f.expectDisplayMatchesRowMap("reverse");
        r.sliderChanged(8); // the operator drags the slider to line 9
        f.expectDisplayMatchesRowMap("after the jump");
        ++checks;
    });
    m.at(95, [&] {
        f.expectDisplayMatchesRowMap("reverse after the jump");
        f.run.ForwardRequest = 1;
        ++checks;
    });
    m.at(155, [&] {
        ASSERT_EQ(f.run.Direction, 1);
        f.expectDisplayMatchesRowMap("forward again");
        f.run.ExitRequest = 1;
        ++checks;
    });
    r.run();
    EXPECT_EQ(checks, 5);
    EXPECT_EQ(f.leaves, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunDisplay,
                         ::testing::Values(DisplayCase{1, false, 0}, DisplayCase{2, false, 0}, DisplayCase{1, true, 0},
                                           DisplayCase{2, true, 20}, DisplayCase{1, true, 20}),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) {
                             const DisplayCase& c = info.param;
                             return "Step" + std::to_string(c.scrollStep) +
                                    (c.twoDisplays ? "_TwoDisplays" : "_OneDisplay") + "_Offset" +
                                    std::to_string(c.offset);
                         });

// At fast speeds a line printed inside a step outlasts the step; the run
// prints the line it reaches next between steps instead, once, on one and
// two displays, and the display still shows the row map.
TEST(PrompterRun, NextLineIsPrintedBetweenStepsAndOnlyOnce)
{
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two ? "two displays" : "one display");
        RunFixture f(kHeights);
        PrompterRun& r = f.make(two);
        std::size_t afterWait = 0;
        int printedInSteps = 0;
        bool counting = false;
        f.present = [&] {
            if (counting)
                printedInSteps += int(f.printer.printed.size() - afterWait);
        };
        Milestones m;
        f.fp.eventPump.onEveryPass([&](int) {
            afterWait = f.printer.printed.size();
            m.check(r.steps());
        });
        m.at(2, [&] {
            counting = true;
            f.printer.printed.clear();
            afterWait = 0;
        });
        m.at(250, [&] {
            f.expectDisplayMatchesRowMap("forward");
            f.run.ExitRequest = 1;
        });
        r.run();
        EXPECT_EQ(printedInSteps, 0);
        const std::set<int> distinct(f.printer.printed.begin(), f.printer.printed.end());
        EXPECT_EQ(distinct.size(), f.printer.printed.size());
        EXPECT_GE(f.printer.printed.size(), 8u);
    }
}

TEST(PrompterRun, JumpThenStepsIntoTheLineTheLoopPrintedBeforeReprintsIt)
{
    // Forward into line 2, jump to line 10 (strip now holds a later line),
    // jump back to line 1: the next steps must not copy another line's rows.
    RunFixture f(kHeights);
    PrompterRun& r = f.make();
    Milestones m;
    f.fp.eventPump.onEveryPass([&](int) { m.check(r.steps()); });
    m.at(5, [&] {
        r.sliderChanged(9);
        r.sliderChanged(0);
    });
    m.at(30, [&] {
        f.expectDisplayMatchesRowMap("after the jumps");
        f.run.ExitRequest = 1;
    });
    r.run();
}

namespace {

// Fake-clock times of the passes at which a new step has been drawn.
std::vector<double> stepTimesMs(RunFixture& f, PrompterRun& r, std::int64_t untilSteps)
{
    std::vector<double> times;
    std::int64_t seen = 0;
    f.fp.eventPump.onEveryPass([&](int) {
        if (r.steps() != seen) {
            seen = r.steps();
            times.push_back(double(f.fp.clock.now()) / 10000.0);
        }
        if (r.steps() >= untilSteps)
            f.run.ExitRequest = 1;
    });
    r.run();
    return times;
}

} // namespace

TEST(PrompterRun, DelayOfEachStepComesFromTheTableAtTheRoundedSpeed)
{
    struct Case {
        bool fullRange;
        double speed;
        double delayMs;
        int direction;
    };
    for (const Case c : {Case{true, 60, 2.098, 1}, Case{true, 243, 20.089, 1}, Case{false, 60, 4.400, 1},
                         Case{false, 195, 4.400, -1}, Case{false, 119.4, 18.886, 1}, Case{false, 136.6, 18.43, -1}}) {
        SCOPED_TRACE(c.speed);
        RunFixture f(kHeights);
        f.settings.SpeedFullRange = c.fullRange;
        f.settings.ScrollSpeed = c.speed;
        PrompterRun& r = f.make();
        // A reverse start needs room above: begin in the middle of the script.
        if (c.direction == -1) {
            f.run.StartFromCursor = 1;
            r.runStartLine = 8;
        }
        const std::vector<double> t = stepTimesMs(f, r, 4);
        ASSERT_GE(t.size(), 4u);
        // The fake clock stands still while drawing: a step's period is its delay.
        for (std::size_t i = 1; i < t.size(); ++i)
            EXPECT_NEAR(t[i] - t[i - 1], c.delayMs, 0.005);
        EXPECT_EQ(f.run.Direction, c.direction);
    }
}

// The stop test uses the same nearest whole speed (ties to even) as the
// delay: a fraction that rounds into a stop band stands still, one that
// rounds out of it steps.
TEST(PrompterRun, FractionalSpeedStopsOrStepsAsItsNearestWholeSpeed)
{
    struct Case {
        bool fullRange;
        double speed;
        bool steps;
    };
    for (const Case c : {Case{false, 119.4, true}, Case{false, 119.6, false}, Case{false, 136.5, false},
                         Case{true, 242.5, true}, Case{true, 243.5, false}}) {
        SCOPED_TRACE(testing::Message() << (c.fullRange ? "full" : "split") << " range, speed " << c.speed);
        RunFixture f(kHeights);
        f.settings.SpeedFullRange = c.fullRange;
        f.settings.ScrollSpeed = c.speed;
        PrompterRun& r = f.make();
        f.fp.eventPump.onEveryPass([&](int pass) {
            if (pass == 30)
                f.run.ExitRequest = 1;
        });
        r.run();
        EXPECT_EQ(r.steps() > 0, c.steps) << r.steps() << " steps";
    }
}

// A step asks the pump to wait for its own deadline (the pump wakes itself in
// time; nothing spins ahead of it), and after the deadline only the full
// range's one more pass comes before the next step, so the delay is not
// stretched by passes the pacing does not call for.
TEST(PrompterRun, StepWaitsForItsDeadlineWithNoExtraPassAfterIt)
{
    struct Case {
        bool fullRange;
        double speed;
        int passesAfterDeadline;
    };
    for (const Case c : {Case{true, 0, 1}, Case{true, 200, 1}, Case{false, 0, 0}, Case{false, 100, 0}}) {
        SCOPED_TRACE(testing::Message() << (c.fullRange ? "full" : "split") << " range, speed " << c.speed);
        RunFixture f(kHeights);
        f.settings.SpeedFullRange = c.fullRange;
        f.settings.ScrollSpeed = c.speed;
        PrompterRun& r = f.make();
        const std::int64_t delay =
            std::int64_t(std::ceil(buildDelayTable(1, c.fullRange)[std::size_t(c.speed)] * 10'000));
        std::vector<int> passesAtStep;
        std::int64_t seen = 0;
        f.fp.eventPump.onEveryPass([&](int pass) {
            if (r.steps() != seen) {
                seen = r.steps();
                passesAtStep.push_back(pass);
            }
            if (r.steps() >= 20)
                f.run.ExitRequest = 1;
        });
        r.run();
        // The fake clock stands still while drawing: each step's drawing ends
        // at the previous deadline, and the one wait of the next step is for
        // one delay later.
        const std::vector<std::int64_t>& d = f.fp.eventPump.deadlines();
        ASSERT_GE(d.size(), 10u);
        for (std::size_t i = 2; i + 1 < d.size(); ++i)
            EXPECT_EQ(d[i] - d[i - 1], delay) << "wait " << i;
        // One wait per step, then the passes the range calls for.
        for (std::size_t i = 2; i + 1 < passesAtStep.size(); ++i)
            EXPECT_EQ(passesAtStep[i] - passesAtStep[i - 1], 1 + c.passesAfterDeadline) << "step " << i;
    }
}

// Steps keep to a schedule of one delay after the other: time a pass spends
// beyond its deadline (a late wake-up, a long presentation) is made up by
// the next step, so the pace holds to the table; a stall longer than a
// refresh, a pause or a stop starts a new count instead of a rush.
TEST(PrompterRun, StepsKeepToTheirScheduleAndStartAfreshAfterAStall)
{
    constexpr std::int64_t Ms = 10'000;
    for (const bool fullRange : {true, false}) {
        SCOPED_TRACE(fullRange ? "full range" : "split range");
        RunFixture f(kHeights);
        f.settings.SpeedFullRange = fullRange;
        f.settings.ScrollSpeed = 60;
        const std::int64_t delay = std::int64_t(std::ceil(buildDelayTable(1, fullRange)[60] * 10'000));
        // Every pass costs 0.3 ms beyond its deadline.
        f.fp.eventPump.setCountsPerPass(3 * Ms / 10);
        PrompterRun& r = f.make();
        std::map<std::int64_t, std::size_t> waitOfStep; // step -> index of its wait's deadline
        int pausedPasses = 0;
        f.fp.eventPump.onEveryPass([&](int) {
            const std::int64_t steps = r.steps();
            const bool first = waitOfStep.emplace(steps, f.fp.eventPump.deadlines().size()).second;
            if (first && steps == 40)
                f.fp.clock.advance(3 * delay / 2); // late by a step and a half
            if (first && steps == 80)
                f.fp.clock.advance(50 * Ms);       // a stall longer than a refresh
            if (first && steps == 120)
                f.run.RunState = 1;                 // a pause ...
            if (f.run.RunState == 1 && ++pausedPasses == 5)
                f.run.RunState = 0;                 // ... and on
            if (steps >= 160)
                f.run.ExitRequest = 1;
        });
        r.run();
        const std::vector<std::int64_t>& d = f.fp.eventPump.deadlines();
        auto deadlineOf = [&](std::int64_t step) { return d.at(waitOfStep.at(step)); };
        // On schedule: every step's deadline one delay after the one before,
        // whatever the passes cost, also right after being late by 1.5 steps.
        for (std::int64_t k = 3; k < 78; ++k)
            EXPECT_EQ(deadlineOf(k + 1) - deadlineOf(k), delay) << "step " << k + 1;
        // After the stall the count starts afresh from the late step's drawing.
        EXPECT_GE(deadlineOf(81) - deadlineOf(80), 50 * Ms);
        for (std::int64_t k = 82; k < 118; ++k)
            EXPECT_EQ(deadlineOf(k + 1) - deadlineOf(k), delay) << "step " << k + 1;
        // After the pause, too: the first step waits its whole delay.
        EXPECT_GT(deadlineOf(121) - deadlineOf(120), delay);
        for (std::int64_t k = 122; k < 158; ++k)
            EXPECT_EQ(deadlineOf(k + 1) - deadlineOf(k), delay) << "step " << k + 1;
    }
}

TEST(PrompterRun, SplitRangeSwitchesDirectionAtOnceButStandsStillInTheStopBand)
{
    RunFixture f(kHeights);
    f.settings.SpeedFullRange = 0;
    f.settings.ScrollSpeed = 100;
    PrompterRun& r = f.make();
    std::int32_t rowAtSwitch = 0;
    std::int64_t stepsAtSwitch = 0;
    std::int64_t lastStepAt = -1, tenthAt = -1;
    int stillPasses = 0;
    f.fp.eventPump.onEveryPass([&](int) {
        if (r.steps() == 50 && f.settings.ScrollSpeed == 100) {
            f.settings.ScrollSpeed = 130;
            rowAtSwitch = f.run.CurrentRow;
            stepsAtSwitch = r.steps();
        } else if (f.settings.ScrollSpeed == 130) {
            if (++stillPasses == 40) {
                EXPECT_EQ(r.steps(), stepsAtSwitch);
                EXPECT_EQ(f.run.Direction, -1);
                EXPECT_EQ(f.run.CurrentRow, rowAtSwitch - (RunFixture::H - 20));
                f.settings.ScrollSpeed = 137;
            }
        } else if (f.settings.ScrollSpeed == 137 && r.steps() == stepsAtSwitch + 9 && lastStepAt < 0) {
            lastStepAt = f.fp.clock.now();
        } else if (f.settings.ScrollSpeed == 137 && r.steps() == stepsAtSwitch + 10 && tenthAt < 0) {
            tenthAt = f.fp.clock.now();
            f.expectDisplayMatchesRowMap("reverse in split range");
            f.run.ExitRequest = 1;
        }
    });
    r.run();
    EXPECT_EQ(f.run.CurrentRow, rowAtSwitch - (RunFixture::H - 20) - 10);
    // Reverse at 137 waits entry 118's delay: the last two steps' gap.
    EXPECT_NEAR(double(tenthAt - lastStepAt) / 10000.0, std::pow(1.025, 118), 0.001);
}

TEST(PrompterRun, PausedAndStoppedPassesSleepInsteadOfSpinning)
{
    for (bool paused : {true, false}) {
        RunFixture f(kHeights);
        if (paused)
            f.run.RunState = 1;
        else
            f.settings.ScrollSpeed = 250; // full-range stop zone
        PrompterRun& r = f.make();
        f.fp.eventPump.onEveryPass([&](int) {
            if (f.fp.clock.now() > 10 * platform::Clock::kCounterFrequency)
                f.run.ExitRequest = 1;
        });
        r.run();
        EXPECT_EQ(r.steps(), 0);
        // Ten seconds take at most a few hundred passes per second.
        EXPECT_LT(f.fp.eventPump.passes(), 10 * 400) << (paused ? "paused" : "stopped");
        EXPECT_FALSE(f.elapsed.empty());
        EXPECT_EQ(f.elapsed.back(), "00:00"); // leaving resets the clock
        EXPECT_EQ(f.elapsed[f.elapsed.size() - 2], "00:10");
    }
}

TEST(PrompterRun, WaitingForTheFirstStartKeepsTheElapsedClockAtZero)
{
    RunFixture f(kHeights);
    f.run.RunState = 3;
    PrompterRun& r = f.make();
    f.fp.eventPump.onEveryPass([&](int) {
        const double t = double(f.fp.clock.now()) / platform::Clock::kCounterFrequency;
        if (t > 5 && f.run.RunState == 3) {
            f.run.RunState = 0;
            r.startElapsedClock();
        }
        if (r.steps() == 200)
            f.run.ExitRequest = 1;
    });
    r.run();
    // 200 steps at 1 ms: the elapsed clock never reached a second.
    for (const QString& s : f.elapsed)
        EXPECT_EQ(s, "00:00");
}

TEST(PrompterRun, ForwardEndWaitsThenPauseKeyScrollsBack)
{
    RunFixture f({30, 40, 50, 60}); // 180 rows, display 120
    PrompterRun& r = f.make();
    bool atEnd = false;
    std::int64_t stepsAtEnd = 0;
    f.fp.eventPump.onEveryPass([&](int) {
        if (!atEnd && f.run.RunState == 1) {
            atEnd = true;
            stepsAtEnd = r.steps();
            EXPECT_EQ(f.run.CurrentRow, f.tables.lastRow + 1);
            EXPECT_EQ(r.EndWaitState, 1);
            f.run.RunState = 0; // the pause key
        }
        if (atEnd && r.steps() == stepsAtEnd + 20) {
            EXPECT_EQ(f.run.Direction, -1);
            f.expectDisplayMatchesRowMap("back from the end");
            f.run.ExitRequest = 1;
        }
    });
    r.run();
    EXPECT_TRUE(atEnd);
    // The last row stayed at the bottom: the end step was taken back.
    EXPECT_EQ(stepsAtEnd, f.tables.lastRow - (RunFixture::H - 20));
}

// A run driven to an end, turned and stepped on: the display (and the
// speaker's mirror) shows exactly what a fresh fill of the same rows shows.
// Measured tables count the first line's top offset into the script's height,
// so the rows up to LastRow can reach past the last line; the end may also
// be left through a bookmark jump.
TEST(PrompterRun, TurnAtAnEndContinuesThePicture)
{
    enum class Leave { Space, PreviousBookmark };
    struct Case {
        int scrollStep;
        bool twoDisplays;
        int rowsPastLastLine;
        bool fromTheTop; // run back to the first row before the turn
        Leave leave;
    };
    for (const Case c : {Case{1, false, 0, false, Leave::Space}, Case{2, false, 0, false, Leave::Space},
                         Case{1, true, 4, false, Leave::Space}, Case{2, true, 3, false, Leave::Space},
                         Case{1, false, 4, false, Leave::PreviousBookmark},
                         Case{2, false, 0, false, Leave::PreviousBookmark}, Case{2, false, 0, true, Leave::Space},
                         Case{1, true, 0, true, Leave::PreviousBookmark}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.scrollStep << (c.twoDisplays ? ", two displays" : "")
                                        << ", rows past the last line " << c.rowsPastLastLine
                                        << (c.fromTheTop ? ", from the top" : "")
                                        << (c.leave == Leave::Space ? ", Space" : ", bookmark"));
        RunFixture f({30, 40, 50, 60, 45});
        f.tables.lastRow += c.rowsPastLastLine;
        f.tables.bookmarkCount = 1;
        f.tables.bookmarkLines[0] = 2; // line 3
        f.run.ScrollStep = std::int16_t(c.scrollStep);
        PrompterRun& r = f.make(c.twoDisplays);
        bool atEnd = false;
        std::int64_t stepsAtEnd = 0;
        const int endDirection = c.fromTheTop ? -1 : 1;
        f.fp.eventPump.onEveryPass([&](int) {
            if (c.fromTheTop && r.steps() == 30 && f.run.Direction == 1)
                f.run.ReverseRequest = 1;
            if (!atEnd && f.run.RunState == 1) {
                atEnd = true;
                EXPECT_EQ(f.run.Direction, endDirection);
                stepsAtEnd = r.steps();
                if (c.leave == Leave::Space)
                    f.run.RunState = 0;
                else
                    f.run.BookmarkJumpRequest = 2;
            }
            if (atEnd && r.steps() == stepsAtEnd + 25 && f.run.ExitRequest == 0) {
                EXPECT_EQ(f.run.Direction, -endDirection);
                f.expectDisplayMatchesRowMap("after the turn");
                f.run.ExitRequest = 1;
            }
        });
        r.run();
        EXPECT_TRUE(atEnd);
        EXPECT_EQ(f.run.ExitRequest, 1);
    }
}

TEST(PrompterRun, EndWaitFlipsOnSpeedIntoTheOtherHalfAndOnMarkedWait)
{
    for (int how : {0, 1}) {
        RunFixture f({30, 40, 50, 60});
        f.settings.SpeedFullRange = how == 0 ? 0 : 1;
        f.settings.ScrollSpeed = 0;
        PrompterRun& r = f.make();
        bool atEnd = false;
        f.fp.eventPump.onEveryPass([&](int) {
            if (!atEnd && f.run.RunState == 1) {
                atEnd = true;
                if (how == 0)
                    f.settings.ScrollSpeed = 200;
                else
                    r.EndWaitState = 99;
            } else if (atEnd && f.run.RunState == 0 && f.run.Direction == -1) {
                f.run.ExitRequest = 1;
            }
        });
        r.run();
        EXPECT_TRUE(atEnd);
        EXPECT_EQ(f.run.Direction, -1);
    }
}

TEST(PrompterRun, AutoLoopShowsTheEndFourSecondsThenRestartsAndWaitsAgain)
{
    RunFixture f({30, 40, 50, 60});
    f.settings.AutoLoop = 1;
    PrompterRun& r = f.make();
    std::vector<double> endTimes, restartTimes;
    int lastRestarts = 0;
    f.fp.eventPump.onEveryPass([&](int) {
        const double t = double(f.fp.clock.now()) / platform::Clock::kCounterFrequency;
        if (f.printer.restarts != lastRestarts) {
            lastRestarts = f.printer.restarts;
            restartTimes.push_back(t);
        }
        if (restartTimes.size() == 3)
            f.run.ExitRequest = 1;
    });
    r.run();
    ASSERT_EQ(restartTimes.size(), 3u);
    // Start wait 4 s, 60 steps of 1 ms, end wait 4 s, then the restart.
    const double loop = restartTimes[2] - restartTimes[1];
    EXPECT_NEAR(loop, 8.0 + (f.tables.lastRow - (RunFixture::H - 20) + 1) * 0.001, 0.002);
    EXPECT_EQ(f.run.Direction, 1);
    // Leaving during the start wait: its 4 seconds run out first, then a step.
    EXPECT_EQ(f.run.StopLine, 1);
}

TEST(PrompterRun, ScriptShorterThanTheDisplayWaitsForExitOnly)
{
    RunFixture f({30, 20});
    f.settings.AutoLoop = 1;
    PrompterRun& r = f.make();
    f.fp.eventPump.onEveryPass([&](int pass) {
        if (pass == 500)
            f.run.ExitRequest = 1;
    });
    r.run();
    EXPECT_EQ(r.EndOnScreen, 1);
    EXPECT_EQ(r.steps(), 0);
    EXPECT_EQ(f.printer.restarts, 1);
    EXPECT_EQ(f.run.StopLine, 0);
    f.run.CurrentRow = RunFixture::H - 20; // the display's first row is row 0
    f.expectDisplayMatchesRowMap("short script");
}

// A right-aligned title as wide as the display shows whole: on the display,
// on the mirrored display and on the speaker's.
TEST(PrompterRun, ATitleAsWideAsTheDisplayShowsWhole)
{
    constexpr int W = RunFixture::W;
    platform::RichText doc;
    doc.setText(QStringLiteral("Wide Title"));
    doc.selectAll();
    doc.setSelAlignment(platform::Alignment::Right);
    // The largest size at which it still fits the display.
    double size = 10;
    while (doc.selectAll(), doc.setSelFontSize(size + 0.5), doc.printedSize(0, doc.length()).width() <= W)
        size += 0.5;
    doc.selectAll();
    doc.setSelFontSize(size);
    ASSERT_GT(doc.printedSize(0, doc.length()).width(), W - 12);

    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "two displays");
        RunFixture f({60});
        f.tables.lineTable[0] = {0, std::int32_t(doc.length())};
        RichTextLinePrinter printer(doc, f.tables, RunFixture::ScreenW, W);
        PrompterRun& r = f.make(!mirrored, &printer);
        r.mirrorCopies = mirrored;
        f.fp.eventPump.onEveryPass([&](int pass) {
            if (pass == 50)
                f.run.ExitRequest = 1;
        });
        r.run();
        // The display shows the title's ink as wide as it is printed with room to spare.
        platform::Surface alone(2 * W, 60, f.bg);
        alone.clear();
        RichTextLinePrinter(doc, f.tables, 2 * W, 2 * W).printLine(1, alone);
        const auto span = [&](const platform::Surface& s, int top) {
            int first = -1, last = -1;
            for (int x = 0; x < s.width(); ++x)
                for (int y = top; y < top + 60; ++y)
                    if (s.pixel(x, y) != f.bg) {
                        if (first < 0)
                            first = x;
                        last = x;
                        break;
                    }
            return std::pair{first, last};
        };
        const auto [first, last] = span(f.display, 10);
        const auto [ownFirst, ownLast] = span(alone, 0);
        ASSERT_GT(ownFirst, W);
        ASSERT_GE(first, 0);
        EXPECT_NEAR(last - first, ownLast - ownFirst, 1);
        if (!mirrored) {
            for (int y = 10; y < 70; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(f.speakerDisplay.pixel(W - 1 - x, y), f.display.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(StopLine, TopEdgeLineClampedToTheScript)
{
    const ProcessingTables t = testsupport::tablesForHeights({10, 10, 10, 10, 10});
    const int H = 40; // top row = current - 20 forward
    struct Case {
        int direction;
        std::int64_t current;
        bool endOnScreen;
        double want;
    };
    for (const Case c : {Case{1, 20, false, 1}, Case{1, 45, false, 3}, Case{1, 20, true, 0}, Case{-1, 0, false, 1},
                         Case{-1, -1, false, 1}, Case{-1, 49, false, 5}, Case{1, 5, false, 1}, Case{-1, 37, false, 4}}) {
        EXPECT_EQ(stopLineFor(t, c.direction, c.current, H, c.endOnScreen, 5), c.want)
            << c.direction << " " << c.current;
    }
}

TEST(PrompterRun, StopLineForForwardReverseAndLoopedEnds)
{
    // Forward in the middle: the top row's line.
    {
        RunFixture f(kHeights);
        PrompterRun& r = f.make();
        f.fp.eventPump.onEveryPass([&](int) {
            if (r.steps() == 100)
                f.run.ExitRequest = 1;
        });
        r.run();
        EXPECT_EQ(f.run.StopLine, f.tables.row(100).line);
    }
    // Reverse back to the top end, left from the end wait.
    {
        RunFixture f(kHeights);
        f.run.ScrollStep = 2;
        PrompterRun& r = f.make();
        f.fp.eventPump.onEveryPass([&](int) {
            if (r.steps() == 20 && f.run.Direction == 1)
                f.run.ReverseRequest = 1;
            if (f.run.RunState == 1)
                f.run.ExitRequest = 1;
        });
        r.run();
        EXPECT_EQ(f.run.Direction, -1);
        EXPECT_LE(f.run.CurrentRow, 0);
        EXPECT_EQ(f.run.StopLine, 1);
    }
    // A reverse end with looping: left during the loop wait.
    {
        RunFixture f(kHeights);
        f.settings.AutoLoop = 1;
        PrompterRun& r = f.make();
        bool reversed = false;
        f.fp.eventPump.onEveryPass([&](int) {
            if (!reversed && r.steps() == 10) {
                reversed = true;
                f.run.ReverseRequest = 1;
            }
            if (reversed && f.run.Direction == 1 && f.run.CurrentRow <= 0)
                f.run.ExitRequest = 1;
        });
        r.run();
        EXPECT_EQ(f.run.StopLine, 1);
    }
}

TEST(PrompterRun, ClocksFollowTheCycle)
{
    RunFixture f(kHeights);
    f.memory.SecondsPerStep = 0;
    f.settings.ScrollSpeed = 0; // 1 ms per step
    PrompterRun& r = f.make();
    QString remainingAtSecondCycle;
    f.fp.eventPump.onEveryPass([&](int) {
        if (r.steps() == 1 && f.remaining.size() == 2) {
            // Fresh program: the first phase 0 shows the empty clock text.
            EXPECT_EQ(f.remaining.back(), "");
        }
        if (r.steps() == 200)
            f.run.ExitRequest = 1;
    });
    r.run();
    // Phase 90 measured about 1 ms per step.
    EXPECT_NEAR(f.memory.SecondsPerStep, 0.001, 0.0001);
    // The slider followed the leading edge at phase 15 of each cycle.
    ASSERT_FALSE(f.sliderValues.empty());
    // Phase 15 falls on steps 16, 107 and 198.
    EXPECT_EQ(f.sliderValues.back(), f.tables.row(RunFixture::H - 20 + 198).line - 1);
}

TEST(PrompterRun, BookmarkJumpsNextPreviousAndNone)
{
    RunFixture f(kHeights);
    f.tables.bookmarkCount = 2;
    f.tables.bookmarkLines[0] = 5;
    f.tables.bookmarkLines[1] = 12;
    f.run.RunState = 1; // paused: jumps still work, the run stays paused
    PrompterRun& r = f.make();
    std::vector<int> values;
    f.fp.eventPump.at(10, [&] { f.run.BookmarkJumpRequest = 1; });
    f.fp.eventPump.at(20, [&] {
        values.push_back(r.sliderValue());
        f.run.BookmarkJumpRequest = 1;
    });
    f.fp.eventPump.at(30, [&] {
        values.push_back(r.sliderValue());
        f.run.BookmarkJumpRequest = 1; // none after 12: nothing moves
    });
    f.fp.eventPump.at(40, [&] {
        values.push_back(r.sliderValue());
        f.run.BookmarkJumpRequest = 2;
    });
    f.fp.eventPump.at(50, [&] {
        values.push_back(r.sliderValue());
        f.run.BookmarkJumpRequest = 2; // none before 5: the first line
    });
    f.fp.eventPump.at(60, [&] {
        values.push_back(r.sliderValue());
        f.expectDisplayMatchesRowMap("after the jumps");
        f.run.ExitRequest = 1;
    });
    r.run();
    EXPECT_EQ(values, (std::vector<int>{5, 12, 12, 5, 0}));
    EXPECT_EQ(f.run.RunState, 1);
}

TEST(PrompterRun, FootControllerRepeatsArrowsAndActsOnReleaseOfButtonThree)
{
    RunFixture f(kHeights);
    f.settings.SpeedController = 10;
    f.run.RunState = 1;
    PrompterRun& r = f.make();
    f.fp.joystick.hold(1);
    f.fp.eventPump.at(200, [&] { f.fp.joystick.hold(3); }); // two buttons: nothing
    f.fp.eventPump.at(300, [&] {
        f.fp.joystick.hold(0); // released, or the device failed
        f.fp.joystick.queue({4, 4, 4});
    });
    f.fp.eventPump.at(400, [&] { f.run.ExitRequest = 1; });
    r.run();
    const auto arrows = std::count(f.keys.begin(), f.keys.end(), 39);
    EXPECT_GT(arrows, 10);
    for (std::size_t i = 1; i < f.keyTimes.size(); ++i)
        if (f.keys[i] == 39 && f.keys[i - 1] == 39) {
            EXPECT_GT(f.keyTimes[i] - f.keyTimes[i - 1], 0.02);
        }
    EXPECT_EQ(std::count(f.keys.begin(), f.keys.end(), 37), 0);
    EXPECT_EQ(std::count(f.keys.begin(), f.keys.end(), 32), 1);
}

// While button three is held the loop waits for its release; that wait must
// still hear Exit, and a device that goes away is no release.
TEST(PrompterRun, HeldButtonThreeNeverTrapsTheRun)
{
    for (int runState : {0, 1}) {
        SCOPED_TRACE(runState == 0 ? "running" : "paused");
        {
            // Held, then Esc or the Exit button: the run leaves, no Space.
            RunFixture f(kHeights);
            f.settings.SpeedController = 10;
            f.settings.ScrollSpeed = 200; // slow: the run is far from the end
            f.run.RunState = std::int16_t(runState);
            PrompterRun& r = f.make();
            f.fp.eventPump.at(50, [&] { f.fp.joystick.hold(4); });
            int exitAt = 0;
            f.fp.eventPump.at(300, [&] {
                exitAt = f.fp.eventPump.passes();
                f.run.ExitRequest = 1;
            });
            f.fp.eventPump.setPassLimit(5000);
            r.run();
            EXPECT_EQ(f.leaves, 1);
            EXPECT_LT(f.fp.eventPump.passes(), exitAt + 50);
            EXPECT_EQ(std::count(f.keys.begin(), f.keys.end(), 32), 0);
            EXPECT_EQ(f.run.RunState, runState); // no Space stepped the state
        }
        {
            // Held, then unplugged: nothing is sent and the run goes on.
            RunFixture f(kHeights);
            f.settings.SpeedController = 10;
            f.settings.ScrollSpeed = 200;
            f.run.RunState = std::int16_t(runState);
            PrompterRun& r = f.make();
            f.fp.eventPump.at(50, [&] { f.fp.joystick.hold(4); });
            std::int64_t stepsAtUnplug = -1;
            f.fp.eventPump.at(300, [&] {
                stepsAtUnplug = r.steps();
                f.fp.joystick.unplug();
            });
            f.fp.eventPump.at(2000, [&] { f.run.ExitRequest = 1; });
            r.run();
            EXPECT_EQ(std::count(f.keys.begin(), f.keys.end(), 32), 0);
            if (runState == 0) {
                EXPECT_GT(r.steps(), stepsAtUnplug);
            }
            EXPECT_EQ(f.leaves, 1);
        }
    }
}

TEST(PrompterRun, DirectionChangesMoveTheLeadingEdge)
{
    RunFixture f(kHeights);
    PrompterRun& r = f.make();
    f.run.CurrentRow = RunFixture::H - 20;
    r.upchange();
    EXPECT_EQ(f.run.CurrentRow, 0);
    EXPECT_EQ(f.run.RowStep, -1);
    f.run.ReverseRequest = 1;
    r.upchange(); // already reverse: only the request clears
    EXPECT_EQ(f.run.ReverseRequest, 0);
    EXPECT_EQ(f.run.CurrentRow, 0);
    r.downchange();
    EXPECT_EQ(f.run.CurrentRow, RunFixture::H - 20);
    EXPECT_EQ(f.run.Direction, 1);
    // The bookmark search counts from the top line in both directions.
    r.sliderChanged(10);
    r.findline();
    EXPECT_EQ(r.CurrentLine, 10);
    r.upchange();
    r.findline();
    EXPECT_EQ(r.CurrentLine, 10);
}

// The line steps and the bookmark search count from the line that starts
// nearest the display's top text row, in either direction.
TEST(PrompterRun, TopLineIsTheOneStartingNearestTheTopEdge)
{
    RunFixture f(kHeights); // line 1: rows 0 to 14, line 2: 15 to 36, line 3: 37 to 45
    PrompterRun& r = f.make();
    const std::pair<int, int> topRowAndLine[] = {{-1, 1}, {0, 1}, {7, 1}, {8, 2}, {15, 2}, {26, 2}, {27, 3}};
    for (const int direction : {1, -1}) {
        f.run.Direction = std::int16_t(direction);
        for (auto [top, line] : topRowAndLine) {
            f.run.CurrentRow = direction == 1 ? top + RunFixture::H - 20 : top;
            EXPECT_EQ(r.topLine(), line) << "top row " << top << ", direction " << direction;
            r.findline();
            EXPECT_EQ(r.CurrentLine, line - 1) << "top row " << top << ", direction " << direction;
        }
    }
}

TEST(PrompterRun, JumpNearTheEndKeepsTheDisplayFull)
{
    RunFixture f(kHeights);
    PrompterRun& r = f.make();
    const int H = RunFixture::H;
    for (int v : {19, 18, 40}) {
        f.run.Direction = 1;
        r.sliderChanged(v);
        EXPECT_EQ(f.run.CurrentRow, f.tables.lastRow - 1) << v;
        // The script's last row sits at y = H - 9.
        const RowMapEntry last = f.tables.row(f.tables.lastRow);
        EXPECT_EQ(f.display.pixel(5, H - 9), testsupport::rowCode(last.line, last.stripY)) << v;
    }
}

TEST(CueArrow, DrawnFromItsTopValueAndMirroredOntoTheSpeaker)
{
    const platform::Color grey = platform::Color::fromRgb(128, 128, 128);
    const platform::Color light = platform::Color::fromRgb(192, 192, 192);
    const platform::Color back = platform::Color::fromRgb(0, 0, 80);
    platform::Surface strip(40, 300, back);
    for (int v : {0, 300 - 74}) {
        drawCueArrow(strip, v);
        drawCueArrow(strip, v); // a redraw clears first: one arrow only
        EXPECT_EQ(strip.pixel(0, v), grey) << v;
        EXPECT_EQ(strip.pixel(0, v + 72), grey) << v;  // the back edge
        EXPECT_EQ(strip.pixel(1, v + 2), light) << v;  // ring 1
        EXPECT_EQ(strip.pixel(2, v + 4), platform::colors::white) << v;
        EXPECT_EQ(strip.pixel(20, v + 37), grey) << v; // the body
        EXPECT_EQ(strip.pixel(38, v + 37), back) << v; // right of the tip
        if (v > 0) {
            EXPECT_EQ(strip.pixel(0, v - 1), back);
        }
    }
    EXPECT_EQ(strip.pixel(0, 299), grey); // the largest value reaches the last row

    platform::Surface display(10, 10), speakerStrip(40, 300, back);
    platform::Surface speakerDisplay(10, 10);
    SpeakerMirror mirror(speakerDisplay, display, &speakerStrip);
    mirror.copyCueStrip(strip);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(speakerStrip.pixel(39 - x, y), strip.pixel(x, y)) << x << "," << y;
}

TEST(PrompterRun, StartAtALineDrawsTheFirstScreenThroughTheJump)
{
    RunFixture f(kHeights);
    f.run.StartFromCursor = 1;
    PrompterRun& r = f.make();
    r.runStartLine = 5;
    bool checked = false;
    f.fp.eventPump.onEveryPass([&](int) {
        if (!checked && r.steps() == 0 && f.printer.restarts == 1 && r.sliderValue() == 5) {
            checked = true;
            EXPECT_EQ(f.topRow(), 15 + 22 + 9 + 30 + 18); // line 6's first row
            f.expectDisplayMatchesRowMap("start line");
        }
        if (r.steps() == 30) {
            f.expectDisplayMatchesRowMap("after the start line");
            f.run.ExitRequest = 1;
        }
    });
    r.run();
    EXPECT_TRUE(checked);
}

TEST(PrompterRun, ShortScriptStartedAtALineRunsToItsEnd)
{
    RunFixture f({30, 20, 25});
    f.run.StartFromCursor = 1;
    PrompterRun& r = f.make();
    r.runStartLine = 2;
    f.fp.eventPump.onEveryPass([&](int) {
        if (f.run.RunState == 1)
            f.run.ExitRequest = 1;
    });
    r.run();
    EXPECT_EQ(r.EndOnScreen, 1);
    EXPECT_EQ(r.steps(), 0); // the first forward step reaches the end
    EXPECT_EQ(f.run.StopLine, 0);
}

TEST(PrompterRun, OneRequestPerPassDirectionFirst)
{
    RunFixture f(kHeights);
    f.tables.bookmarkCount = 1;
    f.tables.bookmarkLines[0] = 15;
    PrompterRun& r = f.make();
    std::int64_t stepsAtRequest = -1;
    f.fp.eventPump.onEveryPass([&](int) {
        if (stepsAtRequest < 0 && r.steps() == 10) {
            stepsAtRequest = r.steps();
            f.run.ReverseRequest = 1;
            f.run.BookmarkJumpRequest = 1;
        } else if (stepsAtRequest >= 0 && r.steps() == stepsAtRequest + 1) {
            // The reverse was served; the bookmark waits for this pass's end.
            EXPECT_EQ(f.run.Direction, -1);
            EXPECT_EQ(f.run.BookmarkJumpRequest, 1);
        } else if (stepsAtRequest >= 0 && r.steps() == stepsAtRequest + 2) {
            EXPECT_EQ(f.run.BookmarkJumpRequest, 0);
            f.run.ExitRequest = 1;
        }
    });
    r.run();
    EXPECT_EQ(r.sliderValue(), 15);
}

TEST(PrompterRun, FullScreenRunsNoPhaseWork)
{
    RunFixture f(kHeights);
    f.settings.FullScreenMode = 1;
    PrompterRun& r = f.make();
    f.fp.eventPump.onEveryPass([&](int) {
        if (r.steps() == 200)
            f.run.ExitRequest = 1;
    });
    r.run();
    EXPECT_EQ(f.memory.SecondsPerStep, 0);
    EXPECT_EQ(r.sliderValue(), 0);
    // Only the start and the leaving reset the remaining clock.
    EXPECT_EQ(f.remaining, (std::vector<QString>{"00:00", "00:00"}));
}
