#pragma once

// Connects the editor's Setup command to the setup window. The editor knows
// nothing of the settings windows; the program links the two here.

#include "shared_state/shared_state.h"

namespace platform {
struct Platform;
}

namespace orvello {

class EditorCommands;
class Form1;
struct SetupWindowHost;

// What the setup window needs of this editor: its way back and its font lists.
SetupWindowHost setupHostFor(Form1& editor);

// The editor's Setup command opens the setup window over this editor
// (DialogDone 0, the window, and back once Exit or Esc has set DialogDone) and
// returns when it is closed.
void connectSetupWindow(EditorCommands& commands, Form1& editor, platform::Platform& platform, AppState& state);

} // namespace orvello
