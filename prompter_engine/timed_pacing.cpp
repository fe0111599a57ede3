/*
 * Plans a timed run's pace: the pass's ticks are spread over its remaining steps, re-planned when
 * the step cycle wraps, and each step waits until its share, counted from the plan's anchor
 * reading, has passed. passReady fills the plan fields that durationChanged and the step hooks
 * then share; ExitRequest 3 carries a Reset to pausedPass and endOfScript.
 */
#include "prompter_engine/timed_pacing.h"

#include "platform/numbers.h"
#include "prompter_engine/callbacks.h"
#include "prompter_engine/display_band.h"
#include "prompter_engine/run_clock.h"
#include "shared_state/shared_state.h"

#include <algorithm>
#include <cmath>

namespace prompter {

namespace {

const QString ZeroClock = QStringLiteral("00:00");

constexpr double TickUnit = 10000.0;

// Rounds to the nearest 10,000 ticks: 60 s at 3,579,545 ticks a second is 214,772,700, which
// becomes 21,477 units, 214,770,000.
std::int64_t roundTicks(double ticks) { return platform::nearestInt(ticks / TickUnit) * std::int64_t(TickUnit); }

} // namespace

// Integer division: 1001 rows at 2 a step leave 500 steps.
std::int64_t timedStepsLeft(std::int64_t rowsLeft, int scrollStep) { return rowsLeft / std::max(1, scrollStep); }

TimedPlan planTimedPass(int seconds, std::int64_t frequency, std::int64_t stepsLeft)
{
    TimedPlan p;
    p.totalTicks = roundTicks(double(seconds) * double(frequency));
    p.ticksPerStep = double(p.totalTicks) / (double(stepsLeft) + 1e-8);
    return p;
}

TimedPlan replanTimedPass(int seconds, std::int64_t frequency, std::int64_t ticksUsed, std::int64_t stepsLeft)
{
    TimedPlan p;
    const double f = double(frequency);
    // This is seconds × f − ticksUsed: 60 s at 10^7 with 2.5·10^8 used leaves 3.5·10^8, so 700
    // steps get 500,000 each.
    p.totalTicks = roundTicks((double(seconds) - double(ticksUsed) / f) * f);
    p.ticksPerStep = double(p.totalTicks) / (double(stepsLeft) + 1e-8);
    return p;
}

TimedPlan durationChangePlan(int seconds, std::int64_t frequency, std::int64_t stepsAtStart, double ticksPerStep)
{
    TimedPlan p;
    p.totalTicks = roundTicks(double(seconds) * double(frequency));
    p.ticksPerStep = ticksPerStep;
    if (stepsAtStart != 0)
        p.ticksPerStep = double(p.totalTicks) / double(stepsAtStart) * 0.98;
    return p;
}

QString durationText(int seconds) { return elapsedText(seconds); }

double timedStopLine(std::int32_t topRowLine, std::int64_t topRow, bool endOnScreen, int lineCount)
{
    if (endOnScreen || topRow < 0)
        return 0;
    // With no lines the upper bound stays 0.
    return double(std::clamp(topRowLine, 0, std::max(0, lineCount - 1)));
}

void TimedPacing::startOrReset(orvello::RunVariables& run)
{
    if (awaitingStart_) {
        awaitingStart_ = false;
        call(showState, TimedState::Scrolling);
        run.RunState = 0;
    } else {
        run.RunState = 0;
        // ExitRequest 3 sends pausedPass to the end of the script, where endOfScript clears it and
        // restarts waiting for Start.
        run.ExitRequest = 3;
    }
}

void TimedPacing::durationChanged(int seconds, orvello::Settings& settings)
{
    settings.TimedDisplaySeconds = std::int16_t(seconds);
    call(showDuration, seconds);
    // RowsAtStart and ScrollStep are the last passReady's; before any pass there are no steps and
    // the share stays.
    plan = durationChangePlan(seconds, CounterFrequency, timedStepsLeft(RowsAtStart, ScrollStep), plan.ticksPerStep);
}

RunPacing::Traits TimedPacing::traits() const
{
    Traits t;
    t.sliderOnlyShows = true;
    return t;
}

void TimedPacing::runStarting(PacedRun&) { awaitingStart_ = true; }

void TimedPacing::anchorAt(std::int64_t counter)
{
    // lastDeadline_ starts at the anchor too, so a share changed before the first step re-anchors
    // here.
    anchor_ = lastDeadline_ = counter;
    stepsSinceAnchor_ = 0;
    anchorTicksPerStep_ = plan.ticksPerStep;
}

void TimedPacing::passStarting(PacedRun&) { ++passes_; }

void TimedPacing::passReady(PacedRun& r)
{
    const orvello::Settings& S = r.settings();
    call(showDuration, int(S.TimedDisplaySeconds));
    RowsAtStart = std::int64_t(r.tables().lastRow) - r.currentRow();
    ScrollStep = std::max(1, r.scrollStep());
    // Kept for durationChanged, which has no run to read the frequency from.
    CounterFrequency = r.frequency();
    plan = planTimedPass(S.TimedDisplaySeconds, CounterFrequency, timedStepsLeft(RowsAtStart, ScrollStep));
    paceStart_ = r.counter();
    anchorAt(paceStart_);
}

RunNext TimedPacing::pausedPass(PacedRun& r)
{
    r.startElapsedClock();
    r.processPending();
    r.idleWait();
    if (r.exitRequest() == 1)
        return RunNext::Leave;
    if (r.exitRequest() == 3)
        return RunNext::EndOfScript;
    r.footController();
    // Waiting for Start holds the pace: the plan starts from here.
    paceStart_ = r.restartStepCycle();
    anchorAt(paceStart_);
    return RunNext::Steps;
}

void TimedPacing::stepStarting(PacedRun& r, std::int64_t row, bool cycleWrapped)
{
    if (!cycleWrapped)
        return;
    const std::int64_t now = r.counter();
    // The replan charges all time since the pace started and counts steps from this step's row, so
    // earlier drift is absorbed.
    plan = replanTimedPass(r.settings().TimedDisplaySeconds, CounterFrequency, now - paceStart_,
                           timedStepsLeft(std::int64_t(r.tables().lastRow) - row, ScrollStep));
    anchorAt(now);
}

void TimedPacing::waitAfterStep(PacedRun& r, std::int64_t)
{
    // A step ends where the plan puts it, counted from where the plan
    // started, not from the end of the previous wait: time a slow step or a
    // late wake-up lost is made up by the steps after it, so the pace stays
    // even and the re-plans find the pass on time. A share that changed
    // meanwhile (a new duration) counts from the last step's end.
    if (plan.ticksPerStep != anchorTicksPerStep_) {
        anchor_ = lastDeadline_;
        stepsSinceAnchor_ = 0;
        anchorTicksPerStep_ = plan.ticksPerStep;
    }
    ++stepsSinceAnchor_;
    // Clamped: with no step left the share is vast, and the end test comes first.
    const double ahead = std::clamp(std::ceil(double(stepsSinceAnchor_) * plan.ticksPerStep), -4e18, 4e18);
    const std::int64_t deadline = anchor_ + std::int64_t(ahead);
    lastDeadline_ = deadline;
    // Input stays live meanwhile; a step already behind still serves it once.
    if (r.counter() >= deadline) {
        r.processPending();
        return;
    }
    // The deadline is fixed, so waking for input only waits again.
    while (!r.waitUntil(deadline)) {
    }
}

RunNext TimedPacing::endOfScript(PacedRun& r)
{
    QString& clock = r.clockText();
    clock = elapsedText(r.elapsedSeconds());
    r.showElapsed(clock);
    // The same clock text shows the elapsed time first, then zero remaining.
    clock = ZeroClock;
    r.showRemaining(clock);
    r.setRunState(3);
    awaitingStart_ = false;
    call(showState, TimedState::Ended);
    // A Reset that ended the pass restarts straight into waiting.
    if (r.exitRequest() == 3) {
        r.clearExitRequest();
        awaitingStart_ = true;
        call(showState, TimedState::Waiting);
        r.setRunState(3);
        return RunNext::Restart;
    }
    for (;;) {
        r.processPending();
        // startOrReset, with no start awaited, sets RunState 0 and ExitRequest 3; the 3 is cleared
        // below before the restart.
        if (r.runState() == 0 || r.exitRequest() == 1)
            break;
        r.idleWait();
        r.footController();
    }
    if (r.exitRequest() == 1)
        return RunNext::Leave;
    r.clearExitRequest();
    awaitingStart_ = true;
    call(showState, TimedState::WaitingAfterEnd);
    r.setRunState(3);
    return RunNext::Restart;
}

double TimedPacing::stopLine(PacedRun& r)
{
    const std::int64_t top = r.currentRow() - bandSpan(r.displayHeight());
    return timedStopLine(r.tables().row(top).line, top, r.endOnScreen(), r.scriptLineCount());
}

} // namespace prompter
