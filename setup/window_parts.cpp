/*
 * Builds the pieces the settings windows share: flat buttons from a ButtonDesign, Arial labels
 * with translucent backgrounds, an Esc hook and a modal wait loop. The Esc filter is owned by the
 * window it watches. The wait loop pumps events in bounded slices until its predicate holds.
 */
#include "setup/window_parts.h"

#include "platform/system/platform_services.h"
#include "vexel/vexel_button.h"

#include <QKeyEvent>
#include <QLabel>
#include <QObject>
#include <QWidget>

namespace orvello::setup {

vexel::VexelButton* makeFlatButton(QWidget* parent, const QString& caption, double pointSize, int colorScheme,
                                   platform::Color face)
{
    auto* b = new vexel::VexelButton(parent);
    ButtonDesign d;
    d.caption = caption;
    d.pointSize = pointSize;
    d.bold = true;
    d.buttonType = 7;
    d.colorScheme = colorScheme;
    d.backColor = face;
    d.backOver = face;
    applyDesign(*b, d);
    return b;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& at, double pointSize, bool bold)
{
    auto* l = new QLabel(text, parent);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    l->setFont(f);
    l->setGeometry(at);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

namespace {
class EscapeFilter final : public QObject {
public:
    EscapeFilter(QObject* parent, std::function<void()> onEscape)
        : QObject(parent)
        , onEscape_(std::move(onEscape))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true consumes the key, so the focused control never sees Esc; every other
        // event passes through unchanged.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            onEscape_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEscape_;
};
} // namespace

void previewEscape(QWidget& window, std::function<void()> onEscape)
{
    // Parented to the window, the filter is deleted along with it. Controls created after this
    // call are not watched.
    auto* filter = new EscapeFilter(&window, std::move(onEscape));
    window.installEventFilter(filter);
    for (QWidget* child : window.findChildren<QWidget*>())
        child->installEventFilter(filter);
}

void waitUntilDone(platform::Platform& platform, const std::function<bool()>& done)
{
    while (!done()) {
        // Returns early once events were delivered, so an answer ends the wait at once.
        const std::int64_t deadline = platform.clock.counter() + platform.clock.frequency() / 20;
        platform.eventPump.waitUntil(deadline);
    }
}

} // namespace orvello::setup
