#pragma once

#include "prompter_engine/measurement.h"
#include "shared_state/shared_state.h"

#include <QString>

#include <cstdint>

namespace prompter {

// Where a run goes after one of its parts.
enum class RunNext {
    Steps,       // on with the step loop
    EndOfScript, // the script ended, or a timed pass was reset
    Leave,
    Restart,     // the next pass begins at the start point
};

// What a pacing may read and do of the run it paces, each by name. The run
// keeps drawing, the line strip, the speaker's copy and the phase cycle to
// itself.
class PacedRun {
public:
    // The script and the display.
    virtual const orvello::Settings& settings() const = 0;
    virtual const ProcessingTables& tables() const = 0;
    virtual int displayHeight() const = 0;
    virtual int scriptLineCount() const = 0;

    // Where the run stands.
    virtual std::int64_t currentRow() const = 0;
    virtual int direction() const = 0; // 1 forward, -1 reverse
    virtual int scrollStep() const = 0;
    virtual bool endOnScreen() const = 0;
    virtual std::int16_t runState() const = 0;
    virtual void setRunState(std::int16_t state) = 0;

    // What the input handlers ask of it.
    virtual std::int16_t exitRequest() const = 0;
    virtual void clearExitRequest() = 0;
    virtual std::int16_t bookmarkRequest() const = 0;
    // The end-of-script wait ends when this no longer matches the run state.
    virtual std::int16_t endWaitState() const = 0;
    virtual void setEndWaitState(std::int16_t state) = 0;

    // Moves. A turn takes the leading edge to the display's other edge and
    // shows the new direction.
    virtual void turn(bool forward) = 0;
    // Forward from where the run stands, no row moved; the arrow shows it.
    virtual void faceForward() = 0;
    // Leaving the end-of-script wait: the run turns round, its leading edge
    // on the display's other edge (the step that found the end is taken
    // back), so the next step continues the picture; turn requests are
    // dropped, it runs unpaused and the phase cycle begins anew.
    virtual void turnAtEnd() = 0;
    // Serves the bookmark request (Page Up/Down) and clears it; false when
    // the script has no bookmarks.
    virtual bool jumpToBookmark() = 0;
    virtual void focusDisplay() = 0;

    // Time and input: the performance counter, and waits that keep input
    // served. waitUntil is false when input arrived before the deadline.
    virtual std::int64_t counter() = 0;
    virtual std::int64_t frequency() = 0;
    virtual bool waitUntil(std::int64_t deadline) = 0;
    virtual void processPending() = 0;
    // A wait that only serves input.
    virtual void idleWait() = 0;
    // Reads the foot controller when it is the speed controller.
    virtual void footController() = 0;

    // The clocks.
    virtual void startElapsedClock() = 0;
    virtual double elapsedSeconds() = 0;
    virtual void showElapsed(const QString& text) = 0;
    virtual void showRemaining(const QString& text) = 0;
    // The text the clock cycle shows next; it outlives the run.
    virtual QString& clockText() = 0;
    // The step-time measurement starts afresh now; returns the counter read.
    virtual std::int64_t restartStepCycle() = 0;

protected:
    ~PacedRun() = default;
};

// How a run paces its steps and what its passes do at the edges: by the
// scroll speed (SpeedPacing) or to a set duration (TimedPacing).
class RunPacing {
public:
    virtual ~RunPacing() = default;

    // The differences that need no hook of their own.
    struct Traits {
        bool sliderOnlyShows = false; // setting the line slider never jumps
    };
    virtual Traits traits() const = 0;

    // Before the first pass of a run.
    virtual void runStarting(PacedRun& run) = 0;
    // A pass begins, before anything is drawn.
    virtual void passStarting(PacedRun& run) = 0;
    // The first screen is drawn and shown: plan the steps.
    virtual void passReady(PacedRun& run) = 0;
    // One pass while the run is not running (RunState not 0).
    virtual RunNext pausedPass(PacedRun& run) = 0;
    // Before a step: false when this pass makes none (it waited instead).
    virtual bool readyToStep(PacedRun& run) = 0;
    // A step to row begins; cycleWrapped when the phase cycle began anew.
    virtual void stepStarting(PacedRun& run, std::int64_t row, bool cycleWrapped) = 0;
    // A step's drawing ended at counter drawnAt and the step is presented:
    // wait out its share of time.
    virtual void waitAfterStep(PacedRun& run, std::int64_t drawnAt) = 0;
    // The next step does not follow the last one (a pass began, a pause, a
    // stop, the edge of the script, a served request).
    virtual void scheduleBroken() = 0;
    // The script ended or the pass was reset: Leave, Restart or Steps.
    virtual RunNext endOfScript(PacedRun& run) = 0;
    // StopLine when the run is left.
    virtual double stopLine(PacedRun& run) = 0;
};

} // namespace prompter
