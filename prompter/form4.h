#pragma once

#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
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
class SpeakerScriptM;
class RichTextLinePrinter;

// Key, mouse and wheel events of the prompter window, handed to the input
// maps. Codes are virtual-key codes; shift 1 Shift, 2 Ctrl, 4 Alt.
class PrompterInput {
public:
    virtual ~PrompterInput() = default;
    virtual void keyDown(int keyCode, int shift) = 0;
    virtual void keyUp(int /*keyCode*/, int /*shift*/) {}
    virtual void mouseDown(int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {}
    virtual void mouseMove(int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {}
    virtual void mouseUp(int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {}
    virtual void wheel(int /*turn*/) {}
    // The Exit button was pressed.
    virtual void exitButton() {}
};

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
// operator has left and StopLine is set.
class Form4 : public QWidget {
public:
    explicit Form4(Form4Context context, QWidget* parent = nullptr);
    ~Form4() override;

    void Load();

    // The input maps; without one, Esc and the Exit button leave the run.
    void setInput(PrompterInput* input) { input_ = input; }
    // Every key, mouse and wheel event of the display arrives here.
    void forwardKeyDown(int keyCode, int shift);

    PrompterRun* run() { return run_.get(); }
    const ProcessingTables& tables() const { return tables_; }
    const PrompterLayout& layout() const { return layout_; }
    platform::Surface& display() { return Picture1; }
    QWidget* displayView() const;
    SpeakerScriptM* speaker() { return speaker_.get(); }
    QSpinBox* cueArrowControl() const { return Vscroll2; }

    platform::Surface Picture1;  // display
    platform::Surface Picture2;  // line strip
    platform::Surface Picture3;  // cue strip
    platform::RichText rtb2{platform::RichText::Layout::None};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool setUp();
    void placeControls();
    void leaveRun();
    void drawCueArrow();

    Form4Context ctx_;
    PrompterInput* input_ = nullptr;
    PrompterLayout layout_;
    ProcessingTables tables_;
    int lineCount_ = 1;
    std::unique_ptr<SpeakerScriptM> speaker_;
    std::unique_ptr<RichTextLinePrinter> printer_;
    std::unique_ptr<PrompterRun> run_;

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
