#include "platform/system/key_handoff.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

namespace platform {

KeyHandOff::KeyHandOff()
{
    // Application-wide: a key addressed to the left window is taken before
    // the window hands it to its focus widget.
    QCoreApplication::instance()->installEventFilter(this);
}

KeyHandOff::~KeyHandOff() = default;

void KeyHandOff::leave(QWidget& window)
{
    if (std::find(left_.begin(), left_.end(), &window) == left_.end())
        left_.emplace_back(&window);
}

void KeyHandOff::setTarget(QWidget& target)
{
    target_ = &target;
    deliver();
}

bool KeyHandOff::targetReady() const
{
    return target_ && target_->isVisible() && target_->isActiveWindow() && !QApplication::activeModalWidget()
           && !QApplication::activePopupWidget();
}

void KeyHandOff::deliver()
{
    if (delivering_)
        return;
    delivering_ = true;
    // One at a time: a key may open a window of its own, and the rest wait
    // until the target is active again.
    while (!held_.empty() && targetReady()) {
        const std::unique_ptr<QKeyEvent> key = std::move(held_.front());
        held_.pop_front();
        if (QWindow* handle = target_->windowHandle())
            QCoreApplication::sendEvent(handle, key.get());
    }
    delivering_ = false;
}

bool KeyHandOff::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate) {
        if (!held_.empty() && target_ && watched == target_)
            deliver();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (delivering_ || (left_.empty() && held_.empty()))
        return false;

    // The top-level widget the event is addressed to: a widget's window, or
    // the widget of a window handle.
    const QWidget* window = nullptr;
    if (watched->isWidgetType()) {
        window = static_cast<QWidget*>(watched)->window();
    } else if (watched->isWindowType()) {
        for (const QPointer<QWidget>& w : left_)
            if (w && w->windowHandle() == watched)
                window = w;
        if (target_ && target_->windowHandle() == watched)
            window = target_;
    }
    if (!window)
        return false;
    const bool fromLeft = std::any_of(left_.begin(), left_.end(), [&](const QPointer<QWidget>& w) { return w == window; });
    const bool toTarget = target_ && window == target_;
    if (!fromLeft && !(toTarget && !held_.empty()))
        return false;

    if (toTarget && targetReady()) {
        // The target is active: what was held goes first, then this key as usual.
        deliver();
        if (held_.empty())
            return false;
    }
    if (type != QEvent::ShortcutOverride)
        held_.emplace_back(static_cast<QKeyEvent*>(event->clone()));
    event->accept();
    deliver();
    return true;
}

} // namespace platform
