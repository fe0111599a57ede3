#include "prompter_mirrored/form20.h"

#include "platform/numbers.h"
#include "platform/surface/surface_view.h"
#include "platform/system/platform_services.h"
#include "prompter/artwork.h"
#include "prompter/font_fitting.h"
#include "prompter/form23.h"
#include "prompter/input_adapter.h"
#include "prompter/input_keys.h"
#include "prompter/layout.h"
#include "prompter/line_printer.h"
#include "prompter/script_lines.h"
#include "prompter_mirrored/form6.h"
#include "prompter_mirrored/mirrored_artwork.h"
#include "startup/monitors.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>

namespace prompter_mirrored {

namespace {

QLabel* picture(QWidget* parent, const QImage& image)
{
    auto* l = new QLabel(parent);
    l->setPixmap(QPixmap::fromImage(image));
    l->resize(image.size());
    l->hide();
    return l;
}

platform::SurfaceView* surfaceView(QWidget* parent, platform::Surface* s)
{
    auto* v = new platform::SurfaceView(parent);
    v->setSurface(s);
    return v;
}

bool handController(const orvello::Settings& S) { return prompter::isHandController(S.SpeedController); }

platform::Color fromQColor(const QColor& c) { return platform::Color::fromRgb(c.red(), c.green(), c.blue()); }

} // namespace

Form20::Form20(Form20Context context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , ctx_(std::move(context))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    view1_ = surfaceView(this, &Picture1);
    view1_->hide();
    view3_ = surfaceView(this, &Picture3);
    view3_->hide();

    Statuspic = new QWidget(this);
    Statuspic->hide();
    ElapsedTime = surfaceView(Statuspic, &elapsed.visible);
    Remainingtime = surfaceView(Statuspic, &remaining.visible);
    Picture11 = picture(Statuspic, QImage());
    Picture12 = picture(Statuspic, QImage());
    Picture11->show();
    Picture12->show();

    Picture4 = picture(this, prompter::forwardIcon());
    Picture5 = picture(this, prompter::reverseIcon());
    Picture7 = picture(this, QImage());
    Picture6 = picture(this, mirroredSpeedBarSkin(true));
    Image1 = picture(Picture6, prompter::speedKnob());
    Image1->show();

    Vscroll1 = new QScrollBar(Qt::Vertical, this);
    Vscroll1->hide();
    connect(Vscroll1, &QScrollBar::valueChanged, this, [this](int v) {
        if (run_)
            run_->sliderChanged(v);
    });
    // This window draws no cue arrow: the control only holds its range.
    Vscroll2 = new QSpinBox(this);
    Vscroll2->hide();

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
    view1_->setSurface(nullptr);
    view3_->setSurface(nullptr);
    ElapsedTime->setSurface(nullptr);
    Remainingtime->setSurface(nullptr);
}

QWidget* Form20::displayView() const { return view1_; }
QWidget* Form20::marginStripView() const { return view3_; }
QWidget* Form20::controlBarView() const { return Picture6; }
QWidget* Form20::speedKnobView() const { return Image1; }
QWidget* Form20::exitButtonView() const { return Command3; }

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

void Form20::holdCursor()
{
    const QRect d = layout_.text.display;
    ctx_.platform.cursor.confine({d.left(), d.top(), d.left() + d.width(), d.top() + d.height()});
    ctx_.platform.cursor.setShape(*view1_, platform::CursorShape::Hidden);
}

void Form20::setUp()
{
    orvello::AppState& st = ctx_.state;
    orvello::Settings& S = st.settings;
    platform::Platform& plat = ctx_.platform;

    if (ctx_.setEditorRedraw)
        ctx_.setEditorRedraw(false);
    if (st.screen.HighColorDisplay == 1)
        Command3->control().setColorScheme(3);
    if (st.screen.ColorDepth <= 8) {
        Command3->control().setSoftBevel(true);
        Command3->control().setButtonType(7);
    }
    NewBookmarkCount = 0;
    st.run.JogKeysEnabled = 1;
    st.run.ScrollStep = std::int16_t(prompter::scrollStepFor(S.TurboScroll == 1));
    Picture6->setPixmap(QPixmap::fromImage(mirroredSpeedBarSkin(S.SpeedFullRange == 1)));
    // Display 1 only; the window covers the whole primary screen below anyway.
    orvello::GetMonitorRect(1, st.commandLine, plat.screens, st.MonitorRect);

    // The clocks keep the desktop's window colours, so they stay readable on
    // any script background.
    const QPalette desktop = QApplication::palette();
    for (MirroredClock* clock : {&elapsed, &remaining}) {
        clock->setBackground(fromQColor(desktop.color(QPalette::Window)));
        clock->ink = fromQColor(desktop.color(QPalette::WindowText));
        clock->source.setDpi(int(plat.screens.logicalDpiY()));
        clock->source.clear();
        clock->source.drawText(0, 0, QStringLiteral("00:00"), clock->ink);
        clock->copy();
    }

    prompter::LayoutInput in;
    in.screenWidth = int(st.screen.ScreenWidthPixels);
    in.screenHeight = int(st.screen.ScreenHeightPixels);
    in.twipsPerPixel = st.screen.TwipsPerPixelX;
    in.editorWidth = double(platform::floorInt(st.screen.ScaleX * (640 - S.PrompterWidth)));
    in.fullScreen = S.FullScreenMode != 0;
    layout_ = mirroredLayout(in);
    placeControls();
    const platform::Color back = ctx_.editor.backColor();
    Picture1.resize(layout_.text.displayWidth, layout_.text.displayHeight);
    Picture1.setBackground(back);
    Picture1.clear();

    // The magnified script and its tables.
    const int dpi = int(plat.screens.logicalDpiY());
    prompter::SurfaceTextWidth width(dpi);
    const prompter::FontFit fit = prompter::fitScript(ctx_.scriptRtf.toStdString(), width.function(),
                                                      prompter::screenFitFactor(in), ctx_.editor.defaultFontName());
    rtb2.setTextRtf(QByteArray::fromStdString(fit.rescaledRtf));
    rtb2.setBackColor(back);
    ctx_.editor.setSelStart(0);
    {
        prompter::Form23 f23;
        prompter::RichTextScriptLines lines(ctx_.editor);
        lineCount_ = std::max(1, prompter::scriptExtent(lines).lineCount);
        prompter::MeasureInput mi;
        mi.target = prompter::ProcessingTarget::Mirrored;
        mi.lineCount = lineCount_;
        mi.magnification = fit.magnification;
        mi.lineSpacingIndex = int(S.LineSpacingIndex);
        mi.displayHeight = layout_.text.displayHeight;
        mi.groupSeparator = QLocale().groupSeparator();
        tables_ = f23.measure(lines, prompter::surfaceTextHeight(dpi), mi, plat.eventPump);
    }
    plat.eventPump.processPending();
    ctx_.editor.setSelStart(0);

    Picture2.resize(in.screenWidth, 1);
    Picture2.setBackground(back);
    Picture2.clear();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back.toQColor());
    setPalette(pal);
    const platform::Color caption = prompter::clockCaptionColor(back);
    Picture11->setPixmap(QPixmap::fromImage(mirrorWriting(QStringLiteral("Elapsed:"), 11, caption)));
    Picture12->setPixmap(QPixmap::fromImage(mirrorWriting(QStringLiteral("Remaining:"), 11, caption)));
    view1_->show();

