#include "prompter/form4.h"

#include "platform/numbers.h"
#include "platform/surface/surface_view.h"
#include "platform/system/platform_services.h"
#include "prompter/artwork.h"
#include "prompter/font_fitting.h"
#include "prompter/form23.h"
#include "prompter/line_printer.h"
#include "prompter/script_lines.h"
#include "prompter/speaker_mirror.h"
#include "prompter/speaker_script.h"
#include "startup/monitors.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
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
    view1_->setFocusPolicy(Qt::StrongFocus);
    view1_->installEventFilter(this);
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
    connect(Command3, &vexel::VexelButton::MouseDown, this, [this](short&, short&, float&, float&) {
        if (input_)
            input_->exitButton();
        else
            ctx_.state.run.ExitRequest = 1;
    });
}

Form4::~Form4()
{
    view1_->setSurface(nullptr);
    view3_->setSurface(nullptr);
}

QWidget* Form4::displayView() const { return view1_; }

void Form4::forwardKeyDown(int keyCode, int shift)
{
    if (input_) {
        input_->keyDown(keyCode, shift);
        return;
    }
    if (keyCode == platform::vk::Escape)
        ctx_.state.run.ExitRequest = 1;
}

bool Form4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view1_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const platform::VirtualKey k = platform::toVirtualKey(*static_cast<QKeyEvent*>(event));
            forwardKeyDown(k.code, k.shift);
            return true;
        }
        case QEvent::KeyRelease:
            if (input_) {
                const platform::VirtualKey k = platform::toVirtualKey(*static_cast<QKeyEvent*>(event));
                input_->keyUp(k.code, k.shift);
            }
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (input_) {
                const auto* m = static_cast<QMouseEvent*>(event);
                const int button = (m->buttons() & Qt::LeftButton ? 1 : 0) | (m->buttons() & Qt::RightButton ? 2 : 0)
                                   | (m->buttons() & Qt::MiddleButton ? 4 : 0) | (m->button() == Qt::LeftButton ? 1 : 0)
                                   | (m->button() == Qt::RightButton ? 2 : 0) | (m->button() == Qt::MiddleButton ? 4 : 0);
                const Qt::KeyboardModifiers mods = m->modifiers();
                const int shift = (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0)
                                  | (mods & Qt::AltModifier ? 4 : 0);
                const QPoint p = m->position().toPoint();
                if (event->type() == QEvent::MouseButtonPress)
                    input_->mouseDown(button, shift, p.x(), p.y());
                else if (event->type() == QEvent::MouseMove)
                    input_->mouseMove(button, shift, p.x(), p.y());
                else
                    input_->mouseUp(button, shift, p.x(), p.y());
            }
            return true;
        case QEvent::Wheel:
            if (input_)
                input_->wheel(int(platform::toWheelTurn(*static_cast<QWheelEvent*>(event)).amount));
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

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
    Image1->move(int(knobLeft(speedIndex(S.ScrollSpeed))), 3);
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
    view.keyDown = [this](int key) { forwardKeyDown(key, 0); };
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
    run_->run();
}

} // namespace prompter
