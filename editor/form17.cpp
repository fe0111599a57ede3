/*
 * Asks whether to save before exiting, with Yes, No and Cancel buttons and an animated icon. The
 * constructor paints every icon frame into one strip surface and a one-pixel border into a
 * separate frame surface, which a SurfaceView shows. ask() shows the window and runs
 * runIconAnimation with callbacks that read the clock, copy one frame from the strip into the
 * frame surface and wait through the event pump, until DialogDone ends the animation. Button
 * clicks, Esc (caught by the filter on the window and its buttons) and window-manager closes all
 * go through answer(), which passes the input to answerSaveQuestion.
 */
#include "editor/form17.h"

#include "button_design/button_design.h"
#include "platform/surface/surface_view.h"
#include "platform/system/key_handoff.h"
#include "platform/system/platform_services.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvello {

namespace sq = save_question;

void drawSaveQuestionIcons(platform::Surface& strip)
{
    const int w = sq::kIconSize.width();
    const int h = sq::kIconSize.height();
    strip.paint([&](QPainter& p) {
        // The whole strip is filled white first, so every frame shares one ground.
        p.fillRect(QRect(0, 0, strip.width(), strip.height()), Qt::white);
        p.setRenderHint(QPainter::Antialiasing, true);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(24);
        font.setBold(true);
        font.setHintingPreference(QFont::PreferNoHinting);
        p.setFont(font);
        for (int i = 0; i < sq::kIconFrames; ++i) {
            p.save();
            // The clip keeps the tipped question mark from spilling into the next frame.
            p.setClipRect(QRect(i * w, 0, w, h));
            // After this translation every frame is drawn in the same local coordinates.
            p.translate(i * w, 0);
            // The page with a folded corner.
            QPainterPath page;
            // Page outline from (3, 3) to (29, 42); the cut from (21, 3) to (29, 11) is the folded
            // corner.
            page.moveTo(3, 3);
            page.lineTo(21, 3);
            page.lineTo(29, 11);
            page.lineTo(29, 42);
            page.lineTo(3, 42);
            page.closeSubpath();
            p.setPen(QPen(QColor(60, 70, 110), 1.5));
            p.setBrush(QColor(235, 240, 255));
            p.drawPath(page);
            p.drawLine(QPointF(21, 3), QPointF(21, 11));
            p.drawLine(QPointF(21, 11), QPointF(29, 11));
            // The question mark tips from side to side over one cycle.
            const double angle = 14 * std::sin(2 * M_PI * i / sq::kIconFrames);
            // The mark rotates about (16, 26) on the page, and its text box is centred on that
            // point.
            p.translate(16, 26);
            p.rotate(angle);
            p.setPen(QColor(200, 40, 30));
            p.drawText(QRectF(-12, -15, 24, 30), Qt::AlignCenter, QStringLiteral("?"));
            p.restore();
        }
    });
}

