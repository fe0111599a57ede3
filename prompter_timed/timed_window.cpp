/*
 * Implements the timed prompter window in a normal or a mirrored form, chosen at construction. The
 * constructor builds the strip, with plain labels for the normal form and mirror-written pictures
 * and clock pictures for the mirrored one, and creates the input adapter. Load() runs setUp() to
 * find displays, compute the layout and strip, place the controls and prepare the script. It then
 * connects the RunView and the pacing callbacks, creates the TimedInput and runs the engine. The
 * window implements TimedWindowOperations for the timed_input handlers. Each handler lambda checks
 * input_, which exists only from Load() on.
 */
#include "prompter_timed/timed_window.h"

#include "platform/numbers.h"
#include "platform/scroll_bars.h"
#include "platform/surface/surface_view.h"
#include "platform/system/platform_services.h"
#include "prompter/mirrored_caption.h"
#include "prompter_engine/speaker_mirror.h"
#include "prompter/speaker_script.h"
#include "prompter_engine/input_adapter.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>

namespace prompter_timed {

using prompter::TimedState;

namespace {

// Each button starts hidden with a bold 14-point Arial caption. setUp(), showState() and
// showControls() decide its visibility.
vexel::VexelButton* button(QWidget* parent, const QString& caption, int scheme)
{
    auto* b = new vexel::VexelButton(parent);
    vexel::Vexel& c = b->control();
    c.setButtonType(7);
    c.setCaption(caption);
    c.setFontName(QStringLiteral("Arial"));
    c.setFontSize(14);
    c.setFontBold(true);
    c.setColorScheme(scheme);
    c.setShowFocusRect(false);
    b->hide();
    return b;
}

// This window's mirrored captions: centred in their pictures, without
// hinting, the size in points at 96 DPI.
QImage captionPicture(const QString& text, QSize size, double pointSize, bool whiteOnBlack = false)
{
    // Points become pixels at 96 DPI. For example, 8 points give 11 pixels (10.67 rounded), 11
    // give 15, and 12 give 16.
    const platform::Color ink = whiteOnBlack ? platform::colors::white : platform::colors::black;
    const platform::Color ground = whiteOnBlack ? platform::colors::black : platform::colors::white;
    return prompter::mirroredCaption(text, {.pixelSize = int(platform::nearestInt(pointSize * 96 / 72)),
                                            .ink = ink,
                                            .ground = ground,
                                            .size = size,
                                            .hinting = QFont::PreferNoHinting});
}

// A stored picture of mirrored text on a button: white shows through.
void setMirroredPicture(vexel::VexelButton* b, const QString& text, QSize size)
{
    // Button type 3 with white masked shows the mirrored caption, rendered at 11 points, in place
    // of the text caption.
    vexel::Vexel& c = b->control();
    c.setCaption(QString());
    c.setButtonType(3);
    c.setMaskColor(0xFFFFFF);
    c.setUseMaskColor(true);
    c.setPictureNormal(vexel::Picture::fromImage(captionPicture(text, size, 11)));
}

platform::FontSpec clockFont(double pointSize)
{
    platform::FontSpec f;
    f.bold = true;
    f.pointSize = pointSize;
    return f;
}

} // namespace

// Draws the mirrored window's cue arrow pointing left, with v its top row. Five nested outlines
// run grey, light, white, light, grey, each inset by k columns and 2k rows. Grey vertical lines
// from x 5 to 32 then fill the body, widening towards the right. Example: i 5 spans rows v+36 to
// v+37, and i 32 spans v+9 to v+64.
void drawLeftCueArrow(platform::Surface& s, int v)
{
    const platform::Color grey = platform::Color::fromRgb(128, 128, 128);
    const platform::Color light = platform::Color::fromRgb(192, 192, 192);
    const platform::Color white = platform::colors::white;
    s.clear();
    const platform::Color rings[5] = {grey, light, white, light, grey};
    for (int k = 0; k <= 4; ++k) {
        const platform::Color c = rings[k];
        // For each k this draws the upper edge to the point at the left, the vertical right side,
        // and the lower edge back to the point. k 0 spans rows v to v+73.
        s.drawLine(37 - k, v + 2 * k, k, v + 37, c);
        s.drawLine(37 - k, v + 2 * k, 37 - k, k == 0 ? v + 73 : v + 74 - 2 * k, c);
        s.drawLine(37 - k, v + 73 - 2 * k, k, v + 36, c);
    }
    for (int i = 5; i <= 32; ++i)
        s.drawLine(i, v - i + 41, i, v + i + 32, grey);
}

TimedWindow::TimedWindow(TimedContext context, bool mirrored, QWidget* parent)
    : PrompterWindowBase(std::move(context), parent)
    , mirrored_(mirrored)
{
    view1_->setFocusPolicy(Qt::StrongFocus);

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    // Seconds from 10 to 3599, ten per page step. A change reaches timedDurationChanged only once
    // Load() has created input_.
    HScroll1->setRange(10, 3599);
    HScroll1->setPageStep(10);
    // Through the glass the mirrored bar reads 10 at its left and 3599 at its right.
    if (mirrored_)
        platform::reverseScrollBar(*HScroll1);
    HScroll1->hide();
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) {
        if (input_)
            timedDurationChanged(*input_, v);
    });
    makeSliders(false, true);

    // Exit uses colour scheme 3 in the mirrored form and 2 in the normal form. It acts on
    // MouseDown, so a press with any button is enough.
    Command3 = button(this, QStringLiteral("Exit"), mirrored_ ? 3 : 2);
    connect(Command3, &vexel::VexelButton::MouseDown, this, [this](short&, short&, float&, float&) {
        if (input_)
            timedExitMouseDown(*input_);
    });
    Command1 = button(this, QStringLiteral("Start"), 1);
    connect(Command1, &vexel::VexelButton::Click, this, [this] {
        if (input_)
            timedStartResetClick(*input_);
    });
    // The mirrored form has a separate Reset button in Start's rectangle, and showState() shows
    // one or the other. The normal form relabels Command1 instead.
    if (mirrored_) {
        Command2 = button(this, QStringLiteral("Reset"), 1);
        connect(Command2, &vexel::VexelButton::Click, this, [this] {
            if (input_)
                timedStartResetClick(*input_);
        });
        setMirroredPicture(Command1, QStringLiteral("Start"), QSize(50, 18));
        setMirroredPicture(Command2, QStringLiteral("Reset"), QSize(56, 17));
        setMirroredPicture(Command3, QStringLiteral("Exit"), QSize(41, 18));

        // The captions are fixed-size mirrored pictures. Duration: is white on black at 12 points,
        // and the clock captions are black on white at 8.
        Image2 = picture(this, captionPicture(QStringLiteral("Duration:"), QSize(119, 20), 12, true));
        Picture11 = picture(this, captionPicture(QStringLiteral("Elapsed:"), QSize(58, 17), 8));
        Picture12 = picture(this, captionPicture(QStringLiteral("Remaining:"), QSize(76, 16), 8));
        // The clock pictures, including duration, take the desktop's window and text colours.
        const QPalette desktop = QApplication::palette();
        for (prompter::MirroredClockPicture* clock : {&elapsed, &remaining, &duration}) {
            clock->setBackground(platform::Color::fromQColor(desktop.color(QPalette::Window)));
            clock->ink = platform::Color::fromQColor(desktop.color(QPalette::WindowText));
        }
        // The surface views start hidden, and setUp() shows them through stripControls() outside
        // full-screen mode.
        viewElapsed_ = surfaceView(this, &ElapsedTime);
        viewElapsed_->hide();
        viewRemaining_ = surfaceView(this, &Remainingtime);
        viewRemaining_->hide();
        view4_ = surfaceView(this, &Picture4);
        view4_->hide();
    } else {
        // The normal form uses text labels. The clocks use the desktop colours, the duration
        // caption is white, and the duration value is black on white.
        Label1 = textLabel(this, QStringLiteral("00:00"), Qt::AlignCenter, 12);
        Label4 = textLabel(this, QStringLiteral("00:00"), Qt::AlignCenter, 12);
        const QColor back = QApplication::palette().color(QPalette::Window);
        const QColor fore = QApplication::palette().color(QPalette::WindowText);
        setTextColor(Label1, fore, &back);
        setTextColor(Label4, fore, &back);
        Label2 = textLabel(this, QStringLiteral("Duration:"), Qt::AlignCenter, 20);
        setTextColor(Label2, Qt::white);
        Label3 = textLabel(this, QString(), Qt::AlignCenter, 20);
        const QColor white(Qt::white);
        setTextColor(Label3, Qt::black, &white);
        Label6 = textLabel(this, QStringLiteral("Elapsed:"), Qt::AlignRight | Qt::AlignVCenter, 8);
        Label5 = textLabel(this, QStringLiteral("Remaining:"), Qt::AlignRight | Qt::AlignVCenter, 8);
    }
    // Runs here so the adapter watches the controls just created.
    startInput();
}

