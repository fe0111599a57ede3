#pragma once

#include "platform/surface/surface.h"
#include "prompter/form4.h"
#include "prompter_engine/layout.h"
#include "prompter/mirrored_clock_picture.h"
#include "prompter/prompter_window.h"
#include "prompter_engine/timed_pacing.h"
#include "prompter_timed/timed_input.h"
#include "prompter_timed/timed_layout.h"

#include <memory>
#include <vector>

class QLabel;
class QScrollBar;

namespace platform {
class SurfaceView;
}

namespace prompter {
class InputAdapter;
}

namespace vexel {
class VexelButton;
}

namespace prompter_timed {

// What a timed window reads from the editor and the program: the same as
// the untimed window's.
using TimedContext = prompter::Form4Context;

// A timed prompter window: the script scrolls in from the bottom edge and
// ends after the set duration. Load() performs the whole run and returns
// when the operator has left with StopLine set. Form22 shows it normally on
// one display or with the speaker's mirrored copy on display 2; Form25 shows
// everything mirrored left to right on one display.
class TimedWindow : public prompter::PrompterWindowBase, private TimedWindowOperations {
public:
    ~TimedWindow() override;

    void Load();

    bool mirrored() const { return mirrored_; }
    prompter::TimedPacing& pacing() { return pacing_; }
    TimedInput* input() { return input_.get(); }
    const prompter::PrompterLayout& layout() const { return layout_; }
    const TimedControlStrip& controls() const { return controls_; }

    QWidget* cueStripView() const;
    QScrollBar* durationBar() const { return HScroll1; }
    vexel::VexelButton* startButton() const { return Command1; }
    vexel::VexelButton* resetButton() const { return Command2; } // mirrored window only
    vexel::VexelButton* exitButton() const { return Command3; }
    // The duration as shown: Label3's text, or for the mirrored window what
    // its Picture5 holds before the mirrored copy.
    QString durationShown() const { return durationText_; }
    QString elapsedShown() const { return elapsedText_; }
    QString remainingShown() const { return remainingText_; }

    // The mirrored window's clocks and duration, each mirrored image ending 7
    // pixels left of its right edge; sources at least as large as their copies.
    prompter::MirroredClockPicture elapsed{QSize(65, 16), QSize(65, 16), 7};
    prompter::MirroredClockPicture remaining{QSize(65, 16), QSize(65, 16), 7};
    prompter::MirroredClockPicture duration{QSize(80, 33), QSize(80, 33), 7};
    platform::Surface& elapsedsource = elapsed.source;
    platform::Surface& ElapsedTime = elapsed.visible;
    platform::Surface& remainingsource = remaining.source;
    platform::Surface& Remainingtime = remaining.visible;
    platform::Surface& Picture5 = duration.source;
    platform::Surface& Picture4 = duration.visible;

protected:
    TimedWindow(TimedContext context, bool mirrored, QWidget* parent);

private:
    // TimedWindowOperations
    void focusDisplay() override;
    bool displayVisible() override;
    void setCueStripVisible(bool visible) override;
    void hideControls() override;
    void showControls(bool awaitingStart) override;
    void moveDisplayAndCueStrip(int dx, int dy) override;
    void setDisplayCursorDefault() override;

    // The window's maps behind the prompter's input door.
    void startInput();
    void paintCueArrow(platform::Surface& cueStrip, int top) override;

    bool setUp();
    void placeControls();
    void showState(prompter::TimedState s);
    void showDuration(int seconds);
    void showClock(QLabel* label, prompter::MirroredClockPicture& clock, const QString& text);
    void leaveRun();
    std::vector<QWidget*> stripControls() const;

    const bool mirrored_;
    prompter::PrompterLayout layout_;
    TimedControlStrip controls_;
    prompter::TimedPacing pacing_;
    std::unique_ptr<TimedInput> input_;
    std::unique_ptr<prompter::InputAdapter> adapter_;
    QString durationText_, elapsedText_, remainingText_;

    platform::SurfaceView* viewElapsed_ = nullptr;
    platform::SurfaceView* viewRemaining_ = nullptr;
    platform::SurfaceView* view4_ = nullptr;
    QLabel* Label1 = nullptr; // elapsed clock
    QLabel* Label2 = nullptr; // "Duration:"
    QLabel* Label3 = nullptr; // mm:ss
    QLabel* Label4 = nullptr; // remaining clock
    QLabel* Label5 = nullptr; // "Remaining:"
    QLabel* Label6 = nullptr; // "Elapsed:"
    QLabel* Image2 = nullptr;    // mirrored "Duration:"
    QLabel* Picture11 = nullptr; // mirrored "Elapsed:"
    QLabel* Picture12 = nullptr; // mirrored "Remaining:"
    QScrollBar* HScroll1 = nullptr;
    vexel::VexelButton* Command1 = nullptr;
    vexel::VexelButton* Command2 = nullptr;
    vexel::VexelButton* Command3 = nullptr;
};

// The timed window for one display, or two with the speaker window.
class Form22 final : public TimedWindow {
public:
    explicit Form22(TimedContext context, QWidget* parent = nullptr) : TimedWindow(std::move(context), false, parent) {}
};

// The timed window for one display read through a mirror.
class Form25 final : public TimedWindow {
public:
    explicit Form25(TimedContext context, QWidget* parent = nullptr) : TimedWindow(std::move(context), true, parent) {}
};

// The mirrored window's cue arrow: pointing left, towards the text, top at v.
void drawLeftCueArrow(platform::Surface& cueStrip, int v);

} // namespace prompter_timed
