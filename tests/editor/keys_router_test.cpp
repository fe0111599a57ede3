/*
 * Checks routeEditorKey, which takes a platform::KeyDownEvent and an EditorKeyTarget. It returns
 * whether the editor handles the key, sets the event's consumed flag and calls the target's run
 * and focusEditor. A recording target turns each call into a string, so one table of cases can
 * compare the return value, the consumed flag and the exact call sequence for each key and
 * modifier combination. Two more tests cover Ctrl with keypad digits and a command table that has
 * no action for a command.
 */
#include "editor/key_router.h"

#include "platform/richedit/richedit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace orvello;

namespace {

// Every command writes its name into the log; "focus" marks the editor
// taking the focus.
struct Log final : EditorKeyTarget {
    // Calls are kept in the order the router made them, so a case's expected list checks both
    // which commands ran and where the focus calls fall between them.
    std::vector<std::string> entries;
    void run(EditorCommand command) override
    {
        // Built once, on the first call; any command the router sends that is missing from it is
        // logged as "unexpected" and so fails the case.
        static const std::map<EditorCommand, std::string> names = {
            {EditorCommand::InsertTab, "tab"},       {EditorCommand::Paste, "paste"},
            {EditorCommand::Copy, "copy"},           {EditorCommand::Cut, "cut"},
            {EditorCommand::Find, "find"},           {EditorCommand::Replace, "replace"},
            {EditorCommand::LoadText, "load"},       {EditorCommand::SaveText, "save"},
            {EditorCommand::Print, "print"},         {EditorCommand::InsertBookmark, "bookmark"},
            {EditorCommand::Bold, "bold"},           {EditorCommand::Italic, "italic"},
            {EditorCommand::Underline, "underline"}, {EditorCommand::BookmarkUp, "up"},
            {EditorCommand::BookmarkDown, "down"},   {EditorCommand::StartBeginning, "start"},
            {EditorCommand::StartCursor, "start at caret"},
        };
        // The colour commands by the ColorTable entry they set.
        const int entry = editorCommand(command).colorEntry;
        // A negative entry marks a command that is not a colour; a command whose entry is 12 is
        // logged as "color 12".
        if (entry >= 0)
            entries.push_back("color " + std::to_string(entry));
        else if (auto it = names.find(command); it != names.end())
            entries.push_back(it->second);
        else
            entries.push_back("unexpected");
    }
    void focusEditor() override { entries.emplace_back("focus"); }
};

// One key press: the key and modifiers sent, the expected return of routeEditorKey, the expected
// consumed flag afterwards and the expected call log.
struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    bool handled;
    bool consumed;
    std::vector<std::string> log;
};

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