TimedWindow::~TimedWindow()
{
    // The run holds the pacing, which goes first.
    run_.reset();
    // Detaches the views from the clock surfaces. In the normal form these pointers stay null and
    // are skipped.
    for (platform::SurfaceView* v : {viewElapsed_, viewRemaining_, view4_})
        if (v)
            v->setSurface(nullptr);
}

QWidget* TimedWindow::cueStripView() const { return view3_; }

// The strip widgets of the current form. setUp(), hideControls() and showControls() set visibility
// through this list, and startInput() watches each widget for focus.
std::vector<QWidget*> TimedWindow::stripControls() const
{
    std::vector<QWidget*> all{Command1, Command3, HScroll1, Vscroll1, Vscroll2};
    if (mirrored_) {
        for (QWidget* w : {static_cast<QWidget*>(Command2), static_cast<QWidget*>(Image2),
                           static_cast<QWidget*>(Picture11), static_cast<QWidget*>(Picture12),
                           static_cast<QWidget*>(viewElapsed_), static_cast<QWidget*>(viewRemaining_),
                           static_cast<QWidget*>(view4_)})
            all.push_back(w);
    } else {
        for (QLabel* l : {Label1, Label2, Label3, Label4, Label5, Label6})
            all.push_back(l);
    }
    return all;
}

