/*
 * Checks the pacing and run-clock helpers with fixed inputs: the per-speed delay table for the
 * full and split speed ranges, the stop zones, rounding a speed to a table index, the tasks of the
 * phase cycle, and the elapsed, remaining and seconds-per-step values. Each test calls a free
 * function and compares against hand-computed results.
 */
#include "prompter_engine/pacing.h"
#include "prompter_engine/run_clock.h"

#include <gtest/gtest.h>

using namespace prompter;

TEST(DelayTable, TellingRowsOfBothRanges)
{
    const DelayTable full = buildDelayTable(1.0, true);
    EXPECT_DOUBLE_EQ(full[0], 1.0);
    EXPECT_NEAR(full[1], 1.0124228, 1e-6); // half steps in full range
    EXPECT_NEAR(full[60], 2.098, 5e-4);
    EXPECT_NEAR(full[243], 20.089, 5e-4);
    EXPECT_NEAR(full[255], 23.297, 5e-4);

    // In the split range the entries mirror around the middle, split[i] == split[255 - i] (60 with
    // 195, 119 with 136), and entries 120 to 135 are 0.
    const DelayTable split = buildDelayTable(1.0, false);
    EXPECT_DOUBLE_EQ(split[0], 1.0);
    EXPECT_DOUBLE_EQ(split[255], 1.0);
    EXPECT_NEAR(split[60], 4.400, 5e-4);
    EXPECT_DOUBLE_EQ(split[195], split[60]);
    EXPECT_NEAR(split[119], 18.886, 5e-4);
    EXPECT_DOUBLE_EQ(split[136], split[119]);
    for (int i = 120; i <= 135; ++i)
        EXPECT_EQ(split[std::size_t(i)], 0) << i;

    const DelayTable scaled = buildDelayTable(2.5, false);
    // The first argument scales every entry.
    EXPECT_DOUBLE_EQ(scaled[60], 2.5 * split[60]);
}

TEST(SpeedZones, StopBandsOfBothRanges)
{
    // The full range stops from 244 up; the split range stops from 120 through 136.
    const std::tuple<int, bool, bool> cases[] = {
        {0, true, false},    {243, true, false},  {244, true, true},  {255, true, true},
        {119, false, false}, {120, false, true},  {136, false, true}, {137, false, false},
        {255, false, false},
    };
    for (auto [speed, full, stopped] : cases)
        EXPECT_EQ(inStopZone(speed, full), stopped) << speed << " full " << full;
}

TEST(SpeedIndex, NearestWholeSpeedTiesToEvenAndClamped)
{
    EXPECT_EQ(speedIndex(119.4), 119);
    EXPECT_EQ(speedIndex(119.6), 120);
    // Ties go to the even speed.
    EXPECT_EQ(speedIndex(243.5), 244);
    EXPECT_EQ(speedIndex(136.5), 136);
    // Out of range and invalid speeds are clamped.
    EXPECT_EQ(speedIndex(-3), 0);
    EXPECT_EQ(speedIndex(300), 255);
    EXPECT_EQ(speedIndex(std::nan("")), 0);
}

TEST(RunClock, PhaseCycle)
{
    // The phase wraps to 0 after 90, and -1 also steps to 0.
    EXPECT_EQ(advancePhase(-1), 0);
    EXPECT_EQ(advancePhase(89), 90);
    EXPECT_EQ(advancePhase(90), 0);
    int tasks = 0;
    for (int p = 0; p <= 90; ++p)
        tasks += phaseTask(p) != PhaseTask::None;
    // Only six of the 91 phases carry a task.
    EXPECT_EQ(tasks, 6);
    EXPECT_EQ(phaseTask(0), PhaseTask::ShowRemaining);
    EXPECT_EQ(phaseTask(15), PhaseTask::UpdateSlider);
    EXPECT_EQ(phaseTask(30), PhaseTask::PrepareElapsed);
    EXPECT_EQ(phaseTask(45), PhaseTask::ShowElapsed);
    EXPECT_EQ(phaseTask(75), PhaseTask::PrepareRemaining);
    EXPECT_EQ(phaseTask(90), PhaseTask::MeasureStepTime);
}

TEST(RunClock, ElapsedText)
{
    // The text is minutes:seconds, with minutes unpadded past 99 and seconds truncated (59.99
    // reads 00:59); negative times read 00:00.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},         {59.99, "00:59"},     {125, "02:05"},    {100 * 60, "100:00"},
        {125 * 60 + 7, "125:07"}, {-4, "00:00"},
    };
    for (auto [seconds, text] : cases)
        EXPECT_EQ(elapsedText(seconds), text) << seconds;
}

TEST(RunClock, RemainingTextCountsStepsOfScrollStepRows)
{
    // (1125 - 1000) steps at 1 s a step is 125 s, which reads 02:05.
    EXPECT_EQ(remainingText(1125, 1000, 1.0, 1), "02:05");
    EXPECT_EQ(remainingText(3725, 0, 1.0, 1), "02:05"); // the hours are dropped
    EXPECT_EQ(remainingText(250, 0, 1.0, 2), "02:05");  // two rows a step
    EXPECT_EQ(remainingText(10, 0, 0.06, 1), "00:01");  // 0.6 s rounds to a second
    EXPECT_EQ(remainingText(100, 0, 0.0, 1), "00:00");  // nothing measured yet
    EXPECT_EQ(remainingText(100, 200, 1.0, 1), "00:00"); // past the last row
}

TEST(RunClock, SecondsPerStepAndSliderValue)
{
    EXPECT_DOUBLE_EQ(secondsPerStep(91'000'000, 1'000'000'000), 0.001);
    // A zero second argument gives 0.
    EXPECT_EQ(secondsPerStep(1000, 0), 0);
    EXPECT_EQ(sliderValueForRow(42), 41);
}
