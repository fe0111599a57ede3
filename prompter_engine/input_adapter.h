#pragma once

// The one door by which a prompter window's Qt input events reach its key and
// mouse maps: an event filter on the window's widgets, each watched in its
// role. Every prompter window goes through it; what differs between them is
// the map each one supplies.

#include "prompter_engine/input_context.h"

#include <QHash>
#include <QObject>

#include <functional>

class QWidget;

namespace prompter {

// A window's input maps as the door calls them. A handler left empty lets its
// event go on to the widget (and from there to the window), except that every
// key on the display is the prompter's.
struct InputMap {
    // A key on the display: virtual-key code (never 0) and shift mask.
    std::function<void(int code, int shift)> keyDown;
    // The display: the button that went down (a quick second press counts as
    // a press of its own), the buttons held, pixels from its top-left corner.
    std::function<void(int button)> displayMouseDown;
    std::function<void(int buttons, int x, int y)> displayMouseMove;
    std::function<void()> displayMouseUp;
    // A wheel turn over the display or the window.
    std::function<void(int amount, int flag)> wheelTurn;
    // The control bar and the speed knob: x in pixels from their left edges.
    std::function<void(int x)> barMouseDown;
    std::function<void(int buttons, int x)> barMouseMove;
    std::function<void(int x)> knobMouseDown;
    std::function<void(int buttons, int x)> knobMouseMove;
    // Any mouse button going down on the Exit button.
    std::function<void()> exitMouseDown;
    // A click released on a focus control, or on the window itself.
    std::function<void()> controlClick;
    std::function<void()> windowClick;
};

// The untimed windows' maps (Form4, Form20) over c; runActive says whether a
// run is under way, for clicks on the window.
InputMap untimedInputMap(InputContext& c, std::function<bool()> runActive);

class InputAdapter final : public QObject {
public:
    explicit InputAdapter(InputMap map, QObject* parent = nullptr);

    // The display surface: keys, mouse and wheel.
    void watchDisplay(QWidget* widget);
    // The control bar and the speed knob on it.
    void watchControlBar(QWidget* widget);
    void watchKnob(QWidget* widget);
    // Acts on the press of any mouse button.
    void watchExitButton(QWidget* widget);
    // Clocks, margin strip, direction icons, the controls of a strip: a
    // click gives the display the focus.
    void watchFocusControl(QWidget* widget);
    // The window itself: clicks on it, and wheel turns anywhere in it.
    void watchWindow(QWidget* widget);
    // Whether an input has asked the run to end: from then on the keys typed
    // are for the window that comes back, not for this one.
    void setLeaving(std::function<bool()> leaving) { leaving_ = std::move(leaving); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Role { Display, ControlBar, Knob, ExitButton, FocusControl, Window };

    void watch(QWidget* widget, Role role);
    bool displayEvent(QEvent* event);
    bool serve(Role role, QEvent* event);

    InputMap map_;
    QHash<QObject*, Role> roles_;
    std::function<bool()> leaving_;
    bool handedOn_ = false;
};

} // namespace prompter