void TimedWindow::startInput()
{
    // Only the keys and a press on the display are this window's own; a
    // click anywhere else gives the keys back to the display once the
    // control has had the click.
    prompter::InputMap map;
    map.keyDown = [this](int code, int shift) {
        if (input_)
            timedKeyDown(*input_, code, shift);
    };
    map.displayMouseDown = [this](int) {
        if (input_)
            timedDisplayMouseDown(*input_);
    };
    // Both kinds of click share one handler, which does nothing before Load() or while the window
    // is hidden.
    map.controlClick = map.windowClick = [this] {
        if (input_ && isVisible())
            QMetaObject::invokeMethod(this, [this] { focusDisplay(); }, Qt::QueuedConnection);
    };
    adapter_ = std::make_unique<prompter::InputAdapter>(std::move(map));
    // The adapter treats the run as leaving once ExitRequest is 1.
    adapter_->setLeaving([this] { return ctx_.state.run.ExitRequest == 1; });
    // view1_ is watched as the display below, not as a focus control.
    for (QWidget* w : stripControls())
        if (w != view1_)
            adapter_->watchFocusControl(w);
    adapter_->watchDisplay(view1_);
    adapter_->watchFocusControl(view3_);
    adapter_->watchWindow(this);
}

// Reads controls_ and layout_, so setUp() computes both before calling this.
void TimedWindow::placeControls()
{
    const TimedControlStrip& c = controls_;
    Vscroll2->setGeometry(c.cueControl);
    Command3->setGeometry(c.exitButton);
    Command1->setGeometry(c.startButton);
    HScroll1->setGeometry(c.durationBar);
    if (mirrored_) {
        Command2->setGeometry(c.startButton);
        view4_->setGeometry(c.durationText);
        Image2->setGeometry(c.durationCaption);
        viewElapsed_->setGeometry(c.elapsedClock);
        viewRemaining_->setGeometry(c.remainingClock);
        Picture11->setGeometry(c.elapsedCaption);
        Picture12->setGeometry(c.remainingCaption);
        // The clocks are pictures: printed anew at the strip's sizes.
        for (prompter::MirroredClockPicture* clock : {&elapsed, &remaining}) {
            clock->source.setFont(clockFont(c.clockPointSize));
            clock->show(QStringLiteral("00:00"));
        }
        // The duration picture only gets its font here; showDuration() prints into it.
        duration.source.setFont(clockFont(c.durationPointSize));
    } else {
        Label6->setGeometry(c.elapsedCaption);
        Label5->setGeometry(c.remainingCaption);
        Label1->setGeometry(c.elapsedClock);
        Label4->setGeometry(c.remainingClock);
        Label2->setGeometry(c.durationCaption);
        Label3->setGeometry(c.durationText);
        // The normal labels take the scaled point sizes directly.
        setPointSize(Label1, c.clockPointSize);
        setPointSize(Label4, c.clockPointSize);
        setPointSize(Label5, c.captionPointSize);
        setPointSize(Label6, c.captionPointSize);
        setPointSize(Label2, c.durationPointSize);
        setPointSize(Label3, c.durationPointSize);
    }
    view1_->setGeometry(layout_.display);
    Vscroll1->setGeometry(layout_.slider);
    view3_->setGeometry(layout_.cueStrip);
}

