/*
 * Runs the find and replace commands, FindButton_Click and ReplaceButton_Click, against a scripted
 * search window over a rich-text box on the fake platform. The command shows the window again and
 * again. After each showing it reads SearchText and SearchCommand from AppState, acts on the box,
 * and sets a status message for the next showing, until the answer is an empty text or Leave. The
 * tests check selections, replaced text, those messages and the dialog state left behind.
 */
#include "editor/find_commands.h"

#include "platform/richedit/richedit.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace orvello;

namespace {

// A find or replace window that answers from a script: each showing hands
// back the next (text, command) pair; an empty text leaves.
class ScriptedWindow final : public SearchWindow {
public:
    ScriptedWindow(orvello::AppState& state)
        : state_(state)
    {
    }
    void showModal() override
    {
        // For each showing, records the label set by the previous pass, DialogDone and the preset
        // LastSearchText. It then clears the label, so a pass that sets none shows as empty.
        shown.push_back(message);
        doneBeforeShowing.push_back(state_.dialog.DialogDone);
        presets.push_back(state_.dialog.LastSearchText);
        message.clear();
        // Once the script is used up, the answer is an empty SearchText, which ends the command.
        if (answers.empty()) {
            state_.dialog.SearchText.clear();
        } else {
            state_.dialog.SearchText = answers.front().first;
            state_.dialog.SearchCommand = answers.front().second;
            answers.pop_front();
        }
        // Marks the window done after each showing, so a 0 in doneBeforeShowing shows that the
        // command reset it before the next showing.
        state_.dialog.DialogDone = 1;
    }
    void setMessage(const QString& text) override { message = text; }
    void selectSearchText() override {}
    QString replacement() const override { return with; }

    std::deque<std::pair<QString, std::int16_t>> answers;
    QString with;
    QString message;
    std::vector<QString> shown; // the label each showing found
    std::vector<std::int16_t> doneBeforeShowing;
    std::vector<QString> presets;

private:
    orvello::AppState& state_;
};

class FindCommands : public ::testing::Test {
protected:
    platform::RichText& doc() { return rtb1.doc(); }
    void find(std::initializer_list<std::pair<QString, std::int16_t>> answers)
    {
        window.answers = answers;
        FindButton_Click(c, window);
    }
    void replace(const QString& with, std::initializer_list<std::pair<QString, std::int16_t>> answers)
    {
        window.with = with;
        window.answers = answers;
        ReplaceButton_Click(c, window);
    }

