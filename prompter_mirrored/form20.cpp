/*
 * Builds and runs the untimed prompter window read through a mirror, with every picture
 * mirror-written. The constructor creates the clock panel, the direction icons, the speed bar and
 * the Exit button. Load() calls setUp(), which computes layout_, places the controls, prepares the
 * script and shows the window. Load() then connects a RunView whose callbacks feed the two
 * MirroredWindowClock members and the direction icons, and runs the engine. When the run leaves,
 * leaveRun() may ask Form6 whether to insert bookmark marks into the editor, and then closes the
 * window.
 */
#include "prompter_mirrored/form20.h"

#include "platform/surface/surface_view.h"
#include "platform/system/platform_services.h"
#include "prompter/artwork.h"
#include "prompter_engine/input_keys.h"
#include "prompter_engine/layout.h"
#include "prompter/mirrored_caption.h"
#include "prompter/up_down.h"
#include "prompter_mirrored/form6.h"
#include "prompter_mirrored/mirrored_artwork.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>

namespace prompter_mirrored {

namespace {

// True when the configured speed controller is a hand controller. Such a run hides the Exit button
// and holds the mouse cursor over the display until leaveRun() releases it.
bool handController(const orvello::Settings& S) { return prompter::isHandController(S.SpeedController); }

} // namespace

Form20::Form20(Form20Context context, QWidget* parent)
    : UntimedWindowBase(std::move(context), Style{4, false}, parent)
{
    // The panel parents both clocks and both captions. It starts hidden, and setUp() shows it only
    // outside full-screen mode.
    Statuspic = new QWidget(this);
    Statuspic->hide();
    // Each view shows the visible surface of the matching clock member.
    ElapsedTime = surfaceView(Statuspic, &elapsed.visible);
    Remainingtime = surfaceView(Statuspic, &remaining.visible);
    // The caption pictures start empty. setUp() paints them once the editor's back colour is
    // known, because the ink is chosen against that colour.
    Picture11 = picture(Statuspic, QImage());
    Picture12 = picture(Statuspic, QImage());
    Picture11->show();
    Picture12->show();

    // The forward, reverse and hidden indicator icons share one rectangle. The run's showDirection
    // callback shows either forward or reverse.
    Picture4 = picture(this, prompter::forwardIcon());
    Picture5 = picture(this, prompter::reverseIcon());
    Picture7 = picture(this, QImage());
    // This first skin is full-range; setUp() redraws it from SpeedFullRange. The knob is a child
    // of the bar, so its position is in the bar's coordinates.
    Picture6 = picture(this, mirroredSpeedBarSkin(true));
    Image1 = picture(Picture6, prompter::speedKnob());
    Image1->show();

    // This window draws no cue arrow: the cue control only holds its range.
    makeSliders(true, false);

    // The button shows a mirror-written picture instead of a caption. White is its mask colour, so
    // the button's own back colour shows through the white parts.
    Command3 = new vexel::VexelButton(this);
    vexel::Vexel& exit = Command3->control();
    exit.setButtonType(7);
    exit.setCaption(QString());
    exit.setColorScheme(2);
    exit.setBackColor(15790320);
    exit.setForeColor(0);
    exit.setMaskColor(0xFFFFFF);
    exit.setUseMaskColor(true);
    exit.setShowFocusRect(false);
    exit.setPictureNormal(vexel::Picture::fromImage(mirroredExitPicture()));
    Command3->hide();
}

Form20::~Form20()
{
    // The clock members are destroyed before the base widget deletes its child views. Detaching
    // the surfaces here keeps the views from referring to destroyed clock pictures.
    ElapsedTime->setSurface(nullptr);
    Remainingtime->setSurface(nullptr);
}

QWidget* Form20::marginStripView() const { return view3_; }

std::vector<QWidget*> Form20::clockControls() const { return {Statuspic}; }

// Needs layout_ to be computed first. The strip rectangles are window coordinates. The clocks and
// captions use the panel-relative rectangles, because they are children of Statuspic.
void Form20::placeControls()
{
    const prompter::ControlStripLayout& c = layout_.text.controls;
    for (QLabel* icon : {Picture4, Picture5, Picture7})
        icon->setGeometry(c.directionIcons);
    Picture6->setGeometry(c.speedBar);
    Command3->setGeometry(c.exitButton);
    const StatusPanelLayout& s = layout_.status;
    Statuspic->setGeometry(s.panel);
    ElapsedTime->setGeometry(s.elapsedClock);
    Remainingtime->setGeometry(s.remainingClock);
    Picture11->setGeometry(s.elapsedCaption);
    Picture12->setGeometry(s.remainingCaption);
    view1_->setGeometry(layout_.text.display);
    Vscroll1->setGeometry(layout_.text.slider);
    view3_->setGeometry(layout_.text.cueStrip);
}

// The steps run in this order: reset run variables, colour the clocks, compute layout_, place
// controls, size the display surface, prepare the script at the display height, set visibility,
// show the window, then start the slider and speed.
void Form20::setUp()
{
    orvello::AppState& st = ctx_.state;
    orvello::Settings& S = st.settings;
    platform::Platform& plat = ctx_.platform;

    if (ctx_.setEditorRedraw)
        ctx_.setEditorRedraw(false);
    fitButtonToScreen(Command3);
    NewBookmarkCount = 0;
    st.run.JogKeysEnabled = 1;
    st.run.ScrollStep = std::int16_t(prompter::scrollStepFor(S.TurboScroll == 1));
    Picture6->setPixmap(QPixmap::fromImage(mirroredSpeedBarSkin(S.SpeedFullRange == 1)));
    // Display 1 only: this window never asks for display 2.
    QSize d1, d2;
    findDisplays(false, d1, d2);

    // The clocks keep the desktop's window colours, so they stay readable on
    // any script background.
    const QPalette desktop = QApplication::palette();
    for (MirroredWindowClock* clock : {&elapsed, &remaining}) {
        clock->setBackground(platform::Color::fromQColor(desktop.color(QPalette::Window)));
        clock->ink = platform::Color::fromQColor(desktop.color(QPalette::WindowText));
        // Each clock's source renders at the screen's vertical logical DPI, and the clock shows
        // 00:00 until the run reports times.
        clock->source.setDpi(int(plat.screens.logicalDpiY()));
        clock->show(QStringLiteral("00:00"));
    }

    // The layout treats the screen as one display, because mirroredLayout() clears twoDisplays.
    const prompter::LayoutInput in = screenInput();
    layout_ = mirroredLayout(in);
    placeControls();
    const platform::Color back = ctx_.editor.backColor();
    // Picture1 is the display surface. It is sized to the text area and filled with the editor's
    // back colour.
    resetSurface(Picture1, layout_.text.displayWidth, layout_.text.displayHeight, back);

    prepareScript(in, prompter::ProcessingTarget::Mirrored, layout_.text.displayHeight);
    const prompter::MirroredCaptionStyle caption{.pixelSize = 11, .ink = prompter::clockCaptionColor(back)};
    Picture11->setPixmap(QPixmap::fromImage(prompter::mirroredCaption(QStringLiteral("Elapsed:"), caption)));
    Picture12->setPixmap(QPixmap::fromImage(prompter::mirroredCaption(QStringLiteral("Remaining:"), caption)));
    view1_->show();

    // The cue strip surface is sized and cleared even when ShowCueArrow keeps its view hidden.
    resetSurface(Picture3, layout_.text.cueStrip.width(), layout_.text.cueStrip.height(), back);
    view3_->setVisible(S.ShowCueArrow == 1);
    Picture4->show();
    {
        // The blocker keeps the range change from reaching the control's handlers. A negative
        // cueArrowMin gives the range 0 to 0.
        const QSignalBlocker block(Vscroll2);
        Vscroll2->setRange(0, std::max(0, layout_.text.cueArrowMin));
    }

    st.run.RunState = 3;
    // With FullScreenMode nonzero, the Exit button, speed bar, forward icon, clock panel and line
    // slider all stay hidden.
    const bool controls = S.FullScreenMode == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{Command3, Picture6, Picture4, Statuspic, Vscroll1})
        w->setVisible(controls);
    Picture5->hide();
    Picture7->hide();
    Vscroll2->hide();
    // A hand controller runs without the Exit button even outside full-screen mode.
    if (handController(S))
        Command3->hide();
    if (ctx_.showEditor)
        ctx_.showEditor(false);
    // The geometry is set before show(), so the window opens covering the operator screen.
    setGeometry(operatorScreen());
    show();