// The mirrored form prints into the clock picture, and the normal form sets the label's text.
void TimedWindow::showClock(QLabel* label, prompter::MirroredClockPicture& clock, const QString& text)
{
    if (mirrored_)
        clock.show(text);
    else
        label->setText(text);
}

void TimedWindow::showDuration(int seconds)
{
    durationText_ = prompter::durationText(seconds);
    // The bar moves only for values from 10 to 3599. The blocker stops the move from calling
    // timedDurationChanged back into the pacing.
    if (seconds >= HScroll1->minimum() && seconds <= HScroll1->maximum()) {
        const QSignalBlocker block(HScroll1);
        HScroll1->setValue(seconds);
    }
    showClock(Label3, duration, durationText_);
}

// In the normal form, the caption reads Start while waiting and Reset otherwise. The bar hides
// while scrolling and reappears on Ended unless in full-screen mode.
void TimedWindow::showState(TimedState s)
{
    const bool controls = ctx_.state.settings.FullScreenMode == 0;
    if (!mirrored_) {
        const bool start = s == TimedState::Waiting || s == TimedState::WaitingAfterEnd;
        Command1->control().setCaption(start ? QStringLiteral("Start") : QStringLiteral("Reset"));
        if (s == TimedState::Scrolling)
            HScroll1->hide();
        else if (s == TimedState::Ended && controls)
            HScroll1->show();
        return;
    }
    // Reset shows while scrolling, unless in full-screen mode, and after the end. Start shows
    // while waiting. WaitingAfterEnd shows Start even in full-screen mode, while Waiting does not.
    switch (s) {
    case TimedState::Scrolling:
        Command2->setVisible(controls);
        Command1->hide();
        HScroll1->hide();
        break;
    case TimedState::Ended:
        if (controls)
            HScroll1->show();
        Command2->show();
        Command1->hide();
        break;
    case TimedState::Waiting:
        if (controls)
            Command1->show();
        Command2->hide();
        break;
    case TimedState::WaitingAfterEnd:
        Command1->show();
        Command2->hide();
        break;
    }
}

void TimedWindow::paintCueArrow(platform::Surface& cueStrip, int top)
{
    if (mirrored_)
        drawLeftCueArrow(cueStrip, top);
    else
        prompter::drawCueArrow(cueStrip, top);
}

// Returns false before changing anything when findDisplays() fails; only the normal form asks it
// for a second display. After that come the buttons, run variables, speaker, layout and strip,
// placement, script, visibility and showing, then the cue arrow at its minimum and the slider.
bool TimedWindow::setUp()
{
    orvello::AppState& st = ctx_.state;
    orvello::Settings& S = st.settings;

    QSize d1, d2;
    if (!findDisplays(!mirrored_, d1, d2))
        return false;
    if (ctx_.setEditorRedraw)
        ctx_.setEditorRedraw(false);
    for (vexel::VexelButton* b : {Command1, Command2, Command3})
        if (b)
            fitButtonToScreen(b);
    st.run.JogKeysEnabled = 1;
    // The duration is at least 10 seconds, matching the bar's minimum.
    if (S.TimedDisplaySeconds < 10)
        S.TimedDisplaySeconds = 10;
    st.run.ScrollStep = std::int16_t(prompter::scrollStepFor(S.TurboScroll == 1));

    // The speaker display is opened only for the normal form in a two-display mode.
    const bool two = !mirrored_ && S.DisplayMode != orvello::OneDisplay;
    const platform::Color back = ctx_.editor.backColor();
    if (two)
        openSpeaker();

    prompter::LayoutInput in = screenInput();
    // The display sizes go into the layout input before the text layout and strip are computed.
    addDisplays(in, two, d1, d2);
    layout_ = prompter::prompterLayout(in, mirrored_ ? prompter::timedMirroredTextArea() : prompter::normalTextArea());
    controls_ = timedControlStrip(in.screenWidth, in.screenHeight, in.twipsPerPixel, mirrored_);
    placeControls();
    // Picture1 is sized to the text area and cleared to the editor's back colour before the script
    // is prepared.
    resetSurface(Picture1, layout_.displayWidth, layout_.displayHeight, back);

    // The magnified script and its tables, the lead-in measured on this display.
    prepareScript(in, mirrored_ ? prompter::ProcessingTarget::TimedMirrored : prompter::ProcessingTarget::Timed,
                  layout_.displayHeight);
    if (!mirrored_) {
        const QColor caption = prompter::clockCaptionColor(back).toQColor();
        setTextColor(Label5, caption);
        setTextColor(Label6, caption);
    }
    resetSurface(Picture3, layout_.cueStrip.width(), layout_.cueStrip.height(), back);
    // An opened speaker display takes its place from the layout and the editor's back colour.
    if (speaker_)
        speaker_->place(layout_.speaker, back);

    st.run.RunState = 3;
    const bool controls = S.FullScreenMode == 0;
    // All strip widgets follow FullScreenMode. Reset is hidden again so that only Start shows at
    // first.
    for (QWidget* w : stripControls())
        w->setVisible(controls);
    if (mirrored_)
        Command2->hide();
    if (ctx_.showEditor)
        ctx_.showEditor(false);
    view1_->show();
    // ShowCueArrow 1 shows the cue strip, and the speaker's cue strip too.
    setCueStripVisible(S.ShowCueArrow == 1);
    setGeometry(operatorScreen());
    show();

    placeCueArrow(layout_.cueArrowMin);
    startSliderAndSpeed();
    return true;
}

