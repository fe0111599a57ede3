/*
 * Builds and runs the untimed prompter window. The constructor creates the clocks, direction
 * icons, the speed bar with its knob, the sliders and a hidden Exit button. setUp finds the
 * displays, computes a PrompterLayout, places every control, prepares the script and shows the
 * window. Load then hands the run a RunView of callbacks and starts it; if setUp fails, it records
 * an aborted run and leaves through leaveRun.
 */
#include "prompter/form4.h"

#include "platform/surface/surface_view.h"
#include "platform/system/platform_services.h"
#include "prompter/artwork.h"
#include "prompter_engine/input_keys.h"
#include "prompter/speaker_script.h"
#include "prompter/up_down.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

namespace prompter {

Form4::Form4(Form4Context context, QWidget* parent)
    : UntimedWindowBase(std::move(context), Style{3, true}, parent)
{
    Label1 = textLabel(this, QStringLiteral("00:00"), Qt::AlignCenter, 12);
    Label4 = textLabel(this, QStringLiteral("00:00"), Qt::AlignCenter, 12);
    Label6 = textLabel(this, QStringLiteral("Elapsed:"), Qt::AlignRight | Qt::AlignVCenter, 8.25);
    Label5 = textLabel(this, QStringLiteral("Remaining:"), Qt::AlignRight | Qt::AlignVCenter, 8.25);
    // The clocks keep the desktop's window colours whatever the script's
    // background, which the window itself takes on.
    const QColor window = QApplication::palette().color(QPalette::Window);
    for (QLabel* l : {Label1, Label4})
        setTextColor(l, QApplication::palette().color(QPalette::WindowText), &window);
    // Both direction icons are made here; placeControls puts them at the same point, and
    // showDirection shows one at a time.
    Picture4 = picture(this, forwardIcon());
    Picture5 = picture(this, reverseIcon());
    Picture6 = picture(this, speedBarSkin(true));
    // The knob's parent is the speed bar, so its position is measured from the bar's left edge.
    Image1 = picture(Picture6, speedKnob());
    Image1->show();

    makeSliders(true, true);

    Command3 = new vexel::VexelButton(this);
    vexel::Vexel& exit = Command3->control();
    exit.setButtonType(7);
    exit.setCaption(QStringLiteral("Exit"));
    exit.setFontName(QStringLiteral("Arial"));
    exit.setFontSize(18);
    exit.setFontBold(true);
    exit.setColorScheme(2);
    exit.setBackColor(15790320);
    exit.setForeColor(0);
    exit.setShowFocusRect(false);
    Command3->hide();
}

std::vector<QWidget*> Form4::clockControls() const { return {Label1, Label4, Label5, Label6}; }

void Form4::placeControls()
{
    // Every geometry comes from layout_, so this must run only after setUp has filled it from
    // prompterLayout.
    const ControlStripLayout& c = layout_.controls;
    Picture4->move(c.directionIcons.topLeft());
    Picture5->move(c.directionIcons.topLeft());
    Picture6->setGeometry(c.speedBar);
    Label6->setGeometry(c.elapsedCaption);
    Label5->setGeometry(c.remainingCaption);
    Label1->setGeometry(c.elapsedClock);
    Label4->setGeometry(c.remainingClock);
    Command3->setGeometry(c.exitButton);
    for (QLabel* l : {Label1, Label4})
        setPointSize(l, c.clockPointSize);
    for (QLabel* l : {Label5, Label6})
        setPointSize(l, c.captionPointSize);
    view1_->setGeometry(layout_.display);
    Vscroll1->setGeometry(layout_.slider);
    view3_->setGeometry(layout_.cueStrip);
}

bool Form4::setUp()
{
    orvello::AppState& st = ctx_.state;
    orvello::Settings& S = st.settings;

    QSize d1, d2;
    // Without the displays no run can start, and false makes Load record an aborted run and leave.
    if (!findDisplays(true, d1, d2))
        return false;
    if (ctx_.setEditorRedraw)
        ctx_.setEditorRedraw(false);
    fitButtonToScreen(Command3);
    st.run.JogKeysEnabled = 1;
    // The scroll step follows TurboScroll. The bar skin is redrawn for the full or split range the
    // settings name, replacing the full-range skin the constructor drew.
    st.run.ScrollStep = std::int16_t(scrollStepFor(S.TurboScroll == 1));
    Picture6->setPixmap(QPixmap::fromImage(speedBarSkin(S.SpeedFullRange == 1)));

    const bool two = S.DisplayMode != orvello::OneDisplay;
    const platform::Color back = ctx_.editor.backColor();
    // The speaker's window opens before the layout is computed, but it is placed only after the
    // script is prepared, using layout_.speaker.
    if (two)
        openSpeaker();

    LayoutInput in = screenInput();
    addDisplays(in, two, d1, d2);
    layout_ = prompterLayout(in);
    placeControls();
    resetSurface(Picture1, layout_.display.width(), layout_.display.height(), back);

    if (S.HandControllerInUse == 1 || orvello::isHandController(S.SpeedController))
        holdCursor(layout_.display);

    prepareScript(in, ProcessingTarget::Normal, layout_.display.height());
    const QColor caption = clockCaptionColor(back).toQColor();
    for (QLabel* l : {Label5, Label6})
        setTextColor(l, caption);
    resetSurface(Picture3, layout_.cueStrip.width(), layout_.cueStrip.height(), back);
    // The cue arrow is switched off and its strip hidden at set-up, though the strip's surface is
    // still sized to the layout.
    S.ShowCueArrow = 0;
    view3_->hide();
    if (speaker_)
        speaker_->place(layout_.speaker, back);

    st.run.RunState = 3;
    // The control strip shows only outside full-screen mode. Of the two direction icons, only the
    // forward one starts visible.
    const bool controls = S.FullScreenMode == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{Command3, Picture6, Label1, Label4, Label5, Label6, Vscroll1})
        w->setVisible(controls);
    Picture4->setVisible(controls);
    Picture5->hide();
    // With a hand controller, Exit and Vscroll2 are hidden even outside full-screen mode.
    if (orvello::isHandController(S.SpeedController)) {
        Command3->hide();
        Vscroll2->hide();
    }
    if (ctx_.showEditor)
        ctx_.showEditor(false);
    view1_->show();
    setGeometry(operatorScreen());
    show();