    Picture3.resize(layout_.text.cueStrip.width(), layout_.text.cueStrip.height());
    Picture3.setBackground(back);
    Picture3.clear();
    view3_->setVisible(S.ShowCueArrow == 1);
    Picture4->show();
    {
        const QSignalBlocker block(Vscroll2);
        Vscroll2->setRange(0, std::max(0, layout_.text.cueArrowMin));
    }

    st.run.RunState = 3;
    const bool controls = S.FullScreenMode == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{Command3, Picture6, Picture4, Statuspic, Vscroll1})
        w->setVisible(controls);
    Picture5->hide();
    Picture7->hide();
    Vscroll2->hide();
    if (handController(S))
        Command3->hide();
    if (ctx_.showEditor)
        ctx_.showEditor(false);
    setGeometry(0, 0, in.screenWidth, in.screenHeight);
    show();

    // No arrow is drawn, but the settings file keeps the clamped position.
    S.CueArrowTop = std::int16_t(prompter::clampCueArrowTop(S.CueArrowTop, layout_.text.cueArrowMin));
    {
        const QSignalBlocker block(Vscroll1);
        Vscroll1->setRange(0, platform::clampToInt16(lineCount_));
        Vscroll1->setPageStep(prompter::sliderLargeChange(lineCount_));
        Vscroll1->setValue(0);
    }
    double speed = S.ScrollSpeed;
    if (S.SpeedFullRange == 1 && speed > 127)
        speed = 255 - speed;
    S.ScrollSpeed = std::clamp(speed, 0.0, 255.0);
    if (handController(S))
        holdCursor();
}

