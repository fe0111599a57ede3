/*
 * Runs one prompter session. The row map gives each pixel row of the rendered script a line and a
 * y inside that line's strip. A step moves CurrentRow by RowStep, shifts the display band by
 * ScrollStep rows, prints the entering line into the strip surface, and copies the new rows from
 * it. The step's leading edge is CurrentRow, the bottom row going forward and the top row in
 * reverse. A RunPacing object from pace() decides when to step, handles pauses and the end of the
 * script, and supplies the stop line. run() repeats startPoint and stepLoop until pacing stops
 * returning Restart. Requests, direction and row live in shared run variables that the view's
 * handlers also write.
 */
#include "prompter_engine/prompter_run.h"

#include "platform/numbers.h"
#include "platform/surface/surface.h"
#include "platform/system/clock.h"
#include "platform/system/event_pump.h"
#include "platform/system/joystick.h"
#include "platform/system/keys.h"
#include "prompter_engine/callbacks.h"
#include "prompter_engine/display_band.h"
#include "prompter_engine/line_printer.h"
#include "prompter_engine/run_clock.h"
#include "prompter_engine/speaker_mirror.h"

#include <cmath>

namespace prompter {

namespace {

// Keeps the low 16 bits as a signed value, so 65535 becomes -1.
std::int16_t wrap16(int v) { return std::int16_t(std::uint16_t(v)); }

const QString ZeroClock = QStringLiteral("00:00");

// The foot controller's buttons act as these keys; a held Right or Left
// repeats at most this often, Space acts on release.
constexpr unsigned FootRightButton = 1, FootLeftButton = 2, FootSpaceButton = 4;
constexpr double FootRepeatSeconds = 0.02;
// How often a held Space button is read for its release.
constexpr std::int64_t FootReleaseReadsPerSecond = 200;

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
    // The copies read the strip as far as a right-aligned display reaches.
    const int width = stripWidth(geo_.screenWidth, geo_.displayWidth);
    // The strip is only ever widened here, and a zero height becomes 1.
    if (stripSurface_.width() < width)
        stripSurface_.resize(width, std::max(1, stripSurface_.height()));
}

double PrompterRun::now() { return double(clock_.counter()) / double(clock_.frequency()); }

double PrompterRun::elapsedSeconds() { return now() - elapsedStart_; }

void PrompterRun::startElapsedClock() { elapsedStart_ = now(); }

void PrompterRun::showElapsed(const QString& text) { call(view_.showElapsed, text); }

void PrompterRun::showRemaining(const QString& text) { call(view_.showRemaining, text); }

std::int64_t PrompterRun::restartStepCycle()
{
    cycleStartCount_ = clock_.counter();
    return cycleStartCount_;
}

std::int64_t PrompterRun::counter() { return clock_.counter(); }

std::int64_t PrompterRun::frequency() { return clock_.frequency(); }

bool PrompterRun::waitUntil(std::int64_t deadline) { return pump_.waitUntil(deadline); }

void PrompterRun::processPending() { pump_.processPending(); }

void PrompterRun::focusDisplay() { call(view_.focusDisplay); }

void PrompterRun::idleWait()
{
    // idleWaitMs is converted to counter ticks; the pump may return early to handle events.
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
    // An unchanged height keeps both the strip's content and its line.
    if (h == strip_.height)
        return;
    strip_.height = h;
    // The strip's content no longer is a printed line of this height; a
    // resize keeps the old rows, so it is not blank either.
    strip_.line = -1;
    strip_.blank = false;
    // After-script rows have height 0, and for them the surface keeps its last size.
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
        const platform::Surface* ahead = aheadSurface_.get();
        // A line printed ahead is used only when it matches the line, the strip height and the
        // surface size. It is marked used by setting its line to -1, so it is never copied twice.
        if (ahead && ahead_.line == line && ahead_.height == strip_.height && ahead->size() == stripSurface_.size()) {
            stripSurface_.bitBlt(0, 0, ahead->width(), ahead->height(), *ahead, 0, 0);
            // When the ahead print drew nothing, the previous offset stays, as printLine's
            // contract describes.
            if (ahead_.offsetX)
                strip_.offsetX = *ahead_.offsetX;
            ahead_.line = -1;
        } else {
            clearStrip();
            if (const std::optional<int> offset = printer_.printLine(line, stripSurface_))
                strip_.offsetX = *offset;
        }
    }
    // The strip is marked non-blank even when the line was already there, because a cleared strip
    // could still hold that line number.
    strip_.blank = false;
}

