#pragma once

// The editor's commands by name. The toolbar, the menu and the keys all run a
// command through one table, and each command is set once by the part that
// owns it: the window (undo, clipboard, find, exit), the editing commands
// (formatting, colours, bookmarks, setup), the file and print commands. A
// command nobody has set does nothing.

#include <array>
#include <cstddef>
#include <functional>

namespace orvello {

enum class EditorCommand {
    ClearText,
    LoadText,
    SaveText,
    Print,
    SelectPrinter,
    Exit,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Find,
    Replace,
    Setup,
    Shortcuts,
    Bold,
    Italic,
    Underline,
    StrikeThru,
    LeftAlign,
    Center,
    RightAlign,
    ColorPalette,
    InsertBookmark,
    BookmarkUp,
    BookmarkDown,
    Count
};

class EditorCommandTable {
public:
    void set(EditorCommand command, std::function<void()> run) { commands_[index(command)] = std::move(run); }
    bool has(EditorCommand command) const { return bool(commands_[index(command)]); }
    void run(EditorCommand command) const
    {
        // A copy: the command may replace itself or the table's other entries.
        if (auto f = commands_[index(command)])
            f();
    }
    // A callable that runs the command as the table holds it when called.
    std::function<void()> runner(EditorCommand command) const
    {
        return [this, command] { run(command); };
    }

private:
    static std::size_t index(EditorCommand c) { return static_cast<std::size_t>(c); }
    std::array<std::function<void()>, static_cast<std::size_t>(EditorCommand::Count)> commands_;
};

} // namespace orvello
