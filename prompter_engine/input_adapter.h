#pragma once

// Delivers a prompter window's Qt input events to the key and mouse maps:
// an event filter on the window's widgets, each watched in its role.

#include "prompter_engine/input_context.h"

#include <QHash>
#include <QObject>

#include <functional>

class QWidget;

namespace prompter {

class InputAdapter final : public QObject {
public:
    explicit InputAdapter(InputContext& context, QObject* parent = nullptr);

    // The display surface: keys, mouse and wheel.
    void watchDisplay(QWidget* widget);
    // The control bar and the speed knob on it.
    void watchControlBar(QWidget* widget);
    void watchKnob(QWidget* widget);
    // Acts on the press of any mouse button.
    void watchExitButton(QWidget* widget);
    // Clocks, margin strip, direction icons: a click gives the display the focus.
    void watchFocusControl(QWidget* widget);
    // The window itself: a click gives the display the focus while runActive
    // says a run is under way. Wheel turns anywhere in the window reach the map.
    void watchWindow(QWidget* widget, std::function<bool()> runActive);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Role { Display, ControlBar, Knob, ExitButton, FocusControl, Window };

    void watch(QWidget* widget, Role role);
    bool displayEvent(QEvent* event);

    InputContext& c_;
    QHash<QObject*, Role> roles_;
    std::function<bool()> runActive_;
};

} // namespace prompter