Form17::Form17(platform::Platform& platform, AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , platform_(platform)
    , state_(state)
    , Picture2_(sq::kIconSize.width() * sq::kIconFrames, sq::kIconSize.height())
    , icon_(sq::kIconFrame.width(), sq::kIconFrame.height())
{
    // Application modal, unlike the two-display notice, which is modal to its window only.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(sq::kWindowSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(pal);

    drawSaveQuestionIcons(Picture2_);
    // The frame's single border; frames are drawn inside it.
    icon_.paint([&](QPainter& p) {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(Qt::NoBrush);
        // Width and height minus one keep the 1-pixel border inside the surface; frames are copied
        // in at +1.
        p.drawRect(QRect(0, 0, icon_.width() - 1, icon_.height() - 1));
    });
    Picture1 = new platform::SurfaceView(this);
    // The view only points at icon_; the destructor clears that pointer.
    Picture1->setSurface(&icon_);
    Picture1->setGeometry(sq::kIconFrame);

    Label1 = new QLabel(QString::fromUtf8(sq::kCaption), this);
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setBold(true);
    labelFont.setPointSizeF(sq::labelPointSize(state_.screen.TwipsPerPixelX));
    Label1->setFont(labelFont);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(sq::kLabel1);

    auto makeButton = [&](const char* caption, int scheme, const QRect& at) {
        auto* b = new vexel::VexelButton(this);
        ButtonDesign d;
        d.caption = QString::fromLatin1(caption);
        d.pointSize = 12;
        d.bold = true;
        d.buttonType = 7;
        d.colorScheme = scheme;
        d.backColor = platform::Color::fromRgb(240, 240, 240);
        // The hover colour equals the face, so hovering does not change the background.
        d.backOver = d.backColor;
        applyDesign(*b, d);
        if (state_.screen.ColorDepth <= 8)
            useFlatLook(*b);
        b->setGeometry(at);
        // With the filter on each button, Esc still reaches eventFilter while a button has focus.
        b->installEventFilter(this);
        return b;
    };
    Yes = makeButton("Yes", 1, sq::kYes);
    No = makeButton("No", 2, sq::kNo);
    Cancel = makeButton("Cancel", 2, sq::kCancel);
    connect(Yes, &vexel::VexelButton::Click, this, [this] { answer(SaveQuestionInput::YesClicked); });
    connect(No, &vexel::VexelButton::Click, this, [this] { answer(SaveQuestionInput::NoClicked); });
    connect(Cancel, &vexel::VexelButton::Click, this, [this] { answer(SaveQuestionInput::CancelClicked); });
    installEventFilter(this);

    centreOnDialogArea(*this, platform_.screens);
}

// Members such as icon_ are destroyed before QWidget deletes the child view, so the view drops its
// surface pointer first.
Form17::~Form17() { Picture1->setSurface(nullptr); }

void Form17::ask()
{
    show();
    activateWindow();
    Yes->setFocus();

    platform::Clock& clock = platform_.clock;
    // The callbacks capture clock and the members by reference; host lives only until
    // runIconAnimation returns.
    const IconAnimation host{
        [&] { return counterSeconds(clock); },
        [&](int frame) {
            // Frame n starts at n × icon width in the strip and is placed 1 pixel inside the
            // border around kIconAt.
            icon_.bitBlt(sq::kIconAt.x() + 1, sq::kIconAt.y() + 1, sq::kIconSize.width(), sq::kIconSize.height(),
                         Picture2_, frame * sq::kIconSize.width(), 0);
            ++framesShown_;
        },
        [&](double deadline) {
            // Seconds become counter ticks, rounded up plus one, so the wait always ends after the
            // deadline: at 1000 ticks per second, 2.0001 s gives 2001 + 1 = 2002.
            const auto counts = std::int64_t(std::ceil(deadline * double(clock.frequency()))) + 1;
            platform_.eventPump.waitUntil(counts);
        },
    };
    // The animation runs until state_.dialog.DialogDone ends it; only after that is the window
    // hidden.
    runIconAnimation(host, state_.dialog.DialogDone);
    hide();
}

void Form17::answer(SaveQuestionInput input)
{
    answerSaveQuestion(state_.dialog, input);
    // The window stays until its animation looks again: what is typed
    // meanwhile is for the window that comes next.
    platform::KeyHandOff::windowLeaving(*this);
}

bool Form17::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees keys before its buttons: Esc anywhere is Cancel.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Returning true keeps the Esc from reaching the focused button or the window itself.
        answer(SaveQuestionInput::EscapePressed);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form17::closeEvent(QCloseEvent* event)
{
    // Only the answer hides the window; a close from outside is a Cancel.
    if (isVisible() && state_.dialog.DialogDone != 1)
        answer(SaveQuestionInput::ClosedByWindowManager);
    // The close is always ignored, so only ask() hides the window.
    event->ignore();
}

} // namespace orvello
