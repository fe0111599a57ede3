/*
 * Builds the setup window, a fixed-size frameless tool window whose thirteen button rows each
 * change one field of the shared Settings at once and rewrite the value label beside it. The
 * constructor lays out the buttons and labels, fills every label from the current settings, and
 * wires the clicks. It then adds the Esc and outside-close handling, which has to come after the
 * child widgets exist. Three buttons open Form3, Form12 or Form30 over this window; after each
 * returns, the window refreshes the affected label, takes focus back and carries out any close
 * request that arrived meanwhile. Every way out goes through exitWindow, which sets DialogDone so
 * that showSetupWindow's wait ends and the window is destroyed.
 */
#include "setup/form8.h"

#include "button_design/button_design.h"
#include "platform/system/blocked_close.h"
#include "platform/system/platform_services.h"
#include "setup/form12.h"
#include "setup/form3.h"
#include "setup/form30.h"
#include "setup/setup_settings.h"
#include "setup/window_parts.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>

#include <memory>
#include <utility>

namespace orvello {

namespace sl = setup::layout;

Form8::Form8(platform::Platform& platform, AppState& state, SetupWindowHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , platform_(platform)
    , state_(state)
    , host_(host)
{
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(pal);

    // k scales fonts, not places. At 96 DPI a pixel is 15 twips, so k is 1, buttons get 11 points
    // and labels 12. At 120 DPI a pixel is 12 twips, so k is 0.8, buttons get 9 points and labels
    // 9.6, which keeps text near the same pixel size inside the fixed-pixel layout.
    const double k = state_.screen.TwipsPerPixelX / 15;
    // 9200 × 8250 twips at k: the same pixels at any DPI.
    setFixedSize(sl::kWindow);

    const int buttonPoints = sl::buttonPointSize(k);
    // makeFlatButton applies its design at 11.25 points; the k-scaled size is then set on the
    // control afterwards.
    auto button = [&](const char* caption, const QRect& at) {
        auto* b = setup::makeFlatButton(this, QString::fromLatin1(caption), 11.25);
        b->setGeometry(at);
        b->control().setFontSize(short(buttonPoints));
        return b;
    };
    SetDisplayDefaults = button("Default Editor Settings", sl::fullRow(0));
    SetLineSpacing1 = button("Spacing -", sl::leftHalf(1));
    SetLineSpacing2 = button("Spacing +", sl::rightHalf(1));
    AutomaticLooping = button("Set Automatic Looping", sl::fullRow(2));
    FullScreenMode = button("Scroller Full Screen Mode", sl::fullRow(3));
    FirstDisplayLine = button("First Scroller Display Line", sl::fullRow(4));
    ScrollerTurbo = button("Scroller Turbo Mode", sl::fullRow(5));
    ScrollSpeedControl = button("Speed Control Mode", sl::fullRow(6));
    ConfigureController = button("Setup Speed Controller", sl::fullRow(7));
    Mirrordisplay = button("Configure Displays", sl::fullRow(8));
    TimedDisplay = button("Timed Display", sl::fullRow(9));
    CCSetup = button("Configure Closed Caption", sl::fullRow(10));
    DelayLess = button("Max Speed -", sl::leftHalf(11));
    DelayMore = button("Max Speed +", sl::rightHalf(11));
    ExitButton = button("Exit", sl::fullRow(12));
    // At a colour depth of 8 bits or less, each of the fifteen buttons listed by buttons() gets
    // the flat look.
    if (state_.screen.ColorDepth <= 8)
        for (vexel::VexelButton* b : buttons())
            useFlatLook(*b);

    const double labelPoints = sl::labelPointSize(k);
    // Rows whose labels are drawn black rather than in the window-text colour.
    auto label = [&](const QString& text, const QRect& at, bool black) {
        QLabel* l = setup::makeLabel(this, text, at, labelPoints);
        if (black) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::black);
            l->setPalette(p);
        }
        return l;
    };
    // Pointers to the named value-label members, indexed by row minus one, so the loop can create
    // each label and store it in its own field.
    const std::array<QLabel**, 11> values{&Label3, &Label7, &Label11, &Label15, &Label19, &Label23,
                                          &Label27, &Label31, &Label33, &Label39, &Label43};
    for (int row = 1; row <= 11; ++row) {
        // Rows 5 and 6 have both caption and value in black; rows 8 to 11 have only the value in
        // black. Row 3's caption alone carries a trailing space.
        const bool blackCaption = row == 5 || row == 6;
        const bool blackValue = row == 5 || row == 6 || row >= 8;
        const QString caption = row == 3 ? QStringLiteral(" Current Setting: ") : QStringLiteral(" Current Setting:");
        // Label rows match the button rows of the same number, so captionLabel(1) sits at y 68 +
        // 36 × 1 + 10 = 114, level with the spacing pair.
        captionLabels[std::size_t(row - 1)] = label(caption, sl::captionLabel(row), blackCaption);
        *values[std::size_t(row - 1)] = label(QString(), sl::valueLabel(row), blackValue);
    }

