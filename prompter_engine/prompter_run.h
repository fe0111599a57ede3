#pragma once

#include "platform/surface/surface.h"
#include "prompter_engine/input_context.h"
#include "prompter_engine/measurement.h"
#include "prompter_engine/run_pacing.h"
#include "prompter_engine/speed_pacing.h"
#include "shared_state/shared_state.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Clock;
class EventPump;
class Joystick;
class Surface;
} // namespace platform

namespace prompter {

class LinePrinter;
class SpeakerMirror;

// What a run leaves for the next one: the prompter window outlives its runs.
struct RunMemory {
    double SecondsPerStep = 0;
    QString ClockText;
    InputState input; // the speed keys' rhythm and the knob carry over
};

// The window's side of a run: labels, icons, the line slider and the hand-over
// back to the editor. Every hook may stay empty.
struct RunView {
    std::function<void(const QString&)> showElapsed;   // Label1
    std::function<void(const QString&)> showRemaining; // Label4
    std::function<void(bool forward)> showDirection;   // Picture4 / Picture5
    std::function<void(int)> showSliderValue;          // Vscroll1
    std::function<void()> focusDisplay;
    std::function<void()> drawCueArrow;  // two displays, at every start
    std::function<void(int key)> keyDown; // Picture1's key handler (foot controller)
    // After each step's drawing: every display (the speaker's too) reaches
    // the screen in this one call when a refresh is due.
    std::function<void()> present;
    // Leaving: release the cursor, unload the speaker window, hide the
    // prompter window, show the editor.
    std::function<void()> leave;
};

struct RunGeometry {
    int displayWidth = 0;  // Picture1
    int displayHeight = 0;
    int screenWidth = 0;
};

// The line strip and what it holds, shared by every drawing path (fill,
// steps, jumps): a line is printed again only when the strip does not hold it.
struct StripRecord {
    int line = -1;   // 1-based line printed, -1 none
    int height = 0;  // strip height, 0 after a row past the script
    int offsetX = 0; // StripOffsetX: where copies start in the strip
    bool blank = true; // holds only background (cleared, nothing printed since)
};

// One prompting run: the start point, the step loop with its paused, running
// and stopped passes, the end of the script, looping and leaving. It draws on
// the display through the line strip, repeats each step on the speaker's
// mirror, and reads requests from the run variables that the input handlers
// set. Its pacing decides when steps come: the scroll speed's unless the
// window plugs in another.
class PrompterRun : private PacedRun {
public:
    struct Services {
        platform::Clock& clock;
        platform::EventPump& pump;
        platform::Joystick& joystick;
    };
    struct Surfaces {
        platform::Surface& display; // Picture1
        platform::Surface& strip;   // Picture2
        SpeakerMirror* speaker = nullptr; // two displays
    };

    PrompterRun(Services services, Surfaces surfaces, LinePrinter& printer, const ProcessingTables& tables,
                orvello::Settings& settings, orvello::RunVariables& run, RunMemory& memory, RunGeometry geometry,
                RunView view = {});

    // Values the set-up gives the run.
    int lineCount = 1;        // DisplayLineCount
    int runStartLine = 0;     // RunStartLine (0-based)
    int sliderMax = 0;        // Vscroll1's Max
    platform::Color scriptBackColor = platform::colors::white;
    // Every strip row lands on the display mirrored left to right (one
    // display read through a mirror): the strip's copy column ends up at the
    // display's right edge. The window sets it once, from what it shows.
    bool mirrorCopies = false;
    // Both clocks read 00:00 at every pass start and when the run is left;
    // without it they keep the last texts they showed (the mirrored window).
    bool clocksZeroAtStartAndExit = true;
    // Pacing waits that only serve input (paused, stopped, at the end) sleep
    // in the pump this long instead of spinning.
    double idleWaitMs = 20;
    // Another pacing than the scroll speed's (a timed run's); it outlives the run.
    RunPacing* pacing = nullptr;

    // The whole run: returns after the leaving steps with StopLine set.
    void run();

    // Operations the input handlers and the window call.
    void upchange();
    void downchange();
    void findline();
    void JumpToLine();
    // The 1-based line the presenter reads at the display's top: the one
    // that starts nearest its top text row.
    int topLine() const;
    // Vscroll1's value change: a jump unless the program itself set it.
    void sliderChanged(int value);
    int sliderValue() const { return sliderValue_; }
    // Starts the elapsed clock (an input handler taking the run out of state 3).
    void startElapsedClock() override;