void Form20::leaveRun()
{
    orvello::AppState& st = ctx_.state;
    if (NewBookmarkCount > 0) {
        Form6 question(st.screen, AddBookmarksAnswer);
        question.showModal(QRect(0, 0, int(st.screen.ScreenWidthPixels), int(st.screen.ScreenHeightPixels)));
        if (AddBookmarksAnswer == 1) {
            // The insertion is an edit of the script like any other.
            st.editor.SuppressEditorEvents = 0;
            const int n = std::min<int>(NewBookmarkCount, int(NewBookmarkLines.size()));
            for (int i = 0; i < n; ++i) {
                ctx_.editor.setSelStart(ctx_.editor.lineIndex(NewBookmarkLines[std::size_t(i)]));
                ctx_.editor.setSelLength(0);
                ctx_.editor.replaceSelection(QStringLiteral("^"));
            }
        }
    }
    if (handController(st.settings)) {
        ctx_.platform.cursor.release();
        ctx_.platform.cursor.setShape(*view1_, platform::CursorShape::Default);
    }
    hide();
    if (ctx_.showEditor)
        ctx_.showEditor(true);
}

void Form20::Load()
{
    orvello::AppState& st = ctx_.state;
    setUp();
    printer_ = std::make_unique<prompter::RichTextLinePrinter>(rtb2, tables_, int(st.screen.ScreenWidthPixels),
                                                               layout_.text.displayWidth, st.screen.TwipsPerPixelY);
    if (ctx_.appearance)
        printer_->setAntialias(ctx_.appearance->FontSmoothing && ctx_.appearance->FontSmoothingType != 0);

    prompter::RunView view;
    view.showElapsed = [this](const QString& s) { elapsed.show(s); };
    view.showRemaining = [this](const QString& s) { remaining.show(s); };
    view.showDirection = [this](bool forward) {
        Picture4->setVisible(forward);
        Picture5->setVisible(!forward);
    };
    view.showSliderValue = [this](int v) {
        const QSignalBlocker block(Vscroll1);
        Vscroll1->setValue(v);
    };
    view.focusDisplay = [this] { view1_->setFocus(); };
    view.keyDown = [this](int key) {
        int shift = 0;
        prompter::keyDown(*input_, key, shift);
    };
    view.leave = [this] { leaveRun(); };

    platform::Platform& plat = ctx_.platform;
    run_ = std::make_unique<prompter::PrompterRun>(
        prompter::PrompterRun::Services{plat.clock, plat.eventPump, plat.joystick},
        prompter::PrompterRun::Surfaces{Picture1, Picture2, nullptr}, *printer_, tables_, st.settings, st.run,
        ctx_.memory,
        prompter::RunGeometry{layout_.text.displayWidth, layout_.text.displayHeight,
                              int(st.screen.ScreenWidthPixels)},
        view);
    run_->mirrorCopies = true;
    run_->clocksZeroAtStartAndExit = false;
    run_->lineCount = lineCount_;
    run_->sliderMax = Vscroll1->maximum();
    run_->runStartLine = prompter::runStartLine(st.run.StartFromCursor != 0, st.run.StartLine, lineCount_);
    run_->scriptBackColor = ctx_.editor.backColor();
    startInput();
    run_->run();
}

