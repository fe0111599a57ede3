/*
 * Shows a frameless tool window centred on the primary screen. It holds a bold label and a
 * progress bar painted on the member surface progress, which a SurfaceView displays. open only
 * sets the label and shows the window. measure gives measureScript hooks that set the label, fill
 * the bar grey and let pending events through the EventPump, then hides the window.
 */
#include "prompter/form23.h"

#include "platform/surface/surface_view.h"
#include "platform/system/event_pump.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace prompter {

Form23::Form23(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool)
{
    setFixedSize(315, 156);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(pal);
    Label1 = new QLabel(QStringLiteral("Processing"), this);
    Label1->setGeometry(9, 8, 297, 105);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(24); // 18 points at 96 DPI
    f.setBold(true);
    Label1->setFont(f);
    progress.clear();
    Picture1 = new platform::SurfaceView(this);
    Picture1->setGeometry(7, 104, 300, 33);
    Picture1->setSurface(&progress);
    // Centring relies on the fixed size set above: rect() is already 315 x 156 here.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

// The views are children, destroyed after the surfaces they watch.
Form23::~Form23() { Picture1->setSurface(nullptr); }

void Form23::open(int lineCount, const QString& groupSeparator, platform::EventPump& pump)
{
    Label1->setText(processingLabel(lineCount, groupSeparator));
    show();
    pump.processPending();
}

ProcessingTables Form23::measure(const ScriptLines& editor, const TextHeightFunction& textHeight,
                                 const MeasureInput& input, platform::EventPump& pump)
{
    show();
    MeasureHooks hooks;
    hooks.showLabel = [this](const QString& s) { Label1->setText(s); };
    hooks.progressBox = [this](double left, double right) {
        // Edges are truncated to whole pixels: 12.7 to 40.2 fills 28 columns from x 12. Each call
        // only adds grey and never clears what is already filled.
        const int l = int(left), r = int(right);
        progress.fillRect(l, 0, r - l, progress.height(), platform::Color::fromRgb(128, 128, 128));
    };
    hooks.processEvents = [&pump] { pump.processPending(); };
    // The window stays shown for the whole measurement and is hidden only once measureScript
    // returns its tables.
    ProcessingTables t = measureScript(editor, textHeight, input, hooks);
    hide();
    return t;
}

} // namespace prompter
