/*
 * Sets up the frameless, full-screen prompter window and prepares it for a run. Picture1 (the
 * scrolling text) and Picture3 (the cue strip) are shown through surface views that one presenter
 * puts out, timed by the platform clock. A caller first sizes the displays with findDisplays,
 * screenInput and addDisplays. prepareScript then fits the fonts, loads the magnified script into
 * rtb2 and measures the line tables, and makeRun builds the printer and the PrompterRun over those
 * tables and surfaces. UntimedWindowBase adds the input context and adapter, and the callbacks its
 * input maps use. The window and the run both read and write ctx_.state's settings and run
 * variables, and leaving always passes through ExitRequest before closeWindow.
 */
#include "prompter/prompter_window.h"

#include "platform/numbers.h"
#include "platform/surface/surface_view.h"
#include "platform/system/key_handoff.h"
#include "platform/system/platform_services.h"
#include "prompter/artwork.h"
#include "prompter_engine/font_fitting.h"
#include "prompter/form23.h"
#include "prompter_engine/input_adapter.h"
#include "prompter_engine/input_keys.h"
#include "prompter_engine/line_printer.h"
#include "prompter/line_slider.h"
#include "prompter_engine/script_lines.h"
#include "prompter_engine/speaker_mirror.h"
#include "prompter/speaker_script.h"
#include "prompter/start_prompter.h"
#include "shared_state/display_geometry.h"
#include "shared_state/monitors.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalBlocker>

