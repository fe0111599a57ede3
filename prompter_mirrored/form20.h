#pragma once

#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "prompter/form4.h"
#include "prompter/input_context.h"
#include "prompter/measurement.h"
#include "prompter/prompter_run.h"
#include "prompter_mirrored/mirrored_clock.h"
#include "prompter_mirrored/mirrored_layout.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QScrollBar;
class QSpinBox;

namespace platform {
class SurfaceView;
}

namespace vexel {
class VexelButton;
}

namespace prompter {
class InputAdapter;
class RichTextLinePrinter;
} // namespace prompter

namespace prompter_mirrored {

// The mirrored window reads the same from the editor and the program as the
// normal one.
using Form20Context = prompter::Form4Context;

// The untimed prompter window for one display read through a mirror. It runs
// the prompter engine with every strip row copied mirrored onto the display,
// mirrored clocks, the mirrored control strip and the mirrored input layout.
// Load() performs the whole run and returns when the operator has left and
// StopLine is set.
class Form20 : public QWidget, private prompter::InputOperations {
public:
    explicit Form20(Form20Context context, QWidget* parent = nullptr);
    ~Form20() override;

    void Load();

    prompter::PrompterRun* run() { return run_.get(); }
    const prompter::ProcessingTables& tables() const { return tables_; }
    const MirroredLayout& layout() const { return layout_; }
    prompter::InputContext* input() { return input_.get(); }
    QWidget* displayView() const;
    QWidget* controlBarView() const;
    QWidget* speedKnobView() const;
    QWidget* exitButtonView() const;
    QWidget* statusPanel() const { return Statuspic; }
    QWidget* marginStripView() const;
    QScrollBar* lineSlider() const { return Vscroll1; }

    platform::Surface Picture1; // display
    platform::Surface Picture2; // line strip
    platform::Surface Picture3; // margin strip right of the display
    MirroredClock elapsed;      // elapsedsource into ElapsedTime
    MirroredClock remaining;    // remainingsource into Remainingtime
    platform::RichText rtb2{platform::RichText::Layout::None};
    // Bookmarks set during the run; nothing in this window sets any, so the
    // question at the exit is never asked.
    int NewBookmarkCount = 0;
    std::vector<int> NewBookmarkLines; // editor lines, 0-based
    std::int16_t AddBookmarksAnswer = 0; // the question's answer: 1 insert, 0 drop

private:
    // InputOperations
    void focusDisplay() override;
    void moveSpeedKnob(float left) override;
    void showDirectionIcons(bool forward, bool reverse) override;
    int lineSliderValue() override;
    int lineSliderMax() override;
    void setLineSliderValue(int value) override;
    void JumpToLine() override;
    void startElapsedClock() override;
    int findAgain(const QString& text) override;
    void hideControls() override;
    void showControls() override;
    void showExitControls() override;
    void moveDisplay(int dx, int dy) override;
    void moveMarginStrip(int dx, int dy) override;
    void setDisplayCursor(platform::CursorShape shape) override;
    platform::ScreenRect displayScreenRect() override;

    void setUp();
    void placeControls();
    void startInput();
    void leaveRun();
    void holdCursor();

    Form20Context ctx_;
    MirroredLayout layout_;
    prompter::ProcessingTables tables_;
    int lineCount_ = 1;
    std::unique_ptr<prompter::RichTextLinePrinter> printer_;
    std::unique_ptr<prompter::PrompterRun> run_;
    std::unique_ptr<prompter::InputContext> input_;
    std::unique_ptr<prompter::InputAdapter> adapter_;

    platform::SurfaceView* view1_ = nullptr;
    platform::SurfaceView* view3_ = nullptr;
    QWidget* Statuspic = nullptr;
    platform::SurfaceView* ElapsedTime = nullptr;
    platform::SurfaceView* Remainingtime = nullptr;
    QLabel* Picture11 = nullptr; // "Elapsed:" mirror-written
    QLabel* Picture12 = nullptr; // "Remaining:" mirror-written
    QLabel* Picture4 = nullptr;  // forward
    QLabel* Picture5 = nullptr;  // reverse
    QLabel* Picture7 = nullptr;  // indicator, hidden throughout
    QLabel* Picture6 = nullptr;  // speed and run bar
    QLabel* Image1 = nullptr;    // speed knob
    QScrollBar* Vscroll1 = nullptr;
    QSpinBox* Vscroll2 = nullptr; // holds the cue position's range; hidden throughout
    vexel::VexelButton* Command3 = nullptr;
};

} // namespace prompter_mirrored
