#pragma once

// The editor box's key handler: which keys run which editor command (the
// keys of the command descriptions), which keys the box never sees, and
// which go on to the box.

#include "editor/editor_command_table.h"

namespace platform {
struct KeyDownEvent;
}

namespace orvello {

// What the keys act on.
class EditorKeyTarget {
public:
    virtual void run(EditorCommand command) = 0;
    virtual void focusEditor() = 0;

protected:
    ~EditorKeyTarget() = default;
};

// Runs the key's command with the key's consumption and focus. True when the
// key was dealt with here (whether or not it was consumed); false for every
// key left to the box.
bool routeEditorKey(platform::KeyDownEvent& event, EditorKeyTarget& target);

} // namespace orvello
