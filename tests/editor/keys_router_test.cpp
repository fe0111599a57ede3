#include "editor/key_router.h"

#include "platform/richedit/richedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvello;

namespace {

// Every command writes its name into the log; "focus" marks the editor
// taking the focus.
struct Log {
    std::vector<std::string> entries;
    EditorKeyCommands commands()
    {
        EditorKeyCommands c;
        auto rec = [this](const char* name) { return [this, name] { entries.emplace_back(name); }; };
        c.insertTab = rec("tab");
        c.paste = rec("paste");
        c.copy = rec("copy");
        c.cut = rec("cut");
        c.find = rec("find");
        c.replace = rec("replace");
        c.load = rec("load");
        c.save = rec("save");
        c.print = rec("print");
        c.insertBookmark = rec("bookmark");
        c.bold = rec("bold");
        c.italic = rec("italic");
        c.underline = rec("underline");
        c.textColor = [this](int entry) { entries.push_back("color " + std::to_string(entry)); };
        c.bookmarkUp = rec("up");
        c.bookmarkDown = rec("down");
        c.focusEditor = rec("focus");
        return c;
    }
};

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
    const std::vector<Case> cases = {
        {Qt::Key_Tab, kNone, true, true, {"tab", "focus"}},
        {Qt::Key_Backtab, kShift, true, true, {"tab", "focus"}},
        {Qt::Key_Tab, kCtrl | kAlt, true, true, {"tab", "focus"}},
        {Qt::Key_Insert, kShift, true, true, {"paste", "focus"}},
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
        {Qt::Key_F3, kNone, true, true, {}},
        {Qt::Key_F12, kCtrl | kShift, true, true, {}},
        // Left to the window (the start of a run).
        {Qt::Key_F1, kCtrl, false, false, {}},
        {Qt::Key_F2, kShift, false, false, {}},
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
        Log log;
        platform::KeyDownEvent e;
        e.key = c.key;
        e.modifiers = c.mods;
        EXPECT_EQ(routeEditorKey(e, log.commands()), c.handled) << c.key << " " << c.mods;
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
    EXPECT_FALSE(routeEditorKey(e, log.commands()));
    EXPECT_FALSE(e.consumed);
    EXPECT_TRUE(log.entries.empty());
}

TEST(KeyRouter, MissingCommandsStillConsumeAndFocus)
{
    // Commands of other parts may not be connected yet: their keys still
    // behave as keys of the editor, not of the box.
    std::vector<std::string> log;
    EditorKeyCommands c;
    c.focusEditor = [&] { log.emplace_back("focus"); };
    platform::KeyDownEvent e;
    e.key = Qt::Key_F;
    e.modifiers = Qt::ControlModifier;
    EXPECT_TRUE(routeEditorKey(e, c));
    EXPECT_TRUE(e.consumed);
    EXPECT_EQ(log, std::vector<std::string>{"focus"});
}

} // namespace