    // Members the input handlers read and write.
    std::int16_t EndWaitState = 0;
    std::int16_t ScrollChangeGuard = 0;
    std::int16_t CurrentLine = 0;
    std::int16_t EndOnScreen = 0;

    // State for tests and the window.
    const StripRecord& strip() const { return strip_; }
    int phaseCounter() const { return phase_; }
    double elapsedStart() const { return elapsedStart_; }
    std::int64_t steps() const { return steps_; }
    // Seconds on the monotonic clock.
    double now();

private:
    using Next = RunNext;

    RunPacing& pace() { return pacing ? *pacing : speedPacing_; }

    Next startPoint();
    Next stepLoop();
    Next step();
    void leave();
    bool searchBookmark(int request);
    bool serveRequests();
    void phaseWork();
    void setSlider(int value, bool guard);
    // The slider follows the run: a jump or only a shown value, as the pacing has it.
    void followSlider(int value, bool guard);
    void showSlider(int value);
    void showDirection(bool forward);

    // PacedRun
    const orvello::Settings& settings() const override { return settings_; }
    const ProcessingTables& tables() const override { return tables_; }
    int displayHeight() const override { return geo_.displayHeight; }
    int scriptLineCount() const override { return lineCount; }
    std::int64_t currentRow() const override { return run_.CurrentRow; }
    int direction() const override { return run_.Direction; }
    int scrollStep() const override { return run_.ScrollStep; }
    bool endOnScreen() const override { return EndOnScreen == 1; }
    std::int16_t runState() const override { return run_.RunState; }
    void setRunState(std::int16_t state) override { run_.RunState = state; }
    std::int16_t exitRequest() const override { return run_.ExitRequest; }
    void clearExitRequest() override { run_.ExitRequest = 0; }
    std::int16_t bookmarkRequest() const override { return run_.BookmarkJumpRequest; }
    std::int16_t endWaitState() const override { return EndWaitState; }
    void setEndWaitState(std::int16_t state) override { EndWaitState = state; }
    void turn(bool forward) override;
    void faceForward() override;
    void turnAtEnd() override;
    bool jumpToBookmark() override;
    void focusDisplay() override;
    std::int64_t counter() override;
    std::int64_t frequency() override;
    bool waitUntil(std::int64_t deadline) override;
    void processPending() override;
    void idleWait() override;
    void footController() override;
    double elapsedSeconds() override;
    void showElapsed(const QString& text) override;
    void showRemaining(const QString& text) override;
    QString& clockText() override { return memory_.ClockText; }
    std::int64_t restartStepCycle() override;

    // Line strip operations.
    void setStripHeight(std::int64_t row);
    void renderLineIfChanged(std::int64_t row);
    // A new row arrives on the display at y from its own strip row; lead-in
    // rows arrive as background.
    void stepRow(std::int64_t row, int y);
    void copyStripRows(std::int64_t row, int y, int count);
    void clearStrip();
    // Prints the line the run reaches next into a second strip, in the time
    // a step leaves over: a line printed in the step itself can outlast the
    // step at fast speeds and make the steps after it late.
    void printAhead();

    platform::Clock& clock_;
    platform::EventPump& pump_;
    platform::Joystick& joystick_;
    platform::Surface& display_;
    platform::Surface& stripSurface_;
    SpeakerMirror* speaker_;
    LinePrinter& printer_;
    const ProcessingTables& tables_;
    orvello::Settings& settings_;
    orvello::RunVariables& run_;
    RunMemory& memory_;
    RunGeometry geo_;
    RunView view_;

    SpeedPacing speedPacing_;
    StripRecord strip_;
    struct AheadStrip {
        int line = -1;      // printed ahead, -1 none
        int height = 0;     // the strip height it was printed for
        std::optional<int> offsetX;
        int afterLine = -2; // the strip's line when the next one was last looked for
        int direction = 0;
    };
    std::unique_ptr<platform::Surface> aheadSurface_;
    AheadStrip ahead_;
    int sliderValue_ = 0;
    // The leading edge is one step past the rows the display shows: the step
    // that found the end of the script.
    bool endStepUndrawn_ = false;
    int phase_ = -1;
    std::int64_t steps_ = 0;
    std::int64_t stepDrawnCount_ = 0; // the step's drawing ended
    std::int64_t cycleStartCount_ = 0;
    double elapsedStart_ = 0;
    double footKeyTime_ = -1;
};

// StopLine of a run stopped before it started: the line it would have
// started from, so the editor comes back where the operator left it.
double abortedStopLine(bool startFromCursor, double startLine, int lineCount);

} // namespace prompter
