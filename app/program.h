#pragma once

// The program's course from start to end, on given services: one instance
// only, the display geometry from the command line, the screen metrics, the
// start window, then the editor.

#include "editor/editor_load.h"
#include "shared_state/shared_state.h"

#include <QStringList>

#include <functional>

namespace platform {
struct Platform;
}

namespace orvello {

class Form1;

struct ProgramStart {
    QStringList arguments; // after the program's name
    EditorLoadPaths paths;
    // Sees the editor window once it exists, before its start-up runs: the
    // program connects what startup knows nothing of (the prompter) here.
    std::function<void(Form1& editor)> prepareEditor;
    // Runs the event loop once the editor is up; returns the exit code.
    std::function<int(Form1& editor)> runEditor;
    // Tells the user of a problem that does not stop the start.
    std::function<void(const QString& message)> warn;
};

// Returns the exit code: 0 at once when another instance runs or when the
// start window was closed without Start.
int runProgram(platform::Platform& platform, AppState& state, const ProgramStart& start);

} // namespace orvello