TEST(KeyRouter, EachKeyRunsItsCommandWithItsConsumptionAndFocus)
{
    // The colour rows fit Ctrl plus digit n setting entry n plus seven: 1 gives 8, 5 gives 12 and
    // 8 gives 15, while Ctrl+9 is not handled. Bookmark, bold and the Alt page keys are handled
    // but not consumed, and F3 and F12 are consumed with no command run.
    const std::vector<Case> cases = {
        {Qt::Key_Tab, kNone, true, true, {"tab", "focus"}},
        {Qt::Key_Backtab, kShift, true, true, {"tab", "focus"}},
        {Qt::Key_Tab, kCtrl | kAlt, true, true, {"tab", "focus"}},
        {Qt::Key_Insert, kShift, true, true, {"paste", "focus"}},
        {Qt::Key_Insert, kShift | Qt::KeypadModifier, true, true, {"paste", "focus"}},
        {Qt::Key_F, kCtrl, true, true, {"find", "focus"}},
        {Qt::Key_H, kCtrl, true, true, {"replace", "focus"}},
        {Qt::Key_M, kCtrl, true, false, {"bookmark"}},
        {Qt::Key_B, kCtrl, true, false, {"bold"}},
        {Qt::Key_I, kCtrl, true, true, {"italic"}},
        {Qt::Key_U, kCtrl, true, true, {"underline"}},
        {Qt::Key_1, kCtrl, true, true, {"focus", "color 8", "focus"}},
        {Qt::Key_5, kCtrl, true, true, {"focus", "color 12", "focus"}},
        {Qt::Key_8, kCtrl, true, true, {"focus", "color 15", "focus"}},
        {Qt::Key_L, kCtrl, true, true, {"load", "focus"}},
        {Qt::Key_P, kCtrl, true, true, {"print"}},
        {Qt::Key_S, kCtrl, true, true, {"save", "focus"}},
        {Qt::Key_C, kCtrl, true, true, {"copy", "focus"}},
        {Qt::Key_V, kCtrl, true, true, {"paste", "focus"}},
        {Qt::Key_X, kCtrl, true, true, {"cut", "focus"}},
        {Qt::Key_PageUp, kAlt, true, false, {"up", "focus"}},
        {Qt::Key_PageDown, kAlt, true, false, {"down", "focus"}},
        {Qt::Key_PageUp, kAlt | Qt::KeypadModifier, true, false, {"up", "focus"}},
        {Qt::Key_F3, kNone, true, true, {}},
        {Qt::Key_F12, kCtrl | kShift, true, true, {}},
        // The start of a run, with any modifiers; it gives the focus back itself.
        {Qt::Key_F1, kNone, true, true, {"start"}},
        {Qt::Key_F1, kCtrl, true, true, {"start"}},
        {Qt::Key_F1, kAlt, true, true, {"start"}},
        {Qt::Key_F2, kShift, true, true, {"start at caret"}},
        // Left to the box: the modifier state must be exactly Ctrl or Alt.
        {Qt::Key_F, kCtrl | kShift, false, false, {}},
        {Qt::Key_B, kCtrl | kAlt, false, false, {}},
        {Qt::Key_9, kCtrl, false, false, {}},
        {Qt::Key_A, kCtrl, false, false, {}},
        {Qt::Key_Z, kCtrl, false, false, {}},
        {Qt::Key_PageUp, kNone, false, false, {}},
        {Qt::Key_PageDown, kAlt | kShift, false, false, {}},
        {Qt::Key_Insert, kNone, false, false, {}},
        {Qt::Key_B, kNone, false, false, {}},
    };
    for (const Case& c : cases) {
        // A fresh target and event for each case, so no call or consumed flag from an earlier row
        // carries into the next.
        Log log;
        platform::KeyDownEvent e;
        e.key = c.key;
        e.modifiers = c.mods;
        // Printing the key code and modifier flags identifies the failing row, since the rows
        // carry no labels.
        EXPECT_EQ(routeEditorKey(e, log), c.handled) << c.key << " " << c.mods;
        EXPECT_EQ(e.consumed, c.consumed) << c.key << " " << c.mods;
        EXPECT_EQ(log.entries, c.log) << c.key << " " << c.mods;
    }
}

TEST(KeyRouter, KeypadDigitsWithCtrlStayWithTheBox)
{
    Log log;
    platform::KeyDownEvent e;
    e.key = Qt::Key_5;
    e.modifiers = Qt::ControlModifier | Qt::KeypadModifier;
    // Shift+Insert and Alt+PageUp are routed even with the keypad flag added, but Ctrl with a
    // keypad digit is not taken as a colour key: nothing runs and the event stays unconsumed.
    EXPECT_FALSE(routeEditorKey(e, log));
    EXPECT_FALSE(e.consumed);
    EXPECT_TRUE(log.entries.empty());
}

TEST(KeyRouter, MissingCommandsStillConsumeAndFocus)
{
    // Commands of other parts may not be connected yet: their keys still
    // behave as keys of the editor, not of the box.
    EditorCommandTable commands;
    // The default-constructed table writes nothing to this log, so only the focus calls appear
    // here.
    std::vector<std::string> log;
    struct Target final : EditorKeyTarget {
        EditorCommandTable& table;
        std::vector<std::string>& log;
        Target(EditorCommandTable& t, std::vector<std::string>& l) : table(t), log(l) {}
        // Forwarding to the table instead of recording shows that the router's result does not
        // depend on whether the command did anything.
        void run(EditorCommand command) override { table.run(command); }
        void focusEditor() override { log.emplace_back("focus"); }
    } target(commands, log);
    platform::KeyDownEvent e;
    e.key = Qt::Key_F;
    e.modifiers = Qt::ControlModifier;
    EXPECT_TRUE(routeEditorKey(e, target));
    EXPECT_TRUE(e.consumed);
    // Ctrl+F is still handled and consumed and the focus still returns to the editor, as in the
    // table's find row, only without the "find" entry.
    EXPECT_EQ(log, std::vector<std::string>{"focus"});
}

} // namespace
