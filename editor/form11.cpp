/*
 * Shows a fixed-size notice window with a text, an "Ignore This Message From Now On" check box, an
 * OK button and an animated green check mark. The constructor draws the whole animation once into
 * a film strip (checkMarkStrip), and showFrame cuts single frames out of it. run() clears
 * TwoDisplayNoticeDone in the shared dialog state, shows the window and plays 28 frames per cycle
 * until that flag is 1. OK and a window-manager close both store a ticked box into settings and
 * then call done(), which sets the flag, hides the window and activates the parent.
 */
#include "editor/form11.h"

#include "button_design/button_design.h"
#include "platform/system/platform_services.h"
#include "vexel/vexel_button.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvello {

namespace {

// Paragraphs are separated by \r\n pairs and the label wraps the rest; the array is read with
// fromUtf8 where the label is made.
const char kNoticeText[] =
    "This version of OrvelloLite\u2122 supports dual-screen operation. To utilize the dual-screen features, "
    "your computer must have multiple-monitor support enabled on the desktop.\r\n\r\n"
    "Multiple-monitor support is available on almost every laptop with an external video port. It is also "
    "available on desktops with multiple video cards, or with a single \"Multi-Head\" video card.\r\n\r\n"
    "Your multiple-monitor configuration needs to be set so that the desktop is extended to the "
    "second display. Use of alternative configurations (such as Desktop Mirroring) will prevent "
    "OrvelloLite\u2122 from functioning correctly in dual-screen mode.\r\n\r\n"
    "The display used by the Operator should be Display 1, and the display used by the speaker should be "
    "Display 2. OrvelloLite\u2122 also requires both displays to be set to the same resolution.\r\n\r\n"
    "Please consult your hardware documentation or desktop help if you don't know how to configure "
    "multiple monitors.";

} // namespace

