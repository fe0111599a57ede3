#pragma once

// The prompter's key map: keyboard, jog controller (F13 to F24 and its five
// buttons), RF wireless controller and the foot controller's keys.

#include "prompter_engine/input_context.h"

#include <cstdint>
#include <optional>

namespace platform {
class RichText;
}

namespace prompter {

struct KeyPair {
    int code = 0;
    int shift = 0;
    friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

// The key a controller button's action number (0 to 8) stands for: 0 none,
// 1 Esc, 2 Shift+F23 (next bookmark), 3 F23 (pause), 4 Shift+F22 (previous
// bookmark), 5 F24 (direction), 6 F9, 7 F12, 8 F10 (full screen). Other
// numbers stand for nothing and leave the key as it came.
std::optional<KeyPair> ControllerKeyAction(int action);

// The jog controller's buttons arrive as F24, Shift+F22, Shift+F24, Shift+F23
// and F23 (buttons 1 to 5; any modifier counts for F23 and F24, only Shift
// for F22). Replaces such a key by its button's action and returns true;
// the result is not rewritten again. Shared by every prompter window.
bool rewriteControllerKey(int& code, int& shift, const orvello::Settings& settings);

// F13 and F14 step further the faster they repeat: 2 for the first press
// since the program started or after the clock wrapped, 10 within 10 ms,
// one less per further 10 ms, 1 after more than 90 ms.
int SpeedKeyStep(double lastSpeedKeyTime, std::uint32_t now);

// F3's search in the editor: the caret goes to renderedLineStart (where the
// line the display printed last begins), the search runs without regard to
// case from one character after it and selects the match. The 0-based
// display line of the match, or -1.
int findAgainInEditor(platform::RichText& editor, int renderedLineStart, const QString& text);

// The key handler of the display surface: a virtual-key code and shift mask
// (1 Shift, 2 Ctrl, 4 Alt). Rewrites both while it maps the key; code 0 on
// return means the key was consumed.
void keyDown(InputContext& c, int& code, int& shift);

} // namespace prompter
