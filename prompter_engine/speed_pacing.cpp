#include "prompter_engine/speed_pacing.h"

#include "prompter_engine/display_band.h"
#include "prompter_engine/run_clock.h"

#include <algorithm>
#include <cmath>

namespace prompter {

namespace {

// Automatic looping shows the first screen, and the end, this long.
constexpr std::int64_t AutoLoopHoldSeconds = 4;
// A step lasts at least this many counter ticks...
constexpr std::int64_t MinStepCounts = 100;
// ...counted in at most this many readings, in case the clock stands still.
constexpr int MinStepReadings = 20000;
// A step further behind its deadline than its delay and than this counts
// afresh from its own drawing.
constexpr double CatchUpMs = 20;

void showElapsedNow(PacedRun& r) { r.showElapsed(elapsedText(r.elapsedSeconds())); }

// Holds the screen for the automatic loop's pause; false when the operator
// left meanwhile (only asked when leaving can end the hold).
bool holdForAutoLoop(PacedRun& r, bool leaveEnds)
{
    const std::int64_t deadline = r.counter() + AutoLoopHoldSeconds * r.frequency();
    for (;;) {
        const bool done = r.waitUntil(deadline);
        if (leaveEnds && r.exitRequest() == 1)
            return false;
        if (done)
            return true;
    }
}

} // namespace

void SpeedPacing::passReady(PacedRun& r)
{
    const orvello::Settings& s = r.settings();
    delays_ = buildDelayTable(s.MaxSpeedFactor, s.SpeedFullRange != 0);
    if (s.AutoLoop == 1) {
        holdForAutoLoop(r, false);
        r.setRunState(0);
    }
}

RunNext SpeedPacing::pausedPass(PacedRun& r)
{
    if (r.runState() == 3)
        r.startElapsedClock();
    r.processPending();
    if (r.runState() != 3)
        showElapsedNow(r);
    r.idleWait();
    if (r.exitRequest() == 1)
        return RunNext::Leave;
    if (r.bookmarkRequest() == 1 || r.bookmarkRequest() == 2)
        r.jumpToBookmark();
    r.footController();
    r.restartStepCycle();
    r.processPending();
    return RunNext::Steps;
}

bool SpeedPacing::readyToStep(PacedRun& r)
{
    const bool fullRange = r.settings().SpeedFullRange != 0;
    const int speed = speedIndex(r.settings().ScrollSpeed);
    if (!fullRange) {
        if (r.direction() == 1 && splitRangeReverse(speed))
            r.turn(false);
        else if (r.direction() == -1 && !splitRangeReverse(speed))
            r.turn(true);
    }
    if (!inStopZone(speed, fullRange))
        return true;
    stoppedPass(r);
    return false;
}

void SpeedPacing::stoppedPass(PacedRun& r)
{
    if (r.settings().SpeedFullRange == 0) {
        stepStartCount_ = r.counter();
        showElapsedNow(r);
        r.idleWait();
    } else {
        r.idleWait();
        r.clockText() = elapsedText(r.elapsedSeconds());
        r.showElapsed(r.clockText());
    }
}

void SpeedPacing::stepStarting(PacedRun& r, std::int64_t, bool) { stepStartCount_ = r.counter(); }

void SpeedPacing::waitAfterStep(PacedRun& r, std::int64_t drawnAt)
{
    const double countsPerMs = double(r.frequency()) / 1000.0;
    auto delayCounts = [&] {
        return std::int64_t(std::ceil(delays_[std::size_t(speedIndex(r.settings().ScrollSpeed))] * countsPerMs));
    };
    // Steps keep to a schedule: a step's delay counts from where the step
    // before it was due, not from when that one came, so a late wake-up or a
    // long presentation is made up by the next step and the pace holds to
    // the table. A step further behind than its delay or a refresh counts
    // afresh from its own drawing: a stall never turns into a rush.
    // Presenting the step is part of its wait, not of its drawing.
    std::int64_t base = drawnAt;
    if (onSchedule_ && drawnAt - lastDeadline_ <= std::max(delayCounts(), std::int64_t(CatchUpMs * countsPerMs)))
        base = lastDeadline_;
    // The speed is read afresh whenever input arrives meanwhile.
    std::int64_t deadline = 0;
    do {
        deadline = base + delayCounts();
    } while (!r.waitUntil(deadline));
    lastDeadline_ = deadline;
    onSchedule_ = true;
    // Counted, not pumped, so nothing but the full range's one more pass
    // stands between the delay and the next step.
    for (int i = 0; i < MinStepReadings && r.counter() - stepStartCount_ < MinStepCounts; ++i) {
    }
    if (r.settings().SpeedFullRange != 0)
        r.processPending();
}

RunNext SpeedPacing::endOfScript(PacedRun& r)
{
    r.setRunState(1);
    r.focusDisplay();
    if (r.endOnScreen()) {
        r.focusDisplay();
        while (r.exitRequest() == 0)
            r.idleWait();
        return RunNext::Leave;
    }
    if (r.settings().AutoLoop == 1) {
        r.setRunState(0);
        r.faceForward();
        return holdForAutoLoop(r, true) ? RunNext::Restart : RunNext::Leave;
    }
    return endWait(r);
}

RunNext SpeedPacing::endWait(PacedRun& r)
{
    r.setEndWaitState(r.runState());
    for (;;) {
        r.processPending();
        if (r.exitRequest() == 1)
            return RunNext::Leave;
        r.idleWait();
        showElapsedNow(r);
        const int request = r.bookmarkRequest();
        if ((request == 1 || request == 2) && r.jumpToBookmark()) {
            r.turnAtEnd();
            return RunNext::Steps;
        }
        if (r.settings().SpeedFullRange == 0) {
            // The knob moved past the stop band into the other direction's half.
            const int speed = speedIndex(r.settings().ScrollSpeed);
            const bool otherHalf =
                r.direction() == 1 ? splitRangeReverse(speed) : r.direction() == -1 && !splitRangeReverse(speed);
            if (otherHalf && !inStopZone(speed, false)) {
                r.turnAtEnd();
                return RunNext::Steps;
            }
        }
        if (r.endWaitState() != r.runState()) {
            r.turnAtEnd();
            return RunNext::Steps;
        }
        r.footController();
        r.processPending();
    }
}

double stopLineFor(const ProcessingTables& tables, int direction, std::int64_t currentRow, int displayHeight,
                   bool endOnScreen, int lineCount)
{
    std::int64_t row = currentRow;
    if (direction == 1) {
        if (endOnScreen)
            return 0;
        row = currentRow - bandSpan(displayHeight);
    }
    // A top edge before the script shows the script's first row.
    row = std::max<std::int64_t>(row, 0);
    const int line = tables.row(row).line;
    return double(std::clamp(line, 0, std::max(lineCount, 0)));
}

double SpeedPacing::stopLine(PacedRun& r)
{
    return stopLineFor(r.tables(), r.direction(), r.currentRow(), r.displayHeight(), r.endOnScreen(),
                       r.scriptLineCount());
}

} // namespace prompter