void PrompterRun::printAhead()
{
    // Looked for once per line and direction.
    if (ahead_.afterLine == strip_.line && ahead_.direction == run_.Direction)
        return;
    ahead_.afterLine = strip_.line;
    ahead_.direction = run_.Direction;
    const int dir = run_.Direction == 1 ? 1 : -1;
    std::int64_t r = run_.CurrentRow;
    // A line is at most a strip high; further than that is another pass.
    for (int n = 0; n <= std::max(strip_.height, 1) + 1; ++n) {
        r += dir;
        if (r < 0 || r > tables_.lastRow)
            return;
        const RowMapEntry e = tables_.row(r);
        if (e.line == strip_.line)
            continue;
        // No print is made for lead-in or after-script rows, or for a line already printed ahead
        // at that height.
        if (e.line < 1 || e.stripHeight <= 0 || (ahead_.line == e.line && ahead_.height == e.stripHeight))
            return;
        // The ahead surface is recreated when the strip width changes, and otherwise reused with
        // its height, dpi and background set to the strip's.
        if (!aheadSurface_ || aheadSurface_->width() != stripSurface_.width())
            aheadSurface_ = std::make_unique<platform::Surface>(stripSurface_.width(), e.stripHeight, scriptBackColor);
        platform::Surface& s = *aheadSurface_;
        s.setDpi(stripSurface_.dpi());
        s.setBackground(scriptBackColor);
        s.resize(s.width(), e.stripHeight);
        s.fillRect(0, 0, s.width(), s.height(), scriptBackColor);
        ahead_.line = e.line;
        ahead_.height = e.stripHeight;
        ahead_.offsetX = printer_.printLine(e.line, s);
        return;
    }
}

