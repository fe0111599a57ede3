/*
 * Holds the editor's command descriptions as compile-time tables and checks them while compiling.
 * kMenus lists the menu bar and its colour submenus. kCommands gives one row per command, with its
 * menu item, its control and up to two keys, built with small key helpers. Static assertions
 * require one row per EditorCommand value and a toolbar row whose places run from 1 with no gap
 * and no duplicate. The lookups search these arrays, and toolbarRow() orders the placed controls
 * left to right once, at compile time.
 */
#include "editor/editor_command_table.h"

#include <algorithm>

namespace orvello {

namespace {

using enum EditorCommand;
using M = EditorMenu;
using K = ControlKind;

// The consumed flag of a key row: kConsumed keeps the key from the editor box, and kLeftToBox lets
// the box see the key as well.
constexpr bool kConsumed = true;
constexpr bool kLeftToBox = false;

// A Ctrl key, on the main keyboard or the keypad. The modifiers must be exactly Ctrl, so
// Ctrl+Shift+L does not match the Load row.
constexpr EditorKey ctrl(int key, bool consumed, KeyFocus focus)
{
    // The fields are key, modifiers, anyModifiers, keypadToo, consumed and focus, in the order
    // EditorKey declares them.
    return {key, Qt::ControlModifier, false, true, consumed, focus};
}

// The Alt counterpart of ctrl(). The bookmark searches use it for Alt+PageUp and Alt+PageDown,
// which the box also sees.
constexpr EditorKey alt(int key, bool consumed, KeyFocus focus)
{
    return {key, Qt::AltModifier, false, true, consumed, focus};
}

// A key that matches whatever Shift, Ctrl or Alt are held, so its modifiers value is unused, and
// it is always consumed. F1, F2, Tab and Backtab use it, so Ctrl+Tab inserts a tab just as Tab
// does.
constexpr EditorKey withAnyModifiers(int key, KeyFocus focus)
{
    return {key, Qt::NoModifier, true, true, kConsumed, focus};
}

// Ctrl with a digit of the main row (keypad digits stay with the box): the
// editor takes the focus before the colour is set and again after it.
constexpr EditorKey ctrlDigit(int digit)
{
    // Ctrl+1 gives Qt::Key_0 + 1, which is Qt::Key_1 because Qt numbers the digit keys in a row;
    // keypadToo false leaves keypad digits to the box.
    return {Qt::Key_0 + digit, Qt::ControlModifier, false, false, kConsumed, KeyFocus::BeforeAndAfter};
}

// One row per menu, in menu-bar order. The two colour submenus name Format as their parent and
// carry a symbol; the top menus have none. editorMenu() dereferences its search result, so each
// menu it is asked for needs a row here.
const EditorMenuInfo kMenus[] = {
    {M::Start, M::None, "StartMenu", "&Start", nullptr},
    {M::File, M::None, "FileMenu", "&File", nullptr},
    {M::Edit, M::None, "EditMenu", "&Edit", nullptr},
    {M::Format, M::None, "FormatMenu", "F&ormat", nullptr},
    {M::TextColor, M::Format, "TextColor", "Text Color", "A"},
    {M::TextBackgroundColor, M::Format, "TextBackgroundColor", "Text Background Color", "\u25A0"},
    {M::Insert, M::None, "InsertMenu", "&Insert", nullptr},
    {M::Help, M::None, "HelpMenu", "&Help", nullptr},
};

// Designated initializers must follow EditorCommandInfo's member order: command, menu,
// separatorBefore, item, caption, shortcut, symbol, colorEntry, itemSendsKey, control, keys. A new
// row that breaks this order does not compile. Fields left out keep their defaults, such as
// colorEntry -1, place 0 and no keys. The rows after About have no menu item and sit last.
constexpr EditorCommandInfo kCommands[] = {
    // The start of a run gives the editor the focus itself, once the run is over.
    {.command = StartBeginning, .menu = M::Start, .item = "StartBeginning", .caption = "Start From Beginning",
     .shortcut = "F1", .symbol = "\u25B6", .itemSendsKey = true, .keys = {withAnyModifiers(Qt::Key_F1, KeyFocus::None)}},
    {.command = StartCursor, .menu = M::Start, .item = "StartCursor", .caption = "Start From Cursor",
     .shortcut = "F2", .symbol = "\u25B7", .itemSendsKey = true, .keys = {withAnyModifiers(Qt::Key_F2, KeyFocus::None)}},

    {.command = ClearText, .menu = M::File, .item = "ClearAllText", .caption = "Clear Text", .symbol = "\u2205",
     .control = {.name = "ClearText", .face = {"New"}, .tooltip = "Erases All Editor Text", .place = 1}},
    {.command = LoadText, .menu = M::File, .item = "LoadTextFile", .caption = "Load", .shortcut = "Ctrl+L",
     .symbol = "\u21E7", .control = {.name = "LoadText", .face = {"Open"}, .tooltip = "Load Text", .place = 2},
     .keys = {ctrl(Qt::Key_L, kConsumed, KeyFocus::After)}},
    {.command = SaveText, .menu = M::File, .item = "SaveTextFile", .caption = "Save", .shortcut = "Ctrl+S",
     .symbol = "\u21E9", .control = {.name = "SaveText", .face = {"Save"}, .tooltip = "Save Text", .place = 3},
     .keys = {ctrl(Qt::Key_S, kConsumed, KeyFocus::After)}},
    {.command = SelectPrinter, .menu = M::File, .separatorBefore = true, .item = "SelectPrinter",
     .caption = "Select Printer", .symbol = "\u2630"},
    {.command = Print, .menu = M::File, .item = "Print", .caption = "Print", .shortcut = "Ctrl+P", .symbol = "\u2399",
     .control = {.name = "PrintButton", .face = {"Print"}, .tooltip = "Print Prompter Text", .place = 4,
                 .groupStart = true},
     .keys = {ctrl(Qt::Key_P, kConsumed, KeyFocus::None)}},
    {.command = Exit, .menu = M::File, .separatorBefore = true, .item = "Exit", .caption = "Exit", .symbol = "\u2716",
     .control = {.name = "ExitButton", .face = {.caption = "Exit", .bold = true}, .tooltip = "Exit Program",
                 .place = 28, .groupStart = true}},

    // Ctrl+Z and Ctrl+Y are the undo tracker's own keys.
    {.command = Undo, .menu = M::Edit, .item = "UndoStep", .caption = "Undo", .shortcut = "Ctrl+Z", .symbol = "\u21B6",
     .control = {.name = "Undo", .face = {"Undo"}, .tooltip = "Undo Typing", .place = 11, .groupStart = true}},
    {.command = Redo, .menu = M::Edit, .item = "RedoStep", .caption = "Redo", .shortcut = "Ctrl+Y", .symbol = "\u21B7",
     .control = {.name = "Redo", .face = {"Redo"}, .tooltip = "Redo Typing", .place = 12}},
    {.command = Cut, .menu = M::Edit, .separatorBefore = true, .item = "CutStep", .caption = "Cut",
     .shortcut = "Ctrl+X", .symbol = "\u2702",
     .control = {.name = "Cut", .face = {"Cut"}, .tooltip = "Cut Selected Text", .place = 8, .groupStart = true},
     .keys = {ctrl(Qt::Key_X, kConsumed, KeyFocus::After)}},
    {.command = Copy, .menu = M::Edit, .item = "CopyStep", .caption = "Copy", .shortcut = "Ctrl+C", .symbol = "\u2398",
     .control = {.name = "Copy", .face = {"Copy"}, .tooltip = "Copy Selected Text", .place = 9},
     .keys = {ctrl(Qt::Key_C, kConsumed, KeyFocus::After)}},
    {.command = Paste, .menu = M::Edit, .item = "PasteStep", .caption = "Paste", .shortcut = "Ctrl+V",
     .symbol = "\u2397", .control = {.name = "Paste", .face = {"Paste"}, .tooltip = "Paste Text", .place = 10},
     .keys = {ctrl(Qt::Key_V, kConsumed, KeyFocus::After),
              EditorKey{Qt::Key_Insert, Qt::ShiftModifier, false, true, kConsumed, KeyFocus::After}}},
    // Ctrl+A is left to the box, which selects everything itself.
    {.command = SelectAll, .menu = M::Edit, .separatorBefore = true, .item = "SelectAllText", .caption = "Select All",
     .shortcut = "Ctrl+A", .symbol = "\u25A3",
     .control = {.name = "SelectAll", .face = {"All"}, .tooltip = "Select All Editor Text", .place = 7,
                 .groupStart = true}},
    {.command = Find, .menu = M::Edit, .separatorBefore = true, .item = "Find", .caption = "Find", .shortcut = "Ctrl+F",
     .symbol = "\u2315",
     .control = {.name = "FindButton", .face = {"Find"}, .tooltip = "Find Text", .place = 5, .groupStart = true},
     .keys = {ctrl(Qt::Key_F, kConsumed, KeyFocus::After)}},
    {.command = Replace, .menu = M::Edit, .item = "Replace", .caption = "Replace", .shortcut = "Ctrl+H",
     .symbol = "\u21C4", .control = {.name = "ReplaceButton", .face = {"Repl"}, .tooltip = "Replace Text", .place = 6},
     .keys = {ctrl(Qt::Key_H, kConsumed, KeyFocus::After)}},
    {.command = Setup, .menu = M::Edit, .separatorBefore = true, .item = "Setup", .caption = "Setup", .symbol = "\u2699",
     .control = {.name = "SetupButton", .face = {"Setup"}, .tooltip = "Display Setup Menu", .place = 27,
                 .groupStart = true}},

    {.command = TextBlack, .menu = M::TextColor, .item = "Black", .caption = "Black", .colorEntry = 8, .keys = {ctrlDigit(1)}},
    {.command = TextBlue, .menu = M::TextColor, .item = "Blue", .caption = "Blue", .colorEntry = 9, .keys = {ctrlDigit(2)}},
    {.command = TextCyan, .menu = M::TextColor, .item = "Cyan", .caption = "Cyan", .colorEntry = 10, .keys = {ctrlDigit(3)}},
    {.command = TextGreen, .menu = M::TextColor, .item = "Green", .caption = "Green", .colorEntry = 11,
     .keys = {ctrlDigit(4)}},
    {.command = TextPurple, .menu = M::TextColor, .item = "Purple", .caption = "Purple", .colorEntry = 12,
     .keys = {ctrlDigit(5)}},
    {.command = TextRed, .menu = M::TextColor, .item = "Red", .caption = "Red", .colorEntry = 13, .keys = {ctrlDigit(6)}},
    {.command = TextYellow, .menu = M::TextColor, .item = "Yellow", .caption = "Yellow", .colorEntry = 14,
     .keys = {ctrlDigit(7)}},
    {.command = TextWhite, .menu = M::TextColor, .item = "White", .caption = "White", .colorEntry = 15,
     .keys = {ctrlDigit(8)}},
    {.command = BackBlack, .menu = M::TextBackgroundColor, .item = "TextBlack", .caption = "Black", .colorEntry = 0},
    {.command = BackDarkBlue, .menu = M::TextBackgroundColor, .item = "TextDarkBlue", .caption = "Dark Blue",
     .colorEntry = 1},
    {.command = BackDarkCyan, .menu = M::TextBackgroundColor, .item = "TextDarkCyan", .caption = "Dark Cyan",
     .colorEntry = 2},
    {.command = BackDarkGreen, .menu = M::TextBackgroundColor, .item = "TextDarkGreen", .caption = "Dark Green",
     .colorEntry = 3},
    {.command = BackDarkPurple, .menu = M::TextBackgroundColor, .item = "TextDarkPurple", .caption = "Dark Purple",
     .colorEntry = 4},
    {.command = BackDarkRed, .menu = M::TextBackgroundColor, .item = "TextDarkRed", .caption = "Dark Red",
     .colorEntry = 5},
    {.command = BackDarkYellow, .menu = M::TextBackgroundColor, .item = "TextDarkYellow", .caption = "Dark Yellow",
     .colorEntry = 6},
    {.command = BackWhite, .menu = M::TextBackgroundColor, .item = "TextWhite", .caption = "White", .colorEntry = 7},

    {.command = Bold, .menu = M::Format, .separatorBefore = true, .item = "Bold", .caption = "Bold",
     .shortcut = "Ctrl+B", .symbol = "B",
     .control = {.name = "BoldButton", .face = {.caption = "B", .bold = true},
                 .tooltip = "Toggle Bold For Selected Text", .place = 15, .groupStart = true},
     .keys = {ctrl(Qt::Key_B, kLeftToBox, KeyFocus::None)}},
    {.command = Italic, .menu = M::Format, .item = "Italic", .caption = "Italic", .shortcut = "Ctrl+I", .symbol = "I",
     .control = {.name = "ItalicButton", .face = {.caption = "I", .italic = true},
                 .tooltip = "Toggle Italics For Selected Text", .place = 16},
     .keys = {ctrl(Qt::Key_I, kConsumed, KeyFocus::None)}},
    {.command = Underline, .menu = M::Format, .item = "Underline", .caption = "Underline", .shortcut = "Ctrl+U",
     .symbol = "U",
     .control = {.name = "UnderLineButton", .face = {.caption = "U", .underline = true, .desktopColors = true},
                 .tooltip = "Toggle Underline For Selected Text", .place = 17},
     .keys = {ctrl(Qt::Key_U, kConsumed, KeyFocus::None)}},
    {.command = StrikeThru, .menu = M::Format, .item = "Strikethrough", .caption = "Strikethrough", .symbol = "S",
     .control = {.name = "StrikeThruButton", .face = {.caption = "S", .strikeout = true},
                 .tooltip = "Toggle Strikethrough For Selected Text", .place = 18}},
    {.command = LeftAlign, .menu = M::Format, .separatorBefore = true, .item = "LeftAlignText",
     .caption = "Left Align", .symbol = "\u2261",
     .control = {.name = "LeftAlign", .face = {"Left"}, .tooltip = "Left Justifies All Text", .place = 20,
                 .groupStart = true}},
    {.command = Center, .menu = M::Format, .item = "CenterText", .caption = "Center", .symbol = "\u2263",
     .control = {.name = "Centered", .face = {"Mid"}, .tooltip = "Centers All Text", .place = 21}},
    {.command = RightAlign, .menu = M::Format, .item = "RightAlignText", .caption = "Right Align", .symbol = "\u2261",
     .control = {.name = "RightAlign", .face = {.caption = "Right", .desktopColors = true},
                 .tooltip = "Right Justifies All Text", .place = 22}},

    {.command = InsertBookmark, .menu = M::Insert, .item = "InsertBookmarks", .caption = "Insert Bookmark",
     .shortcut = "Ctrl+M", .symbol = "^",
     .control = {.name = "InsertBookmark", .face = {"Mark"}, .tooltip = "Insert Bookmark", .place = 23,
                 .groupStart = true},
     .keys = {ctrl(Qt::Key_M, kLeftToBox, KeyFocus::None)}},

    {.command = ReadManual, .menu = M::Help, .item = "ReadManual", .caption = "OrvelloLite Manual", .symbol = "?"},
    {.command = About, .menu = M::Help, .separatorBefore = true, .item = "AboutMenu", .caption = "About",
     .symbol = "i"},

    {.command = ColorPalette,
     .control = {.name = "ColorFormat", .face = {"Color"}, .tooltip = "Set Screen And Text Colors", .keepsLook = true,
                 .place = 19, .groupStart = true}},
    {.command = BookmarkUp,
     .control = {.name = "BookMarkUp", .kind = K::UpperHalfButton, .face = {"\u25B2"},
                 .tooltip = "Search For Previous Bookmark", .place = 24},
     .keys = {alt(Qt::Key_PageUp, kLeftToBox, KeyFocus::After)}},
    {.command = BookmarkDown,
     .control = {.name = "BookMarkDown", .kind = K::LowerHalfButton, .face = {"\u25BC"},
                 .tooltip = "Search For Next Bookmark", .place = 25},
     .keys = {alt(Qt::Key_PageDown, kLeftToBox, KeyFocus::After)}},
    {.command = Shortcuts,
     .control = {.name = "ShortCutsButton", .face = {"Keys"}, .tooltip = "Display Keyboard Shortcuts", .place = 26,
                 .groupStart = true}},
    {.command = FontName,
     .control = {.name = "Combo1", .kind = K::FontNameList, .tooltip = "Font Name", .place = 13, .groupStart = true}},
    {.command = FontSize, .control = {.name = "Combo2", .kind = K::FontSizeList, .tooltip = "Font Size", .place = 14}},
    {.command = Start, .control = {.name = "StartButton", .kind = K::BodyButton, .tooltip = "Start Prompter Display"}},
    // Shift+Tab arrives as Backtab; it inserts a tab all the same.
    {.command = InsertTab,
     .keys = {withAnyModifiers(Qt::Key_Tab, KeyFocus::After), withAnyModifiers(Qt::Key_Backtab, KeyFocus::After)}},
};

// Only the number of rows is checked. A command listed twice with another command left out keeps
// the count and passes this check.
static_assert(std::size(kCommands) == std::size_t(EditorCommand::Count));

// The number of controls with a place. The rows above give places 1 to 28, so the row is 28
// controls wide, with Exit at its right end.
constexpr std::size_t kToolbarSize = std::size_t(std::count_if(
    std::begin(kCommands), std::end(kCommands), [](const EditorCommandInfo& c) { return c.control.place > 0; }));

// Returns the one row at place, or nullptr when no row or more than one row has it; a duplicated
// place therefore fails toolbarRowIsWhole(). atPlace(0) is nullptr because many rows keep place 0.
constexpr const EditorCommandInfo* atPlace(int place)
{
    const EditorCommandInfo* found = nullptr;
    for (const EditorCommandInfo& c : kCommands) {
        if (c.control.place == place) {
            if (found)
                return nullptr;
            found = &c;
        }
    }
    return found;
}

// Every control but the body's has one place in the row, the places run
// from 1 without a gap, and a lower half sits below an upper half.
constexpr bool toolbarRowIsWhole()
{
    for (const EditorCommandInfo& c : kCommands) {
        const EditorControlInfo& control = c.control;
        // A named control belongs in the row unless it is the Start button below the box. A
        // command with no control has no name and must keep place 0.
        const bool inRow = control.name && control.kind != ControlKind::BodyButton;
        if (inRow != (control.place > 0))
            return false;
    }
    // kToolbarSize counts the placed rows, and each place from 1 to kToolbarSize must hold exactly
    // one row. A place can therefore be neither skipped nor beyond the count: places 1, 2 and 4
    // would fail at place 3.
    for (int place = 1; place <= int(kToolbarSize); ++place) {
        const EditorCommandInfo* c = atPlace(place);
        if (!c)
            return false;
        // The place == 1 test comes first so that atPlace is never asked for place 0, which has
        // many rows. BookmarkDown at place 25 passes because BookmarkUp sits at place 24.
        if (c->control.kind == ControlKind::LowerHalfButton
            && (place == 1 || atPlace(place - 1)->control.kind != ControlKind::UpperHalfButton))
            return false;
    }
    return true;
}
// The row's rules are checked while compiling, so a bad place in kCommands stops the build rather
// than misdrawing the toolbar.
static_assert(toolbarRowIsWhole());

} // namespace

const EditorMenuInfo& editorMenu(EditorMenu menu)
{
    // A linear search of the eight rows. There is no row for EditorMenu::None, so it must not be
    // asked for.
    return *std::find_if(std::begin(kMenus), std::end(kMenus), [menu](const EditorMenuInfo& m) { return m.menu == menu; });
}

std::span<const EditorCommandInfo> editorCommands()
{
    // The span views the static array, so it stays valid for the whole program and lists the rows
    // in kCommands order.
    return kCommands;
}

// A linear search over all rows that returns the first row with the command.
const EditorCommandInfo& editorCommand(EditorCommand command)
{
    // Every command has its row: the table test holds to that.
    return *std::find_if(std::begin(kCommands), std::end(kCommands),
                         [command](const EditorCommandInfo& c) { return c.command == command; });
}

std::span<const EditorCommandInfo* const> toolbarRow()
{
    // Built once by a constexpr lambda: r[i] holds the row at place i + 1, so r[0] is ClearText
    // and r[27] is Exit. The static_assert above guarantees that no entry is null.
    static constexpr auto row = [] {
        std::array<const EditorCommandInfo*, kToolbarSize> r{};
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = atPlace(int(i) + 1);
        return r;
    }();
    // The span points into the function's static array, which lives for the whole program.
    return row;
}

} // namespace orvello
