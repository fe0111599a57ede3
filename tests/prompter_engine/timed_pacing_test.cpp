#include "prompter_engine/timed_pacing.h"
#include "prompter_engine/run_clock.h"

#include "tests/prompter_engine/run_fixture.h"

#include <gtest/gtest.h>

using prompter::TimedState;
using testsupport::rowCode;

namespace {

constexpr std::int64_t F = platform::Clock::kCounterFrequency;

// The processing window's row map for a timed window: DisplayHeight - 20
// lead-in rows of line -1 before the script.
void addLeadIn(prompter::ProcessingTables& t, int displayHeight)
{
    const int n = displayHeight - 20;
    prompter::RowMap rows;
    rows.appendStrip(-1, n, 0, n);
    for (std::size_t r = 0; r < t.rowMap.size(); ++r)
        rows.push_back(t.rowMap[r]);
    t.rowMap = rows;
    t.lastRow += n;
}

struct TimedFixture : testsupport::RunFixture {
    prompter::TimedPacing pacing;
    std::vector<TimedState> states;
    std::vector<std::int64_t> stateTimes;
    std::vector<int> durations;
    std::int64_t startedAt = -1;

    explicit TimedFixture(const std::vector<int>& heights, int seconds = 30)
        : RunFixture(heights)
    {
        addLeadIn(tables, H);
        settings.TimedDisplaySeconds = std::int16_t(seconds);
        run.RunState = 3;
        pacing.showState = [this](TimedState s) {
            states.push_back(s);
            stateTimes.push_back(fp.clock.now());
        };
        pacing.showDuration = [this](int s) { durations.push_back(s); };
    }

    prompter::PrompterRun& makeTimed(bool twoDisplays = false)
    {
        prompter::PrompterRun& pr = make(twoDisplays);
        pr.pacing = &pacing;
        pr.lineCount = int(tables.lineTable.size());
        return pr;
    }

    // Start at the given pass (the operator's Space).
    void startAt(int pass)
    {
        fp.eventPump.at(pass, [this] {
            startedAt = fp.clock.now();
            pacing.startOrReset(run);
        });
    }
    // Leave once the script has ended.
    void exitWhenEnded()
    {
        fp.eventPump.onEveryPass([this](int) {
            if (!states.empty() && states.back() == TimedState::Ended)
                run.ExitRequest = 1;
        });
    }
    double endSeconds() const
    {
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i] == TimedState::Ended)
                return double(stateTimes[i] - startedAt) / F;
        return -1;
    }
};


// Once the first cycles have measured the step time, every Remaining text
// shown before the last second tells the plan's time left within tolerance
// seconds (its text is prepared some steps before it shows, and rounded to
// the second); how many were checked.
int expectRemainingTellsThePlan(const TimedFixture& f, int seconds, double tolerance)
{
    const double stepSeconds = double(seconds) / double(f.r->steps());
    int checked = 0;
    for (std::size_t i = 0; i < f.remaining.size(); ++i) {
        const double shownAt = double(f.remainingAt[i] - f.startedAt) / F;
        if (shownAt < 200 * stepSeconds || shownAt > seconds - 1)
            continue;
        const QStringList mmss = f.remaining[i].split(':');
        EXPECT_EQ(mmss.size(), 2);
        if (mmss.size() != 2)
            continue;
        EXPECT_NEAR(mmss[0].toInt() * 60 + mmss[1].toInt(), seconds - shownAt, tolerance)
            << f.remaining[i].toStdString() << " at " << shownAt << " s";
        ++checked;
    }
    return checked;
}

} // namespace