void Form20::startInput()
{
    orvello::AppState& st = ctx_.state;
    platform::Platform& plat = ctx_.platform;
    input_ = std::make_unique<prompter::InputContext>(prompter::InputContext{
        st.settings, st.run, ctx_.memory.input, run_->EndWaitState, st.dialog.LastSearchText, *this, plat.clock,
        plat.eventPump, plat.cursor, prompter::InputLayout::mirrored()});
    adapter_ = std::make_unique<prompter::InputAdapter>(*input_);
    adapter_->watchWindow(this, [this] { return run_ != nullptr; });
    adapter_->watchDisplay(view1_);
    adapter_->watchControlBar(Picture6);
    adapter_->watchKnob(Image1);
    adapter_->watchExitButton(Command3);
    for (QWidget* w : std::initializer_list<QWidget*>{view3_, Picture4, Picture5})
        adapter_->watchFocusControl(w);
    prompter::PlaceSpeedKnob(*input_);
}

// ---- what the input maps ask of the window -------------------------------

void Form20::focusDisplay() { view1_->setFocus(); }

void Form20::moveSpeedKnob(float left) { Image1->move(int(platform::nearestInt(left)), 4); }

void Form20::showDirectionIcons(bool forward, bool reverse)
{
    Picture4->setVisible(forward);
    Picture5->setVisible(reverse);
}

int Form20::lineSliderValue() { return Vscroll1->value(); }
int Form20::lineSliderMax() { return Vscroll1->maximum(); }

void Form20::setLineSliderValue(int value)
{
    if (value < Vscroll1->minimum() || value > Vscroll1->maximum())
        return;
    const QSignalBlocker block(Vscroll1);
    Vscroll1->setValue(value);
    run_->ScrollChangeGuard = 1;
    run_->sliderChanged(value);
    run_->ScrollChangeGuard = 0;
}

void Form20::JumpToLine() { run_->JumpToLine(); }
void Form20::startElapsedClock() { run_->startElapsedClock(); }

int Form20::findAgain(const QString& text)
{
    const int line = run_->strip().line;
    const std::size_t index = std::size_t(std::max(0, line - 1));
    const int start = index < tables_.lineTable.size() ? tables_.lineTable[index].start : 0;
    return prompter::findAgainInEditor(ctx_.editor, start, text);
}

void Form20::hideControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Command3, Picture6, Picture7, Picture4, Picture5, Vscroll1,
                                                      Vscroll2, Statuspic})
        w->hide();
}

void Form20::showControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Picture6, Picture4, Picture5, Vscroll1, Statuspic})
        w->show();
}

void Form20::showExitControls()
{
    // The cue position control stays hidden: this window has no cue arrow.
    Command3->show();
    Vscroll2->hide();
}

void Form20::moveDisplay(int dx, int dy) { view1_->move(view1_->pos() + QPoint(dx, dy)); }
void Form20::moveMarginStrip(int dx, int dy) { view3_->move(view3_->pos() + QPoint(dx, dy)); }

void Form20::setDisplayCursor(platform::CursorShape shape) { ctx_.platform.cursor.setShape(*view1_, shape); }

platform::ScreenRect Form20::displayScreenRect()
{
    const QPoint tl = view1_->mapToGlobal(QPoint(0, 0));
    return {tl.x(), tl.y(), tl.x() + view1_->width(), tl.y() + view1_->height()};
}

} // namespace prompter_mirrored
