#pragma once

#include "prompter_engine/run_pacing.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace prompter {

// The pace of a timed run: counter ticks the rest may take and the share of
// one step. Totals are whole multiples of 10,000 ticks.
struct TimedPlan {
    std::int64_t totalTicks = 0;
    double ticksPerStep = 0;
};

// The steps that still wait when rowsLeft rows remain, scrollStep rows a
// step: the step that would pass the last row ends the pass instead. With
// turbo a step covers two rows, so the pace must count steps, not rows, or
// the script ends early.
std::int64_t timedStepsLeft(std::int64_t rowsLeft, int scrollStep);

// The pass start's plan: seconds spread over the steps left.
TimedPlan planTimedPass(int seconds, std::int64_t frequency, std::int64_t stepsLeft);
// The correction every 91 steps: the time still left over the steps left.
// Behind the plan it turns zero or negative and the steps stop waiting.
TimedPlan replanTimedPass(int seconds, std::int64_t frequency, std::int64_t ticksUsed, std::int64_t stepsLeft);
// A duration set on the bar before Start: 2 % faster than an even share of
// the steps the pass planned for. No steps planned yet: the per-step share
// is left alone (the pass start plans afresh).
TimedPlan durationChangePlan(int seconds, std::int64_t frequency, std::int64_t stepsAtStart, double ticksPerStep);
// "mm:ss" of a duration in seconds: 90 "01:30", 3599 "59:59".
QString durationText(int seconds);

// What the operator sees of a timed run's state: the Start/Reset button(s)
// and whether the duration bar may show.
enum class TimedState {
    Waiting,         // Start offered, the duration can be set
    Scrolling,       // Reset offered, no duration bar
    Ended,           // Reset offered, the duration can be set
    WaitingAfterEnd, // a Reset after the end: as Waiting
};

// The timed pacing plugged into a PrompterRun: passes that scroll the script
// in from the bottom so that its last row enters after TimedDisplaySeconds,
// waiting for Start, reset to the top and the end state. The run's drawing,
// line strip, speaker steps, clocks and leaving are the engine's.
class TimedPacing final : public RunPacing {
public:
    std::function<void(TimedState)> showState;
    std::function<void(int seconds)> showDuration; // the bar and its mm:ss

    // Start while waiting, else Reset; the input handlers' one action.
    void startOrReset(orvello::RunVariables& run);
    bool awaitingStart() const { return awaitingStart_; }
    // The duration bar moved: the new seconds and the plan for the next Start.
    void durationChanged(int seconds, orvello::Settings& settings);

    // The plan in force, for the window and tests.
    std::int64_t RowsAtStart = 0;
    int ScrollStep = 1; // rows a step of the planned pass
    TimedPlan plan;
    std::int64_t CounterFrequency = 0;
    std::int64_t passes() const { return passes_; }

    // RunPacing
    Traits traits() const override;
    void runStarting(PacedRun& r) override;
    void passStarting(PacedRun& r) override;
    void passReady(PacedRun& r) override;
    RunNext pausedPass(PacedRun& r) override;
    bool readyToStep(PacedRun&) override { return true; }
    void stepStarting(PacedRun& r, std::int64_t row, bool cycleWrapped) override;
    void waitAfterStep(PacedRun& r, std::int64_t drawnAt) override;
    // Its steps keep to the plan's own schedule.
    void scheduleBroken() override {}
    RunNext endOfScript(PacedRun& r) override;
    double stopLine(PacedRun& r) override;

private:
    // The steps of a plan keep to a schedule from the counter reading the
    // plan was made at: step k of it ends k shares after that reading.
    void anchorAt(std::int64_t counter);

    bool awaitingStart_ = true;
    std::int64_t paceStart_ = 0;
    std::int64_t anchor_ = 0;
    std::int64_t stepsSinceAnchor_ = 0;
    double anchorTicksPerStep_ = 0;
    std::int64_t lastDeadline_ = 0;
    std::int64_t passes_ = 0;
};

// StopLine of a timed run: the line at the display's top edge, 0 before the
// script or when the script ended on the first screen, at most lineCount - 1.
double timedStopLine(std::int32_t topRowLine, std::int64_t topRow, bool endOnScreen, int lineCount);

} // namespace prompter
