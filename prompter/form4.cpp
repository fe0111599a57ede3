#include "prompter/form4.h"

#include "platform/numbers.h"
#include "platform/surface/surface_view.h"
#include "platform/system/platform_services.h"
#include "prompter/artwork.h"
#include "prompter/font_fitting.h"
#include "prompter/form23.h"
#include "prompter/input_adapter.h"
#include "prompter/input_keys.h"
#include "prompter/line_printer.h"
#include "prompter/script_lines.h"
#include "prompter/speaker_mirror.h"
#include "prompter/speaker_script.h"
#include "startup/monitors.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSpinBox>
#include <QSignalBlocker>

namespace prompter {

namespace {

QLabel* label(QWidget* parent, const QString& text, Qt::Alignment align, double points, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(align);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    l->hide();
    return l;
}

QLabel* picture(QWidget* parent, const QImage& image)
{
    auto* l = new QLabel(parent);
    l->setPixmap(QPixmap::fromImage(image));
    l->resize(image.size());
    l->hide();
    return l;
}

} // namespace

Form4::Form4(Form4Context context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , ctx_(std::move(context))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    view1_ = new platform::SurfaceView(this);
    view1_->setSurface(&Picture1);
    view1_->hide();
    view3_ = new platform::SurfaceView(this);
    view3_->setSurface(&Picture3);
    view3_->hide();

    Label1 = label(this, QStringLiteral("00:00"), Qt::AlignCenter, 12, true);
    Label4 = label(this, QStringLiteral("00:00"), Qt::AlignCenter, 12, true);
    Label6 = label(this, QStringLiteral("Elapsed:"), Qt::AlignRight | Qt::AlignVCenter, 8.25, true);
    Label5 = label(this, QStringLiteral("Remaining:"), Qt::AlignRight | Qt::AlignVCenter, 8.25, true);
    // The clocks keep the desktop's window colours whatever the script's
    // background, which the window itself takes on.
    for (QLabel* l : {Label1, Label4}) {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
        l->setPalette(p);
    }
    Picture4 = picture(this, forwardIcon());
    Picture5 = picture(this, reverseIcon());
    Picture6 = picture(this, speedBarSkin(true));
    Image1 = picture(Picture6, speedKnob());
    Image1->show();

    Vscroll1 = new QScrollBar(Qt::Vertical, this);
    Vscroll1->hide();
    connect(Vscroll1, &QScrollBar::valueChanged, this, [this](int v) {
        if (run_)
            run_->sliderChanged(v);
    });

    Vscroll2 = new QSpinBox(this);
    Vscroll2->hide();
    connect(Vscroll2, &QSpinBox::valueChanged, this, [this](int v) {
        cueArrowValue_ = v;
        drawCueArrow();
    });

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

Form4::~Form4()
{
    view1_->setSurface(nullptr);
    view3_->setSurface(nullptr);
}

QWidget* Form4::displayView() const { return view1_; }

void Form4::drawCueArrow()
{
    prompter::drawCueArrow(Picture3, cueArrowValue_);
    ctx_.state.settings.CueArrowTop = std::int16_t(cueArrowValue_);
    if (speaker_)
        speaker_->mirror().copyCueStrip(Picture3);
    view1_->setFocus();
}

void Form4::placeControls()
{
    const ControlStripLayout& c = layout_.controls;
    Picture4->move(c.directionIcons.topLeft());
    Picture5->move(c.directionIcons.topLeft());
    Picture6->setGeometry(c.speedBar);
    Label6->setGeometry(c.elapsedCaption);
    Label5->setGeometry(c.remainingCaption);
    Label1->setGeometry(c.elapsedClock);
    Label4->setGeometry(c.remainingClock);
    Command3->setGeometry(c.exitButton);
    for (QLabel* l : {Label1, Label4}) {
        QFont f = l->font();
        f.setPointSizeF(c.clockPointSize);
        l->setFont(f);
    }
    for (QLabel* l : {Label5, Label6}) {
        QFont f = l->font();
        f.setPointSizeF(c.captionPointSize);
        l->setFont(f);
    }
    view1_->setGeometry(layout_.display);
    Vscroll1->setGeometry(layout_.slider);
    view3_->setGeometry(layout_.cueStrip);
}

bool Form4::setUp()
{
    orvello::AppState& st = ctx_.state;
    orvello::Settings& S = st.settings;
    platform::Platform& plat = ctx_.platform;

    orvello::GetMonitorRect(1, st.commandLine, plat.screens, st.MonitorRect);
    const QSize d1(st.MonitorRect.Width, st.MonitorRect.Height);
    st.MonitorRect = {};
    orvello::GetMonitorRect(2, st.commandLine, plat.screens, st.MonitorRect);
    const QSize d2(st.MonitorRect.Width, st.MonitorRect.Height);
    if (display2Missing(S.DisplayMode, d2)) {
        platform::MessageBoxRequest m;
        m.title = QStringLiteral("Display 2 Not Available");
        m.text = QStringLiteral("I can only detect 1 available display.  Please enable Display 2 using the Display "
                                "Properties Settings menu.");
        m.icon = platform::MessageIcon::Critical;
        plat.dialogs.messageBox(m);
        return false;
    }
    if (ctx_.setEditorRedraw)
        ctx_.setEditorRedraw(false);
    if (st.screen.HighColorDisplay == 1)
        Command3->control().setColorScheme(3);
    if (st.screen.ColorDepth <= 8) {
        Command3->control().setSoftBevel(true);
        Command3->control().setButtonType(7);
    }
    st.run.JogKeysEnabled = 1;
    st.run.ScrollStep = std::int16_t(scrollStepFor(S.TurboScroll == 1));
    Picture6->setPixmap(QPixmap::fromImage(speedBarSkin(S.SpeedFullRange == 1)));

    const bool two = S.DisplayMode != 0;
    const platform::Color back = ctx_.editor.backColor();
    if (two) {
        orvello::GetMonitorRect(2, st.commandLine, plat.screens, st.MonitorRect);
        st.SpeakerRect = st.MonitorRect;
        const QRect r(st.SpeakerRect.Left, st.SpeakerRect.Top, st.SpeakerRect.Width, st.SpeakerRect.Height);
        speaker_ = std::make_unique<SpeakerScriptM>(r, Picture2);
        speaker_->show();
    }

    LayoutInput in;
    in.screenWidth = int(st.screen.ScreenWidthPixels);
    in.screenHeight = int(st.screen.ScreenHeightPixels);
    in.twipsPerPixel = st.screen.TwipsPerPixelX;
    in.editorWidth = double(platform::floorInt(st.screen.ScaleX * (640 - S.PrompterWidth)));
    in.twoDisplays = two;
    in.display1 = d1;
    in.display2 = d2;
    in.speakerRect = QRect(st.SpeakerRect.Left, st.SpeakerRect.Top, st.SpeakerRect.Width, st.SpeakerRect.Height);
    in.fullScreen = S.FullScreenMode != 0;
    layout_ = prompterLayout(in);
    placeControls();
    Picture1.resize(layout_.display.width(), layout_.display.height());
    Picture1.setBackground(back);
    Picture1.clear();

    if (S.HandControllerInUse == 1 || S.SpeedController == 20 || S.SpeedController == 21) {
        const QPoint tl = layout_.display.topLeft();
        plat.cursor.confine({tl.x(), tl.y(), tl.x() + layout_.display.width(), tl.y() + layout_.display.height()});
        plat.cursor.setShape(*view1_, platform::CursorShape::Hidden);
    }

    // The magnified script.
    const int dpi = int(plat.screens.logicalDpiY());
    SurfaceTextWidth width(dpi);
    const FontFit fit = fitScript(ctx_.scriptRtf.toStdString(), width.function(), screenFitFactor(in),
                                  ctx_.editor.defaultFontName());
    rtb2.setTextRtf(QByteArray::fromStdString(fit.rescaledRtf));
    rtb2.setBackColor(back);
    ctx_.editor.setSelStart(0);

    // The tables.
    {
        Form23 f23;
        RichTextScriptLines lines(ctx_.editor);
        lineCount_ = std::max(1, scriptExtent(lines).lineCount);
        MeasureInput mi;
        mi.target = ProcessingTarget::Normal;
        mi.lineCount = lineCount_;
        mi.magnification = fit.magnification;
        mi.lineSpacingIndex = int(S.LineSpacingIndex);
        mi.displayHeight = layout_.display.height();
        mi.groupSeparator = QLocale().groupSeparator();
        tables_ = f23.measure(lines, surfaceTextHeight(dpi), mi, plat.eventPump);
    }
    plat.eventPump.processPending();
    ctx_.editor.setSelStart(0);

    Picture2.resize(in.screenWidth, 1);
    Picture2.setBackground(back);
    Picture2.clear();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back.toQColor());
    setPalette(pal);
    const QColor caption = clockCaptionColor(back).toQColor();
    for (QLabel* l : {Label5, Label6}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, caption);
        l->setPalette(p);
    }
    Picture3.resize(layout_.cueStrip.width(), layout_.cueStrip.height());
    Picture3.setBackground(back);
    Picture3.clear();
    S.ShowCueArrow = 0;
    view3_->hide();
    if (speaker_)
        speaker_->place(layout_.speaker, back);

