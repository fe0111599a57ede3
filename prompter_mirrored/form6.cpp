/*
 * Shows the mirrored bookmark question as a frameless modal dialog. The question box is painted
 * unmirrored into an image, then flipped left to right, and two picture buttons answer it.
 * showModal() centres the dialog and runs a local event loop. That loop ends when a button's Click
 * calls setAnswer(), which writes the caller's answer variable, hides the dialog and quits the
 * loop.
 */
#include "prompter_mirrored/form6.h"

#include "prompter/mirrored_caption.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QEventLoop>
#include <QLabel>
#include <QPainter>

namespace prompter_mirrored {

namespace {

// A standard question box, drawn the normal way and then mirrored.
QImage questionPicture()
{
    // The box is painted in ordinary coordinates and flipped at the end. After the flip, the title
    // drawn at x 8 lies against the right edge and the ? icon sits at the right.
    QImage img(509, 126, QImage::Format_RGB32);
    img.fill(QColor(240, 240, 240));
    {
        QPainter p(&img);
        p.fillRect(0, 0, img.width(), 24, QColor(0, 0, 160));
        p.setPen(Qt::white);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(8, 17, QStringLiteral("Add New Bookmark"));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 80, 200));
        p.drawEllipse(16, 36, 32, 32);
        p.setPen(Qt::white);
        f.setPixelSize(24);
        p.setFont(f);
        p.drawText(QRect(16, 36, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
        p.setPen(Qt::black);
        f.setPixelSize(13);
        f.setBold(false);
        p.setFont(f);
        p.drawText(64, 56, QStringLiteral("Add the new bookmarks inserted during this run to the script?"));
    }
    return img.mirrored(true, false);
}

// Each face is the word mirror-written on white, and white is the mask colour. Both buttons sit at
// y 89 and are 75 by 23; the caller gives x.
vexel::VexelButton* answerButton(QWidget* parent, const QString& word, int x)
{
    auto* b = new vexel::VexelButton(parent);
    vexel::Vexel& v = b->control();
    v.setButtonType(7);
    v.setCaption(QString());
    v.setFontName(QStringLiteral("Arial"));
    v.setFontSize(8);
    v.setFontBold(true);
    v.setColorScheme(2);
    v.setBackColor(0xF0F0F0);
    v.setBackOver(0xF0F0F0);
    v.setForeColor(0);
    v.setForeOver(0);
    v.setMaskColor(0xFFFFFF);
    v.setUseMaskColor(true);
    v.setMousePointer(1);
    v.setShowFocusRect(false);
    v.setPictureNormal(vexel::Picture::fromImage(
        prompter::mirroredCaption(word, {.pixelSize = 11, .ground = platform::colors::white})));
    b->setGeometry(x, 89, 75, 23);
    return b;
}

} // namespace

Form6::Form6(const orvello::ScreenMetrics& screen, std::int16_t& answer, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , answer_(answer)
{
    setFixedSize(508, 125);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::blue);
    setPalette(pal);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(questionPicture()));
    picture->setGeometry(0, 0, 509, 126);

    // No spans x 176 to 250 and Yes spans 256 to 330, six pixels apart.
    Vexel1 = answerButton(this, QStringLiteral("No"), 176);
    Vexel2 = answerButton(this, QStringLiteral("Yes"), 256);
    // High-colour displays switch the buttons from colour scheme 2 to scheme 3. Depths of 8 bits
    // or less add a soft bevel.
    for (vexel::VexelButton* b : {Vexel1, Vexel2}) {
        if (screen.HighColorDisplay == 1)
            b->control().setColorScheme(3);
        if (screen.ColorDepth <= 8) {
            b->control().setSoftBevel(true);
            b->control().setButtonType(7);
        }
    }
    // No stores 0 and Yes stores 1 in the caller's variable.
    connect(Vexel1, &vexel::VexelButton::Click, this, [this] { setAnswer(0); });
    connect(Vexel2, &vexel::VexelButton::Click, this, [this] { setAnswer(1); });
}

Form6::~Form6() = default;

// loop_ is set only while showModal() runs. A call outside it only stores the answer and hides the
// dialog.
void Form6::setAnswer(std::int16_t value)
{
    answer_ = value;
    hide();
    if (loop_)
        loop_->quit();
}

void Form6::showModal(QRect screen)
{
    // Moves the dialog's centre onto the screen's centre. Example: a screen at 0,0 of 1024 by 768
    // has centre 511,383. The 508 by 125 dialog's centre is 253,62, so it moves to 258,321.
    move(screen.center() - rect().center());
    setWindowModality(Qt::ApplicationModal);
    show();
    // The loop blocks the caller until setAnswer() quits it. loop_ is cleared afterwards so a
    // later call never touches the ended loop.
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}

} // namespace prompter_mirrored