void PrompterRun::stepRow(std::int64_t row, int y)
{
    const RowMapEntry e = tables_.row(row);
    // Rows after the script draw nothing, so the display keeps whatever the shift left there.
    if (e.line == 0)
        return;
    if (e.stripHeight != strip_.height)
        setStripHeight(row);
    if (e.line < 0) {
        // A lead-in row copies from a blank strip. The strip is cleared only once, and line -1
        // forces the next line to print.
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
    // A negative width starting from x = W copies the row flipped left to right. offsetX picks the
    // strip column that matches the line's alignment.
    if (mirrorCopies)
        display_.stretchBlt(W, y, -W, count, stripSurface_, strip_.offsetX, stripY, W, count);
    else
        display_.bitBlt(0, y, W, count, stripSurface_, strip_.offsetX, stripY);
}

// ---- the slider and the jumps ---------------------------------------------

void PrompterRun::setSlider(int value, bool guard)
{
    // While the guard is set, a slider change only moves focus back to the display and does not
    // jump. The guard is cleared afterwards so that the user's own slider moves still jump.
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
    // Under pacing with sliderOnlyShows, the slider value is shown without ever starting a jump.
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

void PrompterRun::showDirection(bool forward)
{
    if (settings_.FullScreenMode == 0)
        call(view_.showDirection, forward);
}

void PrompterRun::turn(bool forward)
{
    const int span = bandSpan(geo_.displayHeight);
    // The leading edge swaps between the bottom and the top of the band. That means CurrentRow
    // moves by a band span before the direction flips.
    run_.CurrentRow = forward ? run_.CurrentRow + span : run_.CurrentRow - span;
    run_.Direction = forward ? 1 : -1;
    // RowStep carries the sign of the direction, for example -2 going back with ScrollStep 2.
    run_.RowStep = wrap16(run_.Direction * run_.ScrollStep);
    showDirection(forward);
}

void PrompterRun::faceForward()
{
    // Unlike turn, CurrentRow is not moved here.
    if (run_.Direction == -1) {
        run_.Direction = 1;
        run_.RowStep = run_.ScrollStep;
    }
    showDirection(true);
}

void PrompterRun::upchange()
{
    run_.ReverseRequest = 0;
    if (run_.Direction == 1)
        turn(false);
}

void PrompterRun::downchange()
{
    run_.ForwardRequest = 0;
    if (run_.Direction == -1)
        turn(true);
}

int PrompterRun::topLine() const
{
    // Going forward, CurrentRow is the bottom edge, so the top is one band span above it.
    std::int64_t top = run_.Direction == 1 ? run_.CurrentRow - bandSpan(geo_.displayHeight) : run_.CurrentRow;
    // A top edge before the script (a reverse end with turbo) shows its first row.
    top = std::max<std::int64_t>(top, 0);
    const RowMapEntry e = tables_.row(top);
    // The line that starts nearest the top edge: one more than half gone
    // past it is no longer the one the presenter reads there.
    if (e.line >= 1 && 2 * e.stripY > e.stripHeight) {
        const int next = tables_.row(top + e.stripHeight - e.stripY).line;
        if (next >= 1)
            return next;
    }
    return std::max(e.line, 1);
}

void PrompterRun::findline()
{
    // The bookmark search starts from the line the presenter reads at the
    // top, in either direction: the slider follows the bottom row while the
    // run goes forward, and a bookmark on the screen's lower part is the next.
    CurrentLine = wrap16(topLine() - 1);
}

void PrompterRun::JumpToLine()
{
    // The slider counts from 0 and table lines from 1. The walk jumps from strip to strip by
    // stripHeight, stopping at the target line's first row or after lineCount + 1 strips.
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
    // Near the end the band ends on the row before lastRow.
    if (first + H >= tables_.lastRow)
        first = std::int64_t(tables_.lastRow) - bandRows(H);
    if (first < 0)
        first = 0;
    for (int i = 0; i < bandRows(H) + JumpExtraRows; ++i) {
        const std::int64_t row = first + i;
        setStripHeight(row);
        if (tables_.row(row).line == 0) {
            // When the band starts at row 0 and still reaches after-script rows, the whole script
            // is on screen. The end is flagged and the elapsed clock restarts.
            if (first == 0) {
                EndOnScreen = 1;
                elapsedStart_ = now();
            }
            continue;
        }
        renderLineIfChanged(row);
        copyStripRows(row, BandTop + i, 1);
    }
    // CurrentRow is set to the leading edge of the drawn band. Every row in it is drawn, so
    // turnAtEnd takes no step back.
    run_.CurrentRow = std::int32_t(run_.Direction == 1 ? first + bandSpan(H) : first);
    endStepUndrawn_ = false;
    if (speaker_)
        speaker_->copyWhole(display_);
}

bool PrompterRun::searchBookmark(int request)
{
    int target = -1;
    const int count = tables_.bookmarkCount;
    if (request == 1) {
        for (int i = 0; i < count; ++i)
            if (tables_.bookmarkLines[std::size_t(i)] > CurrentLine) {
                target = tables_.bookmarkLines[std::size_t(i)];
                break;
            }
    } else {
        target = 0; // none before: the first line
        for (int i = count - 1; i >= 0; --i)
            if (tables_.bookmarkLines[std::size_t(i)] < CurrentLine) {
                target = tables_.bookmarkLines[std::size_t(i)];
                break;
            }
    }
    if (target < 0)
        return false;
    // The slider moves under the guard so the change itself does not jump, and the jump then
    // happens once, explicitly.
    setSlider(wrap16(target), true);
    JumpToLine();
    return true;
}

bool PrompterRun::jumpToBookmark()
{
    const int request = run_.BookmarkJumpRequest;
    // The request is cleared before anything else, so it is served once even when no bookmark
    // exists.
    run_.BookmarkJumpRequest = 0;
    if (tables_.bookmarkCount == 0)
        return false;
    findline();
    searchBookmark(request);
    return true;
}

bool PrompterRun::serveRequests()
{
    // One request is served per call, with reverse first, then forward, then the bookmark jump.
    if (run_.ReverseRequest + run_.ForwardRequest + run_.BookmarkJumpRequest == 0)
        return false;
    if (run_.ReverseRequest != 0)
        upchange();
    else if (run_.ForwardRequest != 0)
        downchange();
    else
        jumpToBookmark();
    return true;
}

// ---- the loop -------------------------------------------------------------

void PrompterRun::footController()
{
    if (orvello::speedControllerKind(settings_.SpeedController) != orvello::SpeedControllerKind::Foot)
        return;
    const unsigned buttons = joystick_.buttons();
    // Right and Left act only when that button is pressed alone, and repeat no faster than once
    // per 0.02 s.
    if (buttons == FootRightButton || buttons == FootLeftButton) {
        const double t = now();
        if (std::fabs(t - footKeyTime_) > FootRepeatSeconds) {
            footKeyTime_ = t;
            call(view_.keyDown, buttons == FootRightButton ? platform::vk::Right : platform::vk::Left);
        }
    } else if (buttons == FootSpaceButton) {
        // Acts on release. Input stays live meanwhile: a request to leave or
        // reset ends the hold unanswered, and so does a device that goes
        // away, which is no release.
        for (;;) {
            const std::optional<unsigned> now = joystick_.read();
            if (!now)
                return;
            if (*now != FootSpaceButton)
                break;
            // A frequency/200 wait between reads gives 200 reads a second.
            pump_.waitUntil(clock_.counter() + clock_.frequency() / FootReleaseReadsPerSecond);
            if (run_.ExitRequest != 0)
                return;
        }
        call(view_.keyDown, platform::vk::Space);
    }
}

PrompterRun::Next PrompterRun::startPoint()
{
    RunPacing& p = pace();
    // Pacing runs first, then the surfaces, clocks and direction are reset. printer_.restart comes
    // before any line is printed, and the ahead strip is dropped because its print may belong to
    // the last pass.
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
    ahead_ = AheadStrip(); // printed for the last pass's alignment
    EndOnScreen = 0;
    run_.CurrentRow = 0;
    endStepUndrawn_ = false;
    strip_.line = -1;

    const int H = geo_.displayHeight;
    // Starting from the top, the first band is drawn row by row. A row after the script inside
    // that first screen ends the pass at once.
    if (runStartLine == 0) {
        for (int r = 0; r < bandRows(H); ++r) {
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
            copyStripRows(r, BandTop + r, run_.ScrollStep);
            if (speaker_)
                speaker_->fillRow(r, run_.ScrollStep, tables_.row(r).stripY, strip_.offsetX);
        }
        // The leading edge is the band's bottom row.
        run_.CurrentRow = bandSpan(H);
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

PrompterRun::Next PrompterRun::step()
{
    // The row advances before the end test. An end found here leaves the step undrawn, and
    // turnAtEnd takes it back.
    run_.CurrentRow += run_.RowStep;
    const std::int64_t row = run_.CurrentRow;
    const bool forward = run_.Direction == 1;
    // Forward, the first row past the script's last line is the end, also
    // where the measured height reaches a few rows further (the first line's
    // top offset counts in it): passing those rows without shifting the
    // display would leave the leading edge ahead of what the display shows.
    if (forward ? tables_.row(row).line == 0 : row < 1) {
        endStepUndrawn_ = true;
        return Next::EndOfScript;
    }
    // This is checked before the phase advances, so pacing learns that a phase cycle has just
    // finished.
    const bool cycleWrapped = phase_ >= PhaseCycleLength - 1;
    phase_ = advancePhase(phase_);
    pace().stepStarting(*this, row, cycleWrapped);
    const int H = geo_.displayHeight, W = display_.width(), s = run_.ScrollStep;
    if (forward) {
        // Forward shifts the band up by s rows and reverse shifts it down; the freed s rows are
        // then drawn below.
        display_.bitBlt(0, BandTop, W, bandRows(H) + ForwardShiftExtraRows, display_, 0, BandTop + s);
        if (speaker_)
            speaker_->shiftForward(s);
    } else {
        display_.bitBlt(0, BandTop + s, W, bandRows(H) + ReverseShiftExtraRows, display_, 0, BandTop);
        if (speaker_)
            speaker_->shiftReverse(s);
    }
    // Each new row comes from its own row; the leading row goes last, so the
    // strip is left holding the line the next step most likely needs.
    for (int k = s - 1; k >= 0; --k)
        stepRow(forward ? row - k : row + k, forward ? bandBottom(H) - k : BandTop + k);
    ++steps_;
    if (settings_.FullScreenMode == 0)
        phaseWork();
    // This count marks where drawing ended, and the pacing wait after the step is measured from
    // it.
    stepDrawnCount_ = clock_.counter();
    return Next::Steps;
}

void PrompterRun::phaseWork()
{
    // Each step does at most one phase's task, so slider and clock updates are spread across
    // steps. memory_.ClockText carries a text from its prepare task to its show task.
    switch (phaseTask(phase_)) {
    case PhaseTask::ShowRemaining:
        call(view_.showRemaining, memory_.ClockText);
        break;
    case PhaseTask::UpdateSlider: {
        const int line = tables_.row(run_.CurrentRow).line;
        // Lead-in rows show the slider at 0.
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
        // The counter is read again for the next cycle's start, after the one used for the
        // difference.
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
    p.scheduleBroken();
    for (;;) {
        // A pause hands control to pacing until it returns something other than Steps. The
        // schedule is broken first so that stepping does not try to catch up afterwards.
        if (run_.RunState != 0) {
            p.scheduleBroken();
            const Next n = p.pausedPass(*this);
            if (n != Next::Steps)
                return n;
            continue;
        }
        footController();
        if (p.readyToStep(*this)) {
            if (step() == Next::EndOfScript)
                return Next::EndOfScript;
            // Both displays show this step, or neither does yet.
            call(view_.present);
            // The next line is printed ahead after the step is shown, using time that the wait
            // would otherwise spend.
            printAhead();
            p.waitAfterStep(*this, stepDrawnCount_);
        } else {
            p.scheduleBroken();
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
        // A served jump or turn breaks the step schedule.
        if (serveRequests())
            p.scheduleBroken();
    }
}

void PrompterRun::turnAtEnd()
{
    const int span = bandSpan(geo_.displayHeight);
    // The step that reached the end was not drawn: it is taken back. A jump
    // meanwhile (a bookmark, a line step) left the edge on a drawn row.
    const int back = endStepUndrawn_ ? run_.ScrollStep : 0;
    endStepUndrawn_ = false;
    run_.Direction = std::int16_t(-run_.Direction);
    if (run_.Direction == -1) {
        run_.CurrentRow = run_.CurrentRow - back - span;
        run_.RowStep = wrap16(-run_.ScrollStep);
    } else {
        run_.CurrentRow = run_.CurrentRow + back + span;
        run_.RowStep = run_.ScrollStep;
    }
    showDirection(run_.Direction == 1);
    run_.ReverseRequest = 0;
    run_.ForwardRequest = 0;
    // Requests and pause are cleared and the phase cycle restarts, so the reverse pass starts
    // clean.
    run_.RunState = 0;
    phase_ = -1;
    cycleStartCount_ = clock_.counter();
}

double abortedStopLine(bool startFromCursor, double startLine, int lineCount)
{
    const std::int64_t line = startFromCursor ? platform::nearestInt(startLine) + 1 : 1;
    return double(std::clamp<std::int64_t>(line, 1, std::max(lineCount, 1)));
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

void PrompterRun::run()
{
    RunPacing& p = pace();
    // Pacing's endOfScript decides what an end becomes: more steps, a Restart back to startPoint,
    // or leaving the run.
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
