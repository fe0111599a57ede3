/*
 * Provides a shortcut-chart window (Form15), an about window (Form21) and helpers that build and
 * open the manual's path. Form15 holds a painted chart with two panels of key captions plus OK,
 * and hides on OK or on Esc, whether the window or OK has focus. Form21 lays out its labels and an
 * Exit button in twips converted to pixels, and paints a gradient with the product name.
 * openManual asks the shell to open the PDF and, when that fails, to open it with a chosen
 * program.
 */
#include "editor/info_windows.h"

#include "platform/system/shell.h"
#include "vexel/vexel_button.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace orvello {

namespace {

// The chart: white lettering on dark grey, the editor's keys beside the prompter's.
class ShortcutChart : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(64, 64, 64));
        p.setPen(Qt::white);
        QFont head(QStringLiteral("Arial"));
        head.setPixelSize(15);
        head.setBold(true);
        QFont line(QStringLiteral("Arial"));
        line.setPixelSize(12);
        line.setBold(true);
        // Each row draws a rounded key cap and its meaning, 20 pixels apart from y 40: the 17
        // editor rows end at 360 + 17 = 377, inside the 397-pixel chart.
        auto panel = [&](int left, const QString& title, const std::initializer_list<std::pair<const char*, const char*>>& rows) {
            p.setFont(head);
            p.drawText(QRect(left, 8, 290, 22), Qt::AlignHCenter, title);
            p.setFont(line);
            int y = 40;
            for (const auto& [key, what] : rows) {
                const QRect cap(left + 10, y, 118, 17);
                p.drawRoundedRect(cap, 3, 3);
                p.drawText(cap, Qt::AlignCenter, QString::fromUtf8(key));
                p.drawText(QRect(left + 138, y, 150, 17), Qt::AlignVCenter, QString::fromUtf8(what));
                y += 20;
            }
        };
        panel(5, QStringLiteral("Shortcuts Active In The Editor"),
              {{"Ctrl+L", "Load"}, {"Ctrl+S", "Save"}, {"Ctrl+P", "Print"}, {"Ctrl+F", "Find"},
               {"Ctrl+Z", "Undo"}, {"Ctrl+Y", "Redo"}, {"Ctrl+X", "Cut"}, {"Ctrl+C", "Copy"},
               {"Ctrl+V", "Paste"}, {"Ctrl+B", "Bold"}, {"Ctrl+I", "Italic"}, {"Ctrl+U", "Underline"},
               {"Ctrl+A", "Select All"}, {"Ctrl+M", "Bookmark"}, {"Ctrl+1 to 8", "Text Color"},
               {"F1", "Scroll From First Line"}, {"F2", "Scroll From Current Line"}});
        // The scroller panel starts at x 305, right of the divider drawn at x 300.
        panel(305, QStringLiteral("Shortcuts Active In The Scroller"),
              {{"Left / Right", "Slow Adjust"}, {"Down / Up", "Fast Adjust"}, {"Page Up", "Last Bookmark"},
               {"Page Dn", "Next Bookmark"}, {"Home", "Max Speed"}, {"End", "Min Speed"},
               {"Space", "Pause/Resume"}, {"Esc", "Exit to Editor"}, {"Backspace", "Reverse Scroll"},
               {"F10", "Toggle Fullscreen"}});
        p.setPen(QColor(128, 128, 128));
        p.drawLine(300, 8, 300, height() - 8);
    }
};

int twipsToPixels(int twips, double tpp)
{
    // Rounds to the nearest pixel: 4860 twips at 15 per pixel is 324.
    return int(twips / tpp + 0.5);
}

} // namespace

Form15::Form15(const ScreenMetrics& screen, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form15"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    // Strong focus lets keyPressEvent see Esc when the window itself has focus.
    setFocusPolicy(Qt::StrongFocus);

    OK = new vexel::VexelButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    ButtonDesign d;
    d.caption = QStringLiteral("OK");
    // The caption scales with twips per pixel and is 12 points at 15.
    d.pointSize = 12 * screen.TwipsPerPixelX / 15;
    d.bold = true;
    d.buttonType = 7;
    applyDesign(*OK, d);
    if (screen.ColorDepth <= 8)
        useFlatLook(*OK);
    // Given for 15 twips per pixel: the same pixels at every resolution.
    setFixedSize(9255 / 15, 6555 / 15);
    // Pixel positions inside the 617 × 437 window: OK ends at y 427, below the 397-pixel chart.
    OK->setGeometry(256, 402, 97, 25);
    Picture1 = new ShortcutChart(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(3, 2, 604, 397);
    // Disabled, the chart takes no mouse or key input.
    Picture1->setEnabled(false);
    connect(OK, &vexel::VexelButton::Click, this, [this] { hide(); });
    // The filter lets Esc close the window while OK has focus.
    OK->installEventFilter(this);
}

bool Form15::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form15::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

Form21::Form21(const ScreenMetrics& screen, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form21"));
    const double tx = screen.TwipsPerPixelX, ty = screen.TwipsPerPixelY;
    // At 15 twips per pixel the window is 324 × 511 pixels.
    setFixedSize(twipsToPixels(4860, tx), twipsToPixels(7665, ty));
    auto label = [&](const QString& text, const QString& font, double points, int top, int height) {
        auto* l = new QLabel(text, this);
        QFont f(font);
        f.setPointSizeF(points);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        // The labels start just left of the edge and are wider than the window: at 15, left −2.47
        // + 0.5 truncates to −1 and the width is 329 against 324.
        l->setGeometry(twipsToPixels(-37, tx), twipsToPixels(top, ty), twipsToPixels(4935, tx), twipsToPixels(height, ty));
        return l;
    };
    Label1 = label(QStringLiteral("Copyright \u00A9 OrvelloLite. All rights reserved."), QStringLiteral("MS Sans Serif"),
                   8.25, 5280, 255);
    Label2 = label(QStringLiteral("Version 12.0"), QStringLiteral("Arial"), 24, 5505, 495);
    StartButton = new vexel::VexelButton(this);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    ButtonDesign d;
    d.caption = QStringLiteral("Exit");
    d.pointSize = 21.75;
    d.bold = true;
    d.buttonType = 7;
    d.colorScheme = 2;
    applyDesign(*StartButton, d);
    StartButton->setGeometry(twipsToPixels(1463, tx), twipsToPixels(6840, ty), twipsToPixels(1935, tx),
                             twipsToPixels(615, ty));
    // The button is captioned Exit, and a click only hides the window.
    connect(StartButton, &vexel::VexelButton::Click, this, [this] { hide(); });
}

void Form21::paintEvent(QPaintEvent*)
{
    // The artwork: the product's name on a light ground.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(235, 240, 250));
    g.setColorAt(1, QColor(190, 205, 230));
    p.fillRect(rect(), g);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(38);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(20, 40, 110));
    p.drawText(QRect(0, 90, width(), 60), Qt::AlignCenter, QStringLiteral("OrvelloLite"));
    f.setPixelSize(14);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 150, width(), 24), Qt::AlignCenter, QStringLiteral("Teleprompting software"));
}

QString manualPath(const QString& appFolder)
{
    // No separator is added, so appFolder must already end with one.
    return appFolder + QStringLiteral("OrvelloLiteManual.pdf");
}

void openManual(platform::Shell& shell, const QString& appFolder)
{
    const QString path = manualPath(appFolder);
    // The file is offered to openWith only when the plain open reports failure.
    if (!shell.open(path))
        shell.openWith(path);
}

} // namespace orvello