Form11::Form11(platform::Platform& platform, AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , platform_(platform)
    , state_(state)
{
    // Modal to the editor alone: the start window, on its way out, still
    // takes the keys typed before the notice is on screen.
    setWindowModality(Qt::WindowModal);
    // Integer division of twips by 15 gives a fixed 613 × 450 pixels, whatever the screen's twips
    // per pixel.
    setFixedSize(9200 / 15, 6750 / 15);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(pal);

    OK = new vexel::VexelButton(this);
    ButtonDesign d;
    d.caption = QStringLiteral("OK");
    // Sizes are given for 15 twips per pixel: the fonts keep their pixel size.
    const double fontScale = state_.screen.TwipsPerPixelX / 15;
    // At 15 twips per pixel fontScale is 1, so the caption is 10 points.
    d.pointSize = 10 * fontScale;
    d.bold = true;
    d.buttonType = 7;
    d.colorScheme = 1;
    applyDesign(*OK, d);
    // At 8 bits of colour or fewer the button takes the flat look.
    if (state_.screen.ColorDepth <= 8)
        useFlatLook(*OK);
    OK->resize(105, 25);

    Check1 = new QCheckBox(QStringLiteral("Ignore This Message From Now On"), this);
    QFont small(QStringLiteral("Arial"));
    small.setBold(true);
    small.setPointSizeF(8 * fontScale);
    Check1->setFont(small);
    Check1->resize(223, 24);
    // The check box and OK share one row, 5 pixels above the bottom: 450 − 25 − 5 = 420.
    const int okTop = height() - 25 - 5;
    // The box and the button are centred as a pair: (613 − (105 + 223)) / 2 = 142, so OK starts at
    // 142 + 223 = 365.
    Check1->move((width() - (OK->width() + 223)) / 2, okTop);
    OK->move(Check1->x() + Check1->width(), okTop);

    Label1 = new QLabel(QString::fromUtf8(kNoticeText), this);
    QFont big(QStringLiteral("Arial"));
    big.setBold(true);
    big.setPointSizeF(12.75 * fontScale);
    Label1->setFont(big);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAutoFillBackground(true);
    Label1->setMargin(10);
    // The text starts past the 40-pixel picture at x 4, plus a 5-pixel gap: 49, leaving it 613 −
    // 49 − 5 = 559 pixels wide.
    const int left = 4 + 40 + 5;
    Label1->setGeometry(left, 8, width() - left - 5, okTop - 20);

    Picture3 = new QLabel(this);
    Picture3->setAutoFillBackground(true);
    QPalette white = Picture3->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture3->setPalette(white);
    Picture3->setGeometry(4, 8, 40, 40);
    Picture3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The strip is kept so that each frame is only a copy out of it, not a new drawing.
    strip_ = checkMarkStrip();

    // An unticked box leaves the setting as it was; it never clears it.
    connect(OK, &vexel::VexelButton::Click, this, [this] {
        if (Check1->isChecked())
            state_.settings.IgnoreTwoDisplayNotice = 1;
        done();
    });
    centreOnDialogArea(*this, platform_.screens);
}

void Form11::run()
{
    // Reset so that a second run waits again instead of returning at once.
    state_.dialog.TwoDisplayNoticeDone = 0;
    show();
    activateWindow();
    // The flag is looked at between cycles only: a cycle once begun plays to its end.
    while (state_.dialog.TwoDisplayNoticeDone != 1) {
        // 28 frames at 0.04 s each make a cycle of about 1.12 s.
        for (int k = 1; k <= 28; ++k) {
            // The deadline counts from before the frame is drawn, so drawing time is part of the
            // 0.04 s, not added to it.
            const double noted = counterSeconds(platform_.clock);
            showFrame(k);
            waitPastSeconds(platform_.clock, platform_.eventPump, noted + 0.04);
        }
    }
    hide();
}

void Form11::showFrame(int k)
{
    frame_ = k;
    // Frame k is 36 × 36 at x = 1 + 37 × (k − 1): k = 1 starts at x 1 and k = 28 at x 1000, with a
    // 1-pixel gap between frames.
    Picture3->setPixmap(QPixmap::fromImage(strip_.copy(1 + 37 * (k - 1), 1, 36, 36)));
}

QImage Form11::checkMarkStrip()
{
    // A green check mark drawn stroke by stroke over the first 20 frames, then held.
    QImage strip(1036, 37, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // Corners of the check mark relative to a frame's origin: down from a to b, then up to c.
    const QPointF a(7, 19), b(15, 28), c(30, 8);
    // The a–b stroke is √(8² + 9²) ≈ 12.04 long and b–c is √(15² + 20²) = 25, so total ≈ 37.04.
    const double first = QLineF(a, b).length(), total = first + QLineF(b, c).length();
    for (int k = 1; k <= 28; ++k) {
        const QPointF origin(1 + 37 * (k - 1), 1);
        // The drawn length grows by a twentieth per frame: k = 10 gives ≈ 18.5, past the first
        // stroke; from k = 20 the full mark is drawn, so frames 20 to 28 are alike.
        const double drawn = total * std::min(1.0, k / 20.0);
        QPainterPath path(origin + a);
        // Only part of the first stroke: at k = 6 the drawn length is ≈ 11.1, short of 12.04.
        if (drawn <= first) {
            path.lineTo(origin + a + (b - a) * (drawn / first));
        } else {
            path.lineTo(origin + b);
            // The second stroke takes the fraction of its own length that remains beyond the
            // first.
            path.lineTo(origin + b + (c - b) * ((drawn - first) / (total - first)));
        }
        // The 4-pixel round-capped pen reaches 2 pixels past each point; all points lie well
        // inside the 36-pixel frame.
        p.setPen(QPen(QColor(0, 150, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    return strip;
}

void Form11::done()
{
    // run() reads this flag only between cycles, so its loop still ends the current cycle after
    // the window is hidden.
    state_.dialog.TwoDisplayNoticeDone = 1;
    hide();
    // The window may have no parent, and then nothing is activated.
    if (QWidget* below = parentWidget())
        below->activateWindow();
}

void Form11::closeEvent(QCloseEvent* event)
{
    // Closed through the window manager: read as OK with the box as it stands.
    if (state_.dialog.TwoDisplayNoticeDone != 1) {
        if (Check1->isChecked())
            state_.settings.IgnoreTwoDisplayNotice = 1;
        done();
    }
    // The close is always ignored: the widget is only hidden by done() and stays in existence for
    // a later run().
    event->ignore();
}

} // namespace orvello