    st.run.RunState = 3;
    const bool controls = S.FullScreenMode == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{Command3, Picture6, Label1, Label4, Label5, Label6, Vscroll1})
        w->setVisible(controls);
    Picture4->setVisible(controls);
    Picture5->hide();
    if (S.SpeedController == 20 || S.SpeedController == 21) {
        Command3->hide();
        Vscroll2->hide();
    }
    if (ctx_.showEditor)
        ctx_.showEditor(false);
    view1_->show();
    setGeometry(0, 0, in.screenWidth, in.screenHeight);
    show();

    {
        const QSignalBlocker block(Vscroll2);
        Vscroll2->setRange(0, std::max(0, layout_.cueArrowMin));
        Vscroll2->setGeometry(layout_.cueStrip.x(), layout_.cueStrip.y(), layout_.cueStrip.width(), 24);
    }
    cueArrowValue_ = clampCueArrowTop(S.CueArrowTop, layout_.cueArrowMin);
    {
        const QSignalBlocker block(Vscroll2);
        Vscroll2->setValue(cueArrowValue_);
    }
    drawCueArrow();

    {
        const QSignalBlocker block(Vscroll1);
        Vscroll1->setRange(0, platform::clampToInt16(lineCount_));
        Vscroll1->setPageStep(sliderLargeChange(lineCount_));
        Vscroll1->setValue(0);
    }
    // As startSpeed, keeping a wheel's fraction.
    double speed = S.ScrollSpeed;
    if (S.SpeedFullRange == 1 && speed > 127)
        speed = 255 - speed;
    S.ScrollSpeed = std::clamp(speed, 0.0, 255.0);
    return true;
}

