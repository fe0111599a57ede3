#include "prompter_engine/input_adapter.h"

#include "platform/system/keys.h"
#include "prompter_engine/input_keys.h"
#include "prompter_engine/input_mouse.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace prompter {

namespace {

constexpr int kButtonMask = LeftButton | RightButton | MiddleButton;

bool isPress(const QEvent* e)
{
    // A quick second press counts as a press of its own: pausing twice in
    // a hurry must pause and resume.
    return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
}

int pixelX(const QMouseEvent* e) { return int(std::floor(e->position().x())); }
int pixelY(const QMouseEvent* e) { return int(std::floor(e->position().y())); }
int held(const QMouseEvent* e) { return int(e->buttons()) & kButtonMask; }

} // namespace

InputAdapter::InputAdapter(InputContext& context, QObject* parent)
    : QObject(parent)
    , c_(context)
{
}

void InputAdapter::watch(QWidget* widget, Role role)
{
    roles_.insert(widget, role);
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { roles_.remove(gone); });
}

void InputAdapter::watchDisplay(QWidget* widget)
{
    // Hand controllers arrive as pointer movement with no button held.
    widget->setMouseTracking(true);
    widget->setFocusPolicy(Qt::StrongFocus);
    watch(widget, Role::Display);
}

void InputAdapter::watchControlBar(QWidget* widget) { watch(widget, Role::ControlBar); }
void InputAdapter::watchKnob(QWidget* widget) { watch(widget, Role::Knob); }
void InputAdapter::watchExitButton(QWidget* widget) { watch(widget, Role::ExitButton); }
void InputAdapter::watchFocusControl(QWidget* widget) { watch(widget, Role::FocusControl); }

void InputAdapter::watchWindow(QWidget* widget, std::function<bool()> runActive)
{
    runActive_ = std::move(runActive);
    watch(widget, Role::Window);
}

bool InputAdapter::displayEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of another window may take a key from the prompter.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const platform::VirtualKey key = platform::toVirtualKey(*static_cast<QKeyEvent*>(event));
        int code = key.code;
        int shift = key.shift;
        if (code != 0)
            keyDown(c_, code, shift);
        return true; // every key is the prompter's, Tab included
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        displayMouseDown(c_, int(static_cast<QMouseEvent*>(event)->button()) & kButtonMask);
        return true;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        displayMouseMove(c_, held(e), pixelX(e), pixelY(e));
        return true;
    }
    case QEvent::MouseButtonRelease:
        displayMouseUp(c_);
        return true;
    default:
        return false;
    }
}

bool InputAdapter::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = roles_.constFind(watched);
    if (it == roles_.constEnd())
        return false;
    const Role role = *it;

    if (event->type() == QEvent::Wheel && (role == Role::Display || role == Role::Window)) {
        const platform::WheelTurn turn = platform::toWheelTurn(*static_cast<QWheelEvent*>(event));
        wheelTurn(c_, turn.amount, turn.flag);
        return true;
    }

    switch (role) {
    case Role::Display:
        return displayEvent(event);
    case Role::ControlBar:
    case Role::Knob: {
        if (!isPress(event) && event->type() != QEvent::MouseMove)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const bool bar = role == Role::ControlBar;
        if (isPress(event))
            bar ? barMouseDown(c_, pixelX(e)) : knobMouseDown(c_, pixelX(e));
        else
            bar ? barMouseMove(c_, held(e), pixelX(e)) : knobMouseMove(c_, held(e), pixelX(e));
        return true;
    }
    case Role::ExitButton:
        if (isPress(event))
            exitMouseDown(c_);
        return false; // the button still shows itself pressed
    case Role::FocusControl:
        if (event->type() == QEvent::MouseButtonRelease)
            controlClick(c_);
        return false;
    case Role::Window:
        if (event->type() == QEvent::MouseButtonRelease)
            windowClick(c_, runActive_ && runActive_());
        return false;
    }
    return false;
}

} // namespace prompter
