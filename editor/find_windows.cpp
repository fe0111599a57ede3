/*
 * Builds the find windows and the replace window on a shared SearchDialog base. Each constructor
 * adds its buttons, connects each one to press with a command code, and then calls finishLoad.
 * showModal stays inside activate until an answer arrives. activate restores the last search text,
 * holds a "No More Matches." message for a pause, and then plays the icon loop, which pumps events
 * until press sets DialogDone to 1. Answers travel through AppState's dialog fields, which the
 * find commands read after showModal returns. The icon's 28 frames are drawn once into a strip and
 * copied one at a time into the surface the view shows.
 */
#include "editor/find_windows.h"

#include "button_design/button_design.h"
#include "platform/surface/surface_view.h"
#include "platform/system/platform_services.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace orvello {

namespace si = search_icon;

namespace {

constexpr QColor kWindowGrey(224, 224, 224);
constexpr platform::Color kButtonFace = platform::Color::fromRgb(240, 240, 240);

constexpr char kFindHint[] = "Enter text to search for.\nSearch is not case sensitive.";
constexpr char kReplaceHint[] = "Enter text to replace.\nReplace is not case sensitive.";

// Window sizes in pixels: 5016 × 2232 and 5016 × 2835 twips at 15 twips per pixel.
constexpr QSize kFindSize{334, 149};
constexpr QSize kReplaceSize{334, 189};

std::int64_t countsOf(platform::Clock& clock, double seconds)
{
    // For example, a frequency of 10,000,000 counts per second and 0.04 s give 400,000 counts.
    return std::int64_t(std::llround(seconds * double(clock.frequency())));
}

} // namespace