void Form4::leaveRun()
{
    const orvello::Settings& S = ctx_.state.settings;
    if (S.SpeedController == 20 || S.SpeedController == 21) {
        ctx_.platform.cursor.release();
        ctx_.platform.cursor.setShape(*view1_, platform::CursorShape::Default);
    }
    speaker_.reset();
    hide();
    if (ctx_.showEditor)
        ctx_.showEditor(true);
}

void Form4::Load()
{
    orvello::AppState& st = ctx_.state;
    if (!setUp()) {
        st.run.StopLine = abortedStopLine(st.run.StartFromCursor != 0, st.run.StartLine,
                                          std::max(1, ctx_.editor.lineCount()));
        leaveRun();
        return;
    }
    printer_ = std::make_unique<RichTextLinePrinter>(rtb2, tables_, int(st.screen.ScreenWidthPixels),
                                                     layout_.display.width(), st.screen.TwipsPerPixelY);
    if (ctx_.appearance)
        printer_->setAntialias(ctx_.appearance->FontSmoothing && ctx_.appearance->FontSmoothingType != 0);

    RunView view;
    view.showElapsed = [this](const QString& s) { Label1->setText(s); };
    view.showRemaining = [this](const QString& s) { Label4->setText(s); };
    view.showDirection = [this](bool forward) {
        Picture4->setVisible(forward);
        Picture5->setVisible(!forward);
    };
    view.showSliderValue = [this](int v) {
        const QSignalBlocker block(Vscroll1);
        Vscroll1->setValue(v);
    };
    view.focusDisplay = [this] { view1_->setFocus(); };
    view.drawCueArrow = [this] { drawCueArrow(); };
    view.keyDown = [this](int key) {
        int shift = 0;
        prompter::keyDown(*input_, key, shift);
    };
    view.leave = [this] { leaveRun(); };

    platform::Platform& plat = ctx_.platform;
    run_ = std::make_unique<PrompterRun>(
        PrompterRun::Services{plat.clock, plat.eventPump, plat.joystick},
        PrompterRun::Surfaces{Picture1, Picture2, speaker_ ? &speaker_->mirror() : nullptr}, *printer_, tables_,
        st.settings, st.run, ctx_.memory,
        RunGeometry{layout_.display.width(), layout_.display.height(), int(st.screen.ScreenWidthPixels)}, view);
    run_->lineCount = lineCount_;
    run_->sliderMax = Vscroll1->maximum();
    run_->runStartLine = runStartLine(st.run.StartFromCursor != 0, st.run.StartLine, lineCount_);
    run_->scriptBackColor = ctx_.editor.backColor();
    startInput();
    run_->run();
}

