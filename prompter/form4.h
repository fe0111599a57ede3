#pragma once

#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "prompter/input_context.h"
#include "prompter/layout.h"
#include "prompter/measurement.h"
#include "prompter/prompter_run.h"
#include "startup/appearance.h"
#include "startup/shared_state.h"

#include <QWidget>

#include <memory>

class QLabel;
class QScrollBar;
class QSpinBox;

namespace platform {
struct Platform;
class SurfaceView;
} // namespace platform

namespace vexel {
class VexelButton;
}

namespace prompter {

class Form23;
class InputAdapter;
class SpeakerScriptM;
class RichTextLinePrinter;

// What the prompter window reads from the editor and the program.
struct Form4Context {
    orvello::AppState& state;
    platform::Platform& platform;
    platform::RichText& editor;          // Form1.rtb1's document, at the run's zoom
    QByteArray scriptRtf;                // ScriptRtf
    RunMemory& memory;                   // outlives the window
    orvello::ClsAppearanceEffects::Values* appearance = nullptr;
    std::function<void(bool)> setEditorRedraw;
    std::function<void(bool)> showEditor; // Form1 shown (true) or hidden
};

// The untimed prompter window for one display and for two. Load() performs
// the whole run: set-up, the scroll loop, leaving; it returns when the
// operator has left and StopLine is set. Keys, mouse, wheel and the Exit
// button reach the input maps through one InputAdapter; the window is the
// maps' InputOperations.
class Form4 : public QWidget, private InputOperations {
public:
    explicit Form4(Form4Context context, QWidget* parent = nullptr);
    ~Form4() override;

    void Load();

    PrompterRun* run() { return run_.get(); }
    const ProcessingTables& tables() const { return tables_; }
    const PrompterLayout& layout() const { return layout_; }
    platform::Surface& display() { return Picture1; }
    QWidget* displayView() const;
    SpeakerScriptM* speaker() { return speaker_.get(); }
    QSpinBox* cueArrowControl() const { return Vscroll2; }
    QWidget* controlBarView() const;
    QWidget* speedKnobView() const;
    QWidget* exitButtonView() const;
    QScrollBar* lineSlider() const { return Vscroll1; }
    // The maps' view of this run; null before the run starts.
    InputContext* input() { return input_.get(); }

    platform::Surface Picture1;  // display
    platform::Surface Picture2;  // line strip
    platform::Surface Picture3;  // cue strip
    platform::RichText rtb2{platform::RichText::Layout::None};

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

    void startInput();

    bool setUp();
    void placeControls();
    void leaveRun();
    void drawCueArrow();

    Form4Context ctx_;
    PrompterLayout layout_;
    ProcessingTables tables_;
    int lineCount_ = 1;
    std::unique_ptr<SpeakerScriptM> speaker_;
    std::unique_ptr<RichTextLinePrinter> printer_;
    std::unique_ptr<PrompterRun> run_;
    std::unique_ptr<InputContext> input_;
    std::unique_ptr<InputAdapter> adapter_;

    platform::SurfaceView* view1_ = nullptr;
    platform::SurfaceView* view3_ = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Picture4 = nullptr;
    QLabel* Picture5 = nullptr;
    QLabel* Picture6 = nullptr;
    QLabel* Image1 = nullptr;
    QScrollBar* Vscroll1 = nullptr;
    QSpinBox* Vscroll2 = nullptr; // the cue arrow's top, shown only on request
    vexel::VexelButton* Command3 = nullptr;
    int cueArrowValue_ = 0;
};

} // namespace prompter