void drawSearchIcons(platform::Surface& strip)
{
    strip.paint([&](QPainter& p) {
        p.fillRect(QRect(0, 0, strip.width(), strip.height()), Qt::white);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; i < si::kFrames; ++i) {
            p.save();
            // The clip and the shift give each frame its own 44-pixel cell with the same local
            // coordinates. The frame is 43 wide, so one column between frames stays white.
            p.setClipRect(QRect(i * si::kStep, 0, si::kFrameSize.width(), si::kFrameSize.height()));
            p.translate(i * si::kStep, 0);
            // A page of text lines.
            p.setPen(QPen(QColor(70, 80, 120), 1.2));
            p.setBrush(QColor(245, 247, 255));
            p.drawRect(QRectF(6, 4, 28, 36));
            p.setPen(QPen(QColor(150, 160, 190), 1.5));
            for (int y = 10; y <= 34; y += 5)
                p.drawLine(QPointF(10, y), QPointF(30, y));
            // The glass circles once per cycle.
            const double a = 2 * M_PI * i / si::kFrames;
            const QPointF c(20 + 7 * std::cos(a), 20 + 7 * std::sin(a));
            p.setPen(QPen(QColor(120, 70, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + QPointF(6, 6), c + QPointF(13, 13));
            p.setPen(QPen(QColor(40, 40, 40), 2));
            p.setBrush(QColor(170, 210, 255, 150));
            p.drawEllipse(c, 7.5, 7.5);
            p.restore();
        }
    });
}

// ---- what both windows share ---------------------------------------------------------

SearchDialog::SearchDialog(Kind kind, platform::Platform& platform, AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , kind_(kind)
    , platform_(platform)
    , state_(state)
    , Picture2_(si::kStep * si::kFrames, 45)
    , icon_(60, 60, platform::colors::white)
{
    setWindowModality(Qt::ApplicationModal);
    // The replace window is 189 pixels tall to make room for its second box and labels.
    setFixedSize(kind == Kind::Replace ? kReplaceSize : kFindSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowGrey);
    setPalette(pal);

    drawSearchIcons(Picture2_);
    Picture1 = new platform::SurfaceView(this);
    // The view shows icon_, so each frame copied into icon_ is what the operator sees.
    Picture1->setSurface(&icon_);
    Picture1->setGeometry(8, 8, 60, 60);

    Picture3 = new QFrame(this);
    Picture3->setFrameShape(QFrame::Box);
    Picture3->setGeometry(80, 8, 241, 57);
    Label1 = new QLabel(Picture3);
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setBold(true);
    labelFont.setPointSizeF(scaledPoints(12));
    Label1->setFont(labelFont);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(2, 7, 233, 41);
    QPalette black = Label1->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(black);
    Label1->setText(hint());

    Text1 = new QLineEdit(this);
    QFont boxFont(QStringLiteral("Arial"));
    boxFont.setPointSizeF(scaledPoints(10));
    Text1->setFont(boxFont);
    Text1->setGeometry(kind == Kind::Replace ? QRect(80, 72, 241, 25) : QRect(8, 72, 313, 25));
    // The filters on the box and on the window let Enter and Esc reach this window's eventFilter.
    Text1->installEventFilter(this);
    installEventFilter(this);
}

// The view is a child widget and is deleted by QWidget's destructor after icon_ is gone, so it is
// detached here first.
SearchDialog::~SearchDialog() { Picture1->setSurface(nullptr); }

QString SearchDialog::hint() const
{
    return QString::fromLatin1(kind_ == Kind::Replace ? kReplaceHint : kFindHint);
}

double SearchDialog::scaledPoints(double points) const
{
    // Point sizes follow the screen's twips per pixel against 15. For example, at 12 twips per
    // pixel a 12-point font becomes 9.6.
    return points * state_.screen.TwipsPerPixelX / 15;
}

vexel::VexelButton* SearchDialog::makeButton(const char* caption, int colorScheme, const QRect& at)
{
    auto* b = new vexel::VexelButton(this);
    ButtonDesign d;
    d.caption = QString::fromLatin1(caption);
    d.pointSize = scaledPoints(8.25);
    d.bold = true;
    d.buttonType = 7;
    d.colorScheme = colorScheme;
    d.backColor = kButtonFace;
    d.backOver = kButtonFace;
    d.foreColor = platform::colors::black;
    d.showFocusRect = false;
    applyDesign(*b, d);
    b->setGeometry(at);
    // Keys pressed while a button has focus also go through the window's filter.
    b->installEventFilter(this);
    return b;
}

void SearchDialog::finishLoad()
{
    // At 8 bits of colour or fewer, every button gets the flat look.
    if (state_.screen.ColorDepth <= 8)
        for (vexel::VexelButton* b : findChildren<vexel::VexelButton*>())
            useFlatLook(*b);
    // Only Form19 sets replaceBox_ before it calls finishLoad, so only its second box gets the
    // filter.
    if (replaceBox_)
        replaceBox_->installEventFilter(this);
    centreOnDialogArea(*this, platform_.screens);
}

void SearchDialog::setMessage(const QString& text) { Label1->setText(text); }

void SearchDialog::selectSearchText()
{
    if (!Text1->text().isEmpty())
        Text1->selectAll();
}

QString SearchDialog::replacement() const { return replaceBox_ ? replaceBox_->text() : QString(); }

void SearchDialog::press(std::int16_t command, bool exit)
{
    selectSearchText();
    // While the message pause runs, a press only selects the text and sets no answer.
    if (MessagePause == 1)
        return;
    DialogAnswers& d = state_.dialog;
    // An empty SearchText is what ends searchLoop. On leaving, the find windows keep the previous
    // command, and the replace window sets Leave.
    d.SearchText = exit ? QString() : Text1->text();
    if (!exit)
        d.SearchCommand = command;
    else if (kind_ == Kind::Replace)
        d.SearchCommand = search_command::Leave;
    // The icon loop sees this 1 and returns, which lets showModal return.
    d.DialogDone = 1;
    hide();
}

void SearchDialog::showModal()
{
    show();
    activateWindow();
    // Returns only once DialogDone is 1, because the icon loop runs until then.
    activate();
    hide();
}

void SearchDialog::activate()
{
    platform::Clock& clock = platform_.clock;
    platform::EventPump& pump = platform_.eventPump;
    Text1->setFocus();
    // Each showing refills the box from the last search text.
    Text1->setText(state_.dialog.LastSearchText);
    if (!Text1->text().isEmpty()) {
        Text1->selectAll();
        Text1->setFocus();
    }
    // The find commands set this message between passes. It stays for 1.2 s, and then the hint
    // comes back.
    if (Label1->text() == QLatin1String(kNoMoreMatches)) {
        pump.processPending();
        // Makes press ignore buttons and keys served during the wait below.
        MessagePause = 1;
        const std::int64_t start = clock.counter();
        const std::int64_t pause = countsOf(clock, si::kMessagePauseSeconds);
        // ShortFind waits until the pause is reached, while the others wait until it is passed by
        // one count.
        if (kind_ == Kind::ShortFind) {
            while (clock.counter() - start < pause)
                pump.waitUntil(start + pause);
        } else {
            while (clock.counter() - start <= pause)
                pump.waitUntil(start + pause + 1);
        }
        Label1->setText(hint());
        selectSearchText();
        Text1->setFocus();
    }
    MessagePause = 0;
    runIconAnimation();
}

void SearchDialog::runIconAnimation()
{
    platform::Clock& clock = platform_.clock;
    platform::EventPump& pump = platform_.eventPump;
    // A reference, so the changes press makes while events are served are seen at each check.
    const std::int16_t& done = state_.dialog.DialogDone;
    const std::int64_t frameTime = countsOf(clock, si::kFrameSeconds);
    // Form14's frame ends when its time is reached, the others' once it is passed.
    const std::int64_t frameEnd = kind_ == Kind::ShortFind ? frameTime : frameTime + 1;
    // Form18 looks at the answer after serving the window's input, the others before.
    const bool doneAfterServing = kind_ == Kind::Find;
    for (;;) {
        int sourceX = 0;
        for (int frame = 1; frame <= si::kFrames; ++frame) {
            const std::int64_t start = clock.counter();
            if (done == 1)
                return;
            // Only 0 draws a frame; any other value leaves the icon as it is but keeps waiting.
            if (done == 0) {
                // The view presents the copied block itself: a repaint of the whole picture
                // besides would cost the window a second round trip to the display every frame.
                icon_.bitBlt(si::kDrawAt.x(), si::kDrawAt.y(), si::kFrameSize.width(), si::kFrameSize.height(),
                             Picture2_, sourceX, 0);
                ++framesShown_;
                lastFrame_ = frame;
            }
            pump.processPending();
            if (done == 1)
                return;
            // The frame's time, with the window's buttons and keys served.
            for (;;) {
                if (clock.counter() - start >= frameEnd)
                    break;
                if (!doneAfterServing && done == 1)
                    break;
                pump.waitUntil(start + frameEnd);
                if (doneAfterServing && done == 1)
                    break;
            }
            // The next frame is 44 pixels to the right. After the 28th the source returns to 0, so
            // one cycle takes about 28 × 0.04 = 1.12 s.
            sourceX += si::kStep;
        }
        // A "No Matches." stays for one cycle.
        if (kind_ == Kind::Replace)
            Label1->setText(hint());
    }
}

bool SearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees keys before its controls.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter runs enterPressed, which is Find Next in the find windows and Replace All in the
        // replace window.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressed();
            // Consumed so that the box or the focused button does not also act on the key.
            return true;
        }
        if (key == Qt::Key_Escape) {
            press(0, true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchDialog::closeEvent(QCloseEvent* event)
{
    // A close from outside leaves the window as Exit does; only the wait hides it.
    if (isVisible() && state_.dialog.DialogDone != 1)
        press(0, true);
    event->ignore();
}

// ---- the find window ---------------------------------------------------------------

Form18::Form18(platform::Platform& platform, AppState& state, QWidget* parent)
    : SearchDialog(Kind::Find, platform, state, parent)
{
    FindFirst = makeButton("Find First", 1, QRect(8, 104, 81, 33));
    FindNext = makeButton("Find Next", 2, QRect(91, 104, 81, 33));
    FindPrevious = makeButton("Find Previous", 1, QRect(174, 104, 81, 33));
    ExitButton = makeButton("Exit", 2, QRect(257, 104, 65, 33));
    connect(FindFirst, &vexel::VexelButton::Click, this, [this] { press(search_command::FindFirst, false); });
    connect(FindNext, &vexel::VexelButton::Click, this, [this] { press(search_command::FindNext, false); });
    connect(FindPrevious, &vexel::VexelButton::Click, this, [this] { press(search_command::FindPrevious, false); });
    connect(ExitButton, &vexel::VexelButton::Click, this, [this] { press(0, true); });
    finishLoad();
}

void Form18::enterPressed() { press(search_command::FindNext, false); }

// ---- the find window without Find First -----------------------------------------------

Form14::Form14(platform::Platform& platform, AppState& state, QWidget* parent)
    : SearchDialog(Kind::ShortFind, platform, state, parent)
{
    FindNext = makeButton("Find Next", 2, QRect(8, 104, 105, 33));
    FindPrevious = makeButton("Find Previous", 2, QRect(120, 104, 105, 33));
    ExitButton = makeButton("Exit", 2, QRect(232, 104, 89, 33));
    connect(FindNext, &vexel::VexelButton::Click, this, [this] { press(search_command::FindNext, false); });
    connect(FindPrevious, &vexel::VexelButton::Click, this, [this] { press(search_command::FindPrevious, false); });
    connect(ExitButton, &vexel::VexelButton::Click, this, [this] { press(0, true); });
    finishLoad();
}

void Form14::enterPressed() { press(search_command::FindNext, false); }

// ---- the replace window ---------------------------------------------------------------

Form19::Form19(platform::Platform& platform, AppState& state, QWidget* parent)
    : SearchDialog(Kind::Replace, platform, state, parent)
{
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSizeF(scaledPoints(12));
    auto label = [&](const char* text, const QRect& at, bool bold) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        QFont f = labelFont;
        f.setBold(bold);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        l->setGeometry(at);
        return l;
    };
    // Left edge of the icon, top of its box, as wide as the room before the box.
    Label3 = label("Replace", QRect(8, 72, 68, 32), true);
    Label4 = label("With", QRect(8, 104, 68, 32), false);
    Text2 = new QLineEdit(this);
    Text2->setFont(Text1->font());
    Text2->setGeometry(80, 104, 241, 25);
    // Set before finishLoad so that the Enter and Esc filter is installed on this box.
    replaceBox_ = Text2;

    Replace = makeButton("Replace", 2, QRect(8, 144, 105, 33));
    ReplaceAll = makeButton("Replace All", 2, QRect(120, 144, 105, 33));
    ExitButton = makeButton("Exit", 2, QRect(232, 144, 89, 33));
    connect(Replace, &vexel::VexelButton::Click, this, [this] { press(search_command::Replace, false); });
    connect(ReplaceAll, &vexel::VexelButton::Click, this, [this] { press(search_command::ReplaceAll, false); });
    // Leave ends ReplaceButton_Click's loop through its else branch.
    connect(ExitButton, &vexel::VexelButton::Click, this, [this] { press(search_command::Leave, true); });
    finishLoad();
}

void Form19::enterPressed() { press(search_command::ReplaceAll, false); }

} // namespace orvello
