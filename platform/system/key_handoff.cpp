#include "platform/system/key_handoff.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

// The top-level widget whose window handle is `window`.
QWidget* widgetOf(const QObject* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

} // namespace

KeyHandOff::KeyHandOff()
{
    // Application-wide: a key addressed to a window is seen before the
    // window hands it to its focus widget.
    QCoreApplication::instance()->installEventFilter(this);
}

KeyHandOff::~KeyHandOff() = default;

void KeyHandOff::leave(QWidget& window)
{
    if (!leftExplicitly(&window))
        left_.emplace_back(&window);
}

void KeyHandOff::setTarget(QWidget& target)
{
    target_ = &target;
    deliver();
}

bool KeyHandOff::leftExplicitly(const QWidget* window) const
{
    return std::any_of(left_.begin(), left_.end(), [&](const QPointer<QWidget>& w) { return w == window; });
}

QWidget* KeyHandOff::destination(const Held& held) const
{
    if (held.forTarget) {
        const bool ready = target_ && target_->isVisible() && target_->isActiveWindow()
                           && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
        return ready ? target_.data() : nullptr;
    }
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() && !leftExplicitly(active) ? active : nullptr;
}

void KeyHandOff::deliver()
{
    if (delivering_)
        return;
    delivering_ = true;
    // One at a time and in order: a key may open a window of its own, and
    // the rest wait until their window is active again.
    while (!held_.empty()) {
        QWidget* to = destination(held_.front());
        if (!to || !to->windowHandle())
            break;
        const std::unique_ptr<QKeyEvent> key = std::move(held_.front().key);
        held_.pop_front();
        QCoreApplication::sendEvent(to->windowHandle(), key.get());
    }
    delivering_ = false;
}

bool KeyHandOff::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate || (type == QEvent::Hide && watched->isWidgetType()
                                           && static_cast<QWidget*>(watched)->isWindow())) {
        if (!held_.empty()) {
            deliver();
            // A modal window leaves the modal stack only after its hide and the
            // activation it causes: look again once they are done.
            if (!held_.empty())
                QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
        }
        return false;
    }
    // Only keys as the desktop addresses them, to a window: a key sent to a
    // widget itself is meant for it.
    if (!isKey(type) || delivering_ || !watched->isWindowType())
        return false;
    const QWidget* window = widgetOf(watched);
    if (!window)
        return false;
    // A window left explicitly, or a modal window once gone (a dialog the
    // operator has just closed).
    const bool forTarget = leftExplicitly(window);
    const bool gone = forTarget || (!window->isVisible() && window->windowModality() != Qt::NonModal);
    if (!gone) {
        if (held_.empty())
            return false;
        // Keys held for this window go first; this one waits behind any that still cannot go.
        // Keys held for the target wait for it alone: a window up meanwhile (a notice over
        // the target) takes its own, or its OK could not be pressed from the keyboard.
        deliver();
        if (held_.empty() || (held_.front().forTarget && window != target_.data()))
            return false;
    }
    if (type != QEvent::ShortcutOverride)
        held_.push_back({std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone())), forTarget});
    event->accept();
    deliver();
    return true;
}

} // namespace platform
