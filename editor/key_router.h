#pragma once

// The editor box's key handler: which keys run which editor command, which
// keys the box never sees, and which go on to the box. F1 and F2 (start a
// run) are left to the window, which owns the start of a run.

#include <functional>

namespace platform {
struct KeyDownEvent;
}

namespace orvello {

// The commands the keys lead to; an empty one does nothing.
struct EditorKeyCommands {
    std::function<void()> insertTab;
    std::function<void()> paste;
    std::function<void()> copy;
    std::function<void()> cut;
    std::function<void()> find;
    std::function<void()> replace;
    std::function<void()> load;
    std::function<void()> save;
    std::function<void()> print;
    std::function<void()> insertBookmark;
    std::function<void()> bold;
    std::function<void()> italic;
    std::function<void()> underline;
    std::function<void(int colorEntry)> textColor; // ColorTable entry 8..15
    std::function<void()> bookmarkUp;
    std::function<void()> bookmarkDown;
    std::function<void()> focusEditor;
};

// True when the key was dealt with here (whether or not it was consumed);
// false for F1, F2 and every key left to the box.
bool routeEditorKey(platform::KeyDownEvent& event, const EditorKeyCommands& commands);

} // namespace orvello
