/*
 * Builds the fixed 640 by 480 controller set-up window: a painted background, a column of six
 * choice buttons, a jog panel parked below the visible area, and a panel of radio buttons that is
 * laid out but never moved into view. Clicks are handed to logic_, a ControllerSetup built on the
 * settings, and the window only moves the jog panel with showPanel and mirrors the list
 * selections. run shows the window and processes events until logic_ reports it has finished.
 * Exit, Esc and a close from outside all call logic_.exit.
 */
#include "setup/form3.h"

#include "button_design/button_design.h"
#include "platform/numbers.h"
#include "platform/system/platform_services.h"
#include "setup/window_parts.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>

namespace orvello {

namespace {

// With the panel at 93 and 345 pixels tall, the open panel spans rows 93 to 438.
constexpr int kPanelShownTop = 93;
// 904 lies below the window's 480-pixel height, so the closed panel is not visible.
constexpr int kPanelHiddenTop = 904;
constexpr int kPanelLeft = 32;
constexpr QSize kPanelSize(557, 345);

// The window's background: the title and the four instructions.
class Form3Background final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // The grey fill covers 634 by 473 of the 640 by 480 widget, which leaves a black strip at
        // the right and bottom edges.
        p.fillRect(QRect(0, 0, 634, 473), QColor(224, 224, 224));
        QFont title(QStringLiteral("Arial"));
        title.setPixelSize(26);
        title.setBold(true);
        p.setFont(title);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 20, 634, 60), Qt::AlignCenter, QString::fromUtf8("OrvelloLite™ Speed Controller Setup"));
        QFont text(QStringLiteral("Arial"));
        text.setPixelSize(14);
        text.setBold(true);
        p.setFont(text);
        const char* lines[] = {
            "Select the Setup ShuttleXpress button to configure all five of the ShuttleXpress controller buttons.",
            "Select the Use USB Trigger Controller button to activate the Handheld Trigger Controller",
            "Select the Use RF Wireless Controller button to activate the Handheld Wireless Controller",
            "If you are using the keyboard or a mouse instead of a controller, select the No Controller button",
        };
        // Wrapped and clipped inside the place the open jog panel covers, so
        // no word of them shows beside the panel.
        const int right = kPanelLeft + kPanelSize.width() - 8;
        // right is 32 + 557 - 8 = 581, so each instruction wraps in a box from x 290 that is 291
        // wide. The tops are 140, 216, 292 and 368, and the last box ends at 438, inside the open
        // panel's area.
        int top = 140;
        for (const char* line : lines) {
            p.drawText(QRect(290, top, right - 290, 70), Qt::TextWordWrap, QString::fromLatin1(line));
            top += 76;
        }
    }
};

// The jog controller from above with its five callouts.
class JogPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(224, 224, 224));
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(60, 60, 60));
        p.drawRoundedRect(QRectF(170, 90, 215, 200), 60, 60);
        p.setBrush(QColor(150, 150, 150));
        p.drawEllipse(QPointF(277, 200), 62, 62);
        p.setBrush(QColor(90, 90, 90));
        p.drawEllipse(QPointF(277, 200), 28, 28);
        p.setBrush(QColor(200, 200, 200));
        // The five key circles follow the same order as the callouts below and the five lists, so
        // key k is "Button k".
        const QPointF keys[] = {{195, 215}, {210, 135}, {277, 110}, {344, 135}, {359, 215}};
        for (const QPointF& k : keys)
            p.drawEllipse(k, 10, 10);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        const QPoint callouts[] = {{16, 180}, {32, 44}, {208, 12}, {384, 44}, {400, 180}};
        for (int i = 0; i < 5; ++i)
            p.drawText(callouts[i], QStringLiteral("Button %1").arg(i + 1));
    }
};

} // namespace