namespace prompter {

// Qt::Window keeps the widget a top-level window even when a parent is given, and it has no frame.
PrompterWindowBase::PrompterWindowBase(Form4Context context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , ctx_(std::move(context))
{
    // The window stays black until prepareScript gives it the script's back colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    view1_ = surfaceView(this, &Picture1);
    // The scrolling text moves on the screen; only its new rows are sent.
    view1_->setDrawsOnScreen(true);
    view1_->hide();
    view3_ = surfaceView(this, &Picture3);
    view3_->hide();
    platform::Clock& clock = ctx_.platform.clock;
    // Clock ticks become nanoseconds by a whole-number tick length, worked out first: at a
    // frequency of 10,000,000 a tick is 100 ns, so 5 ticks give 500. The lambda holds a reference
    // to the platform's clock, so the clock must outlive presenter_.
    presenter_.setTimeSource([&clock] { return clock.counter() * (1'000'000'000 / clock.frequency()); });
    presenter_.add(view1_);
    presenter_.add(view3_);
}

PrompterWindowBase::~PrompterWindowBase()
{
    // The run holds the surfaces and the derived window's pacing.
    run_.reset();
    // The views are Qt children and outlive the surface members, which are destroyed before the
    // QWidget base. Detaching here stops them from pointing at Picture1 and Picture3 once those
    // are gone.
    view1_->setSurface(nullptr);
    view3_->setSurface(nullptr);
}

QWidget* PrompterWindowBase::displayView() const { return view1_; }

// The view is owned by its Qt parent; the surface is only referred to, not owned.
platform::SurfaceView* PrompterWindowBase::surfaceView(QWidget* parent, platform::Surface* s)
{
    auto* v = new platform::SurfaceView(parent);
    v->setSurface(s);
    return v;
}

// Returns a hidden label of exactly the image's size; the parent owns it.
QLabel* PrompterWindowBase::picture(QWidget* parent, const QImage& image)
{
    auto* l = new QLabel(parent);
    l->setPixmap(QPixmap::fromImage(image));
    l->resize(image.size());
    l->hide();
    return l;
}

// Returns a hidden label in bold Arial at the given point size; the parent owns it.
QLabel* PrompterWindowBase::textLabel(QWidget* parent, const QString& text, Qt::Alignment align, double points)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(align);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(true);
    l->setFont(f);
    l->hide();
    return l;
}

// With back null, only the text colour changes and the label's own background fill is left as it
// was.
void PrompterWindowBase::setTextColor(QLabel* l, const QColor& fore, const QColor* back)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, fore);
    if (back) {
        l->setAutoFillBackground(true);
        p.setColor(QPalette::Window, *back);
    }
    l->setPalette(p);
}

void PrompterWindowBase::setPointSize(QLabel* l, double points)
{
    QFont f = l->font();
    f.setPointSizeF(points);
    l->setFont(f);
}

// The slider exists before any run does, so the handler checks run_; without sliderJumps, dragging
// it does not move the script.
void PrompterWindowBase::makeSliders(bool sliderJumps, bool drawsCueArrow)
{
    Vscroll1 = new LineSlider(Qt::Vertical, this);
    Vscroll1->hide();
    if (sliderJumps)
        connect(Vscroll1, &QScrollBar::valueChanged, this, [this](int v) {
            if (run_)
                run_->sliderChanged(v);
        });
    // Vscroll2 sets the cue arrow's height; each change redraws the arrow and stores it in
    // settings.
    Vscroll2 = new platform::UpDown(this);
    Vscroll2->hide();
    if (drawsCueArrow)
        connect(Vscroll2, &platform::UpDown::valueChanged, this, [this](int v) {
            cueArrowValue_ = v;
            drawCueArrow();
        });
}

// d1 is display 1's size: the command-line screen if one is given, or else the visible part of
// monitor 1. Only in two-display mode with display 2 missing does it warn and return false.
// Afterwards st.MonitorRect holds display 2's rectangle whenever withDisplay2 is set.
bool PrompterWindowBase::findDisplays(bool withDisplay2, QSize& d1, QSize& d2)
{
    orvello::AppState& st = ctx_.state;
    platform::Platform& plat = ctx_.platform;
    orvello::GetMonitorRect(1, st.commandLine, plat.screens, st.MonitorRect);
    d1 = commandLineScreen().value_or(shownPart(st.MonitorRect)).size();
    if (!withDisplay2)
        return true;
    // The second query starts from an empty rectangle rather than display 1's.
    st.MonitorRect = {};
    orvello::GetMonitorRect(2, st.commandLine, plat.screens, st.MonitorRect);
    d2 = shownPart(st.MonitorRect).size();
    if (st.settings.DisplayMode == orvello::OneDisplay
        || !orvello::display2Missing(st.MonitorRect, st.commandLine, orvello::screenLayoutOf(plat.screens)))
        return true;
    platform::MessageBoxRequest m;
    m.title = QString::fromLatin1(orvello::display2MissingTitle);
    m.text = QString::fromLatin1(orvello::display2MissingText);
    m.icon = platform::MessageIcon::Critical;
    plat.dialogs.messageBox(m);
    return false;
}

// The two checks are independent, so a low-depth screen that also reports high colour gets both
// changes.
void PrompterWindowBase::fitButtonToScreen(vexel::VexelButton* button) const
{
    const orvello::ScreenMetrics& screen = ctx_.state.screen;
    if (screen.HighColorDisplay == 1)
        button->control().setColorScheme(3);
    if (screen.ColorDepth <= 8) {
        button->control().setSoftBevel(true);
        button->control().setButtonType(7);
    }
}

// The visible part of display 2 is stored in SpeakerRect, which addDisplays reads later. The
// speaker window's close goes through requestLeave, so it ends the run the same way the operator's
// window does.
void PrompterWindowBase::openSpeaker()
{
    orvello::AppState& st = ctx_.state;
    orvello::GetMonitorRect(2, st.commandLine, ctx_.platform.screens, st.MonitorRect);
    const QRect r = shownPart(st.MonitorRect);
    st.SpeakerRect = {r.left(), r.top(), r.width(), r.height()};
    speaker_ = std::make_unique<SpeakerScriptM>(r, Picture2);
    speaker_->setCloseRequest([this] { requestLeave(); });
    speaker_->presentWith(presenter_);
    speaker_->show();
}

// editorWidth example: a 1280-pixel command-line screen gives a scale of 2.0, and a PrompterWidth
// of 40 gives floor(2.0 × 600) = 1200.
LayoutInput PrompterWindowBase::screenInput() const
{
    const orvello::AppState& st = ctx_.state;
    const QRect screen = operatorScreen();
    LayoutInput in;
    in.screenWidth = screen.width();
    in.screenHeight = screen.height();
    in.twipsPerPixel = st.screen.TwipsPerPixelX;
    // On display 1 the editor's column is reckoned as on a screen of its
    // width, so the text area and the fitted fonts keep to display 1.
    in.editorWidth = double(platform::floorInt(layoutScaleX() * (640 - st.settings.PrompterWidth)));
    in.fullScreen = st.settings.FullScreenMode != 0;
    return in;
}

// This copies SpeakerRect as it stands, so in two-display mode openSpeaker must run first.
void PrompterWindowBase::addDisplays(LayoutInput& in, bool two, QSize d1, QSize d2) const
{
    const orvello::DisplayRect& s = ctx_.state.SpeakerRect;
    in.twoDisplays = two;
    in.display1 = d1;
    in.display2 = d2;
    in.speakerRect = QRect(s.Left, s.Top, s.Width, s.Height);
}

void PrompterWindowBase::resetSurface(platform::Surface& s, int width, int height, platform::Color back)
{
    s.resize(width, height);
    s.setBackground(back);
    s.clear();
}

// This must come before makeRun: it fills rtb2 and tables_, which the printer and the run are
// built over.
void PrompterWindowBase::prepareScript(const LayoutInput& in, ProcessingTarget target, int displayHeight)
{
    const orvello::Settings& S = ctx_.state.settings;
    platform::Platform& plat = ctx_.platform;
    const platform::Color back = ctx_.editor.backColor();

    const int dpi = int(plat.screens.logicalDpiY());
    // The editor's own idle layout waits until the first frame is up (it
    // would run at every event the processing window lets through).
    layoutHold_ = std::make_unique<IdleLayoutHold>(ctx_.editor);
    {
        // The processing window shows from the start: magnifying a long
        // script takes a while before the measurement begins.
        Form23 f23;
        f23.move(operatorScreen().center() - f23.rect().center());
        // The rows are the editor's lines at the scale the script is fitted
        // to. For display 1 of the command line that is a screen of its own
        // width, whatever zoom the editor has on the primary screen; its
        // lines stay as it wraps them.
        const RichTextScriptLines lines =
            commandLineScreen() ? RichTextScriptLines(ctx_.editor, runZoomNumerator(layoutScaleX()) / 10.0)
                                : RichTextScriptLines(ctx_.editor);
        // At least one row, so an empty script still gives the slider and the measurement one
        // line.
        lineCount_ = std::max(1, measuredLineCount(lines));
        const QString groupSeparator = QLocale().groupSeparator();
        f23.open(lineCount_, groupSeparator, plat.eventPump);

        SurfaceTextWidth width(dpi);
        const FontFit fit = fitScript(std::string_view(ctx_.scriptRtf.constData(), std::size_t(ctx_.scriptRtf.size())),
                                      width.function(), screenFitFactor(in), ctx_.editor.defaultFontName(),
                                      columnLimit(in, ctx_.editor.lineWidth(), dpi));
        // Read in place: a long script is not copied once more.
        const QByteArray magnified = QByteArray::fromRawData(fit.rescaledRtf.data(), qsizetype(fit.rescaledRtf.size()));
        // Each progress step pumps pending events and returns true, so loading goes on while the
        // processing window keeps repainting.
        rtb2.setTextRtf(magnified, [&plat](qint64, qint64) {
            plat.eventPump.processPending();
            return true;
        });
        // The tab stops grow with the fonts, so that tabbed text keeps its columns.
        rtb2.setTabStopDistance(ctx_.editor.tabStopDistance() * fit.textScale);
        rtb2.setBackColor(back);
        // Text without a colour of its own shows as the editor shows it.
        rtb2.setDefaultColor(ctx_.editor.defaultColor());
        ctx_.editor.setSelStart(0);

        MeasureInput mi;
        mi.target = target;
        mi.lineCount = lineCount_;
        mi.magnification = fit.magnification;
        mi.lineSpacingIndex = int(S.LineSpacingIndex);
        mi.displayHeight = displayHeight;
        mi.groupSeparator = groupSeparator;
        // tables_ holds the measured line positions that the printer, the run and findAgain index
        // into.
        tables_ = f23.measure(lines, surfaceTextHeight(dpi), mi, plat.eventPump);
    }
    plat.eventPump.processPending();
    ctx_.editor.setSelStart(0);

    // Picture2 starts one row high at the full screen width; the window's palette changes from
    // black to the script's back colour.
    resetSurface(Picture2, in.screenWidth, 1, back);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back.toQColor());
    setPalette(pal);
}

// Both the range and the value are set with signals blocked, so the valueChanged handler does not
// draw. The arrow is then drawn once, and a negative minimum gives a range of 0 to 0.
void PrompterWindowBase::placeCueArrow(int cueArrowMin)
{
    {
        const QSignalBlocker block(Vscroll2);
        Vscroll2->setRange(0, std::max(0, cueArrowMin));
    }
    cueArrowValue_ = clampCueArrowTop(ctx_.state.settings.CueArrowTop, cueArrowMin);
    {
        const QSignalBlocker block(Vscroll2);
        Vscroll2->setValue(cueArrowValue_);
    }
    drawCueArrow();
}

void PrompterWindowBase::startSliderAndSpeed()
{
    {
        const QSignalBlocker block(Vscroll1);
        // The range is 0 to the line count, clamped to the 16-bit range; makeRun reads this
        // maximum as sliderMax.
        Vscroll1->setRange(0, platform::clampToInt16(lineCount_));
        Vscroll1->setPageStep(sliderLargeChange(lineCount_));
        Vscroll1->setValue(0);
    }
    // As startSpeed, keeping a wheel's fraction.
    orvello::Settings& S = ctx_.state.settings;
    double speed = S.ScrollSpeed;
    // On the full range, speeds above 127 fold back: 200 becomes 55 and 127 stays 127. The result
    // is kept as a double and clamped to 0–255.
    if (S.SpeedFullRange == 1 && speed > 127)
        speed = 255 - speed;
    S.ScrollSpeed = std::clamp(speed, 0.0, 255.0);
}

void PrompterWindowBase::noteAbortedRun()
{
    orvello::RunVariables& run = ctx_.state.run;
    // The editor's line count is taken as at least 1 when the stop line is worked out.
    run.StopLine = abortedStopLine(run.StartFromCursor != 0, run.StartLine, std::max(1, ctx_.editor.lineCount()));
}

// Until closeWindow sets left_, a close is refused and turned into a leave request, so the run
// ends by its own path.
void PrompterWindowBase::closeEvent(QCloseEvent* event)
{
    if (left_) {
        event->accept();
        return;
    }
    event->ignore();
    requestLeave();
}

void PrompterWindowBase::requestLeave()
{
    // After the window has left, further requests do nothing; ExitRequest == 1 is also what the
    // input adapter's leaving check reads.
    if (!left_) {
        ctx_.state.run.ExitRequest = 1;
        platform::KeyHandOff::windowLeaving(*this);
    }
}

// The idle hold is released before the editor is shown, and left_ is set first so that any close
// event from here on is accepted.
void PrompterWindowBase::closeWindow()
{
    layoutHold_.reset();
    left_ = true;
    speaker_.reset();
    // The editor is up before this window goes: the keyboard passes straight
    // to it, and nothing typed meanwhile reaches no window.
    if (ctx_.showEditor)
        ctx_.showEditor(true);
    hide();
}

void PrompterWindowBase::makeRun(int displayWidth, int displayHeight, RunView view)
{
    orvello::AppState& st = ctx_.state;
    const int screenWidth = operatorScreen().width();
    // The printer refers to rtb2 and tables_, so prepareScript must have filled them.
    printer_ = std::make_unique<RichTextLinePrinter>(rtb2, tables_, screenWidth, displayWidth,
                                                     st.screen.TwipsPerPixelY);
    if (ctx_.appearance)
        printer_->setAntialias(ctx_.appearance->FontSmoothing && ctx_.appearance->FontSmoothingType != 0);

    // Signals are blocked so that the run's own slider updates are not sent back into
    // sliderChanged.
    view.showSliderValue = [this](int v) {
        const QSignalBlocker block(Vscroll1);
        Vscroll1->setValue(v);
    };
    view.focusDisplay = [this] {
        view1_->setFocus();
        // The run's start point has drawn the display: the first frame goes
        // out now (or at the next refresh, or once the window is exposed),
        // and only then may the editor's idle layout go on.
        if (layoutHold_ && layoutHold_->holding()) {
            layoutHold_->releaseAfterPaint(view1_);
            // A view that draws on its own window gets no paint for a
            // presented frame; meanwhile the held work would keep every wait
            // of the run awake.
            if (presenter_.presentIfDue() && view1_->drawsOnScreen())
                layoutHold_->release();
        }
    };
    view.present = [this] { presenter_.presentIfDue(); };

    platform::Platform& plat = ctx_.platform;
    // The run refers to the printer, the surfaces and the speaker mirror, with null when no
    // speaker window is open; run_ must be reset before any of them goes.
    run_ = std::make_unique<PrompterRun>(
        PrompterRun::Services{plat.clock, plat.eventPump, plat.joystick},
        PrompterRun::Surfaces{Picture1, Picture2, speaker_ ? &speaker_->mirror() : nullptr}, *printer_, tables_,
        st.settings, st.run, ctx_.memory, RunGeometry{displayWidth, displayHeight, screenWidth}, view);
    run_->lineCount = lineCount_;
    // This reads the slider's current maximum, so startSliderAndSpeed must have set its range
    // before.
    run_->sliderMax = Vscroll1->maximum();
    run_->runStartLine = runStartLine(st.run.StartFromCursor != 0, st.run.StartLine, lineCount_);
    run_->scriptBackColor = ctx_.editor.backColor();
}

// Without a command-line screen, this is the primary screen's origin with the size from
// ScreenMetrics.
QRect PrompterWindowBase::operatorScreen() const
{
    if (const std::optional<QRect> given = commandLineScreen())
        return *given;
    const platform::ScreenRect r = ctx_.platform.screens.primaryRect();
    const orvello::ScreenMetrics& m = ctx_.state.screen;
    return {r.left, r.top, int(m.ScreenWidthPixels), int(m.ScreenHeightPixels)};
}

std::optional<QRect> PrompterWindowBase::commandLineScreen() const
{
    const orvello::AppState& st = ctx_.state;
    return orvello::commandLineOperatorDisplay(st.commandLine, orvello::screenLayoutOf(ctx_.platform.screens),
                                               st.settings.DisplayMode == orvello::TwoDisplays);
}

// The layout is reckoned on a 640-unit width: a 1920-pixel command-line screen gives 3.0.
double PrompterWindowBase::layoutScaleX() const
{
    if (const std::optional<QRect> given = commandLineScreen())
        return given->width() / 640.0;
    return ctx_.state.screen.ScaleX;
}

QRect PrompterWindowBase::shownPart(const orvello::DisplayRect& display) const
{
    return orvello::shownPart(orvello::toQRect(display), orvello::screenLayoutOf(ctx_.platform.screens));
}

// The display rectangle is relative to the operator screen; shifting it by that screen's origin
// makes it global. confine takes left, top, right and bottom, and the cursor is hidden over the
// display.
void PrompterWindowBase::holdCursor(const QRect& display)
{
    const QRect d = display.translated(operatorScreen().topLeft());
    ctx_.platform.cursor.confine({d.left(), d.top(), d.left() + d.width(), d.top() + d.height()});
    ctx_.platform.cursor.setShape(*view1_, platform::CursorShape::Hidden);
}

void PrompterWindowBase::releaseCursor()
{
    ctx_.platform.cursor.release();
    ctx_.platform.cursor.setShape(*view1_, platform::CursorShape::Default);
}

// The height is stored in settings as a 16-bit value and the strip is copied to the speaker's
// mirror. Focus then returns to the display so that keys keep reaching the run's input.
void PrompterWindowBase::drawCueArrow()
{
    paintCueArrow(Picture3, cueArrowValue_);
    ctx_.state.settings.CueArrowTop = std::int16_t(cueArrowValue_);
    if (speaker_)
        speaker_->mirror().copyCueStrip(Picture3);
    view1_->setFocus();
}

// This forwards to the free function that paints the arrow onto the cue strip.
void PrompterWindowBase::paintCueArrow(platform::Surface& cueStrip, int top) { prompter::drawCueArrow(cueStrip, top); }

// ---- the untimed windows ---------------------------------------------------

UntimedWindowBase::UntimedWindowBase(Form4Context context, Style style, QWidget* parent)
    : PrompterWindowBase(std::move(context), parent)
    , style_(style)
{
}

UntimedWindowBase::~UntimedWindowBase() = default;

QWidget* UntimedWindowBase::forwardIconView() const { return Picture4; }
QWidget* UntimedWindowBase::reverseIconView() const { return Picture5; }
QWidget* UntimedWindowBase::controlBarView() const { return Picture6; }
QWidget* UntimedWindowBase::speedKnobView() const { return Image1; }
QWidget* UntimedWindowBase::exitButtonView() const { return Command3; }

// run_ must already exist, because its EndWaitState is bound into the context. The memory's input
// state is told a run is starting before the context is built.
void UntimedWindowBase::startInput(InputLayout layout, std::initializer_list<QWidget*> focusControls)
{
    orvello::AppState& st = ctx_.state;
    platform::Platform& plat = ctx_.platform;
    ctx_.memory.input.runStarting();
    input_ = std::make_unique<InputContext>(InputContext{st.settings, st.run, ctx_.memory.input, run_->EndWaitState,
                                                         st.dialog.LastSearchText, *this, plat.clock,
                                                         plat.eventPump, plat.cursor, layout});
    // The map's run-active check reads run_, so it turns false once the run is reset.
    adapter_ = std::make_unique<InputAdapter>(untimedInputMap(*input_, [this] { return run_ != nullptr; }));
    adapter_->setLeaving([this] { return ctx_.state.run.ExitRequest == 1; });
    adapter_->watchWindow(this);
    adapter_->watchDisplay(view1_);
    adapter_->watchControlBar(Picture6);
    adapter_->watchKnob(Image1);
    adapter_->watchExitButton(Command3);
    for (QWidget* w : focusControls)
        adapter_->watchFocusControl(w);
    PlaceSpeedKnob(*input_);
}

// ---- what the input maps ask of the window -------------------------------

void UntimedWindowBase::focusDisplay() { view1_->setFocus(); }

// The float position is rounded to the nearest pixel; the knob's top is fixed by the style.
void UntimedWindowBase::moveSpeedKnob(float left) { Image1->move(int(platform::nearestInt(left)), style_.knobTop); }

void UntimedWindowBase::showDirectionIcons(bool forward, bool reverse)
{
    Picture4->setVisible(forward);
    Picture5->setVisible(reverse);
}

int UntimedWindowBase::lineSliderMax() { return Vscroll1->maximum(); }
// This is one less than the run's top line.
int UntimedWindowBase::shownTopLine() { return run_->topLine() - 1; }

// Out-of-range values are ignored: with a maximum of 500, a value of 600 changes nothing.
void UntimedWindowBase::setLineSliderValue(int value)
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

void UntimedWindowBase::JumpToLine() { run_->JumpToLine(); }
void UntimedWindowBase::startElapsedClock() { run_->startElapsedClock(); }

int UntimedWindowBase::findAgain(const QString& text)
{
    const int line = run_->strip().line; // 1-based, -1 before the first
    const std::size_t index = std::size_t(std::max(0, line - 1));
    const int start = index < tables_.lineTable.size() ? tables_.lineTable[index].start : 0;
    return findAgainInEditor(ctx_.editor, start, text);
}

void UntimedWindowBase::hideControls()
{
    // The clock controls are hidden together with the fixed set.
    for (QWidget* w : std::initializer_list<QWidget*>{Command3, Picture6, Picture4, Picture5, Vscroll1, Vscroll2})
        w->hide();
    for (QWidget* w : clockControls())
        w->hide();
}

void UntimedWindowBase::showControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Picture6, Vscroll1})
        w->show();
    // One icon, for the direction the script runs (or was just asked to run)
    // in: a change asked for while the controls were hidden is still pending.
    const orvello::RunVariables& run = ctx_.state.run;
    // A pending reverse request wins, then a pending forward request; without either, any
    // direction other than -1 counts as forward.
    const bool forward = run.ReverseRequest != 0 ? false : run.ForwardRequest != 0 ? true : run.Direction != -1;
    showDirectionIcons(forward, !forward);
    for (QWidget* w : clockControls())
        w->show();
}

void UntimedWindowBase::showExitControls()
{
    Command3->show();
    // Without a cue arrow the position control stays hidden.
    Vscroll2->setVisible(style_.cueArrowControl);
}

// Both move by an offset from where the view is now, not to an absolute place.
void UntimedWindowBase::moveDisplay(int dx, int dy) { view1_->move(view1_->pos() + QPoint(dx, dy)); }
void UntimedWindowBase::moveMarginStrip(int dx, int dy) { view3_->move(view3_->pos() + QPoint(dx, dy)); }

void UntimedWindowBase::setDisplayCursor(platform::CursorShape shape) { ctx_.platform.cursor.setShape(*view1_, shape); }

// The display's global rectangle, with right and bottom worked out as left plus width and top plus
// height.
platform::ScreenRect UntimedWindowBase::displayScreenRect()
{
    const QPoint tl = view1_->mapToGlobal(QPoint(0, 0));
    return {tl.x(), tl.y(), tl.x() + view1_->width(), tl.y() + view1_->height()};
}

} // namespace prompter
