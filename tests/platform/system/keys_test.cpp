/*
 * Checks that toVirtualKey turns a Qt key press into a VirtualKey carrying a numeric code, a shift
 * mask and an auto-repeat flag, and that toWheelTurn turns a wheel event into an amount and a
 * flag. The press helper builds each event from a Qt key, scan code, modifiers and repeat flag, so
 * each test states only what it varies. The tests are table-driven or use short expectations.
 */
#include "platform/system/keys.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

using platform::toVirtualKey;
using platform::VirtualKey;

namespace {

// Builds a key press with no native virtual key, no native modifiers and empty text, so the
// translation has only the Qt key, the native scan code, the modifiers and the repeat flag to work
// from.
VirtualKey press(int qtKey, quint32 scanCode = 0, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent event(QEvent::KeyPress, qtKey, mods, scanCode, 0, 0, QString(), repeat);
    return toVirtualKey(event);
}

// One table row: the Qt key, scan code and modifiers of the press, and the code it must translate
// to.
struct KeyCase {
    int qtKey;
    quint32 scanCode;
    Qt::KeyboardModifiers mods;
    int code;
};

} // namespace

TEST(Keys, TranslatesTheKeysThePrompterAndEditorUse)
{
    // Letters give their upper-case character value (A is 65), digits give 48 to 57 and F1 to F12
    // give 112 to 123. Shift+1 arrives as '!' yet expects 49, the digit key's code. Keypad 5
    // expects 101, not 53, while keypad Home expects 36, the same as the main Home. An unknown key
    // with scan code 0 gives 0.
    const KeyCase cases[] = {
        {Qt::Key_A, 38, Qt::NoModifier, 65},
        {Qt::Key_B, 56, Qt::NoModifier, 66},
        {Qt::Key_Z, 52, Qt::ShiftModifier, 90},
        {Qt::Key_0, 19, Qt::NoModifier, 48},
        {Qt::Key_9, 18, Qt::NoModifier, 57},
        {Qt::Key_Exclam, 10, Qt::ShiftModifier, 49}, // Shift+1 arrives as '!'
        {Qt::Key_F1, 67, Qt::NoModifier, 112},
        {Qt::Key_F3, 69, Qt::NoModifier, 114},
        {Qt::Key_F10, 76, Qt::NoModifier, 121},
        {Qt::Key_F12, 96, Qt::NoModifier, 123},
        {Qt::Key_F13, 0, Qt::NoModifier, 124}, // a keymap that names them
        {Qt::Key_F24, 0, Qt::NoModifier, 135},
        {Qt::Key_Backspace, 22, Qt::NoModifier, 8},
        {Qt::Key_Tab, 23, Qt::NoModifier, 9},
        {Qt::Key_Return, 36, Qt::NoModifier, 13},
        {Qt::Key_Enter, 104, Qt::KeypadModifier, 13},
        {Qt::Key_Escape, 9, Qt::NoModifier, 27},
        {Qt::Key_Space, 65, Qt::NoModifier, 32},
        {Qt::Key_PageUp, 112, Qt::NoModifier, 33},
        {Qt::Key_PageDown, 117, Qt::NoModifier, 34},
        {Qt::Key_End, 115, Qt::NoModifier, 35},
        {Qt::Key_Home, 110, Qt::NoModifier, 36},
        {Qt::Key_Left, 113, Qt::NoModifier, 37},
        {Qt::Key_Up, 111, Qt::NoModifier, 38},
        {Qt::Key_Right, 114, Qt::NoModifier, 39},
        {Qt::Key_Down, 116, Qt::NoModifier, 40},
        {Qt::Key_Insert, 118, Qt::NoModifier, 45},
        {Qt::Key_Delete, 119, Qt::NoModifier, 46},
        {Qt::Key_Shift, 50, Qt::ShiftModifier, 16},
        {Qt::Key_Control, 37, Qt::ControlModifier, 17},
        {Qt::Key_Alt, 64, Qt::AltModifier, 18},
        // Keypad: digits with Num Lock, navigation without.
        {Qt::Key_5, 84, Qt::KeypadModifier, 101},
        {Qt::Key_Plus, 86, Qt::KeypadModifier, 107},
        {Qt::Key_Home, 79, Qt::KeypadModifier, 36},
        {Qt::Key_Semicolon, 47, Qt::NoModifier, 186},
        {Qt::Key_unknown, 0, Qt::NoModifier, 0},
    };
    // The Qt key is printed in hex on failure so that the failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(press(c.qtKey, c.scanCode, c.mods).code, c.code) << "Qt key 0x" << std::hex << c.qtKey;
}

