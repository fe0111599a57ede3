#include "editor/key_router.h"

#include "platform/richedit/richedit.h"

#include <optional>

namespace orvello {

namespace {

bool matches(const EditorKey& k, int key, Qt::KeyboardModifiers modifiers)
{
    if (k.key == 0 || k.key != key)
        return false;
    if (!k.keypadToo && (modifiers & Qt::KeypadModifier))
        return false;
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return k.anyModifiers || mods == k.modifiers;
}

// The command a key runs and the key's own rule; nothing for a key that runs none.
struct KeyMatch {
    EditorCommand command;
    const EditorKey* key;
};

std::optional<KeyMatch> findEditorKey(int key, Qt::KeyboardModifiers modifiers)
{
    for (const EditorCommandInfo& c : editorCommands())
        for (const EditorKey& k : c.keys)
            if (matches(k, key, modifiers))
                return KeyMatch{c.command, &k};
    return std::nullopt;
}

} // namespace

bool routeEditorKey(platform::KeyDownEvent& event, EditorKeyTarget& target)
{
    if (const auto match = findEditorKey(event.key, event.modifiers)) {
        const EditorKey& k = *match->key;
        if (k.consumed)
            event.consumed = true;
        if (k.focus == KeyFocus::BeforeAndAfter)
            target.focusEditor();
        target.run(match->command);
        if (k.focus != KeyFocus::None)
            target.focusEditor();
        return true;
    }
    // The other function keys of the editor do nothing, and the box never sees them.
    if (event.key >= Qt::Key_F3 && event.key <= Qt::Key_F12) {
        event.consumed = true;
        return true;
    }
    return false;
}

} // namespace orvello