Form3::Form3(platform::Platform& platform, AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , platform_(platform)
    , state_(state)
    , logic_(state.settings)
{
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(640, 480);
    auto* background = new Form3Background(this);
    background->setGeometry(0, 0, 640, 480);

    // fx is TwipsPerPixelX divided by 15, which is 1 at 15 twips per pixel; fx scales only font
    // sizes, not positions.
    const double fx = state_.screen.TwipsPerPixelX / 15;
    // The column buttons use 13 points scaled by fx and rounded, so they use 13 at fx 1.
    const auto columnPoints = short(platform::nearestInt(13 * fx));
    auto column = [&](const char* caption) {
        auto* b = setup::makeFlatButton(this, QString::fromLatin1(caption), 13);
        b->control().setFontSize(columnPoints);
        return b;
    };
    ShuttleXpress = column("Setup ShuttleXpress");
    UseZelkorController = column("Use USB Trigger Controller");
    UseRFController = column("Use RF Wireless Controller");
    UseFootController = column("Use Foot Controller");
    NoHandController = column("No Controller");
    ExitButton = column("Exit");
    // The six buttons stack without gaps from y 145 in steps of 41, so Exit sits at 350.
    int top = 145;
    for (vexel::VexelButton* b : leftColumn()) {
        b->setGeometry(24, top, 245, 41);
        top += 41;
    }

    // The jog panel, kept below the visible area until it is opened.
    Picture3 = new JogPanel(this);
    // The panel starts at y 912, outside the window, until showPanel moves it.
    Picture3->setGeometry(QRect(QPoint(kPanelLeft, 912), kPanelSize));
    // Each list sits 12 pixels below its callout's baseline, for example (16, 192) under "Button
    // 1" at (16, 180).
    const QPoint listAt[] = {{16, 192}, {32, 56}, {208, 24}, {384, 56}, {400, 192}};
    for (int i = 0; i < 5; ++i) {
        auto* list = new QListWidget(Picture3);
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(8 * fx);
        list->setFont(f);
        list->setGeometry(QRect(listAt[i], QSize(137, 88)));
        // Every list holds the same action texts, and logic_ turns a row into a setting.
        for (const char* text : setup::kJogActionTexts)
            list->addItem(QString::fromLatin1(text));
        Button[std::size_t(i)] = list;
    }
    const platform::Color windowsFace = platform::Color::fromRgb(212, 208, 200);
    Vexel2 = setup::makeFlatButton(Picture3, QStringLiteral("Save"), 12, 1, windowsFace);
    Vexel2->setGeometry(178, 290, 81, 41);
    Vexel1 = setup::makeFlatButton(Picture3, QStringLiteral("Cancel"), 12, 1, windowsFace);
    Vexel1->setGeometry(298, 290, 81, 41);
    for (vexel::VexelButton* b : {Vexel1, Vexel2})
        b->control().setShowFocusRect(true);

    // The generic controller buttons' panel: laid out, never brought into view.
    auto* hidden1 = new QWidget(this);
    hidden1->setGeometry(48, 582, 265, 225);
    auto* hidden2 = new QWidget(this);
    hidden2->setGeometry(320, 590, 265, 225);
    // Each option gets one radio button in each group at y 8 + 24 * i. Radio buttons sharing a
    // parent are mutually exclusive, so hidden1 and hidden2 form two separate groups.
    for (std::size_t i = 0; i < setup::kControllerButtonOptions.size(); ++i) {
        const auto& option = setup::kControllerButtonOptions[i];
        for (int group = 0; group < 2; ++group) {
            auto* r = new QRadioButton(QString::fromLatin1(option.caption), group == 0 ? hidden1 : hidden2);
            r->setGeometry(8, 8 + 24 * int(i), 209, 25);
            r->setFocusPolicy(Qt::NoFocus);
            QFont f(QStringLiteral("Arial"));
            f.setPointSizeF(10 * fx);
            r->setFont(f);
            std::int16_t& target = group == 0 ? state_.settings.ControllerButton1Action
                                              : state_.settings.ControllerButton2Action;
            const std::int16_t code = option.code;
            // The lambda holds a reference to the settings field, so a click writes option.code
            // straight into the settings without going through logic_.
            connect(r, &QRadioButton::clicked, this, [&target, code] { target = code; });
            (group == 0 ? button1Options : button2Options)[i] = r;
        }
    }
    // The two hidden buttons are built by column at 13 points, then set to 14 points scaled by fx.
    // NoFocus keeps them out of the tab order.
    const auto hiddenPoints = short(platform::nearestInt(14 * fx));
    SaveSettings = column("Save Settings");
    SaveSettings->setGeometry(112, 832, 192, 41);
    SaveSettings->control().setFontSize(hiddenPoints);
    Cancel = column("Cancel");
    Cancel->setGeometry(328, 832, 193, 41);
    Cancel->control().setFontSize(hiddenPoints);
    for (vexel::VexelButton* b : {SaveSettings, Cancel})
        b->setFocusPolicy(Qt::NoFocus);

    // At 8-bit colour depth or less, every button in the window switches to the flat look.
    if (state_.screen.ColorDepth <= 8) {
        for (vexel::VexelButton* b : leftColumn())
            useFlatLook(*b);
        for (vexel::VexelButton* b : {SaveSettings, Cancel, Vexel1, Vexel2})
            useFlatLook(*b);
    }

    logic_.load();
    for (int i = 0; i < 5; ++i) {
        // Rows are set before the signal is connected, so loading the saved selections is not
        // reported back to logic_.
        Button[std::size_t(i)]->setCurrentRow(logic_.listSelection(i));
        connect(Button[std::size_t(i)], &QListWidget::currentRowChanged, this,
                [this, i](int row) { logic_.selectInList(i, row); });
    }

    connect(ShuttleXpress, &vexel::VexelButton::Click, this, [this] {
        logic_.openPanel();
        showPanel(true);
    });
    // The four controller buttons differ only in the code they pass to logic_.choose.
    connect(UseZelkorController, &vexel::VexelButton::Click, this, [this] { logic_.choose(20); });
    connect(UseRFController, &vexel::VexelButton::Click, this, [this] { logic_.choose(21); });
    connect(UseFootController, &vexel::VexelButton::Click, this, [this] { logic_.choose(10); });
    connect(NoHandController, &vexel::VexelButton::Click, this, [this] { logic_.choose(11); });
    connect(ExitButton, &vexel::VexelButton::Click, this, [this] { logic_.exit(); });
    // Save and Cancel both update logic_ first and then close the panel.
    connect(Vexel2, &vexel::VexelButton::Click, this, [this] {
        logic_.savePanel();
        showPanel(false);
    });
    connect(Vexel1, &vexel::VexelButton::Click, this, [this] {
        logic_.cancelPanel();
        showPanel(false);
    });
    setup::previewEscape(*this, [this] { logic_.exit(); });
    centreOnDialogArea(*this, platform_.screens);
}

std::array<vexel::VexelButton*, 6> Form3::leftColumn() const
{
    return {ShuttleXpress, UseZelkorController, UseRFController, UseFootController, NoHandController, ExitButton};
}

void Form3::showPanel(bool open)
{
    // The panel is moved rather than hidden. The left column is hidden while it is open so its
    // buttons cannot be clicked, and raise puts the panel above the painted background.
    Picture3->move(kPanelLeft, open ? kPanelShownTop : kPanelHiddenTop);
    for (vexel::VexelButton* b : leftColumn())
        b->setVisible(!open);
    if (open)
        Picture3->raise();
}

void Form3::run()
{
    // Pending events are handled before logic_.activate and again after the window is shown;
    // waitUntilDone then processes events until logic_.finished is true.
    platform_.eventPump.processPending();
    logic_.activate();
    show();
    activateWindow();
    platform_.eventPump.processPending();
    setup::waitUntilDone(platform_, [this] { return logic_.finished(); });
    hide();
}

void Form3::closeEvent(QCloseEvent* event)
{
    // Closed from outside: the same as Exit.
    logic_.exit();
    // Ignoring the event keeps the window open; run hides it once logic_ has finished.
    event->ignore();
}

} // namespace orvello
