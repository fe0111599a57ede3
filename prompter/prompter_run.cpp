#include "prompter/prompter_run.h"

#include "platform/numbers.h"
#include "platform/surface/surface.h"
#include "platform/system/clock.h"
#include "platform/system/event_pump.h"
#include "platform/system/joystick.h"
#include "prompter/line_printer.h"
#include "prompter/run_clock.h"
#include "prompter/speaker_mirror.h"

#include <cmath>

namespace prompter {

namespace {

template <class F, class... A>
void call(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

std::int16_t wrap16(int v) { return std::int16_t(std::uint16_t(v)); }

const QString ZeroClock = QStringLiteral("00:00");

} // namespace

PrompterRun::PrompterRun(Services services, Surfaces surfaces, LinePrinter& printer, const ProcessingTables& tables,
                         orvello::Settings& settings, orvello::RunVariables& run, RunMemory& memory,
                         RunGeometry geometry, RunView view)
    : clock_(services.clock)
    , pump_(services.pump)
    , joystick_(services.joystick)
    , display_(surfaces.display)
    , stripSurface_(surfaces.strip)
    , speaker_(surfaces.speaker)
    , printer_(printer)
    , tables_(tables)
    , settings_(settings)
    , run_(run)
    , memory_(memory)
    , geo_(geometry)
    , view_(std::move(view))
{
}

double PrompterRun::now() { return double(clock_.counter()) / double(clock_.frequency()); }

double PrompterRun::elapsedSeconds() { return now() - elapsedStart_; }

void PrompterRun::startElapsedClock() { elapsedStart_ = now(); }

void PrompterRun::showElapsedNow() { call(view_.showElapsed, elapsedText(elapsedSeconds())); }

void PrompterRun::showElapsed(const QString& text) { call(view_.showElapsed, text); }

void PrompterRun::showRemaining(const QString& text) { call(view_.showRemaining, text); }

std::int64_t PrompterRun::restartStepCycle()
{
    cycleStartCount_ = clock_.counter();
    return cycleStartCount_;
}

void PrompterRun::idleWait()
{
    pump_.waitUntil(clock_.counter() + std::int64_t(idleWaitMs * double(clock_.frequency()) / 1000.0));
}

// ---- the line strip ------------------------------------------------------

void PrompterRun::clearStrip()
{
    stripSurface_.fillRect(0, 0, stripSurface_.width(), stripSurface_.height(), scriptBackColor);
    strip_.blank = true;
}

void PrompterRun::setStripHeight(std::int64_t row)
{
    const int h = tables_.row(row).stripHeight;
    if (h == strip_.height)
        return;
    strip_.height = h;
    // The strip's content no longer is a printed line of this height; a
    // resize keeps the old rows, so it is not blank either.
    strip_.line = -1;
    strip_.blank = false;
    if (h > 0)
        stripSurface_.resize(stripSurface_.width(), h);
}

void PrompterRun::renderLineIfChanged(std::int64_t row)
{
    const int line = tables_.row(row).line;
    if (line < 1)
        return;
    if (line != strip_.line) {
        strip_.line = line;
        clearStrip();
        if (const std::optional<int> offset = printer_.printLine(line, stripSurface_))
            strip_.offsetX = *offset;
    }
    strip_.blank = false;
}

void PrompterRun::stepRow(std::int64_t row, int y)
{
    const RowMapEntry e = tables_.row(row);
    if (e.line == 0)
        return;
    if (e.stripHeight != strip_.height)
        setStripHeight(row);
    if (e.line < 0) {
        if (!strip_.blank) {
            clearStrip();
            strip_.line = -1;
        }
    } else {
        renderLineIfChanged(row);
    }
    copyStripRows(row, y, 1);
    if (speaker_)
        speaker_->stepRow(y, e.stripY, strip_.offsetX);
}

void PrompterRun::copyStripRows(std::int64_t row, int y, int count)
{
    const int W = display_.width();
    const int stripY = tables_.row(row).stripY;
    if (mirrorCopies || pace().traits().mirrorsRows)
        display_.stretchBlt(W, y, -W, count, stripSurface_, strip_.offsetX, stripY, W, count);
    else
        display_.bitBlt(0, y, W, count, stripSurface_, strip_.offsetX, stripY);
}

// ---- the slider and the jumps ---------------------------------------------

void PrompterRun::setSlider(int value, bool guard)
{
    ScrollChangeGuard = guard ? 1 : 0;
    const int old = sliderValue_;
    sliderValue_ = value;
    call(view_.showSliderValue, value);
    if (value != old)
        sliderChanged(value);
    ScrollChangeGuard = 0;
}

void PrompterRun::showSlider(int value)
{
    sliderValue_ = value;
    call(view_.showSliderValue, value);
}

void PrompterRun::followSlider(int value, bool guard)
{
    if (pace().traits().sliderOnlyShows)
        showSlider(value);
    else
        setSlider(value, guard);
}

void PrompterRun::sliderChanged(int value)
{
    sliderValue_ = value;
    if (ScrollChangeGuard == 1)
        call(view_.focusDisplay);
    else
        JumpToLine();
}

void PrompterRun::upchange()
{
    run_.ReverseRequest = 0;
    if (run_.Direction != 1)
        return;
    run_.CurrentRow = run_.CurrentRow - geo_.displayHeight + 20;
    run_.Direction = -1;
    run_.RowStep = wrap16(run_.Direction * run_.ScrollStep);
    if (settings_.FullScreenMode == 0)
        call(view_.showDirection, false);
}

void PrompterRun::downchange()
{
    run_.ForwardRequest = 0;
    if (run_.Direction != -1)
        return;
    run_.CurrentRow = run_.CurrentRow + geo_.displayHeight - 20;
    run_.Direction = 1;
    run_.RowStep = wrap16(run_.Direction * run_.ScrollStep);
    if (settings_.FullScreenMode == 0)
        call(view_.showDirection, true);
}

void PrompterRun::findline()
{
    CurrentLine = wrap16(run_.Direction == -1 ? sliderValue_ + 1 : sliderValue_ - 1);
}

void PrompterRun::JumpToLine()
{
    const std::int16_t target = wrap16(sliderValue_ + 1);
    std::int64_t first = 0;
    for (int k = 0; k <= lineCount; ++k) {
        const RowMapEntry e = tables_.row(first);
        if (e.line == target)
            break;
        first += e.stripHeight;
    }
    display_.clear();
    const int H = geo_.displayHeight;
    if (first + H >= tables_.lastRow)
        first = std::int64_t(tables_.lastRow) - H + 19;
    if (first < 0)
        first = 0;
    for (int i = 0; i <= H - 18; ++i) {
        const std::int64_t row = first + i;
        setStripHeight(row);
        if (tables_.row(row).line == 0) {
            if (first == 0) {
                EndOnScreen = 1;
                elapsedStart_ = now();
            }
            continue;
        }
        renderLineIfChanged(row);
        copyStripRows(row, i + 10, 1);
    }
    run_.CurrentRow = std::int32_t(run_.Direction == 1 ? first + H - 20 : first);
    if (speaker_)
        speaker_->copyWhole(display_);
}

bool PrompterRun::searchBookmark(int request)
{
    int target = -1;
    const int count = tables_.bookmarkCount;
    if (request == 1) {
        const int from = wrap16(CurrentLine + 2);
        for (int i = 0; i < count; ++i)
            if (tables_.bookmarkLines[std::size_t(i)] >= from) {
                target = tables_.bookmarkLines[std::size_t(i)];
                break;
            }
    } else {
        const int to = wrap16(CurrentLine - 2);
        target = 0; // none before: the first line
        for (int i = count - 1; i >= 0; --i)
            if (tables_.bookmarkLines[std::size_t(i)] <= to) {
                target = tables_.bookmarkLines[std::size_t(i)];
                break;
            }
    }
    if (target < 0)
        return false;
    setSlider(wrap16(target), true);
    JumpToLine();
    return true;
}

void PrompterRun::bookmarkJump()
{
    const int request = run_.BookmarkJumpRequest;
    run_.BookmarkJumpRequest = 0;
    if (tables_.bookmarkCount == 0)
        return;
    findline();
    searchBookmark(request);
}

bool PrompterRun::serveRequests()
{
    if (run_.ReverseRequest + run_.ForwardRequest + run_.BookmarkJumpRequest == 0)
        return false;
    if (run_.ReverseRequest != 0)
        upchange();
    else if (run_.ForwardRequest != 0)
        downchange();
    else
        bookmarkJump();
    return true;
}

// ---- the loop -------------------------------------------------------------

void PrompterRun::footController()
{
    const unsigned buttons = joystick_.buttons();
    if (buttons == 1 || buttons == 2) {
        const double t = now();
        if (std::fabs(t - footKeyTime_) > 0.02) {
            footKeyTime_ = t;
            call(view_.keyDown, buttons == 1 ? 39 : 37);
        }
    } else if (buttons == 4) {
        // Acts on release. Input stays live meanwhile: a request to leave or
        // reset ends the hold unanswered, and so does a device that goes
        // away, which is no release.
        for (;;) {
            const std::optional<unsigned> now = joystick_.read();
            if (!now)
                return;
            if (*now != 4)
                break;
            pump_.waitUntil(clock_.counter() + clock_.frequency() / 200);
            if (run_.ExitRequest != 0)
                return;
        }
        call(view_.keyDown, 32);
    }
}

PrompterRun::Next PrompterRun::startPoint()
{
    RunPacing& p = pace();
    p.passStarting(*this);
    pump_.processPending();
    strip_.offsetX = 0;
    display_.setBackground(scriptBackColor);
    display_.clear();
    stripSurface_.setBackground(scriptBackColor);
    clearStrip();
    if (speaker_) {
        speaker_->display().setBackground(scriptBackColor);
        speaker_->display().clear();
    }
    if (clocksZeroAtStartAndExit) {
        call(view_.showElapsed, ZeroClock);
        call(view_.showRemaining, ZeroClock);
    }
    run_.Direction = 1;
    run_.RowStep = run_.ScrollStep;
    followSlider(0, true);
    printer_.restart();
    EndOnScreen = 0;
    run_.CurrentRow = 0;
    strip_.line = -1;

    const int H = geo_.displayHeight;
    if (runStartLine == 0) {
        for (int r = 0; r <= H - 20; ++r) {
            run_.CurrentRow = r;
            const int line = tables_.row(r).line;
            if (line < 0)
                continue; // lead-in: the cleared display shows the background
            if (line == 0) {
                EndOnScreen = 1;
                elapsedStart_ = now();
                return Next::EndOfScript;
            }
            setStripHeight(r);
            renderLineIfChanged(r);
            copyStripRows(r, r + 10, run_.ScrollStep);
            if (speaker_)
                speaker_->fillRow(r, run_.ScrollStep, tables_.row(r).stripY, strip_.offsetX);
        }
        run_.CurrentRow = H - 20;
    }

    if (run_.StartFromCursor == 0)
        followSlider(0, true);
    else
        followSlider(std::min(runStartLine, sliderMax), false);

    call(view_.focusDisplay);
    pump_.processPending();
    if (speaker_)
        call(view_.drawCueArrow);
    p.passReady(*this);
    elapsedStart_ = now();
    phase_ = -1;
    cycleStartCount_ = clock_.counter();
    return Next::Steps;
}

void PrompterRun::passReady(PacedRun&)
{
    delays_ = buildDelayTable(settings_.MaxSpeedFactor, settings_.SpeedFullRange != 0);
    if (settings_.AutoLoop == 1) {
        const std::int64_t deadline = clock_.counter() + 4 * clock_.frequency();
        while (!pump_.waitUntil(deadline)) {
        }
        run_.RunState = 0;
    }
}

PrompterRun::Next PrompterRun::pausedPass(PacedRun&)
{
    if (run_.RunState == 3)
        elapsedStart_ = now();
    pump_.processPending();
    if (run_.RunState != 3)
        showElapsedNow();
    idleWait();
    if (run_.ExitRequest == 1)
        return Next::Leave;
    if (run_.BookmarkJumpRequest == 1 || run_.BookmarkJumpRequest == 2)
        bookmarkJump();
    if (orvello::speedControllerKind(settings_.SpeedController) == orvello::SpeedControllerKind::Foot)
        footController();
    cycleStartCount_ = clock_.counter();
    pump_.processPending();
    return Next::Steps;
}

bool PrompterRun::readyToStep(PacedRun&)
{
    const bool fullRange = settings_.SpeedFullRange != 0;
    const int speed = speedIndex(settings_.ScrollSpeed);
    if (!fullRange) {
        const int H = geo_.displayHeight;
        if (run_.Direction == 1 && splitRangeReverse(speed)) {
            run_.CurrentRow -= H - 20;
            run_.Direction = -1;
            run_.RowStep = wrap16(-run_.ScrollStep);
            if (settings_.FullScreenMode == 0)
                call(view_.showDirection, false);
        } else if (run_.Direction == -1 && !splitRangeReverse(speed)) {
            run_.CurrentRow += H - 20;
            run_.Direction = 1;
            run_.RowStep = run_.ScrollStep;
            if (settings_.FullScreenMode == 0)
                call(view_.showDirection, true);
        }
    }
    if (!inStopZone(speed, fullRange))
        return true;
    stoppedPass();
    return false;
}

void PrompterRun::stoppedPass()
{
    if (settings_.SpeedFullRange == 0) {
        stepStartCount_ = clock_.counter();
        showElapsedNow();
        idleWait();
    } else {
        idleWait();
        memory_.ClockText = elapsedText(elapsedSeconds());
        call(view_.showElapsed, memory_.ClockText);
    }
}

void PrompterRun::stepStarting(PacedRun&, std::int64_t, bool) { stepStartCount_ = clock_.counter(); }

PrompterRun::Next PrompterRun::step()
{
    run_.CurrentRow += run_.RowStep;
    const std::int64_t row = run_.CurrentRow;
    const bool forward = run_.Direction == 1;
    const bool fired = forward ? tables_.row(row).line == 0 : row < 1;
    if (fired) {
        if (row <= 0 || row >= tables_.lastRow)
            return Next::EndOfScript;
        cycleStartCount_ = clock_.counter();
        return Next::Restart; // this pass ends without a step
    }
    const bool cycleWrapped = phase_ >= PhaseCycleLength - 1;
    phase_ = advancePhase(phase_);
    pace().stepStarting(*this, row, cycleWrapped);
    const int H = geo_.displayHeight, W = display_.width(), s = run_.ScrollStep;
    if (forward) {
        display_.bitBlt(0, 10, W, H - 15, display_, 0, s + 10);
        if (speaker_)
            speaker_->shiftForward(s);
    } else {
        display_.bitBlt(0, s + 10, W, H - 18, display_, 0, 10);
        if (speaker_)
            speaker_->shiftReverse(s);
    }
    // Each new row comes from its own row; the leading row goes last, so the
    // strip is left holding the line the next step most likely needs.
    for (int k = s - 1; k >= 0; --k)
        stepRow(forward ? row - k : row + k, forward ? H - 10 - k : 10 + k);
    ++steps_;
    if (settings_.FullScreenMode == 0)
        phaseWork();
    stepDrawnCount_ = clock_.counter();
    return Next::Steps;
}

void PrompterRun::waitAfterStep(PacedRun&)
{
    const double countsPerMs = double(clock_.frequency()) / 1000.0;
    auto delayCounts = [&] {
        return std::int64_t(std::ceil(delays_[std::size_t(speedIndex(settings_.ScrollSpeed))] * countsPerMs));
    };
    // Steps keep to a schedule: a step's delay counts from where the step
    // before it was due, not from when that one came, so a late wake-up or a
    // long presentation is made up by the next step and the pace holds to
    // the table. A step further behind than its delay or a refresh counts
    // afresh from its own drawing: a stall never turns into a rush.
    // Presenting the step is part of its wait, not of its drawing.
    constexpr double catchUpMs = 20;
    std::int64_t base = stepDrawnCount_;
    if (onSchedule_ && stepDrawnCount_ - lastDeadline_ <= std::max(delayCounts(), std::int64_t(catchUpMs * countsPerMs)))
        base = lastDeadline_;
    // The pump wakes early enough by itself and waits the last microseconds
    // out awake. The speed is read afresh whenever input arrives meanwhile.
    std::int64_t deadline = 0;
    do {
        deadline = base + delayCounts();
    } while (!pump_.waitUntil(deadline));
    lastDeadline_ = deadline;
    onSchedule_ = true;
    // A step lasts at least 100 counts; counted, not pumped, so nothing but
    // the full range's one more pass stands between the delay and the next
    // step. Bounded, in case the clock stands still.
    for (int i = 0; i < 20000 && clock_.counter() - stepStartCount_ < 100; ++i) {
    }
    if (settings_.SpeedFullRange != 0)
        pump_.processPending();
}

void PrompterRun::phaseWork()
{
    switch (phaseTask(phase_)) {
    case PhaseTask::ShowRemaining:
        call(view_.showRemaining, memory_.ClockText);
        break;
    case PhaseTask::UpdateSlider: {
        const int line = tables_.row(run_.CurrentRow).line;
        followSlider(line < 0 ? 0 : sliderValueForRow(line), true);
        break;
    }
    case PhaseTask::PrepareElapsed:
        memory_.ClockText = elapsedText(elapsedSeconds());
        break;
    case PhaseTask::ShowElapsed:
        call(view_.showElapsed, memory_.ClockText);
        break;
    case PhaseTask::PrepareRemaining:
        memory_.ClockText = remainingText(tables_.lastRow, run_.CurrentRow, memory_.SecondsPerStep, run_.ScrollStep);
        break;
    case PhaseTask::MeasureStepTime: {
        const std::int64_t counterNow = clock_.counter();
        const std::int64_t d = counterNow - cycleStartCount_;
        cycleStartCount_ = clock_.counter();
        memory_.SecondsPerStep = secondsPerStep(d, clock_.frequency());
        break;
    }
    case PhaseTask::None:
        break;
    }
}

PrompterRun::Next PrompterRun::stepLoop()
{
    RunPacing& p = pace();
    // Only steps that follow each other keep to one schedule.
    onSchedule_ = false;
    for (;;) {
        if (run_.RunState != 0) {
            onSchedule_ = false;
            const Next n = p.pausedPass(*this);
            if (n != Next::Steps)
                return n;
            continue;
        }
        if (orvello::speedControllerKind(settings_.SpeedController) == orvello::SpeedControllerKind::Foot)
            footController();
        if (p.readyToStep(*this)) {
            const Next n = step();
            if (n == Next::EndOfScript)
                return n;
            if (n == Next::Restart) {
                onSchedule_ = false;
                continue;
            }
            // Both displays show this step, or neither does yet.
            call(view_.present);
            p.waitAfterStep(*this);
        } else {
            onSchedule_ = false;
        }
        if (run_.ExitRequest == 1) {
            pump_.processPending();
            return Next::Leave;
        }
        // A timed run's Reset ends the pass.
        if (run_.ExitRequest == 3) {
            pump_.processPending();
            return Next::EndOfScript;
        }
        if (serveRequests())
            onSchedule_ = false;
    }
}

void PrompterRun::flipDirection()
{
    const int H = geo_.displayHeight;
    run_.Direction = std::int16_t(-run_.Direction);
    if (run_.Direction == -1) {
        run_.CurrentRow = run_.CurrentRow - run_.ScrollStep - (H - 20);
        run_.RowStep = wrap16(-run_.ScrollStep);
    } else {
        run_.CurrentRow = run_.CurrentRow + run_.ScrollStep + (H - 20);
        run_.RowStep = run_.ScrollStep;
    }
    if (settings_.FullScreenMode == 0)
        call(view_.showDirection, run_.Direction == 1);
    run_.ReverseRequest = 0;
    run_.ForwardRequest = 0;
    run_.RunState = 0;
    phase_ = -1;
    cycleStartCount_ = clock_.counter();
}

PrompterRun::Next PrompterRun::endOfScript(PacedRun&)
{
    run_.RunState = 1;
    call(view_.focusDisplay);
    if (EndOnScreen == 1) {
        call(view_.focusDisplay);
        while (run_.ExitRequest == 0)
            idleWait();
        return Next::Leave;
    }
    if (settings_.AutoLoop == 1) {
        run_.RunState = 0;
        if (run_.Direction == -1) {
            run_.Direction = 1;
            run_.RowStep = run_.ScrollStep;
        }
        if (settings_.FullScreenMode == 0)
            call(view_.showDirection, true);
        const std::int64_t deadline = clock_.counter() + 4 * clock_.frequency();
        for (;;) {
            const bool done = pump_.waitUntil(deadline);
            if (run_.ExitRequest == 1)
                return Next::Leave;
            if (done)
                return Next::Restart;
        }
    }
    return endWait();
}

PrompterRun::Next PrompterRun::endWait()
{
    EndWaitState = run_.RunState;
    for (;;) {
        pump_.processPending();
        if (run_.ExitRequest == 1)
            return Next::Leave;
        idleWait();
        showElapsedNow();
        const int request = run_.BookmarkJumpRequest;
        if (request == 1 || request == 2) {
            run_.BookmarkJumpRequest = 0;
            if (tables_.bookmarkCount > 0) {
                findline();
                searchBookmark(request);
                flipDirection();
                return Next::Steps;
            }
        }
        if (settings_.SpeedFullRange == 0) {
            const int speed = speedIndex(settings_.ScrollSpeed);
            if ((run_.Direction == 1 && speed > 136) || (run_.Direction == -1 && speed < 120)) {
                flipDirection();
                return Next::Steps;
            }
        }
        if (EndWaitState != run_.RunState) {
            flipDirection();
            return Next::Steps;
        }
        if (orvello::speedControllerKind(settings_.SpeedController) == orvello::SpeedControllerKind::Foot)
            footController();
        pump_.processPending();
    }
}

double stopLineFor(const ProcessingTables& tables, int direction, std::int64_t currentRow, int displayHeight,
                   bool endOnScreen, int lineCount)
{
    std::int64_t row = currentRow;
    if (direction == 1) {
        if (endOnScreen)
            return 0;
        row = currentRow - displayHeight + 20;
    }
    // A top edge before the script shows the script's first row.
    row = std::max<std::int64_t>(row, 0);
    const int line = tables.row(row).line;
    return double(std::clamp(line, 0, std::max(lineCount, 0)));
}

double abortedStopLine(bool startFromCursor, double startLine, int lineCount)
{
    const std::int64_t line = startFromCursor ? platform::nearestInt(startLine) + 1 : 1;
    return double(std::clamp<std::int64_t>(line, 1, std::max(lineCount, 1)));
}

double PrompterRun::stopLine(PacedRun&)
{
    return stopLineFor(tables_, run_.Direction, run_.CurrentRow, geo_.displayHeight, EndOnScreen == 1, lineCount);
}

void PrompterRun::leave()
{
    if (clocksZeroAtStartAndExit) {
        call(view_.showElapsed, ZeroClock);
        call(view_.showRemaining, ZeroClock);
    }
    run_.StopLine = pace().stopLine(*this);
    call(view_.leave);
    pump_.processPending();
}

void PrompterRun::abortBeforeStart()
{
    call(view_.showElapsed, ZeroClock);
    call(view_.showRemaining, ZeroClock);
    run_.StopLine = abortedStopLine(run_.StartFromCursor != 0, runStartLine, lineCount);
    call(view_.leave);
    pump_.processPending();
}

void PrompterRun::run()
{
    RunPacing& p = pace();
    p.runStarting(*this);
    for (;;) {
        Next n = startPoint();
        for (;;) {
            if (n == Next::Steps)
                n = stepLoop();
            if (n == Next::EndOfScript) {
                n = p.endOfScript(*this);
                continue;
            }
            break;
        }
        if (n == Next::Restart)
            continue;
        break;
    }
    leave();
}

} // namespace prompter