TEST(TimedPlan, SpreadsTheDurationOverTheStepsLeft)
{
    // A step that would pass the last row ends the pass: it does not wait.
    const std::tuple<std::int64_t, int, std::int64_t> steps[] = {
        {600, 1, 600}, {600, 2, 300}, {601, 2, 300}, {1, 2, 0}, {0, 2, 0}, {7, 0, 7}};
    for (const auto& [rows, step, want] : steps)
        EXPECT_EQ(prompter::timedStepsLeft(rows, step), want) << rows << " rows, step " << step;

    // 30 s for 600 steps on a 10 MHz counter: 50 ms a step.
    const prompter::TimedPlan p = prompter::planTimedPass(30, 10'000'000, 600);
    EXPECT_EQ(p.totalTicks, 300'000'000);
    EXPECT_NEAR(p.ticksPerStep, 500'000, 1e-3);
    // No rows left: defined, and huge rather than a division fault.
    EXPECT_GT(prompter::planTimedPass(30, F, 0).ticksPerStep, 1e15);
    // Totals are whole multiples of 10,000 ticks.
    EXPECT_EQ(prompter::planTimedPass(10, 3'579'545, 100).totalTicks % 10000, 0);

    // Behind the plan: the re-plan goes negative and the steps stop waiting.
    const prompter::TimedPlan late = prompter::replanTimedPass(30, F, 31 * F, 100);
    EXPECT_LT(late.totalTicks, 0);
    EXPECT_LT(late.ticksPerStep, 0);
    const prompter::TimedPlan half = prompter::replanTimedPass(30, F, 15 * F, 300);
    EXPECT_EQ(half.totalTicks, 150'000'000);
    EXPECT_NEAR(half.ticksPerStep, 500'000, 1e-3);
}

TEST(TimedPlan, DurationChangeIsTwoPercentFasterAndNeedsPlannedRows)
{
    const prompter::TimedPlan p = prompter::durationChangePlan(60, F, 1000, 7);
    EXPECT_EQ(p.totalTicks, 600'000'000);
    EXPECT_NEAR(p.ticksPerStep, 600'000 * 0.98, 1e-6);
    // With turbo the pass planned half as many steps: each lasts twice as long.
    prompter::TimedPacing pacing;
    orvello::Settings settings;
    pacing.CounterFrequency = F;
    pacing.RowsAtStart = 1000;
    pacing.ScrollStep = 2;
    pacing.durationChanged(60, settings);
    EXPECT_NEAR(pacing.plan.ticksPerStep, 1'200'000 * 0.98, 1e-6);
    // Before any pass planned its rows the step share stays as it was.
    EXPECT_EQ(prompter::durationChangePlan(60, F, 0, 7).ticksPerStep, 7);
}

TEST(TimedPlan, DurationText)
{
    const std::pair<int, const char*> cases[] = {{90, "01:30"}, {3599, "59:59"}, {125, "02:05"}, {10, "00:10"}, {6000, "100:00"}};
    for (const auto& [s, text] : cases)
        EXPECT_EQ(prompter::durationText(s), QString::fromLatin1(text)) << s;
}

TEST(TimedPlan, StopLine)
{
    EXPECT_EQ(prompter::timedStopLine(-1, 5, false, 10), 0);  // lead-in at the top
    EXPECT_EQ(prompter::timedStopLine(4, -3, false, 10), 0);  // before the map
    EXPECT_EQ(prompter::timedStopLine(4, 50, true, 10), 0);   // ended on the first screen
    EXPECT_EQ(prompter::timedStopLine(4, 50, false, 10), 4);
    EXPECT_EQ(prompter::timedStopLine(10, 50, false, 10), 9); // at most lineCount - 1
    EXPECT_EQ(prompter::timedStopLine(0, 50, false, 10), 0);  // past the script
}

TEST(TimedRun, ScriptEndsAtTheSetDuration)
{
    // 600 script rows, left alone after Start.
    for (int seconds : {10, 30, 95}) {
        TimedFixture f(std::vector<int>(20, 30), seconds);
        f.makeTimed();
        f.startAt(3);
        f.exitWhenEnded();
        f.r->run();
        // Within a step of the duration (the last re-plan leaves at most a step's rounding).
        // The pace counts from the first pass after Start (one 20 ms idle
        // wait later); the last re-plan leaves a step's rounding.
        const double stepSeconds = double(seconds) / 600;
        EXPECT_NEAR(f.endSeconds(), seconds, 0.02 + 2 * stepSeconds) << seconds;
        ASSERT_GE(f.elapsed.size(), 2u);
        // Ended: the final elapsed time, then "00:00" at leaving.
        EXPECT_EQ(f.elapsed[f.elapsed.size() - 2], prompter::elapsedText(seconds)) << seconds;
        EXPECT_EQ(f.elapsed.back(), "00:00");
        EXPECT_EQ(f.remaining.back(), "00:00");
        EXPECT_EQ(f.states, (std::vector<TimedState>{TimedState::Scrolling, TimedState::Ended})) << seconds;
        // Left at the end: the top edge's line (script row 500 of 600).
        EXPECT_EQ(f.run.StopLine, 17);
        EXPECT_EQ(f.leaves, 1);
    }
}

TEST(TimedRun, EndsAtTheDurationWithAndWithoutTurbo)
{
    struct Case {
        const char* name;
        std::vector<int> heights;
        int seconds;
    };
    const Case cases[] = {
        {"three lines", {30, 30, 30}, 30},       // the lead-in is most of it
        {"long script", std::vector<int>(200, 30), 60},
    };
    for (const Case& c : cases) {
        for (int scrollStep : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << ", ScrollStep " << scrollStep);
            TimedFixture f(c.heights, c.seconds);
            f.run.ScrollStep = std::int16_t(scrollStep);
            f.makeTimed();
            f.startAt(3);
            f.exitWhenEnded();
            f.r->run();
            EXPECT_NEAR(f.endSeconds(), c.seconds, 0.01 * c.seconds);
            ASSERT_GE(f.elapsed.size(), 2u);
            EXPECT_EQ(f.elapsed[f.elapsed.size() - 2], prompter::elapsedText(c.seconds));
            // Every step that waited advanced ScrollStep rows.
            EXPECT_EQ(f.r->steps(), prompter::timedStepsLeft(f.pacing.RowsAtStart, scrollStep));

            // Once a cycle has measured the step time, the Remaining clock
            // tells the time the plan has left (its text is prepared 16
            // steps before it shows, and rounded to the second).
            const double stepSeconds = double(c.seconds) / double(f.r->steps());
            const int checked = expectRemainingTellsThePlan(f, c.seconds, 0.6 + 17 * stepSeconds);
            if (c.heights.size() > 3) {
                EXPECT_GT(checked, 10);
            }
        }
    }
}

// Steps end where the plan puts them, counted from Start and from each
// re-plan, not from the end of the previous wait: what slow steps and late
// wake-ups lose is made up at once, so the pace stays even to the end, the
// end keeps to the duration, and the Remaining clock tells the plan's time.
TEST(TimedRun, StepsKeepToTheScheduleThroughSlowSteps)
{
    struct Case {
        const char* what;
        int seconds;
        std::function<std::int64_t(int pass)> extraCost; // counts a pass costs beyond the plan
    };
    const Case cases[] = {
        {"even steps", 30, [](int) { return std::int64_t(0); }},
        // A presentation every third pass outlasting half a step.
        {"every third pass 30 ms late", 30, [](int pass) { return pass % 3 == 0 ? 3 * F / 100 : 0; }},
        // A wake-up 2 ms late on every pass, as on a busy machine.
        {"every wake-up 2 ms late", 30, [](int) { return F / 500; }},
        // Now and then a hiccup longer than several steps.
        {"a 400 ms stall every 200 passes", 40, [](int pass) { return pass % 200 == 0 ? 4 * F / 10 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1,200 script rows (and the lead-in), 30 or 40 s.
        TimedFixture f(std::vector<int>(40, 30), c.seconds);
        std::vector<std::pair<std::int64_t, std::int64_t>> progress; // counter, steps
        f.fp.eventPump.onEveryPass([&](int pass) {
            if (f.startedAt >= 0)
                f.fp.clock.advance(c.extraCost(pass));
            if (f.r && f.startedAt >= 0)
                progress.emplace_back(f.fp.clock.now(), f.r->steps());
            if (!f.states.empty() && f.states.back() == TimedState::Ended)
                f.run.ExitRequest = 1;
        });
        f.makeTimed();
        f.startAt(3);
        f.r->run();

        const double end = f.endSeconds();
        EXPECT_NEAR(end, c.seconds, 0.01 * c.seconds);
        // Steps done in the first and in the last 5 s of the pass.
        auto stepsAt = [&](double t) {
            std::int64_t n = 0;
            for (const auto& [at, steps] : progress)
                if (double(at - f.startedAt) / F <= t)
                    n = steps;
            return double(n);
        };
        const double first = stepsAt(5), last = stepsAt(end) - stepsAt(end - 5);
        EXPECT_NEAR(last / first, 1.0, 0.05) << first << " steps in the first 5 s, " << last << " in the last";
        // Once a cycle has measured the step time, the Remaining clock shows
        // the plan's time left to the second (its text is prepared 16 steps
        // before it shows; the checks stop a second before the end).
        const double stepSeconds = double(c.seconds) / double(f.r->steps());
        const int checked = expectRemainingTellsThePlan(f, c.seconds, 1.0 + 16 * stepSeconds);
        EXPECT_GT(checked, 5);
    }
}

TEST(TimedRun, ReplanCatchesUpWithSlowDrawing)
{
    // Every pass costs 20 ms of drawing and input: the plan still ends on time.
    TimedFixture f(std::vector<int>(20, 30), 30);
    f.fp.eventPump.setCountsPerPass(F / 50);
    f.makeTimed();
    f.startAt(3);
    f.exitWhenEnded();
    f.r->run();
    EXPECT_NEAR(f.endSeconds(), 30, 0.3);
}

TEST(TimedRun, FirstScreenShowsTheLeadInThenTheScriptEntersFromBelow)
{
    TimedFixture f({60, 40});
    const int H = f.H;
    std::vector<platform::Color> firstScreen;
    f.fp.eventPump.at(2, [&] {
        for (int y = 0; y < H; ++y)
            firstScreen.push_back(f.display.pixel(5, y));
    });
    f.startAt(3);
    // 45 steps after Start: rows of line 1 fill the bottom 46 rows.
    f.fp.eventPump.onEveryPass([&](int) {
        if (f.r && f.r->steps() == 45 && f.run.ExitRequest == 0)
            f.run.ExitRequest = 1;
    });
    f.makeTimed();
    f.r->run();
    ASSERT_EQ(firstScreen.size(), std::size_t(H));
    for (int y = 0; y < H - 10; ++y)
        ASSERT_EQ(firstScreen[std::size_t(y)], f.bg) << y;
    EXPECT_EQ(firstScreen[std::size_t(H - 10)], rowCode(1, 0));
    // After 45 steps: the bottom rows show line 1's rows 0..45, above them background.
    for (int k = 0; k <= 45; ++k)
        ASSERT_EQ(f.display.pixel(5, H - 10 - 45 + k), rowCode(1, k)) << k;
    for (int y = 10; y < H - 10 - 45; ++y)
        ASSERT_EQ(f.display.pixel(5, y), f.bg) << y;
    // Left while the top edge shows lead-in: StopLine 0.
    EXPECT_EQ(f.run.StopLine, 0);
}

TEST(TimedRun, MirroredRowsAndSpeakerCopies)
{
    for (bool mirrored : {false, true}) {
        TimedFixture f({30, 40, 50});
        f.printer.offset = 7;
        f.startAt(3);
        f.fp.eventPump.onEveryPass([&](int) {
            if (f.r && f.r->steps() == 100 && f.run.ExitRequest == 0)
                f.run.ExitRequest = 1;
        });
        f.makeTimed(/*twoDisplays=*/!mirrored).mirrorCopies = mirrored;
        f.r->run();
        const int W = f.W;
        // Row y shows script row top + y - 10; the copy starts at the printer's offset.
        const int top = f.run.CurrentRow - (f.H - 20);
        for (int y = 10; y <= f.H - 10; ++y) {
            const prompter::RowMapEntry e = f.tables.row(top + y - 10);
            const platform::Color want = e.line > 0 ? rowCode(e.line, e.stripY) : f.bg;
            const int x = mirrored ? W - 1 - 5 : 5;
            ASSERT_EQ(f.display.pixel(x, y), want) << mirrored << " row " << y;
            if (e.line > 0) {
                // The white columns after the offset land at the left, or mirrored at the right.
                ASSERT_EQ(f.display.pixel(mirrored ? W - 1 : 0, y), platform::colors::white) << y;
                ASSERT_NE(f.display.pixel(mirrored ? 0 : W - 1, y), platform::colors::white) << y;
            }
        }
        if (!mirrored) {
            for (int y = 10; y <= f.H - 10; ++y)
                for (int x = 0; x < W; x += 13)
                    ASSERT_EQ(f.speakerDisplay.pixel(W - 1 - x, y), f.display.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(TimedRun, ResetWhileScrollingStartsAFreshPass)
{
    TimedFixture f(std::vector<int>(20, 30), 30);
    f.startAt(3);
    bool resetDone = false, leftAfter = false;
    f.fp.eventPump.onEveryPass([&](int) {
        if (!f.r)
            return;
        if (!resetDone && f.r->steps() == 200) {
            resetDone = true;
            f.pacing.startOrReset(f.run); // Reset
        } else if (resetDone && !leftAfter && f.pacing.passes() == 2) {
            leftAfter = true;
            f.run.ExitRequest = 1; // leave while waiting again
        }
    });
    f.makeTimed();
    f.r->run();
    EXPECT_EQ(f.pacing.passes(), 2);
    EXPECT_EQ(f.states, (std::vector<TimedState>{TimedState::Scrolling, TimedState::Ended, TimedState::Waiting}));
    EXPECT_TRUE(f.pacing.awaitingStart());
    // The first pass showed the time until the Reset; the second starts at 00:00.
    const double atReset = 200 * 30.0 / 600;
    EXPECT_NE(std::find(f.elapsed.begin(), f.elapsed.end(), prompter::elapsedText(atReset)), f.elapsed.end());
    EXPECT_EQ(f.run.ExitRequest, 1);
    EXPECT_EQ(f.run.StopLine, 0); // the fresh first screen's top edge is lead-in
    // Two first screens were drawn.
    EXPECT_EQ(f.printer.restarts, 2);
}

TEST(TimedRun, ResetAfterTheEndWaitsForStartAgain)
{
    TimedFixture f({30, 30}, 10);
    f.startAt(3);
    int phase = 0;
    f.fp.eventPump.onEveryPass([&](int) {
        if (phase == 0 && !f.states.empty() && f.states.back() == TimedState::Ended) {
            phase = 1;
            f.pacing.startOrReset(f.run);
        } else if (phase == 1 && f.states.back() == TimedState::WaitingAfterEnd) {
            phase = 2;
            f.pacing.startOrReset(f.run); // Start the second pass
        } else if (phase == 2 && f.states.back() == TimedState::Ended) {
            phase = 3;
            f.run.ExitRequest = 1;
        }
    });
    f.makeTimed();
    f.r->run();
    EXPECT_EQ(phase, 3);
    EXPECT_EQ(f.pacing.passes(), 2);
    EXPECT_EQ(f.run.StopLine, 0); // the whole script fits: lead-in at the top edge
}

TEST(TimedRun, StartAtCaretScrollsAnEmptyScreenFirstAndKeepsTheDuration)
{
    TimedFixture f(std::vector<int>(20, 30), 30);
    f.run.StartFromCursor = 1;
    f.makeTimed();
    f.r->runStartLine = 5;
    f.startAt(3);
    f.exitWhenEnded();
    bool emptyAtStart = true;
    f.fp.eventPump.at(2, [&] {
        for (int y = 0; y < f.H; ++y)
            emptyAtStart = emptyAtStart && f.display.pixel(5, y) == f.bg;
    });
    f.r->run();
    EXPECT_TRUE(emptyAtStart);
    EXPECT_EQ(f.pacing.RowsAtStart, f.tables.lastRow); // the whole lead-in too
    EXPECT_NEAR(f.endSeconds(), 30, 0.1);
    EXPECT_EQ(f.sliderValues.at(1), 5); // the slider shows the start line at first
}

TEST(TimedRun, ExitWhileWaitingAndEmptyScript)
{
    {
        TimedFixture f({30});
        f.fp.eventPump.at(5, [&] { f.run.ExitRequest = 1; });
        f.makeTimed();
        f.r->run();
        EXPECT_EQ(f.run.StopLine, 0);
        EXPECT_EQ(f.r->steps(), 0);
        EXPECT_TRUE(f.states.empty());
        EXPECT_EQ(f.durations, std::vector<int>{30});
    }
    {
        // No script rows: the first screen meets the end, Reset is offered at once.
        TimedFixture f({});
        f.exitWhenEnded();
        f.makeTimed();
        f.r->run();
        EXPECT_EQ(f.states, std::vector<TimedState>{TimedState::Ended});
        EXPECT_EQ(f.r->EndOnScreen, 1);
        EXPECT_EQ(f.run.StopLine, 0);
    }
}

TEST(TimedRun, DurationChangeBeforeStartSetsTheNextPace)
{
    TimedFixture f(std::vector<int>(20, 30), 30);
    f.fp.eventPump.at(3, [&] { f.pacing.durationChanged(60, f.settings); });
    f.startAt(4);
    f.exitWhenEnded();
    f.makeTimed();
    f.r->run();
    EXPECT_EQ(f.settings.TimedDisplaySeconds, 60);
    EXPECT_EQ(f.durations, (std::vector<int>{30, 60}));
    // The first 91 steps run 2 % fast, the re-plans then stretch the rest.
    EXPECT_NEAR(f.endSeconds(), 60, 0.2);
}

TEST(TimedRun, ClocksFollowTheCycle)
{
    TimedFixture f(std::vector<int>(20, 30), 30);
    f.memory.ClockText = "07:07"; // left by an earlier run
    f.startAt(3);
    f.fp.eventPump.onEveryPass([&](int) {
        if (f.r && f.r->steps() == 300 && f.run.ExitRequest == 0)
            f.run.ExitRequest = 1;
    });
    f.makeTimed();
    f.r->run();
    // First step of the pass: the text as it was left.
    ASSERT_GE(f.remaining.size(), 3u);
    EXPECT_EQ(f.remaining[1], "07:07");
    // Step k is phase (k - 1) mod 91. At step 258 (phase 75) 341 rows are
    // left at the 50 ms a step measured at step 182: "00:17", shown at step 274.
    EXPECT_NE(std::find(f.remaining.begin(), f.remaining.end(), "00:17"), f.remaining.end());
    // The elapsed clock counts from Start: prepared at steps 122 and 213.
    for (const char* text : {"00:06", "00:10"})
        EXPECT_NE(std::find(f.elapsed.begin(), f.elapsed.end(), text), f.elapsed.end()) << text;
}
