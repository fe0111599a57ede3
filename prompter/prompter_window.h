#pragma once

#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "platform/surface/surface_view.h"
#include "platform/up_down.h"
#include "prompter_engine/input_context.h"
#include "prompter_engine/layout.h"
#include "prompter_engine/measurement.h"
#include "prompter_engine/prompter_run.h"
#include "shared_state/appearance.h"
#include "shared_state/shared_state.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QLabel;
class QScrollBar;

namespace platform {
struct Platform;
} // namespace platform

namespace vexel {
class VexelButton;
}

namespace prompter {

class IdleLayoutHold;
class InputAdapter;
class SpeakerScriptM;
class RichTextLinePrinter;

// What a prompter window reads from the editor and the program.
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

// What every prompter window shares: the display, line and cue strips, the
// magnified script and its tables, the line slider, the speaker window and
// the run over them. The windows add their control strips and layouts.
class PrompterWindowBase : public QWidget {
public:
    ~PrompterWindowBase() override;

    PrompterRun* run() { return run_.get(); }
    const ProcessingTables& tables() const { return tables_; }
    SpeakerScriptM* speaker() { return speaker_.get(); }
    QWidget* displayView() const;
    QScrollBar* lineSlider() const { return Vscroll1; }
    platform::UpDown* cueArrowControl() const { return Vscroll2; }
    // The operator leaves from outside the window (the program is asked to
    // end): the run ends as Esc ends it. Nothing once the run was left.
    void requestLeave();

    platform::Surface Picture1; // display
    platform::Surface Picture2; // line strip
    platform::Surface Picture3; // cue (or margin) strip
    platform::RichText rtb2{platform::RichText::Layout::None};

protected:
    explicit PrompterWindowBase(Form4Context context, QWidget* parent);

    // A close from outside (the window manager, Alt+F4, a taskbar), of this
    // window or of the speaker's, is the operator leaving: the run ends as
    // Esc ends it and hands the editor back. Until then the window stays.
    void closeEvent(QCloseEvent* event) override;

    // A view presenting s; it lets go of s when the window goes.
    static platform::SurfaceView* surfaceView(QWidget* parent, platform::Surface* s);
    // A hidden picture control showing image at its own size.
    static QLabel* picture(QWidget* parent, const QImage& image);
    // A hidden bold Arial caption or clock.
    static QLabel* textLabel(QWidget* parent, const QString& text, Qt::Alignment align, double points);
    // The label's ink and, when given, its own filled background.
    static void setTextColor(QLabel* label, const QColor& fore, const QColor* back = nullptr);
    static void setPointSize(QLabel* label, double points);

    // The line slider and the cue position control, created where the window
    // stacks them. The slider jumps the run when dragged only if asked; the
    // cue control redraws the arrow only in windows that draw one.
    void makeSliders(bool sliderJumps, bool drawsCueArrow);
    // Displays 1 and 2 (2 only when asked). False after telling the operator
    // when two displays are set but the second is missing.
    bool findDisplays(bool withDisplay2, QSize& d1, QSize& d2);
    // The Exit (or other) button's look for the screen's colour depth.
    void fitButtonToScreen(vexel::VexelButton* button) const;
    // The speaker's window on display 2.
    void openSpeaker();
    // The layout's screen values every window uses.
    LayoutInput screenInput() const;
    // Completes in with the displays and the speaker's rectangle.
    void addDisplays(LayoutInput& in, bool two, QSize d1, QSize d2) const;
    static void resetSurface(platform::Surface& s, int width, int height, platform::Color back);
    // Fits the script to the display, measures its tables and takes on the
    // script's background for the line strip and the window.
    void prepareScript(const LayoutInput& in, ProcessingTarget target, int displayHeight);
    // The cue position control's range and the arrow drawn at the kept position.
    void placeCueArrow(int cueArrowMin);
    // The line slider over the script and the scroll speed for the run's start.
    void startSliderAndSpeed();
    // StopLine for a run that never started.
    void noteAbortedRun();
    // The speaker's window closed, this one hidden and the editor back.
    void closeWindow();
    // The line printer and the run over this window's surfaces; the view
    // gets the slider and focus calls every window makes.
    void makeRun(int displayWidth, int displayHeight, RunView view);