    fakes::FakePlatform fake;
    orvello::AppState state;
    platform::RichEdit rtb1{fake.clipboard};
    platform::RichText rtb2;
    EditContext c{fake.platform, state, rtb1, rtb2, {}, {}, nullptr};
    ScriptedWindow window{state};
};

using namespace search_command;

TEST_F(FindCommands, FindNextWrapsToTheOnlyMatchAndSaysNothing)
{
    // The selection already sits on the only match. FindNext wraps round to it and the label stays
    // empty, while a missing word keeps the selection and reports kNoMoreMatches.
    doc().setText("a cat here");
    doc().select(2, 3);
    find({{"cat", FindNext}});
    EXPECT_EQ(doc().selStart(), 2);
    EXPECT_EQ(doc().selLength(), 3);
    EXPECT_EQ(window.shown.back(), "");
    find({{"dog", FindNext}});
    EXPECT_EQ(window.shown.back(), kNoMoreMatches);
    EXPECT_EQ(doc().selStart(), 2);
}

TEST_F(FindCommands, FindFirstAndCaseDoNotMatter)
{
    doc().setText("Cat and cat");
    doc().setSelStart(9);
    find({{"CAT", FindFirst}});
    EXPECT_EQ(doc().selStart(), 0);
    EXPECT_EQ(doc().selText(), "Cat");
    find({{"CAT", FindNext}});
    EXPECT_EQ(doc().selText(), "cat");
    EXPECT_EQ(doc().selStart(), 8);
}

TEST_F(FindCommands, FindPreviousSelectsTheLastMatchBeforeTheCaret)
{
    struct Case {
        int caret, length;
        int wantStart, wantLength;
        bool noMatch;
    };
    // "xx ab ab xx ab": matches at 3, 6 and 12.
    const Case cases[] = {
        {0, 0, 0, 0, true},   // at the very start
        {1, 1, 1, 1, true},   // matches only after the caret: the selection comes back
        {10, 0, 6, 2, false}, // the nearest before
        {7, 0, 6, 2, false},  // inside a match that began before the caret
        {14, 0, 12, 2, false},
    };
    // The text is reset for each case, so earlier selections do not carry over.
    // SuppressEditorEvents must be back to 0 after every search.
    for (const Case& k : cases) {
        doc().setText("xx ab ab xx ab");
        doc().select(k.caret, k.length);
        find({{"AB", FindPrevious}});
        EXPECT_EQ(doc().selStart(), k.wantStart) << k.caret;
        EXPECT_EQ(doc().selLength(), k.wantLength) << k.caret;
        EXPECT_EQ(window.shown.back() == kNoMoreMatches, k.noMatch) << k.caret;
        EXPECT_EQ(state.editor.SuppressEditorEvents, 0);
    }
}

TEST_F(FindCommands, EachPassSetsTheLastSearchTextAndLeavingRestoresIt)
{
    doc().setText("one two");
    state.dialog.SearchText = "two";
    // The first showing gets the "two" already in SearchText as its preset, and each later showing
    // gets the previous answer. The third showing has no answer and leaves, which puts the last
    // searched text back into SearchText.
    find({{"one", FindFirst}, {"two", FindNext}});
    EXPECT_EQ(window.presets, (std::vector<QString>{"two", "one", "two"}));
    EXPECT_EQ(state.dialog.SearchText, "two");
    EXPECT_EQ(state.dialog.LastSearchText, "two");
    EXPECT_EQ(window.doneBeforeShowing, (std::vector<std::int16_t>{0, 0, 0}));
    // Leaving at once (empty text) searches nothing.
    doc().setSelStart(0);
    find({});
    EXPECT_EQ(doc().selStart(), 0);
    // Three showings from before, plus one.
    EXPECT_EQ(window.shown.size(), 4u);
}

TEST_F(FindCommands, ReplaceSkipsAMatchAtTheCaretAndWrapsToTheFirst)
{
    // The caret at 0 sits on a match, which Replace skips, so the second cat becomes dog and the
    // caret lands at 7, the end of the text. The next Replace finds nothing after 7 and wraps to
    // the first match. Once no match is left, the label says kNoMoreMatches.
    doc().setText("cat cat");
    doc().setSelStart(0);
    replace("dog", {{"cat", Replace}});
    EXPECT_EQ(doc().text(), "cat dog");
    EXPECT_EQ(doc().selStart(), 7);
    replace("dog", {{"cat", Replace}});
    EXPECT_EQ(doc().text(), "dog dog");
    replace("dog", {{"cat", Replace}});
    EXPECT_EQ(window.shown.back(), kNoMoreMatches);
}

TEST_F(FindCommands, ReplaceAllReplacesEveryMatchOnce)
{
    struct Case {
        const char *text, *what, *with, *want;
    };
    // The replacement text is not searched again: "a b a" with a → aa ends after two replacements,
    // and each adjacent match in "aaaa" changes once.
    const Case cases[] = {
        {"a cat, a Cat", "cat", "dog", "a dog, a dog"},
        {"aaaa", "a", "b", "bbbb"},             // matches side by side
        {"a b a", "a", "aa", "aa b aa"},        // the replacement holds the searched text
        {"xyz", "y", "", "xz"},
    };
    for (const Case& k : cases) {
        doc().setText(k.text);
        replace(k.with, {{k.what, ReplaceAll}});
        EXPECT_EQ(doc().text(), k.want) << k.text;
        EXPECT_EQ(window.shown.back(), "") << k.text;
        EXPECT_EQ(window.doneBeforeShowing.back(), 0);
    }
}

TEST_F(FindCommands, ReplaceAllWithNoMatchChangesNothing)
{
    doc().setText("nothing here");
    replace("x", {{"cat", ReplaceAll}});
    EXPECT_EQ(doc().text(), "nothing here");
    // With no match, ReplaceAll reports kNoMatches, not kNoMoreMatches.
    EXPECT_EQ(window.shown.back(), kNoMatches);
}

TEST_F(FindCommands, TheReplaceWindowsExitEndsTheCommand)
{
    doc().setText("cat");
    // Leave ends the loop on the first showing, so the queued ReplaceAll never runs.
    replace("dog", {{"cat", Leave}, {"cat", ReplaceAll}});
    EXPECT_EQ(doc().text(), "cat");
    EXPECT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(state.dialog.SearchText, "cat");
}

} // namespace