    placeCueArrow(layout_.cueArrowMin);
    Vscroll2->setGeometry(layout_.controls.cueControl);
    startSliderAndSpeed();
    return true;
}

void Form4::leaveRun()
{
    const orvello::Settings& S = ctx_.state.settings;
    if (orvello::isHandController(S.SpeedController))
        releaseCursor();
    closeWindow();
}

void Form4::Load()
{
    if (!setUp()) {
        noteAbortedRun();
        leaveRun();
        return;
    }
    RunView view;
    view.showElapsed = [this](const QString& s) { Label1->setText(s); };
    view.showRemaining = [this](const QString& s) { Label4->setText(s); };
    view.showDirection = [this](bool forward) {
        Picture4->setVisible(forward);
        Picture5->setVisible(!forward);
    };
    view.drawCueArrow = [this] { drawCueArrow(); };
    view.keyDown = [this](int key) {
        // No modifier reaches the key map from here: shift is always 0.
        int shift = 0;
        prompter::keyDown(*input(), key, shift);
    };
    view.leave = [this] { leaveRun(); };
    makeRun(layout_.display.width(), layout_.display.height(), std::move(view));
    startInput(InputLayout{}, {Label1, Label4, view3_, Picture4, Picture5});
    // run() holds control until the operator leaves, which comes back through view.leave into
    // leaveRun.
    run_->run();
}

} // namespace prompter
