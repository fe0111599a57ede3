#include "prompter/timed_pacing.h"

#include "platform/numbers.h"
#include "platform/surface/surface.h"
#include "platform/system/clock.h"
#include "platform/system/event_pump.h"
#include "prompter/line_printer.h"
#include "prompter/prompter_run.h"
#include "prompter/run_clock.h"
#include "prompter/speaker_mirror.h"
#include "startup/shared_state.h"

#include <algorithm>
#include <cmath>

namespace prompter {

namespace {

template <class F, class... A>
void call(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

const QString ZeroClock = QStringLiteral("00:00");

constexpr double TickUnit = 10000.0;

std::int64_t roundTicks(double ticks) { return platform::nearestInt(ticks / TickUnit) * std::int64_t(TickUnit); }

} // namespace

TimedPlan planTimedPass(int seconds, std::int64_t frequency, std::int64_t rowsLeft)
{
    TimedPlan p;
    p.totalTicks = roundTicks(double(seconds) * double(frequency));
    p.ticksPerStep = double(p.totalTicks) / (double(rowsLeft) + 1e-8);
    return p;
}

TimedPlan replanTimedPass(int seconds, std::int64_t frequency, std::int64_t ticksUsed, std::int64_t rowsLeft)
{
    TimedPlan p;
    const double f = double(frequency);
    p.totalTicks = roundTicks((double(seconds) - double(ticksUsed) / f) * f);
    p.ticksPerStep = double(p.totalTicks) / (double(rowsLeft) + 1e-8);
    return p;
}

TimedPlan durationChangePlan(int seconds, std::int64_t frequency, std::int64_t rowsAtStart, double ticksPerStep)
{
    TimedPlan p;
    p.totalTicks = roundTicks(double(seconds) * double(frequency));
    p.ticksPerStep = ticksPerStep;
    if (rowsAtStart != 0)
        p.ticksPerStep = double(p.totalTicks) / double(rowsAtStart) * 0.98;
    return p;
}

QString durationText(int seconds) { return elapsedText(seconds); }

double timedStopLine(std::int32_t topRowLine, std::int64_t topRow, bool endOnScreen, int lineCount)
{
    if (endOnScreen || topRow < 0)
        return 0;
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
        run.ExitRequest = 3;
    }
}

void TimedPacing::durationChanged(int seconds, orvello::Settings& settings)
{
    settings.TimedDisplaySeconds = std::int16_t(seconds);
    call(showDuration, seconds);
    plan = durationChangePlan(seconds, CounterFrequency, RowsAtStart, plan.ticksPerStep);
}

void TimedPacing::showSlider(PrompterRun& r, int value)
{
    // The slider only shows the line here: setting it never jumps.
    r.sliderValue_ = value;
    call(r.view_.showSliderValue, value);
}

void TimedPacing::copyRows(PrompterRun& r, std::int64_t row, int y, int count)
{
    platform::Surface& d = r.display_;
    const int w = d.width();
    const int stripY = r.tables_.row(row).stripY;
    if (mirrored)
        d.stretchBlt(w, y, -w, count, r.stripSurface_, r.strip_.offsetX, stripY, w, count);
    else
        d.bitBlt(0, y, w, count, r.stripSurface_, r.strip_.offsetX, stripY);
}

TimedPacing::Next TimedPacing::passStart(PrompterRun& r)
{
    orvello::RunVariables& run = r.run_;
    const orvello::Settings& S = r.settings_;
    ++passes_;
    r.pump_.processPending();
    r.strip_.offsetX = 0;
    r.display_.setBackground(r.scriptBackColor);
    r.display_.clear();
    r.stripSurface_.setBackground(r.scriptBackColor);
    r.clearStrip();
    stripBlank_ = true;
    if (r.speaker_) {
        r.speaker_->display().setBackground(r.scriptBackColor);
        r.speaker_->display().clear();
    }
    call(r.view_.showElapsed, ZeroClock);
    call(r.view_.showRemaining, ZeroClock);
    run.Direction = 1;
    run.RowStep = run.ScrollStep;
    showSlider(r, 0);
    r.printer_.restart();
    r.EndOnScreen = 0;
    run.CurrentRow = 0;
    r.strip_.line = -1;

    const int H = r.geo_.displayHeight;
    if (r.runStartLine == 0) {
        for (int row = 0; row <= H - 20; ++row) {
            run.CurrentRow = row;
            const int line = r.tables_.row(row).line;
            if (line < 0)
                continue; // lead-in: the cleared display shows the background
            if (line == 0) {
                r.EndOnScreen = 1;
                r.elapsedStart_ = r.now();
                return Next::End;
            }
            r.setStripHeight(row);
            r.renderLineIfChanged(row);
            stripBlank_ = false;
            copyRows(r, row, row + 10, run.ScrollStep);
            if (r.speaker_)
                r.speaker_->fillRow(row, run.ScrollStep, r.tables_.row(row).stripY, r.strip_.offsetX);
        }
        run.CurrentRow = H - 20;
    }
    showSlider(r, run.StartFromCursor == 0 ? 0 : std::min(r.runStartLine, r.sliderMax));
    call(r.view_.focusDisplay);
    r.pump_.processPending();
    if (r.speaker_)
        call(r.view_.drawCueArrow);
    call(showDuration, int(S.TimedDisplaySeconds));

    RowsAtStart = std::int64_t(r.tables_.lastRow) - run.CurrentRow;
    CounterFrequency = r.clock_.frequency();
    plan = planTimedPass(S.TimedDisplaySeconds, CounterFrequency, RowsAtStart);
    paceStart_ = waitStart_ = r.clock_.counter();
    r.elapsedStart_ = r.now();
    r.phase_ = -1;
    r.cycleStartCount_ = r.clock_.counter();
    return Next::Steps;
}

void TimedPacing::stepRows(PrompterRun& r, std::int64_t row)
{
    const int H = r.geo_.displayHeight;
    const int s = r.run_.ScrollStep;
    // One new row at a time from its own strip row, the leading row last.
    for (int k = s - 1; k >= 0; --k) {
        const std::int64_t rr = row - k;
        const int y = H - 10 - k;
        const RowMapEntry e = r.tables_.row(rr);
        if (e.line == 0)
            continue;
        if (e.stripHeight != r.strip_.height) {
            r.setStripHeight(rr);
            stripBlank_ = false; // a resize keeps the old rows
        }
        if (e.line < 0) {
            // Lead-in rows arrive as background.
            if (!stripBlank_) {
                r.clearStrip();
                r.strip_.line = -1;
                stripBlank_ = true;
            }
        } else {
            r.renderLineIfChanged(rr);
            stripBlank_ = false;
        }
        copyRows(r, rr, y, 1);
        if (r.speaker_)
            r.speaker_->stepRow(y, e.stripY, r.strip_.offsetX);
    }
}

void TimedPacing::phaseWork(PrompterRun& r)
{
    RunMemory& m = r.memory_;
    const orvello::RunVariables& run = r.run_;
    switch (phaseTask(r.phase_)) {
    case PhaseTask::ShowRemaining:
        call(r.view_.showRemaining, m.ClockText);
        break;
    case PhaseTask::UpdateSlider: {
        const int line = r.tables_.row(run.CurrentRow).line;
        showSlider(r, line < 0 ? 0 : sliderValueForRow(line));
        break;
    }
    case PhaseTask::PrepareElapsed:
        m.ClockText = elapsedText(r.elapsedSeconds());
        break;
    case PhaseTask::ShowElapsed:
        call(r.view_.showElapsed, m.ClockText);
        break;
    case PhaseTask::PrepareRemaining:
        // Rows, not steps: the time the plan gives the rows left.
        m.ClockText = remainingText(r.tables_.lastRow, run.CurrentRow, m.SecondsPerStep, 1);
        break;
    case PhaseTask::MeasureStepTime: {
        const std::int64_t now = r.clock_.counter();
        m.SecondsPerStep = secondsPerStep(now - r.cycleStartCount_, r.clock_.frequency());
        r.cycleStartCount_ = r.clock_.counter();
        break;
    }
    case PhaseTask::None:
        break;
    }
}

TimedPacing::Next TimedPacing::loop(PrompterRun& r)
{
    orvello::RunVariables& run = r.run_;
    const orvello::Settings& S = r.settings_;
    platform::Clock& clock = r.clock_;
    for (;;) {
        if (run.RunState != 0) {
            r.elapsedStart_ = r.now();
            r.pump_.processPending();
            r.idleWait();
            if (run.ExitRequest == 1)
                return Next::Leave;
            if (run.ExitRequest == 3)
                return Next::End;
            if (S.SpeedController == 10)
                r.footController();
            r.cycleStartCount_ = waitStart_ = paceStart_ = clock.counter();
            continue;
        }
        if (S.SpeedController == 10)
            r.footController();
        run.CurrentRow += run.RowStep;
        const std::int64_t row = run.CurrentRow;
        if (r.tables_.row(row).line == 0) {
            if (row > 0 && row < r.tables_.lastRow) {
                r.cycleStartCount_ = clock.counter();
                continue;
            }
            return Next::End;
        }
        r.phase_ = r.phase_ + 1;
        if (r.phase_ > 90) {
            plan = replanTimedPass(S.TimedDisplaySeconds, CounterFrequency, clock.counter() - paceStart_,
                                   std::int64_t(r.tables_.lastRow) - row);
            r.phase_ = 0;
        }
        const int H = r.geo_.displayHeight, W = r.display_.width(), s = run.ScrollStep;
        r.display_.bitBlt(0, 10, W, H - 15, r.display_, 0, s + 10);
        if (r.speaker_)
            r.speaker_->shiftForward(s);
        stepRows(r, row);
        ++r.steps_;
        if (S.FullScreenMode == 0)
            phaseWork(r);

        // The step lasts its share from the end of the previous wait; input
        // stays live meanwhile.
        const std::int64_t deadline = waitStart_ + std::int64_t(std::ceil(plan.ticksPerStep));
        r.pump_.processPending();
        while (double(clock.counter() - waitStart_) < plan.ticksPerStep)
            r.pump_.waitUntil(deadline);
        waitStart_ = clock.counter();

        if (run.ExitRequest == 1) {
            r.pump_.processPending();
            return Next::Leave;
        }
        if (run.ExitRequest == 3) {
            r.pump_.processPending();
            return Next::End;
        }
    }
}

TimedPacing::Next TimedPacing::end(PrompterRun& r, bool& restart)
{
    orvello::RunVariables& run = r.run_;
    RunMemory& m = r.memory_;
    restart = false;
    m.ClockText = elapsedText(r.elapsedSeconds());
    call(r.view_.showElapsed, m.ClockText);
    m.ClockText = ZeroClock;
    call(r.view_.showRemaining, m.ClockText);
    run.RunState = 3;
    awaitingStart_ = false;
    call(showState, TimedState::Ended);
    if (run.ExitRequest == 3) {
        run.ExitRequest = 0;
        awaitingStart_ = true;
        call(showState, TimedState::Waiting);
        run.RunState = 3;
        restart = true;
        return Next::Steps;
    }
    for (;;) {
        r.pump_.processPending();
        if (run.RunState == 0 || run.ExitRequest == 1)
            break;
        r.idleWait();
        if (r.settings_.SpeedController == 10)
            r.footController();
    }
    if (run.ExitRequest == 1)
        return Next::Leave;
    run.ExitRequest = 0;
    awaitingStart_ = true;
    call(showState, TimedState::WaitingAfterEnd);
    run.RunState = 3;
    restart = true;
    return Next::Steps;
}

void TimedPacing::leave(PrompterRun& r)
{
    call(r.view_.showElapsed, ZeroClock);
    call(r.view_.showRemaining, ZeroClock);
    const std::int64_t top = std::int64_t(r.run_.CurrentRow) - r.geo_.displayHeight + 20;
    r.run_.StopLine = timedStopLine(r.tables_.row(top).line, top, r.EndOnScreen == 1, r.lineCount);
    call(r.view_.leave);
    r.pump_.processPending();
}

void TimedPacing::run(PrompterRun& r)
{
    awaitingStart_ = true;
    for (;;) {
        Next n = passStart(r);
        if (n == Next::Steps)
            n = loop(r);
        if (n == Next::End) {
            bool restart = false;
            n = end(r, restart);
            if (restart)
                continue;
        }
        break;
    }
    leave(r);
}

} // namespace prompter
