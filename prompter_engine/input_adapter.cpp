/*
 * Routes Qt events from watched widgets to the handlers of an InputMap. watch records each
 * widget's role and installs this object as its event filter; eventFilter looks the role up and
 * serve dispatches by it, wheel turns first and then the display's keys and mouse, presses and
 * moves on the bar and knob, presses on Exit and releases on focus controls and the window. The
 * value returned decides whether Qt stops the event there. After every served event the leaving_
 * hook is polled, and the window's keys are handed off the first time it says yes. untimedInputMap
 * builds a map whose handlers forward to the key and mouse functions over one InputContext.
 */
#include "prompter_engine/input_adapter.h"

#include "platform/system/key_handoff.h"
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

// Buttons other than left, right and middle are dropped from every button value handed to a map.
constexpr int kButtonMask = LeftButton | RightButton | MiddleButton;

bool isPress(const QEvent* e)
{
    // A quick second press counts as a press of its own: pausing twice in
    // a hurry must pause and resume.
    return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
}

// Floored rather than truncated, so x = 12.7 gives pixel 12 and x = -0.3 gives -1, not 0.
int pixelX(const QMouseEvent* e) { return int(std::floor(e->position().x())); }
int pixelY(const QMouseEvent* e) { return int(std::floor(e->position().y())); }
int held(const QMouseEvent* e) { return int(e->buttons()) & kButtonMask; }

// Hands the event to f; without one the event goes on.
template <class F, class... A>
bool take(const F& f, A... args)
{
    if (!f)
        return false;
    f(args...);
    // Returning true makes the filter stop the event, so the watched widget never sees it.
    return true;
}

} // namespace

// Every handler holds c by reference: the context must outlive the map and any adapter using it.
InputMap untimedInputMap(InputContext& c, std::function<bool()> runActive)
{
    InputMap m;
    m.keyDown = [&c](int code, int shift) { keyDown(c, code, shift); };
    m.displayMouseDown = [&c](int button) { displayMouseDown(c, button); };
    m.displayMouseMove = [&c](int buttons, int x, int y) { displayMouseMove(c, buttons, x, y); };
    m.displayMouseUp = [&c] { displayMouseUp(c); };
    m.wheelTurn = [&c](int amount, int flag) { wheelTurn(c, amount, flag); };
    m.barMouseDown = [&c](int x) { barMouseDown(c, x); };
    m.barMouseMove = [&c](int buttons, int x) { barMouseMove(c, buttons, x); };
    m.knobMouseDown = [&c](int x) { knobMouseDown(c, x); };
    m.knobMouseMove = [&c](int buttons, int x) { knobMouseMove(c, buttons, x); };
    m.exitMouseDown = [&c] { exitMouseDown(c); };
    m.controlClick = [&c] { controlClick(c); };
    // An empty runActive counts as no run under way.
    m.windowClick = [&c, active = std::move(runActive)] { windowClick(c, active && active()); };
    return m;
}

InputAdapter::InputAdapter(InputMap map, QObject* parent)
    : QObject(parent)
    , map_(std::move(map))
{
}

void InputAdapter::watch(QWidget* widget, Role role)
{
    roles_.insert(widget, role);
    widget->installEventFilter(this);
    // Forgetting a destroyed widget keeps its address out of roles_, where a new object at the
    // same address would otherwise match.
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { roles_.remove(gone); });
}

void InputAdapter::watchDisplay(QWidget* widget)
{
    // Hand controllers arrive as pointer movement with no button held.
    if (map_.displayMouseMove)
        widget->setMouseTracking(true);
    // The display must be able to hold the keyboard focus, or key presses never reach this filter.
    widget->setFocusPolicy(Qt::StrongFocus);
    watch(widget, Role::Display);
}

void InputAdapter::watchControlBar(QWidget* widget) { watch(widget, Role::ControlBar); }
void InputAdapter::watchKnob(QWidget* widget) { watch(widget, Role::Knob); }
void InputAdapter::watchExitButton(QWidget* widget) { watch(widget, Role::ExitButton); }
void InputAdapter::watchFocusControl(QWidget* widget) { watch(widget, Role::FocusControl); }
void InputAdapter::watchWindow(QWidget* widget) { watch(widget, Role::Window); }

bool InputAdapter::displayEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of another window may take a key from the prompter.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const platform::VirtualKey key = platform::toVirtualKey(*static_cast<QKeyEvent*>(event));
        // A key with no virtual-key code is still swallowed, but no handler is called.
        if (key.code != 0 && map_.keyDown)
            map_.keyDown(key.code, key.shift);
        return true; // every key is the prompter's, Tab included
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press of any other button is still delivered, with button value 0.
        return take(map_.displayMouseDown, int(static_cast<QMouseEvent*>(event)->button()) & kButtonMask);
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        return take(map_.displayMouseMove, held(e), pixelX(e), pixelY(e));
    }
    case QEvent::MouseButtonRelease:
        return take(map_.displayMouseUp);
    default:
        return false;
    }
}

bool InputAdapter::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = roles_.constFind(watched);
    if (it == roles_.constEnd())
        return false;
    // Serving comes first, so the key that asks the run to end reaches the map before the
    // hand-off.
    const bool taken = serve(*it, event);
    // The key that ends the run is the window's last: what is typed after
    // it is on its way to the editor, though this window is still up.
    if (!handedOn_ && leaving_ && leaving_()) {
        // Set before the hand-off, so it happens at most once for this adapter.
        handedOn_ = true;
        platform::KeyHandOff::windowLeaving(*static_cast<QWidget*>(watched)->window());
    }
    return taken;
}

bool InputAdapter::serve(Role role, QEvent* event)
{
    // Checked before the role switch, since the Window role otherwise acts only on releases.
    if (event->type() == QEvent::Wheel && (role == Role::Display || role == Role::Window)) {
        const platform::WheelTurn turn = platform::toWheelTurn(*static_cast<QWheelEvent*>(event));
        return take(map_.wheelTurn, turn.amount, turn.flag);
    }

    switch (role) {
    case Role::Display:
        return displayEvent(event);
    case Role::ControlBar:
    case Role::Knob: {
        // Releases on the bar or the knob go on to the widget.
        if (!isPress(event) && event->type() != QEvent::MouseMove)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const bool bar = role == Role::ControlBar;
        if (isPress(event))
            return take(bar ? map_.barMouseDown : map_.knobMouseDown, pixelX(e));
        return take(bar ? map_.barMouseMove : map_.knobMouseMove, held(e), pixelX(e));
    }
    case Role::ExitButton:
        if (isPress(event))
            take(map_.exitMouseDown);
        return false; // the button still shows itself pressed
    case Role::FocusControl:
        // Acting on release leaves the press to the widget itself.
        if (event->type() == QEvent::MouseButtonRelease)
            take(map_.controlClick);
        return false;
    case Role::Window:
        if (event->type() == QEvent::MouseButtonRelease)
            take(map_.windowClick);
        return false;
    }
    return false;
}

} // namespace prompter