void TimedWindow::leaveRun()
{
    closeWindow();
}

void TimedWindow::Load()
{
    // On a failed setup the run is recorded as aborted and the window closes without running.
    if (!setUp()) {
        noteAbortedRun();
        leaveRun();
        return;
    }

    prompter::RunView view;
    view.showElapsed = [this](const QString& s) {
        elapsedText_ = s;
        showClock(Label1, elapsed, s);
    };
    view.showRemaining = [this](const QString& s) {
        remainingText_ = s;
        showClock(Label4, remaining, s);
    };
    view.drawCueArrow = [this] { drawCueArrow(); };
    view.keyDown = [this](int key) {
        int shift = 0;
        if (input_)
            timedKeyDown(*input_, key, shift);
    };
    view.leave = [this] { leaveRun(); };

    // The pacing reports states and durations to the window, which updates the strip's buttons,
    // bar and duration display.
    pacing_.showState = [this](TimedState s) { showState(s); };
    pacing_.showDuration = [this](int s) { showDuration(s); };

    makeRun(layout_.displayWidth, layout_.displayHeight, std::move(view));
    // Only the mirrored form copies rows mirrored. The run reaches pacing_ through a pointer,
    // which is why the destructor releases run_ first.
    run_->mirrorCopies = mirrored_;
    run_->pacing = &pacing_;
    orvello::AppState& st = ctx_.state;
    // TimedInput starts with the mirrored text area's full-screen shift; the normal form replaces
    // it with its own.
    input_ = std::make_unique<TimedInput>(
        TimedInput{st.settings, st.run, pacing_, *this, prompter::timedMirroredTextArea().fullScreenShiftX});
    if (!mirrored_)
        input_->fullScreenShiftX = prompter::normalTextArea().fullScreenShiftX;
    run_->run();
}

// ---- what the handlers ask of the window ---------------------------------

void TimedWindow::focusDisplay() { view1_->setFocus(); }
bool TimedWindow::displayVisible() { return view1_->isVisible(); }

void TimedWindow::setCueStripVisible(bool visible)
{
    view3_->setVisible(visible);
    if (speaker_)
        speaker_->setCueStripVisible(visible);
}

// Pending events are processed at once, so the strip is gone before the display moves.
void TimedWindow::hideControls()
{
    for (QWidget* w : stripControls())
        w->hide();
    ctx_.platform.eventPump.processPending();
}

// Shows every strip widget, then keeps only the Start or Reset state that fits awaitingStart. The
// duration bar shows only while awaiting Start.
void TimedWindow::showControls(bool awaitingStart)
{
    for (QWidget* w : stripControls())
        w->show();
    if (mirrored_) {
        Command1->setVisible(awaitingStart);
        Command2->setVisible(!awaitingStart);
    } else {
        Command1->control().setCaption(awaitingStart ? QStringLiteral("Start") : QStringLiteral("Reset"));
    }
    HScroll1->setVisible(awaitingStart);
}

// The cue strip moves first, then the display, with pending events processed after each move.
void TimedWindow::moveDisplayAndCueStrip(int dx, int dy)
{
    view3_->move(view3_->pos() + QPoint(dx, dy));
    ctx_.platform.eventPump.processPending();
    view1_->move(view1_->pos() + QPoint(dx, dy));
    ctx_.platform.eventPump.processPending();
}

void TimedWindow::setDisplayCursorDefault()
{
    ctx_.platform.cursor.setShape(*view1_, platform::CursorShape::Default);
}

} // namespace prompter_timed
