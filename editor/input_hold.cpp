#include "editor/input_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace orvello {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QWidget& window)
    : window_(window)
    , alive_(&window)
{
    // Application-wide, so that a filter of the window's own (the editor box
    // reads its keys before its base class looks at them) never sees them.
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (kept_.empty() || !alive_)
        return;
    // As the desktop sends keys: to the window, which hands them to its focus widget.
    if (QWindow* to = window_.windowHandle())
        for (const std::unique_ptr<QKeyEvent>& key : kept_)
            QCoreApplication::sendEvent(to, key.get());
}

bool InputHold::holds(const QObject* receiver) const
{
    for (const QObject* o = receiver; o; o = o->parent()) {
        if (o == &window_)
            return true;
        // A window of its own (a dialog) is not the held window's; a pop-up is.
        if (o->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(o);
            if (w->isWindow() && w->windowType() != Qt::Popup)
                return false;
        }
    }
    return false;
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!isInput(event->type()) || !holds(watched))
        return false;
    if (keeping_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        kept_.emplace_back(static_cast<QKeyEvent*>(event->clone()));
    event->accept(); // taken, so that it goes to no parent and no shortcut either
    return true;
}

} // namespace orvello