// The default X keymap turns F13 to F24 into tools, launch, microphone and
// touchpad keys, or leaves them unnamed: the X key code decides.
TEST(Keys, FunctionKeysThirteenToTwentyFourByScanCode)
{
    // The Qt key each press carries for F13 to F24; entry i goes with scan code 191 + i.
    const int namesUnderX[12] = {
        Qt::Key_Tools,      Qt::Key_Launch5, Qt::Key_Launch6, Qt::Key_Launch7,           Qt::Key_Launch8,
        Qt::Key_Launch9,    Qt::Key_unknown, Qt::Key_MicMute, Qt::Key_TouchpadToggle, Qt::Key_TouchpadOn,
        Qt::Key_TouchpadOff, Qt::Key_unknown,
    };
    for (int i = 0; i < 12; ++i) {
        // Only the scan code carries the key, so even rows whose Qt key is Key_unknown must
        // translate.
        const VirtualKey key = press(namesUnderX[i], 191 + i);
        // For example, i = 0 sends Key_Tools at scan code 191 and expects 124 (F13); i = 11 sends
        // Key_unknown at 202 and expects 135 (F24).
        EXPECT_EQ(key.code, 124 + i) << "F" << 13 + i;
    }
    // Neighbours of the range are left alone.
    EXPECT_EQ(press(Qt::Key_Launch4, 190).code, 0);
    // Scan code 203, one past F24's 202, gives 0, just as 190 below the range does.
    EXPECT_EQ(press(Qt::Key_unknown, 203).code, 0);
}

TEST(Keys, ShiftMaskAndAutoRepeat)
{
    // Shift counts 1, Control 2 and Alt 4, added together, so all three together give 7.
    EXPECT_EQ(press(Qt::Key_F22, 200).shift, 0);
    EXPECT_EQ(press(Qt::Key_F22, 200, Qt::ShiftModifier).shift, 1);
    EXPECT_EQ(press(Qt::Key_F24, 202, Qt::ControlModifier).shift, 2);
    EXPECT_EQ(press(Qt::Key_F24, 202, Qt::AltModifier).shift, 4);
    EXPECT_EQ(press(Qt::Key_F22, 200, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier).shift, 7);
    // Keypad and Meta are not part of the mask.
    EXPECT_EQ(press(Qt::Key_5, 84, Qt::KeypadModifier | Qt::MetaModifier).shift, 0);

    // The auto-repeat flag follows the event's own repeat flag.
    EXPECT_FALSE(press(Qt::Key_F13, 191).autoRepeat);
    EXPECT_TRUE(press(Qt::Key_F13, 191, Qt::NoModifier, true).autoRepeat);
}

TEST(Wheel, TurnAmountAndFlag)
{
    // A wheel event at (5, 5) with no pixel delta, only the given angle delta, and not inverted.
    auto turn = [](QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        return platform::toWheelTurn(e);
    };
    // The amount is the vertical angle delta unchanged, sign included, and a 15 stays 15 rather
    // than being rounded to whole 120 steps.
    EXPECT_EQ(turn({0, 120}).amount, 120);
    EXPECT_EQ(turn({0, -240}).amount, -240);
    EXPECT_EQ(turn({0, 15}).amount, 15);
    EXPECT_EQ(turn({0, 120}).flag, 0);
    // The flag is 1 only with Control held; without it the flag is 0.
    EXPECT_EQ(turn({0, 120}, Qt::ControlModifier).flag, 1);
    EXPECT_EQ(turn({120, 0}).amount, 0); // sideways
}
