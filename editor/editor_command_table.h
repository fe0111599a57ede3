#pragma once

// The editor's commands. Each is described once (editorCommands()): its menu
// item, its control (a toolbar button with its face, tooltip, look and place,
// a picker list, or the Start button) and its keys; the menu, the toolbar and
// the key handler are all built from those descriptions. What a command does is set
// once in the EditorCommandTable by the part that owns it: the window (undo,
// clipboard, find, exit, the start of a run), the editing commands
// (formatting, colours, bookmarks, setup, the information windows), the file
// and print commands. A command nobody has set does nothing.

#include <Qt>

#include <array>
#include <cstddef>
#include <functional>
#include <span>

namespace orvello {

enum class EditorCommand {
    StartBeginning,
    StartCursor,
    ClearText,
    LoadText,
    SaveText,
    SelectPrinter,
    Print,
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
    TextBlack,
    TextBlue,
    TextCyan,
    TextGreen,
    TextPurple,
    TextRed,
    TextYellow,
    TextWhite,
    BackBlack,
    BackDarkBlue,
    BackDarkCyan,
    BackDarkGreen,
    BackDarkPurple,
    BackDarkRed,
    BackDarkYellow,
    BackWhite,
    Bold,
    Italic,
    Underline,
    StrikeThru,
    LeftAlign,
    Center,
    RightAlign,
    InsertBookmark,
    ReadManual,
    About,
    ColorPalette,
    BookmarkUp,
    BookmarkDown,
    Shortcuts,
    FontName,
    FontSize,
    Start,
    InsertTab,
    Count
};

// The menus of the menu bar and the two colour submenus of Format.
enum class EditorMenu { None, Start, File, Edit, Format, TextColor, TextBackgroundColor, Insert, Help };

struct EditorMenuInfo {
    EditorMenu menu;
    EditorMenu parent;  // None: on the menu bar
    const char* name;   // object name
    const char* caption;
    const char* symbol; // UTF-8, drawn as the picture of a submenu's item
};

// A menu's row.
const EditorMenuInfo& editorMenu(EditorMenu menu);

// What the key handler does after the command: give the editor the focus
// (After), and for the colour keys before it as well.
enum class KeyFocus { None, After, BeforeAndAfter };

// A key that runs a command while the editor box has the focus.
struct EditorKey {
    int key = 0; // Qt::Key; 0: no key
    // The modifier state, of Shift, Ctrl and Alt, must be exactly this,
    // unless any modifiers will do.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool anyModifiers = false;
    bool keypadToo = true; // false: the key of the main keyboard only
    bool consumed = false; // the box never sees the key
    KeyFocus focus = KeyFocus::None;
};

enum class ControlKind {
    Button,          // a button of the toolbar row, as wide as the row's buttons
    UpperHalfButton, // a narrow button in the upper half of a button's place
    LowerHalfButton, // the narrow button below the control placed before it
    FontNameList,    // the picker list of font names
    FontSizeList,    // the list of font sizes
    BodyButton,      // a button below the editor box, which makes its own face
};

// What a toolbar button shows: a short caption of our own in place of a picture.
struct ButtonFace {
    const char* caption = nullptr; // UTF-8
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    // The desktop's colours (the UseWindows scheme) instead of the toolbar's own.
    bool desktopColors = false;
};

struct EditorControlInfo {
    const char* name = nullptr; // object name; nullptr: the command has no control
    ControlKind kind = ControlKind::Button;
    ButtonFace face;            // a toolbar button's
    const char* tooltip = nullptr;
    // A button keeps its look on screens of 8 bits of colour or fewer, where
    // the others turn flat.
    bool keepsLook = false;
    // The control's place in the toolbar row, from 1 at the left; 0: not in the row.
    int place = 0;
    // A gap with a separator line goes before it.
    bool groupStart = false;
};

struct EditorCommandInfo {
    EditorCommand command;
    // Its menu item; EditorMenu::None for a command that has none.
    EditorMenu menu = EditorMenu::None;
    bool separatorBefore = false;
    const char* item = nullptr;     // the item's object name
    const char* caption = nullptr;
    const char* shortcut = nullptr; // shown beside the caption
    const char* symbol = nullptr;   // UTF-8, the item's picture
    // A colour item shows a colour picture of this ColorTable entry: 8..15
    // colour the text, 0..7 its background. -1: no colour item.
    int colorEntry = -1;
    // The item sends the command's first key to the focused control, as if
    // the operator had pressed it, instead of running the command itself.
    bool itemSendsKey = false;
    // The control that runs the command.
    EditorControlInfo control;
    std::array<EditorKey, 2> keys{};
};

// Every command once, in the menu's order; the commands without a menu item last.
std::span<const EditorCommandInfo> editorCommands();
const EditorCommandInfo& editorCommand(EditorCommand command);

// The commands whose controls make up the toolbar row, left to right.
std::span<const EditorCommandInfo* const> toolbarRow();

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

private:
    static std::size_t index(EditorCommand c) { return static_cast<std::size_t>(c); }
    std::array<std::function<void()>, static_cast<std::size_t>(EditorCommand::Count)> commands_;
};

} // namespace orvello