    // Filled before any click is connected, so the window opens showing the stored settings.
    fillValueLabels();

    Settings& s = state_.settings;
    connect(SetLineSpacing1, &vexel::VexelButton::Click, this, [this, &s] {
        setup::spacingLess(s);
        showLineSpacing();
    });
    connect(SetLineSpacing2, &vexel::VexelButton::Click, this, [this, &s] {
        setup::spacingMore(s);
        showLineSpacing();
    });
    connect(AutomaticLooping, &vexel::VexelButton::Click, this, [this, &s] {
        setup::toggleAutoLoop(s);
        Label7->setText(setup::autoLoopText(s));
    });
    connect(FullScreenMode, &vexel::VexelButton::Click, this, [this, &s] {
        setup::stepFullScreen(s);
        Label11->setText(setup::fullScreenText(s));
    });
    connect(FirstDisplayLine, &vexel::VexelButton::Click, this, [this, &s] {
        setup::stepFirstLine(s);
        Label15->setText(setup::firstLineText(s));
    });
    connect(ScrollerTurbo, &vexel::VexelButton::Click, this, [this, &s] {
        setup::toggleTurbo(s);
        Label19->setText(setup::turboText(s));
    });
    connect(ScrollSpeedControl, &vexel::VexelButton::Click, this, [this, &s] {
        setup::toggleSpeedRange(s);
        Label23->setText(setup::speedRangeText(s));
    });
    connect(Mirrordisplay, &vexel::VexelButton::Click, this, [this, &s] {
        // An unknown mode gives no words here, and the label then keeps the text it had.
        if (auto words = setup::stepDisplayMode(s))
            Label31->setText(*words);
    });
    connect(TimedDisplay, &vexel::VexelButton::Click, this, [this, &s] {
        setup::toggleTimedDisplay(s);
        Label33->setText(setup::timedDisplayText(s));
    });
    connect(DelayLess, &vexel::VexelButton::Click, this, [this, &s] {
        setup::maxSpeedLess(s);
        Label43->setText(setup::maxSpeedText(s));
    });
    connect(DelayMore, &vexel::VexelButton::Click, this, [this, &s] {
        setup::maxSpeedMore(s);
        Label43->setText(setup::maxSpeedText(s));
    });
    // These four have their own handlers because they open another window or end this one rather
    // than flip a single value.
    connect(ConfigureController, &vexel::VexelButton::Click, this, &Form8::configureController);
    connect(SetDisplayDefaults, &vexel::VexelButton::Click, this, &Form8::editorDefaults);
    connect(CCSetup, &vexel::VexelButton::Click, this, &Form8::closedCaptions);
    connect(ExitButton, &vexel::VexelButton::Click, this, &Form8::exitWindow);
    // The Esc filter is installed only on widgets that exist at this call, so it has to follow the
    // creation of every button and label.
    setup::previewEscape(*this, [this] { exitWindow(); });

    centreOnDialogArea(*this, platform_.screens);
    // Close requests from outside are routed to outsideCloseWhenFree, so one that arrives while a
    // sub-window is open can be held and answered later.
    blockedCloses_ = std::make_unique<platform::BlockedCloseRequests>(*this, [this] { outsideCloseWhenFree(); });
    platform_.eventPump.processPending();
}

Form8::~Form8() = default;

void Form8::outsideCloseWhenFree()
{
    // Qt drops the close while Form3, Form12 or Form30 is open over the
    // window: it waits for that window to close.
    if (blockedCloses_->blocked())
        closeWaiting_ = true;
    else
        close();
}