    // The rectangle a prompter window covers and lays itself out for, in
    // the desktop's pixels: where the command line gives the displays, the
    // operator's display it makes of them (see
    // orvello::commandLineOperatorDisplay), else the primary screen wherever
    // the desktop puts it.
    QRect operatorScreen() const;

    // A hand controller's pointer: kept on the display (in the window's
    // coordinates, the window on its screen) and hidden, then let go.
    void holdCursor(const QRect& display);
    void releaseCursor();

    void drawCueArrow();
    virtual void paintCueArrow(platform::Surface& cueStrip, int top);

    Form4Context ctx_;
    ProcessingTables tables_;
    int lineCount_ = 1;
    int cueArrowValue_ = 0;
    // The display and cue strip views of this window and of the speaker's
    // reach the screen together; the run presents them after each step.
    platform::SurfacePresenter presenter_;
    std::unique_ptr<SpeakerScriptM> speaker_;
    std::unique_ptr<RichTextLinePrinter> printer_;
    std::unique_ptr<PrompterRun> run_;
    // From the script's preparation to the run's first frame.
    std::unique_ptr<IdleLayoutHold> layoutHold_;
    bool left_ = false; // the run was left: the window is hidden for good

    platform::SurfaceView* view1_ = nullptr;
    platform::SurfaceView* view3_ = nullptr;
    QScrollBar* Vscroll1 = nullptr;
    platform::UpDown* Vscroll2 = nullptr;

private:
    // The operator's display the command line gives, wholly on the screens
    // and never over the speaker's; nothing without a command line.
    std::optional<QRect> commandLineScreen() const;
    // As much of a display as the screens show (nothing when they show
    // none of it): nothing is sized past them.
    QRect shownPart(const orvello::DisplayRect& display) const;
    // The operator's screen against the 640-pixel frame.
    double layoutScaleX() const;
};

// The untimed windows, normal and mirrored: one implementation of what the
// input maps ask of a window, over the window's control bar and Exit button.
class UntimedWindowBase : public PrompterWindowBase, private InputOperations {
public:
    ~UntimedWindowBase() override;

    // The maps' view of this run; null before the run starts.
    InputContext* input() { return input_.get(); }
    QWidget* controlBarView() const;
    QWidget* speedKnobView() const;
    QWidget* exitButtonView() const;
    QWidget* forwardIconView() const;
    QWidget* reverseIconView() const;

protected:
    struct Style {
        int knobTop = 3;              // the speed knob's top in the control bar
        bool cueArrowControl = true;  // the cue position control comes with Exit
    };
    UntimedWindowBase(Form4Context context, Style style, QWidget* parent);

    // The clocks and their captions, shown and hidden with the control bar.
    virtual std::vector<QWidget*> clockControls() const = 0;
    // The input maps over this window, reached through one InputAdapter.
    void startInput(InputLayout layout, std::initializer_list<QWidget*> focusControls);

    QLabel* Picture4 = nullptr; // forward
    QLabel* Picture5 = nullptr; // reverse
    QLabel* Picture6 = nullptr; // speed and run bar
    QLabel* Image1 = nullptr;   // speed knob
    vexel::VexelButton* Command3 = nullptr;

private:
    void focusDisplay() override;
    void moveSpeedKnob(float left) override;
    void showDirectionIcons(bool forward, bool reverse) override;
    int shownTopLine() override;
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

    Style style_;
    std::unique_ptr<InputContext> input_;
    std::unique_ptr<InputAdapter> adapter_;
};

} // namespace prompter
