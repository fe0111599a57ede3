/*
 * Turns Qt key and wheel events into the program's own key codes and wheel turns. toVirtualKey
 * reads the key, native scan code and modifiers of a QKeyEvent and hands them to virtualKeyCode.
 * That function tries, in this order, the scan code range, the keypad table, letters, digits,
 * function keys and then a table of named and punctuation keys, returning 0 for a key it does not
 * know.
 */
#include "platform/system/keys.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace platform {

namespace {

constexpr std::uint32_t kXKeycodeF13 = 191;
constexpr std::uint32_t kXKeycodeF24 = 202;

// Maps a keypad key to its keypad code, so Qt::Key_7 gives vk::Numpad0 + 7. It returns -1 for a
// key with no keypad code, and the caller then falls through to the general mapping.
int keypadCode(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return vk::Numpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk: return vk::Multiply;
    case Qt::Key_Plus: return vk::Add;
    case Qt::Key_Minus: return vk::Subtract;
    case Qt::Key_Period:
    case Qt::Key_Comma: return vk::Decimal;
    case Qt::Key_Slash: return vk::Divide;
    default: return -1;
    }
}

} // namespace

int virtualKeyCode(int qtKey, std::uint32_t nativeScanCode, bool keypad)
{
    // The native scan code is tested before the Qt key, so any key whose scan code lies in
    // kXKeycodeF13..kXKeycodeF24 is a function key whatever Qt calls it: 195 gives vk::F13 + 4.
    if (nativeScanCode >= kXKeycodeF13 && nativeScanCode <= kXKeycodeF24)
        return vk::F13 + static_cast<int>(nativeScanCode - kXKeycodeF13);

    if (keypad) {
        // With Num Lock off the keypad sends Home, arrows and so on, which
        // keep their own codes below.
        const int code = keypadCode(qtKey);
        if (code >= 0)
            return code;
    }

    // A key without the keypad flag, or a keypad key not in the table, reaches the shared mapping
    // below, so Key_Plus gives vk::Add from the keypad but 187 otherwise.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // Qt uses the upper-case ASCII codes
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey;
    // Qt numbers F1 to F24 consecutively, so Key_F3 gives vk::F1 + 2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + (qtKey - Qt::Key_F1);

    switch (qtKey) {
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return vk::Menu;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Print: return vk::Snapshot;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_NumLock: return vk::NumLock;
    case Qt::Key_ScrollLock: return vk::Scroll;
    case Qt::Key_Meta: return 91; // left logo key
    case Qt::Key_Menu: return 93; // application key
    // Punctuation keys by their place on a US keyboard, shifted or not.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    // Shifted digits on a US keyboard.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // 0 marks a key with no code here; callers get it for any key not listed.
    default: return 0;
    }
}

VirtualKey toVirtualKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    VirtualKey key;
    key.code = virtualKeyCode(event.key(), event.nativeScanCode(), mods.testFlag(Qt::KeypadModifier));
    // Only Shift, Ctrl and Alt become bits; the keypad modifier only picks the code above, and
    // Meta is not carried.
    key.shift = (mods.testFlag(Qt::ShiftModifier) ? ShiftKey : 0) | (mods.testFlag(Qt::ControlModifier) ? CtrlKey : 0)
        | (mods.testFlag(Qt::AltModifier) ? AltKey : 0);
    key.autoRepeat = event.isAutoRepeat();
    return key;
}

WheelTurn toWheelTurn(const QWheelEvent& event)
{
    // Only the vertical angle delta is kept, and horizontal turns are lost; the second value is 1
    // while Ctrl is held, else 0.
    return {event.angleDelta().y(), event.modifiers().testFlag(Qt::ControlModifier) ? 1 : 0};
}

} // namespace platform