    // No arrow is drawn, but the settings file keeps the clamped position.
    S.CueArrowTop = std::int16_t(prompter::clampCueArrowTop(S.CueArrowTop, layout_.text.cueArrowMin));
    startSliderAndSpeed();
    if (handController(S))
        holdCursor(layout_.text.display);
}

// Called through the run's leave callback. When bookmarks were counted, Form6 blocks in its own
// loop until answered and writes AddBookmarksAnswer. The cursor is released before the window
// closes.
void Form20::leaveRun()
{
    orvello::AppState& st = ctx_.state;
    if (NewBookmarkCount > 0) {
        Form6 question(st.screen, AddBookmarksAnswer);
        question.showModal(operatorScreen());
        if (AddBookmarksAnswer == 1) {
            // The insertion is an edit of the script like any other.
            st.editor.SuppressEditorEvents = 0;
            // n is bounded by both the counter and the stored lines. Example: a count of 3 with 2
            // stored lines inserts 2 marks and never indexes past the vector.
            const int n = std::min<int>(NewBookmarkCount, int(NewBookmarkLines.size()));
            for (int i = 0; i < n; ++i) {
                // The 0-based line becomes a character index. A zero-length selection there makes
                // replaceSelection() insert ^ before the line's text.
                ctx_.editor.setSelStart(ctx_.editor.lineIndex(NewBookmarkLines[std::size_t(i)]));
                ctx_.editor.setSelLength(0);
                ctx_.editor.replaceSelection(QStringLiteral("^"));
            }
        }
    }
    if (handController(st.settings))
        releaseCursor();
    closeWindow();
}

// setUp() must come first, because makeRun() is sized from layout_ and startInput() is given
// widgets that setUp() placed. run_->run() returns only after the leave callback has run.
void Form20::Load()
{
    setUp();
    prompter::RunView view;
    view.showElapsed = [this](const QString& s) { elapsed.show(s); };
    view.showRemaining = [this](const QString& s) { remaining.show(s); };
    view.showDirection = [this](bool forward) {
        Picture4->setVisible(forward);
        Picture5->setVisible(!forward);
    };
    // Keys arriving from the run are passed on with no shift state.
    view.keyDown = [this](int key) {
        int shift = 0;
        prompter::keyDown(*input(), key, shift);
    };
    view.leave = [this] { leaveRun(); };
    makeRun(layout_.text.displayWidth, layout_.text.displayHeight, std::move(view));
    // Strip rows are copied mirrored onto the display, and the clocks are not forced to zero at
    // start and exit.
    run_->mirrorCopies = true;
    run_->clocksZeroAtStartAndExit = false;
    startInput(prompter::InputLayout::mirrored(), {view3_, Picture4, Picture5});
    run_->run();
}

} // namespace prompter_mirrored