void Form4::startInput()
{
    orvello::AppState& st = ctx_.state;
    platform::Platform& plat = ctx_.platform;
    input_ = std::make_unique<InputContext>(InputContext{st.settings, st.run, ctx_.memory.input, run_->EndWaitState,
                                                         st.dialog.LastSearchText, *this, plat.clock,
                                                         plat.eventPump, plat.cursor});
    adapter_ = std::make_unique<InputAdapter>(*input_);
    adapter_->watchWindow(this, [this] { return run_ != nullptr; });
    adapter_->watchDisplay(view1_);
    adapter_->watchControlBar(Picture6);
    adapter_->watchKnob(Image1);
    adapter_->watchExitButton(Command3);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label4, view3_, Picture4, Picture5})
        adapter_->watchFocusControl(w);
    PlaceSpeedKnob(*input_);
}

QWidget* Form4::controlBarView() const { return Picture6; }
QWidget* Form4::speedKnobView() const { return Image1; }
QWidget* Form4::exitButtonView() const { return Command3; }

// ---- what the input maps ask of the window -------------------------------

void Form4::focusDisplay() { view1_->setFocus(); }

void Form4::moveSpeedKnob(float left) { Image1->move(int(platform::nearestInt(left)), 3); }

void Form4::showDirectionIcons(bool forward, bool reverse)
{
    Picture4->setVisible(forward);
    Picture5->setVisible(reverse);
}

int Form4::lineSliderValue() { return Vscroll1->value(); }
int Form4::lineSliderMax() { return Vscroll1->maximum(); }

void Form4::setLineSliderValue(int value)
{
    if (value < Vscroll1->minimum() || value > Vscroll1->maximum())
        return;
    const QSignalBlocker block(Vscroll1);
    Vscroll1->setValue(value);
    // Under the guard the change handler only takes the value; the caller jumps.
    run_->ScrollChangeGuard = 1;
    run_->sliderChanged(value);
    run_->ScrollChangeGuard = 0;
}

void Form4::JumpToLine() { run_->JumpToLine(); }
void Form4::startElapsedClock() { run_->startElapsedClock(); }

int Form4::findAgain(const QString& text)
{
    const int line = run_->strip().line; // 1-based, -1 before the first
    const std::size_t index = std::size_t(std::max(0, line - 1));
    const int start = index < tables_.lineTable.size() ? tables_.lineTable[index].start : 0;
    return findAgainInEditor(ctx_.editor, start, text);
}

void Form4::hideControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Command3, Picture6, Label1, Label4, Label5, Label6, Picture4,
                                                      Picture5, Vscroll1, Vscroll2})
        w->hide();
}

void Form4::showControls()
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{Picture6, Label1, Label4, Label5, Label6, Picture4, Picture5, Vscroll1})
        w->show();
}

void Form4::showExitControls()
{
    Command3->show();
    Vscroll2->show();
}

void Form4::moveDisplay(int dx, int dy) { view1_->move(view1_->pos() + QPoint(dx, dy)); }
void Form4::moveMarginStrip(int dx, int dy) { view3_->move(view3_->pos() + QPoint(dx, dy)); }

void Form4::setDisplayCursor(platform::CursorShape shape) { ctx_.platform.cursor.setShape(*view1_, shape); }

platform::ScreenRect Form4::displayScreenRect()
{
    const QPoint tl = view1_->mapToGlobal(QPoint(0, 0));
    return {tl.x(), tl.y(), tl.x() + view1_->width(), tl.y() + view1_->height()};
}

} // namespace prompter
