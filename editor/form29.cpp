/*
 * Shows a colour palette of 16 swatch buttons and an Exit button, placed in twips and converted to
 * pixels with the given twips per pixel. Text swatches show table entries 8..15 as the letter
 * colour on a light face; background swatches use entries 0..7 as the face. Each click calls
 * finish with a code: text swatch i gives 9 + i, background swatch i gives 17 + i, and Exit or a
 * close gives 0. run() spins a local event loop until finish has set done_, or the window is
 * hidden or destroyed, then returns that code.
 */
#include "editor/form29.h"

#include "button_design/button_design.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPainter>

namespace orvello {

namespace {

// Left edges in twips, stepping by about 600 twips: the 585-twip swatch width plus a gap.
constexpr std::array<int, 8> kTextLefts = {105, 705, 1305, 1905, 2520, 3105, 3705, 4305};
constexpr std::array<int, 8> kBackLefts = {120, 720, 1320, 1920, 2520, 3120, 3720, 4320};

} // namespace

Form29::Form29(const ColorTable& table, double tppX, double tppY, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint), tppX_(tppX), tppY_(tppY)
{
    setObjectName(QStringLiteral("Form29"));
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(pal);

    // Twips are rounded to the nearest pixel: 585 twips at 15 per pixel is 39 + 0.5, which gives
    // 40.
    auto px = [&](int twips, double tpp) { return int(twips / tpp + 0.5); };
    auto swatch = [&](const QString& name, int left, int top, platform::Color face, platform::Color letter) {
        auto* b = new vexel::VexelButton(this);
        b->setObjectName(name);
        ButtonDesign d;
        d.caption = QStringLiteral("A"); // the letter A of the swatch's picture
        d.pointSize = 18;
        d.bold = true;
        d.buttonType = 7;
        d.colorScheme = 2;
        d.backColor = face;
        d.backOver = face;
        d.foreColor = letter;
        applyDesign(*b, d);
        b->setGeometry(px(left, tppX_), px(top, tppY_), px(585, tppX_), px(570, tppY_));
        return b;
    };
    const platform::Color light = platform::Color::fromRgb(240, 240, 240);
    const platform::Color white = platform::Color::fromRgb(255, 255, 255);
    const platform::Color black = platform::Color::fromRgb(0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        tc_[std::size_t(i)] = swatch(QStringLiteral("TC%1").arg(i + 1), kTextLefts[std::size_t(i)], 2160, light,
                                     table[std::size_t(8 + i)]);
        vexel::VexelButton* back = swatch(QStringLiteral("TB%1").arg(i + 1), kBackLefts[std::size_t(i)], 3600,
                                          table[std::size_t(i)], i == 7 ? black : white);
        // Text swatches give codes 9..16 and background swatches 17..24.
        connect(tc_[std::size_t(i)], &vexel::VexelButton::Click, this, [this, i] { finish(9 + i); });
        connect(back, &vexel::VexelButton::Click, this, [this, i] { finish(17 + i); });
    }
    ExitButton = new vexel::VexelButton(this);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    ButtonDesign e;
    e.caption = QStringLiteral("Exit");
    e.pointSize = 9.75;
    e.bold = true;
    e.buttonType = 7;
    applyDesign(*ExitButton, e);
    ExitButton->setGeometry(px(1920, tppX_), px(4440, tppY_), px(1335, tppX_), px(495, tppY_));
    connect(ExitButton, &vexel::VexelButton::Click, this, [this] { finish(0); });
}

int Form29::run()
{
    // Cleared so that a choice from an earlier run is not returned again.
    choice_ = 0;
    done_ = false;
    show();
    activateWindow();
    if (!done_) {
        QEventLoop loop;
        // If the palette is destroyed while waiting, the loop is told to quit.
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        // WaitForMoreEvents blocks until events arrive, so the wait does not spin the CPU.
        while (!done_ && isVisible())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    hide();
    return choice_;
}

void Form29::finish(int choice)
{
    choice_ = choice;
    done_ = true;
    hide();
}

void Form29::closeEvent(QCloseEvent* event)
{
    // The palette has no close box; a close from outside counts as Exit.
    finish(0);
    // Unlike the other dialogs, this close is accepted once the choice has been set to 0.
    event->accept();
}

void Form29::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    auto band = [&](int topTwips, const QString& text) {
        // Twips are truncated here, not rounded: a top of 1700 at 15 twips per pixel is row 113,
        // and the band is 360 twips tall.
        p.drawText(QRect(0, int(topTwips / tppY_), width(), int(360 / tppY_)), Qt::AlignCenter, text);
    };
    band(1700, QStringLiteral("Text Color"));
    band(3140, QStringLiteral("Text Background Color"));
}

} // namespace orvello
