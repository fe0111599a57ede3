/*
 * Builds and runs the modal "Printing Options" window, where the operator picks the print font,
 * the page placement and line numbering. Each control writes its choice straight into the shared
 * settings, and each button writes state_.dialog.PrintCommand. The constructor lays out the
 * frames, options and buttons, connects them, and sets the same defaults each time a window is
 * built. run() shows the window centred and pumps events until unload() or a close ends it. Select
 * Printer opens the printer choice, and a close that arrives while that choice is open is carried
 * out when it returns.
 */
#include "documents/form13.h"

#include "button_design/button_design.h"
#include "documents/form9.h"
#include "documents/print_command.h"
#include "platform/numbers.h"
#include "platform/system/blocked_close.h"
#include "platform/system/platform_services.h"
#include "vexel/vexel_button.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include <utility>

namespace documents {

namespace {

// Twips of the 15-twips-per-pixel design to pixels: the window keeps its
// pixel size whatever the screen's DPI.
int px(double twips)
{
    // For example, the window's 7680 by 3540 twips become 512 by 236 pixels.
    return int(platform::nearestInt(twips / 15));
}

QFont arial(double points, bool bold = false)
{
    // The point size can be fractional because callers scale it by k.
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const QString& text, QRect r, double points, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setFont(arial(points, bold));
    // The label is translucent so the grey of the frame under it shows through.
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

} // namespace

Form13::Form13(platform::Platform& platform, orvello::AppState& state, PrinterChoiceCommand& printerChoice,
               QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , platform_(platform)
    , state_(state)
    , printerChoice_(printerChoice)
{
    setWindowTitle(QStringLiteral("Printing Options"));
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    // k scales the fonts by the screen's twips per pixel against 15; for example, 12 gives 0.8, so
    // a 12-point caption becomes 9.6 points. tpp falls back to 15 when the screen reports zero or
    // less, so the button sizes below never divide by zero.
    const double k = state_.screen.TwipsPerPixelX / 15;
    const double tpp = state_.screen.TwipsPerPixelX > 0 ? state_.screen.TwipsPerPixelX : 15;
    setFixedSize(px(7680), px(3540));

    auto* shape2 = new QFrame(this);
    shape2->setFrameShape(QFrame::Box);
    // The box is one pixel larger than Frame1 on each side, and Frame1 is drawn over it, so only
    // its outline shows as a border around the grey panel.
    shape2->setGeometry(262, 7, 235, 186);
    Frame1 = new QFrame(this);
    Frame1->setGeometry(263, 8, 233, 184);
    Frame1->setAutoFillBackground(true);
    QPalette framePal = Frame1->palette();
    framePal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Frame1->setPalette(framePal);

    // The grey Label1 sits 1 pixel right of and below Label2 (120 against 105 twips), so it shows
    // as a shadow of the black caption.
    Label1 = label(Frame1, QStringLiteral("Print Settings"), QRect(px(120), px(135), px(3255), px(375)), k * 12, true);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette grey = Label1->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    Label1->setPalette(grey);
    Label2 = label(Frame1, QStringLiteral("Print Settings"), QRect(px(105), px(120), px(3255), px(375)), k * 12, true);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Frame3 = new QFrame(Frame1);
    Frame3->setGeometry(px(120), px(435), px(3255), px(720));
    Frame2 = new QFrame(Frame1);
    Frame2->setGeometry(px(120), px(1620), px(3255), px(1065));

    // top is already in pixels. Each caption label starts 2 pixels right of its button and 3
    // pixels lower, and it is made the button's buddy.
    auto option = [&](QWidget* frame, int top, const QString& caption, int labelWidth) {
        auto* o = new QRadioButton(frame);
        o->setGeometry(px(135), top, px(255), px(255));
        o->setFont(arial(k * 11));
        auto* l = label(frame, caption, QRect(o->x() + o->width() + px(30), top + px(45), px(labelWidth), px(255)), k * 11);
        l->setBuddy(o);
        return o;
    };
    Option1 = option(Frame3, 0, QStringLiteral("Font = Editor Font"), 2655);
    Option2 = option(Frame3, px(345), QStringLiteral("Font = Arial 14 Point"), 2655);
    Option3 = option(Frame2, 0, QStringLiteral("Print On Right Half Of Page"), 2775);
    Option4 = option(Frame2, px(345), QStringLiteral("Print On Left Half Of Page"), 2775);
    Option5 = option(Frame2, px(690), QStringLiteral("Print Full Page"), 2775);

    Check1 = new QCheckBox(Frame1);
    Check1->setGeometry(px(270), px(1270), px(215), px(215));
    Check1->setFont(arial(k * 11));
    label(Frame1, QStringLiteral("Print Line Numbers"),
          QRect(Check1->x() + Check1->width() + px(60), Check1->y() + px(5), px(2775), px(255)), k * 11);

    auto button = [&](const QString& caption) {
        auto* b = new vexel::VexelButton(this);
        orvello::ButtonDesign d;
        d.caption = caption;
        d.bold = true;
        d.pointSize = k * 13;
        // buttonType and colorScheme are passed through to applyDesign as they are.
        d.buttonType = 7;
        d.colorScheme = 2;
        d.backColor = platform::Color(0xF0F0F0);
        d.backOver = platform::Color(0xF0F0F0);
        d.foreColor = platform::Color(0);
        orvello::applyDesign(*b, d);
        // On screens of 8 bits of colour or fewer, the buttons get the flat look.
        if (state_.screen.ColorDepth <= 8)
            orvello::useFlatLook(*b);
        return b;
    };
    StoryRundown = button(QStringLiteral("Print Story Rundown"));
    PrintAll = button(QString::fromUtf8(print_texts::kPrintAll));
    SelectPrinter = button(QStringLiteral("Select Printer"));
    Cancel = button(QStringLiteral("Cancel Without Printing"));
    // Stacked from the panel's top, each directly under the one before.
    int top = Frame1->y();
    // With tpp at 15, each button sits at x 8, is 241 pixels wide and 46 high, and starts at the
    // bottom of the one before it, beginning at Frame1's top of 8.
    for (vexel::VexelButton* b : {StoryRundown, PrintAll, SelectPrinter, Cancel}) {
        b->setGeometry(int(platform::nearestInt(120 / tpp)), top, int(platform::nearestInt(3615 / tpp)),
                       int(platform::nearestInt(690 / tpp)));
        top = b->y() + b->height();
    }

    auto& s = state_.settings;
    connect(Option1, &QRadioButton::clicked, this, [&s] { s.PrintFont = 0; });
    connect(Option2, &QRadioButton::clicked, this, [&s] { s.PrintFont = 1; });
    connect(Option3, &QRadioButton::clicked, this, [&s] { s.PrintPlacement = 0; });
    connect(Option4, &QRadioButton::clicked, this, [&s] { s.PrintPlacement = 1; });
    connect(Option5, &QRadioButton::clicked, this, [&s] { s.PrintPlacement = kFullPage; });
    // The handler flips the setting itself and then sets the box to match it, so the box always
    // shows PrintLineNumbers.
    connect(Check1, &QCheckBox::clicked, this, [this, &s] {
        s.PrintLineNumbers = s.PrintLineNumbers != 0 ? 0 : 1;
        Check1->setChecked(s.PrintLineNumbers != 0);
    });
    connect(PrintAll, &vexel::VexelButton::Click, this, [this] {
        state_.dialog.PrintCommand = 2;
        unload();
    });
    connect(StoryRundown, &vexel::VexelButton::Click, this, [this] {
        state_.dialog.PrintCommand = kStoryRundown;
        unload();
    });
    connect(Cancel, &vexel::VexelButton::Click, this, [this] {
        state_.dialog.PrintCommand = 0;
        // Cancel also clears line numbering, which the other buttons leave as chosen.
        state_.settings.PrintLineNumbers = 0;
        unload();
    });
    connect(SelectPrinter, &vexel::VexelButton::Click, this, &Form13::selectPrinter);
    // Qt drops a close from outside while the printer choice is open over
    // the window: it waits for the choice to close.
    blockedCloses_ = std::make_unique<platform::BlockedCloseRequests>(*this, [this] {
        // While the printer choice is open, the close is only recorded; selectPrinter() carries it
        // out afterwards.
        if (blockedCloses_->blocked())
            closeWaiting_ = true;
        else
            close();
    });

    // The window previews every key: Esc answers wherever the focus is.
    installEventFilter(this);
    // Only widgets that exist at this point get the filter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // Every opening starts from the same options.
    Option2->setChecked(true);
    s.PrintFont = 1;
    s.PrintPlacement = 1;
    Option4->setChecked(true);
    s.PrintLineNumbers = 0;
    Check1->setChecked(false);
    state_.dialog.PrintCommand = 0;
}

Form13::~Form13() = default;

void Form13::run()
{
    platform::centreOnDialogArea(*this, platform_.screens);
    show();
    activateWindow();
    platform::Clock& clock = platform_.clock;
    // Waits in steps of a twentieth of a second until unload() runs or the window is hidden, for
    // example by closeEvent.
    while (!unloaded_ && isVisible())
        platform_.eventPump.waitUntil(clock.counter() + clock.frequency() / 20);
    hide();
}

void Form13::selectPrinter()
{
    printerChoice_.SelectPrinter_Click();
    // std::exchange reads the flag and clears it in one step, so a deferred close runs once.
    if (std::exchange(closeWaiting_, false))
        close();
}

void Form13::unload()
{
    unloaded_ = true;
    hide();
}

bool Form13::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the Esc, so no child also acts on it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        state_.dialog.PrintCommand = 0;
        unload();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form13::closeEvent(QCloseEvent* event)
{
    // PrintCommand is still 0 from the loading: closing counts as cancel.
    unloaded_ = true;
    // Setting unloaded_ ends the loop in run().
    event->accept();
}

} // namespace documents