void Form8::answerWaitingClose()
{
    // std::exchange clears the flag while reading it, so a held close is carried out only once.
    if (std::exchange(closeWaiting_, false))
        close();
}

// DelayMore comes before DelayLess here, unlike the layout order. After the constructor has run,
// none of the fifteen pointers is null.
std::array<vexel::VexelButton*, 15> Form8::buttons() const
{
    return {SetDisplayDefaults, SetLineSpacing1, SetLineSpacing2, AutomaticLooping, FullScreenMode,
            FirstDisplayLine, ScrollerTurbo, ScrollSpeedControl, ConfigureController, Mirrordisplay,
            TimedDisplay, CCSetup, DelayMore, DelayLess, ExitButton};
}

void Form8::fillValueLabels()
{
    Settings& s = state_.settings;
    showLineSpacing();
    Label7->setText(setup::autoLoopText(s));
    Label11->setText(setup::fullScreenText(s));
    Label15->setText(setup::firstLineText(s));
    Label19->setText(setup::turboText(s));
    Label23->setText(setup::speedRangeText(s));
    Label27->setText(setup::speedControllerText(s.SpeedController));
    Label31->setText(setup::loadDisplayMode(s).value_or(QString()));
    Label33->setText(setup::timedDisplayText(s));
    Label39->setText(setup::closedCaptionSummary(s));
    Label43->setText(setup::maxSpeedText(s));
}

void Form8::showLineSpacing()
{
    Label3->setText(lineSpacingText(state_.settings.LineSpacingIndex));
}

void Form8::showModal()
{
    show();
    activateWindow();
    SetDisplayDefaults->setFocus();
}

// The inner block destroys Form3 before the setting is read back. HandControllerInUse is therefore
// derived from whatever controller Form3 stored, and Label27 shows that controller.
void Form8::configureController()
{
    {
        Form3 controller(platform_, state_, this);
        controller.run();
    }
    setup::deriveHandController(state_.settings);
    Label27->setText(setup::speedControllerText(state_.settings.SpeedController));
    activateWindow();
    answerWaitingClose();
}

// Form12 takes the editor's font and size lists from the host. No label is refreshed afterwards,
// since none of this window's labels shows editor defaults.
void Form8::editorDefaults()
{
    {
        Form12 defaults(platform_, state_, host_.editorFontNames, host_.editorFontSizes, this);
        defaults.run();
    }
    activateWindow();
    answerWaitingClose();
}

void Form8::closedCaptions()
{
    {
        Form30 captions(platform_, state_, this);
        captions.run();
    }
    // Only the caption row is rewritten. closedCaptionSummary may also clamp the caption fields
    // Form30 left and store them back.
    Label39->setText(setup::closedCaptionSummary(state_.settings));
    activateWindow();
    answerWaitingClose();
}

void Form8::exitWindow()
{
    // closeEvent also calls this method. The guard stops a second request from setting DialogDone
    // or returning to the editor twice; hide() itself raises no closeEvent.
    if (closed_)
        return;
    closed_ = true;
    hide();
    // Any non-zero DialogDone is what ends waitUntilDone in showSetupWindow.
    state_.dialog.DialogDone = 1;
    // returnToEditor may be left empty; it is called only when it is set.
    if (host_.returnToEditor)
        host_.returnToEditor();
}

void Form8::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The heading in the band above the first row.
    QPainter p(this);
    // A fixed 34-pixel font, unlike the k-scaled labels, suits the fixed band it is centred in:
    // 613 pixels wide and kTop, 68 pixels, high.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(34);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, sl::kBackground.width(), sl::kTop), Qt::AlignCenter,
               QStringLiteral("OrvelloLite Display Setup"));
}

void Form8::closeEvent(QCloseEvent* event)
{
    // Closed from outside: the same as Exit.
    exitWindow();
    // Accepted even when Exit has already hidden the window, so the close always goes ahead.
    event->accept();
}

void showSetupWindow(platform::Platform& platform, AppState& state, SetupWindowHost& host)
{
    // Reset first, because a 1 left by an earlier run would end the wait before this window could
    // be used.
    state.dialog.DialogDone = 0;
    auto window = std::make_unique<Form8>(platform, state, host);
    window->showModal();
    setup::waitUntilDone(platform, [&] { return state.dialog.DialogDone != 0; });
    // The window lives until the wait ends and is destroyed here, before the function returns.
    window.reset();
}

} // namespace orvello
