/*
 * Builds the closed-caption settings window on black. Each button in its column changes
 * state_.settings at once through the setup caption helpers and shows the new value in a white
 * label beside it. Each of the five code rows has a hidden line edit and Save button that editor_
 * opens one at a time. Every other button first calls closeCodeEditors, which drops any open edit.
 * run shows the window and waits for closed_, which Exit or a close from outside sets.
 */
#include "setup/form30.h"

#include "button_design/button_design.h"
#include "platform/numbers.h"
#include "platform/system/platform_services.h"
#include "setup/setup_settings.h"
#include "setup/window_parts.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace orvello {

namespace {
// Design places in twips; the window keeps their pixel places at any DPI.
QRect fromTwips(int left, int top, int width, int height)
{
    // Integer division truncates, for example (4320, 1275, 4935, 375) becomes (288, 85, 329, 25).
    // Positions stay at 15 twips per pixel on every screen, while k scales only font sizes.
    return {left / 15, top / 15, width / 15, height / 15};
}
} // namespace

Form30::Form30(platform::Platform& platform, AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , platform_(platform)
    , state_(state)
{
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    const double k = state_.screen.TwipsPerPixelX / 15;
    // As tall as the setup window.
    setFixedSize(9510 / 15, setup::layout::kWindow.height());

    // Title: the yellow text over its black shadow, one pixel down and right.
    const QRect shape2(22, 18, 589, 46);
    // label1 is (52, 21, 530, 41). Label2 is created after Label1, so it stacks above it, one
    // pixel up and left.
    const QRect label1(shape2.left() + 30, shape2.top() + 3, 530, 41);
    Label1 = setup::makeLabel(this, QString::fromUtf8("OrvelloPro™ Closed Captioning"), label1, 24 * k);
    Label2 = setup::makeLabel(this, Label1->text(), label1.translated(-1, -1), 24 * k);
    for (auto [label, colour] : {std::pair{Label1, QColor(Qt::black)}, std::pair{Label2, QColor(255, 255, 0)}}) {
        label->setAlignment(Qt::AlignCenter);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    }

    // The button font is 13 points times k, rounded to a whole number.
    const double buttonPoints = double(platform::nearestInt(13 * k));
    const char* listCaptions[] = {"Communications Port", "Port Speed", "Parity", "Data Bits", "Stop Bits",
                                  "Flow Control"};
    const char* codeCaptions[] = {"CC Start Code", "CC Stop Code", "CC Line Start Code", "CC Line Stop Code",
                                  "CC Reset Code"};
    // Row r starts at 1200 + 480 * r twips, so row 0 is at y 80 and Exit's row 12 is at y 464,
    // each 32 pixels tall.
    auto columnButton = [&](const char* caption, int row) {
        auto* b = setup::makeFlatButton(this, QString::fromLatin1(caption), 12.75);
        b->setGeometry(fromTwips(480, 1200 + 480 * row, 3600, 480));
        b->control().setFontSize(short(buttonPoints));
        return b;
    };
    // A value label starts at x 288, five pixels below its button's top.
    auto valueLabel = [&](int row) {
        QLabel* l = setup::makeLabel(this, QString(), fromTwips(4320, 1275 + 480 * row, 4935, 375), 14 * k);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        return l;
    };
    CCActiveButton = columnButton("Closed Captioning Status", 0);
    Label3 = valueLabel(0);
    // List rows 1 to 6 follow the status row, and the code rows start at 7.
    for (int i = 0; i < setup::kCaptionLists; ++i) {
        listButtons[std::size_t(i)] = columnButton(listCaptions[i], 1 + i);
        listLabels[std::size_t(i)] = valueLabel(1 + i);
    }
    QFont textFont(QStringLiteral("Arial"));
    textFont.setBold(true);
    textFont.setPointSizeF(14 * k);
    for (int i = 0; i < setup::kCaptionCodes; ++i) {
        const int row = 7 + i;
        codeButtons[std::size_t(i)] = columnButton(codeCaptions[i], row);
        codeLabels[std::size_t(i)] = valueLabel(row);
        auto* t = new QLineEdit(this);
        t->setFont(textFont);
        // The edit box covers the code label two pixels lower and ends at 8295 twips, before its
        // Save button at 8400.
        t->setGeometry(fromTwips(4320, 1200 + 480 * row + 30, 3975, 420));
        t->hide();
        Text[std::size_t(i)] = t;
        auto* save = setup::makeFlatButton(this, QStringLiteral("Save"), 12.75);
        save->setGeometry(fromTwips(8400, 1200 + 480 * row, 960, 480));
        save->control().setFontSize(short(buttonPoints));
        save->hide();
        SaveCode[std::size_t(i)] = save;
    }
    ExitButton = columnButton("Exit", 12);
    if (state_.screen.ColorDepth <= 8) {
        useFlatLook(*CCActiveButton);
        for (auto* b : listButtons)
            useFlatLook(*b);
        for (auto* b : codeButtons)
            useFlatLook(*b);
        useFlatLook(*ExitButton);
    }

    // The notice sits inside the white frame that paintEvent draws at (5580, 1200, 3735, 2775).
    Label15 = setup::makeLabel(this,
                               QStringLiteral("When Entering CC Codes, Use The Carat (^) Key To Represent The Control "
                                              "Character.  For Instance, Ctrl-M (Control M) Would Be Entered As ^M."),
                               fromTwips(5670, 1320, 3615, 2535), 15.75);
    Label15->setWordWrap(true);
    Label15->setAlignment(Qt::AlignCenter);
    Label15->setFrameShape(QFrame::Box);
    {
        QPalette p = Label15->palette();
        p.setColor(QPalette::WindowText, QColor(255, 255, 0));
        Label15->setPalette(p);
    }

    // Values.
    Settings& s = state_.settings;
    Label3->setText(setup::captionStatusText(s));
    // The indices are clamped in the settings before they are turned into list texts.
    setup::clampCaptionIndices(s);
    for (int i = 0; i < setup::kCaptionLists; ++i)
        listLabels[std::size_t(i)]->setText(
            setup::captionListText(setup::CaptionList(i), setup::captionIndex(s, setup::CaptionList(i))));
    for (int i = 0; i < setup::kCaptionCodes; ++i)
        codeLabels[std::size_t(i)]->setText(setup::captionCode(s, i));

    connect(CCActiveButton, &vexel::VexelButton::Click, this, [this] {
        // Closing the code editors first means at most one edit box is ever open, and an unsaved
        // edit is dropped.
        closeCodeEditors();
        setup::toggleCaptionActive(state_.settings);
        Label3->setText(setup::captionStatusText(state_.settings));
    });
    for (int i = 0; i < setup::kCaptionLists; ++i)
        connect(listButtons[std::size_t(i)], &vexel::VexelButton::Click, this, [this, i] {
            closeCodeEditors();
            listLabels[std::size_t(i)]->setText(setup::stepCaptionList(state_.settings, setup::CaptionList(i)));
        });
    for (int i = 0; i < setup::kCaptionCodes; ++i) {
        const auto n = std::size_t(i);
        connect(codeButtons[n], &vexel::VexelButton::Click, this, [this, n, i] {
            closeCodeEditors();
            // editor_.open supplies the text for the box, and raise puts the box above the code
            // label it covers.
            Text[n]->setText(editor_.open(state_.settings, i));
            Text[n]->show();
            Text[n]->raise();
            SaveCode[n]->show();
            Text[n]->setFocus();
        });
        connect(SaveCode[n], &vexel::VexelButton::Click, this, [this, n] {
            // A Save is applied only when its row is the code editor_ has open; otherwise the
            // click does nothing.
            if (editor_.openCode() != int(n))
                return;
            editor_.save(state_.settings, Text[n]->text());
            Text[n]->hide();
            SaveCode[n]->hide();
            // The label is read back from the settings, so it shows the value as editor_.save
            // stored it.
            codeLabels[n]->setText(setup::captionCode(state_.settings, int(n)));
        });
    }
    // Exit writes nothing, because every change is already in the settings.
    connect(ExitButton, &vexel::VexelButton::Click, this, [this] { closed_ = true; });
    centreOnDialogArea(*this, platform_.screens);
}

void Form30::closeCodeEditors()
{
    // All five edit boxes and Save buttons are hidden, not only the open one.
    editor_.close();
    for (std::size_t i = 0; i < Text.size(); ++i) {
        Text[i]->hide();
        SaveCode[i]->hide();
    }
}

void Form30::run()
{
    show();
    activateWindow();
    setup::waitUntilDone(platform_, [this] { return closed_; });
    hide();
}

void Form30::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    // The title bar and the frame round the notice.
    p.setPen(QPen(QColor(128, 128, 128), 2));
    p.setBrush(QColor(0, 0, 255));
    p.drawRect(QRect(22, 18, 589, 46));
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(fromTwips(5580, 1200, 3735, 2775));
}

void Form30::closeEvent(QCloseEvent* event)
{
    // Closed from outside: the same as Exit.
    closed_ = true;
    // Ignoring the event keeps the window open; run hides it after closed_ ends the wait.
    event->ignore();
}

} // namespace orvello
