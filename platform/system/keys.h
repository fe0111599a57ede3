#pragma once

#include <cstdint>

class QKeyEvent;
class QWheelEvent;

namespace platform {

// Virtual-key codes of the keys the program reacts to.
namespace vk {
inline constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19,
                     Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
                     Left = 37, Up = 38, Right = 39, Down = 40, Snapshot = 44, Insert = 45, Delete = 46,
                     Numpad0 = 96, Multiply = 106, Add = 107, Subtract = 109, Decimal = 110, Divide = 111,
                     F1 = 112, F13 = 124, F24 = 135, NumLock = 144, Scroll = 145;
} // namespace vk

// Shift mask: added when several are held.
enum ShiftMask : int { ShiftKey = 1, CtrlKey = 2, AltKey = 4 };

struct VirtualKey {
    int code = 0; // 0: a key the program has no code for
    int shift = 0;
    bool autoRepeat = false;
};

// The key of a key press or release as a virtual-key code: letters as their
// upper-case ASCII code, digits as their ASCII code, F1 to F24 as 112 to 135,
// keypad digits as 96 to 105.
VirtualKey toVirtualKey(const QKeyEvent& event);

// The same from the event's parts. X11 (and XWayland) deliver F13 to F24 under
// other key names (tools, launch, microphone and touchpad keys, or none); their
// X key codes 191 to 202 identify them whatever the keymap says.
int virtualKeyCode(int qtKey, std::uint32_t nativeScanCode, bool keypad);

// A turn of the mouse wheel: 120 per notch, positive when turned away from
// the user (fractions of a notch from fine-grained wheels and touchpads);
// flag is 1 while Ctrl is held, for coarse steps, else 0.
struct WheelTurn {
    int amount = 0;
    int flag = 0;
};

WheelTurn toWheelTurn(const QWheelEvent& event);

} // namespace platform
