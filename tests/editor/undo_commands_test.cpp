/*
 * Tests the editor's Undo_Click and Redo_Click commands through an EditContext built on a fake
 * platform, a rich edit box and a fake idle timer. SetUp binds the undo tracker to rtb1 with a 250
 * ms delay. typeStep replaces the selection and then advances the timer by that same delay, so
 * each call is recorded as exactly one step. The context's two callbacks supply the font name and
 * the size text that Undo_Click applies as the typing format. The tests check text, caret, scroll
 * position and zoom after undo and redo, including when there is nothing left to do.
 */
#include "editor/undo_commands.h"

#include "editor/undo_tracker.h"
#include "platform/richedit/richedit.h"
#include "tests/editor/undo_fixture.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

using namespace orvello;

namespace {

// Members are built in declaration order, so state, timers and rtb1 exist before undo and c, which
// take references to them.
class UndoCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.screen.ScaleX = 1.5; // zoom 30 / 10
        state.settings.TextColor = 0x00FFFF;
        rtb1.resize(300, 200);
        // The box is also the host that owns the tracker's timer, and 250 is the idle delay that
        // typeStep advances by.
        undo.AssignToRichTextBox(&rtb1, &rtb1, 250);
    }
    platform::RichText& doc() { return rtb1.doc(); }
    void typeStep(const QString& text)
    {
        doc().replaceSelection(text);
        // Advancing by the full interval makes the fake timer tick once, which records the pending
        // change as a step.
        timers.timer.advance(250);
    }

    fakes::FakePlatform fake;
    orvello::AppState state;
    editor_tests::FakeTimerFactory timers;
    platform::RichEdit rtb1{fake.clipboard};
    platform::RichText rtb2;
    clsUndo undo{fake.dialogs, state.editor.SuppressEditorEvents, timers.factory()};
    QString sizeText = "31";
    // The size callback reads sizeText when it is called, so a test can change sizeText after
    // construction and the command sees the new text.
    EditContext c{fake.platform, state, rtb1, rtb2, [] { return QString("Courier New"); },
                  [this] { return sizeText; }, &undo};
};

// Undoing the only step returns the box to empty, and Undo_Click then sets font, size (31 from
// sizeText), colour (from state.settings.TextColor) and zoom on the empty selection.
TEST_F(UndoCommands, UndoingTheOnlyStepEmptiesTheEditorAndSetsTheTypingFormat)
{
    typeStep("hello");
    Undo_Click(c);
    EXPECT_EQ(doc().text(), "");
    EXPECT_EQ(doc().selFontName(), std::optional<QString>("Courier New"));
    EXPECT_EQ(doc().selFontSize(), std::optional<double>(31));
    EXPECT_EQ(doc().selColor(), std::optional(platform::Color(0x00FFFF)));
    EXPECT_DOUBLE_EQ(rtb1.zoom(), 3.0);
    // The next typed text takes them.
    doc().replaceSelection("x");
    // The typed character is selected so its own formats can be read back.
    doc().select(0, 1);
    EXPECT_EQ(doc().selFontName(), std::optional<QString>("Courier New"));
    EXPECT_EQ(doc().selColor(), std::optional(platform::Color(0x00FFFF)));
}

// The caret after the step is 3 + 1 = 4, just past the inserted "!", and the tracker reports the
// same position.
TEST_F(UndoCommands, RedoPutsTheTextBackAndTheCaretWhereTheStepLeftIt)
{
    typeStep("one two");
    doc().setSelStart(3);
    typeStep("!");
    Undo_Click(c);
    EXPECT_EQ(doc().text(), "one two");
    Redo_Click(c);
    EXPECT_EQ(doc().text(), "one! two");
    EXPECT_EQ(doc().selStart(), 4);
    EXPECT_EQ(doc().selLength(), 0);
    EXPECT_EQ(undo.UndoSelStart(), 4);
}

// Reset makes the 60 lines the base without recording a step, so only the typed "x" is a step.
TEST_F(UndoCommands, NothingToRestoreLeavesTheCaretAndTheView)
{
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QString("line %1").arg(i);
    doc().setText(lines.join('\n'));
    undo.Reset();
    rtb1.lineScroll(20);
    ASSERT_GT(rtb1.firstVisibleLine(), 0);
    // A step restored with the view scrolled leaves its line count and caret behind.
    doc().setSelStart(int(doc().text().indexOf("line 25")));
    typeStep("x");
    Undo_Click(c);
    Redo_Click(c);
    // The restored step carries a scrolled top line and a caret other than 30, so a restore that
    // wrongly ran would visibly move both.
    ASSERT_GT(undo.UndoTextBoxTop(), 0);
    ASSERT_NE(undo.UndoSelStart(), 30);

    doc().setSelStart(30);
    const int top = rtb1.firstVisibleLine();
    // With the redo list empty, Redo_Click must touch neither the caret nor the scroll position.
    Redo_Click(c); // nothing left to redo
    EXPECT_EQ(doc().selStart(), 30);
    EXPECT_EQ(rtb1.firstVisibleLine(), top);

    const QString text = doc().text();
    undo.Reset();
    Undo_Click(c); // nothing to undo
    EXPECT_EQ(doc().selStart(), 30);
    EXPECT_EQ(rtb1.firstVisibleLine(), top);
    EXPECT_EQ(doc().text(), text);

    // The zoom is set again all the same; the size list's text may hold no
    // number: the size stays as it was.
    sizeText = "big";
    doc().clear();
    undo.Reset();
    // The zoom is cleared first so the check below shows that Undo_Click set it again even with no
    // step to undo.
    rtb1.setZoom(0, 0);
    Undo_Click(c);
    EXPECT_DOUBLE_EQ(rtb1.zoom(), 3.0);
    EXPECT_GT(doc().selFontSize().value_or(0), 0);
}

} // namespace
