/*
 * Tests clsUndo bound to a QPlainTextEdit and to the platform rich edit box. The fixture's fake
 * idle timer records a step only when a test advances it by the 250 ms delay, and a few tests use
 * real timers owned by a host widget. MatchingChars is checked against a plain scan, and
 * PackedParagraphs against plain lists of paragraph copies, since recorded steps keep only the
 * changed middle: characters for plain text, paragraphs for rich text. fillScript and
 * fillMixedScript build formatted documents whose RTF or paragraph formats must come back exactly
 * after undo and redo. The last tests cover big changes that are copied in slices between
 * event-loop passes.
 */
#include "editor/undo_tracker.h"

#include "editor/find_commands.h"

#include "platform/richedit/richedit.h"
#include "tests/editor/undo_fixture.h"
#include "tests/support/fake_platform.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <random>

using orvello::clsUndo;
using orvello::MatchingChars;
using editor_tests::FakeTimerFactory;

namespace {

// MatchingChars counts equal characters from the start, or from the end when the flag is set. A
// fixed seed makes any failing pair repeat, and the message prints both strings.
TEST(UndoMatchingChars, AgreesWithAPlainScan)
{
    // The reference stops at the first mismatch, or once the shorter string is used up.
    auto scan = [](const QString& a, const QString& b, bool fromEnd) {
        int n = 0;
        const int max = int(std::min(a.size(), b.size()));
        while (n < max && (fromEnd ? a[a.size() - 1 - n] == b[b.size() - 1 - n] : a[n] == b[n]))
            ++n;
        return n;
    };
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        // Varying the same base keeps long shared prefixes and suffixes. For example, "123xyz"
        // with cut 2, digit 0 and one character dropped gives "12" + "0" + "xyz".
        const QString base = QString::number(rng() % 100000) + QStringLiteral("xyz");
        auto vary = [&](QString s) {
            const int cut = int(rng() % (s.size() + 1));
            return s.left(cut) + QString::number(rng() % 3) + s.mid(cut + int(rng() % 2));
        };
        const QString a = rng() % 4 ? vary(base) : base;
        // b is sometimes a prefix of base, so one string can end inside the other and the count is
        // capped by the shorter length.
        const QString b = rng() % 4 ? vary(base) : base.left(int(rng() % (base.size() + 1)));
        ASSERT_EQ(MatchingChars(a, b, false), scan(a, b, false)) << a.toStdString() << " / " << b.toStdString();
        ASSERT_EQ(MatchingChars(a, b, true), scan(a, b, true)) << a.toStdString() << " / " << b.toStdString();
    }
    EXPECT_EQ(MatchingChars("", "abc", false), 0);
    EXPECT_EQ(MatchingChars("Abc", "abc", false), 0); // exact, case counts
}

// A plain text box with the tracker bound to it on a fake timer.
class PlainUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The box is a child of host, which deletes it. It is named so the timer gets the name
        // UndoTimer_Text1.
        box = new QPlainTextEdit(&host);
        box->setObjectName("Text1");
        // With the box's own undo off, any undo or redo the tests see is the tracker's.
        box->setUndoRedoEnabled(false);
        ASSERT_TRUE(undo.AssignToTextBox(&host, box, 250));
    }

    void type(const QString& text) { QTest::keyClicks(box, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(box, k, m); }

    fakes::FakePlatform fake;
    // The counter is passed by reference to the tracker. RichUndo sets it non-zero to make edits
    // go untracked.
    std::int16_t suppress = 0;
    FakeTimerFactory timers;
    QWidget host;
    QPlainTextEdit* box = nullptr;
    clsUndo undo{fake.dialogs, suppress, timers.factory()};
};

// Undo and Redo with nothing recorded must emit no StateChanged and leave both counts at zero.
TEST_F(PlainUndo, RightAfterBindingThereIsNothingToUndoOrRedo)
{
    EXPECT_EQ(timers.timer.name, "UndoTimer_Text1");
    EXPECT_EQ(timers.timer.interval, 250);
    EXPECT_FALSE(timers.timer.isActive());
    EXPECT_EQ(undo.getUndoCount(), 0);
    EXPECT_EQ(undo.getRedoCount(), 0);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    QSignalSpy events(&undo, &clsUndo::StateChanged);
    undo.Undo(1);
    undo.Redo(1);
    EXPECT_EQ(events.count(), 0);
    EXPECT_EQ(undo.getUndoCount(), 0);
}

TEST_F(PlainUndo, TypingWithinTheDelayIsOneStep)
{
    type("abc");
    // At 249 of 250 ms the countdown has not run out, so nothing is recorded yet.
    timers.timer.advance(249);
    EXPECT_EQ(undo.getUndoCount(), 0);
    timers.timer.advance(1);
    ASSERT_EQ(undo.getUndoCount(), 1);
    const auto& step = *undo.undoStack().back();
    EXPECT_EQ(step.TextBlock_BeforeChange, "");
    EXPECT_EQ(step.TextBlock_AfterChange, "abc");
    EXPECT_EQ(step.SelStart_AfterChange, 3);
    EXPECT_TRUE(undo.canUndo());

    undo.Undo(1);
    EXPECT_EQ(box->toPlainText(), "");
    EXPECT_EQ(undo.getRedoCount(), 1);
    undo.Redo(1);
    EXPECT_EQ(box->toPlainText(), "abc");
    EXPECT_EQ(undo.UndoSelStart(), 3);
}

// Each case gives the counts of characters kept from the left and the right, plus the changed
// middles. For "the cat sat" to "the cut sat", "the c" and "t sat" match (5 and 5), leaving "a"
// and "u".
TEST_F(PlainUndo, StepsKeepOnlyTheChangedMiddle)
{
    struct Case {
        const char *before, *after, *blockBefore, *blockAfter;
        int left, right;
    };
    const Case cases[] = {
        {"the cat sat", "the cut sat", "a", "u", 5, 5},
        {"aa", "aaa", "", "a", 2, 0},
        {"abc", "", "abc", "", 0, 0},
        {"xabcx", "xx", "abc", "", 1, 1},
    };
    for (const Case& c : cases) {
        box->setPlainText(c.before);
        // Reset makes the current text the base without a step, so the next snapshot records
        // exactly before to after.
        undo.Reset();
        box->setPlainText(c.after);
        undo.TakeUndoSnapShot();
        ASSERT_EQ(undo.getUndoCount(), 1) << c.before;
        const auto& e = *undo.undoStack().back();
        EXPECT_EQ(e.MatchingCharsFromLeft, c.left) << c.before;
        EXPECT_EQ(e.MatchingCharsFromRight, c.right) << c.before;
        EXPECT_EQ(e.TextBlock_BeforeChange, c.blockBefore) << c.before;
        EXPECT_EQ(e.TextBlock_AfterChange, c.blockAfter) << c.before;
        undo.Undo(1);
        EXPECT_EQ(box->toPlainText(), c.before);
        undo.Redo(1);
        EXPECT_EQ(box->toPlainText(), c.after);
    }
}

TEST_F(PlainUndo, AKeyThatEndsTypingRecordsTheWordBeforeIt)
{
    type("word");
    // Space records the pending "word" at once, and the space itself stays pending until the timer
    // runs out.
    key(Qt::Key_Space);
    ASSERT_EQ(undo.getUndoCount(), 1);
    EXPECT_EQ(undo.undoStack().back()->TextBlock_AfterChange, "word");
    timers.timer.advance(250);
    ASSERT_EQ(undo.getUndoCount(), 2);
    EXPECT_EQ(undo.undoStack().back()->TextBlock_AfterChange, " ");

    // Enter and the arrows end a run too; an ordinary letter does not.
    type("x");
    // The arrow key records the pending "x" as the third step. The y and z typed after it stay
    // pending.
    key(Qt::Key_Left);
    EXPECT_EQ(undo.getUndoCount(), 3);
    type("y");
    type("z");
    EXPECT_EQ(undo.getUndoCount(), 3);
}

TEST_F(PlainUndo, AClickWhileASnapshotIsPendingRecordsIt)
{
    type("ab");
    // Clicking in the view records the pending change and stops the timer.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(undo.getUndoCount(), 1);
    EXPECT_FALSE(timers.timer.isActive());
}

TEST_F(PlainUndo, AnUnchangedSnapshotRecordsNothingAndKeepsTheRedoList)
{
    type("ab");
    timers.timer.advance(250);
    undo.Undo(1);
    QSignalSpy events(&undo, &clsUndo::StateChanged);
    // After an undo, a snapshot with no text change records nothing and keeps the redo entry.
    undo.TakeUndoSnapShot();
    EXPECT_EQ(events.count(), 0);
    EXPECT_EQ(undo.getRedoCount(), 1);

    // A new change discards what could be redone.
    type("c");
    timers.timer.advance(250);
    EXPECT_EQ(undo.getRedoCount(), 0);
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(PlainUndo, ManyStepsStopAtTheBase)
{
    for (const char* word : {"one", "two", "three"}) {
        type(word);
        timers.timer.advance(250);
    }
    ASSERT_EQ(undo.getUndoCount(), 3);
    // Undo(10) with three steps undoes all three and stops at the base. Redo(10) likewise stops at
    // the last step.
    undo.Undo(10);
    EXPECT_EQ(box->toPlainText(), "");
    EXPECT_EQ(undo.getUndoCount(), 0);
    EXPECT_EQ(undo.getRedoCount(), 3);
    undo.Redo(10);
    EXPECT_EQ(box->toPlainText(), "onetwothree");
    EXPECT_EQ(undo.getUndoCount(), 3);
    // Counts of zero or less do nothing.
    undo.Undo(0);
    undo.Redo(-1);
    EXPECT_EQ(box->toPlainText(), "onetwothree");
}

TEST_F(PlainUndo, CtrlZAndCtrlYAreTheTrackersAndSwallowed)
{
    type("ab");
    timers.timer.advance(250);
    type("cd");
    timers.timer.advance(250);
    // Ctrl+Z undoes the "cd" step, and Ctrl+Y redoes it.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), "ab");
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), "abcd");
    // Not exactly Ctrl: not the tracker's.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(undo.getUndoCount(), 2);
}

TEST_F(PlainUndo, IgnoredChangesBecomeOneStepWhenTrackingResumes)
{
    // While changes are ignored, typing starts no timer and records nothing.
    undo.setIgnoreChange(true);
    EXPECT_TRUE(undo.IgnoreChange());
    type("abc");
    EXPECT_FALSE(timers.timer.isActive());
    EXPECT_FALSE(undo.canUndo());
    // Turning tracking back on records the whole ignored change at once as one step, with no timer
    // needed.
    undo.setIgnoreChange(false);
    ASSERT_EQ(undo.getUndoCount(), 1);
    EXPECT_EQ(undo.undoStack().back()->TextBlock_AfterChange, "abc");
}

TEST(UndoTimer, ATimerThatCannotBeMadeShowsTheErrorBoxAndTheTrackerStillResets)
{
    fakes::FakePlatform fake;
    std::int16_t suppress = 0;
    FakeTimerFactory timers;
    // The factory returns no timer, so binding fails.
    timers.refuse = true;
    QPlainTextEdit box;
    box.setPlainText("abc");
    clsUndo undo(fake.dialogs, suppress, timers.factory());
    EXPECT_FALSE(undo.AssignToTextBox(nullptr, &box, 250));
    // The failure shows exactly one message box whose title ends with the error number text and
    // which uses the exclamation icon.
    ASSERT_EQ(fake.dialogs.asked().size(), 1u);
    EXPECT_TRUE(fake.dialogs.asked()[0].title.endsWith(" - Unexpected Error No. 91"));
    EXPECT_EQ(fake.dialogs.asked()[0].icon, platform::MessageIcon::Exclamation);
    // The reset still runs: the stack holds one entry while getUndoCount reports none.
    EXPECT_EQ(undo.undoStack().size(), 1u);
    // Without a timer, typing records nothing and breaks nothing.
    QTest::keyClicks(&box, "de");
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(undo.getUndoCount(), 0);

    // The real timer needs a window to live in.
    clsUndo real(fake.dialogs, suppress);
    EXPECT_FALSE(real.AssignToTextBox(nullptr, &box, 250));
    QWidget host;
    EXPECT_TRUE(real.AssignToTextBox(&host, &box, 250));
    // The box has no object name, so the timer's name is just the prefix.
    EXPECT_NE(host.findChild<QObject*>("UndoTimer_"), nullptr);
}

TEST(UndoTimer, ATimerItsWindowDeletedIsMadeAgainOnTheNextBinding)
{
    fakes::FakePlatform fake;
    std::int16_t suppress = 0;
    QPlainTextEdit box;
    clsUndo undo(fake.dialogs, suppress);
    auto host = std::make_unique<QWidget>();
    ASSERT_TRUE(undo.AssignToTextBox(host.get(), &box, 250));
    // Deleting the host deletes the timer it owns, and the tracker's pointer becomes null.
    host.reset();
    EXPECT_EQ(undo.idleTimer(), nullptr);
    // Typing with the timer gone must not reach the deleted timer.
    QTest::keyClicks(&box, "ab");
    QTest::keyClick(&box, Qt::Key_Space);
    QWidget other;
    // Binding again makes a new timer in the new window, with the new 100 ms interval.
    EXPECT_TRUE(undo.AssignToTextBox(&other, &box, 100));
    ASSERT_NE(undo.idleTimer(), nullptr);
    EXPECT_EQ(other.findChild<QTimer*>()->interval(), 100);
}

// The rich-text box: compared by its RTF, selection by its text.
class RichUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name gives the timer the name UndoTimer_rtb1, which the first rich test checks.
        rtb.setObjectName("rtb1");
        ASSERT_TRUE(undo.AssignToRichTextBox(&rtb, &rtb, 250));
    }
    platform::RichText& doc() { return rtb.doc(); }

    fakes::FakePlatform fake;
    std::int16_t suppress = 0;
    FakeTimerFactory timers;
    platform::RichEdit rtb{fake.clipboard};
    clsUndo undo{fake.dialogs, suppress, timers.factory()};
};

TEST_F(RichUndo, AFormatChangeIsAStepAndUndoPutsTheSelectionBack)
{
    EXPECT_EQ(timers.timer.name, "UndoTimer_rtb1");
    doc().replaceSelection("hello world");
    timers.timer.advance(250);
    // Typing left the caret at 11. The step records that caret as its before selection and the
    // bold selection 0–5 as its after selection.
    doc().select(0, 5);
    doc().setSelBold(true);
    timers.timer.advance(250);
    ASSERT_EQ(undo.getUndoCount(), 2);
    // Before the step is the selection before the last selection change.
    EXPECT_EQ(undo.undoStack().back()->SelStart_BeforeChange, 11);
    EXPECT_EQ(undo.undoStack().back()->SelStart_AfterChange, 0);
    EXPECT_EQ(undo.undoStack().back()->SelLength_AfterChange, 5);

    // The caret is moved to 3 so the check below shows Undo setting it back to 11.
    doc().setSelStart(3);
    undo.Undo(1);
    EXPECT_EQ(doc().text(), "hello world");
    EXPECT_EQ(doc().selStart(), 11);
    EXPECT_EQ(undo.UndoSelStart(), 11);
    doc().select(0, 5);
    EXPECT_EQ(doc().selBold(), std::optional<bool>(false));
    undo.Redo(1);
    doc().select(0, 5);
    EXPECT_EQ(doc().selBold(), std::optional<bool>(true));
}

TEST_F(RichUndo, ReplaceAllOfManyMatchesIsOneChangeAndOneStep)
{
    QString script;
    // Each line "a Cat i\n" is one paragraph. The first newline is at 7, so 7 + 3 = 10 is the
    // start of the second line's "Cat".
    for (int i = 0; i < 2000; ++i)
        script += QStringLiteral("a Cat %1\n").arg(i);
    doc().setText(script);
    // The second line's match in bold: its replacement stays bold.
    doc().select(int(script.indexOf('\n')) + 3, 3);
    doc().setSelBold(true);
    timers.timer.advance(250);
    const int stepsBefore = undo.getUndoCount();
    const int startsBefore = timers.timer.starts;
    QSignalSpy changes(&doc(), &platform::RichText::changed);

    // Matching ignores case, so "cat" finds all 2000 "Cat"s. They are replaced in one document
    // change that starts the timer once.
    EXPECT_EQ(orvello::replaceAll(doc(), "cat", "Dog"), 2000);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(timers.timer.starts - startsBefore, 1);
    QString want = script;
    want.replace("Cat", "Dog");
    EXPECT_EQ(doc().text(), want);
    // The caret ends after the last replacement.
    EXPECT_EQ(doc().selStart(), int(want.lastIndexOf("Dog")) + 3);
    EXPECT_EQ(doc().selLength(), 0);
    const int secondLine = int(want.indexOf('\n')) + 1;
    doc().select(secondLine + 2, 3);
    EXPECT_EQ(doc().selBold(), std::optional<bool>(true));
    // Position secondLine + 6 is the line's number, outside the replacement, which stays unbold.
    doc().select(secondLine + 6, 1);
    EXPECT_EQ(doc().selBold(), std::optional<bool>(false));
    doc().select(2, 3);
    EXPECT_EQ(doc().selBold(), std::optional<bool>(false));

    timers.timer.advance(250);
    // The whole replacement is one step, and undoing it brings back the bold on the second line's
    // "Cat".
    ASSERT_EQ(undo.getUndoCount(), stepsBefore + 1);
    undo.Undo(1);
    EXPECT_EQ(doc().text(), script);
    doc().select(secondLine + 2, 3);
    EXPECT_EQ(doc().selBold(), std::optional<bool>(true));
}

TEST_F(RichUndo, CtrlZOnTheBoxUndoesOneStepAndTheBoxDoesNotSeeIt)
{
    doc().replaceSelection("one");
    timers.timer.advance(250);
    doc().replaceSelection(" two");
    timers.timer.advance(250);
    platform::KeyDownEvent press;
    press.key = Qt::Key_Z;
    press.modifiers = Qt::ControlModifier;
    // The keyDown signal is emitted directly. The tracker marks a key it handles as consumed, so
    // the box does not act on it.
    emit rtb.keyDown(press);
    EXPECT_TRUE(press.consumed);
    EXPECT_EQ(doc().text(), "one");

    platform::KeyDownEvent shifted;
    shifted.key = Qt::Key_Z;
    shifted.modifiers = Qt::ControlModifier | Qt::ShiftModifier;
    emit rtb.keyDown(shifted);
    EXPECT_FALSE(shifted.consumed);
    EXPECT_EQ(doc().text(), "one");

    // A key an earlier handler swallowed is no key for the tracker.
    platform::KeyDownEvent taken = press;
    taken.consumed = true;
    emit rtb.keyDown(taken);
    EXPECT_EQ(doc().text(), "one");
}

TEST_F(RichUndo, TypedKeysAreStepsAndOneCtrlZUndoesOne)
{
    rtb.show();
    rtb.setFocus();
    QTest::keyClicks(&rtb, "one");
    // The second step is " two", recorded when the timer runs out, so two Ctrl+Z presses empty the
    // box.
    QTest::keyClick(&rtb, Qt::Key_Space); // ends the word's step
    QTest::keyClicks(&rtb, "two");
    timers.timer.advance(250);
    ASSERT_EQ(doc().text(), "one two");
    ASSERT_EQ(undo.getUndoCount(), 2);
    QTest::keyClick(&rtb, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().text(), "one");
    QTest::keyClick(&rtb, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().text(), "");
    QTest::keyClick(&rtb, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc().text(), "one");
    // Redo puts the caret at 3, the end of "one".
    EXPECT_EQ(doc().selStart(), 3);
}

TEST_F(RichUndo, AChangeTheProgramMakesIsRecordedWithTheNextOne)
{
    // While the counter is non-zero, the change starts no timer.
    suppress = 1;
    doc().replaceSelection("script ");
    EXPECT_FALSE(timers.timer.isActive());
    suppress = 0;
    doc().replaceSelection("typed");
    // The untracked "script " is recorded together with "typed" in one step, so a single undo
    // empties the box.
    timers.timer.advance(250);
    ASSERT_EQ(undo.getUndoCount(), 1);
    undo.Undo(1);
    EXPECT_EQ(doc().text(), "");
}

// An edit still inside the idle delay becomes a step of its own before a
// restore: the steps splice by counts taken against the recorded text, so a
// restore over an unrecorded edit would cut into the text.
TEST_F(RichUndo, ThePendingEditIsRecordedBeforeTheRestoreAndTheRestoreItselfIsNot)
{
    rtb.show();
    rtb.setFocus();
    QTest::keyClicks(&rtb, "abc def");
    timers.timer.advance(250);
    QTest::keyClick(&rtb, Qt::Key_Home);
    // The pending "Q" is not recorded when Ctrl+Z comes, so the tracker records it as its own step
    // before undoing that step.
    QTest::keyClicks(&rtb, "Q"); // before the recorded step
    ASSERT_TRUE(timers.timer.isActive());
    QTest::keyClick(&rtb, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().text(), "abc def");
    EXPECT_FALSE(timers.timer.isActive());
    // The restore does not count as a change: the two typed steps remain and the "Q" step waits in
    // the redo list.
    EXPECT_EQ(undo.getUndoCount(), 2); // "abc", " def"
    EXPECT_TRUE(undo.Undo(1));
    EXPECT_EQ(doc().text(), "abc");
    EXPECT_TRUE(undo.Redo(1));
    EXPECT_TRUE(undo.Redo(1));
    EXPECT_EQ(doc().text(), "Qabc def");

    // At the end, and by Redo: the pending edit is a new step, which leaves
    // nothing to redo.
    EXPECT_TRUE(undo.Undo(1));
    QTest::keyClick(&rtb, Qt::Key_End);
    QTest::keyClicks(&rtb, "!");
    ASSERT_TRUE(timers.timer.isActive());
    // Redo first records the pending "!" as a new step, which empties the redo list, so there is
    // nothing to redo.
    EXPECT_FALSE(undo.Redo(1));
    EXPECT_EQ(doc().text(), "abc def!");
    EXPECT_EQ(undo.getRedoCount(), 0);
    EXPECT_TRUE(undo.Undo(1));
    EXPECT_EQ(doc().text(), "abc def");
    EXPECT_FALSE(timers.timer.isActive());
}

// A script of paragraphs in several fonts, sizes, colours and alignments,
// with empty paragraphs whose own font sets their height.
// The rich text as a string, so a failure shows where it differs.
std::string rtfOf(const platform::RichText& doc)
{
    // Returning a std::string makes gtest print both RTF texts on a mismatch.
    return doc.textRtf().toStdString();
}

// Paragraph i gets alignment, family and colour by i mod 3 and size 10 + (7i mod 26); for example
// i = 3 gives 31 and i = 4 gives 12. Every fifth paragraph (i mod 5 = 4) stays empty with only its
// block character format.
void fillScript(platform::RichText& doc, int paragraphs)
{
    doc.clear();
    QTextCursor c(doc.document());
    c.beginEditBlock();
    const char* families[] = {"Arial", "Times New Roman", "Courier New"};
    for (int i = 0; i < paragraphs; ++i) {
        QTextBlockFormat bf;
        bf.setAlignment(i % 3 == 0 ? Qt::AlignLeft : i % 3 == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        QTextCharFormat cf;
        cf.setFontFamilies({QString::fromLatin1(families[i % 3])});
        cf.setFontPointSize(10 + (i * 7) % 26);
        cf.setForeground(QColor::fromRgb(255, (i * 40) % 256, 0));
        // The document's first paragraph already exists, so it gets its formats set rather than
        // inserted.
        if (i > 0)
            c.insertBlock(bf, cf);
        else {
            c.setBlockFormat(bf);
            c.setBlockCharFormat(cf);
        }
        if (i % 5 == 4)
            continue; // an empty paragraph
        // Each filled paragraph reads "Paragraph i of the script, " followed by "a cat in bold" in
        // bold and " and the rest.".
        c.insertText(QStringLiteral("Paragraph %1 of the script, ").arg(i), cf);
        QTextCharFormat bold = cf;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("a cat in bold"), bold);
        c.insertText(QStringLiteral(" and the rest."), cf);
    }
    c.endEditBlock();
}

// Paragraphs in every form a text takes in a pack: empty, Latin-1, wider
// than Latin-1, astral, a lone surrogate, each in formats of its own.
void fillMixedScript(platform::RichText& doc, int paragraphs)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("Caf\u00e9 cr\u00e8me, plain Latin-1 \u00ff"),
        QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"),
        QStringLiteral("A smile ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" in the middle"),
        QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(" surrogate"),
        QStringLiteral("line\u2028break kept in one paragraph"),
    };
    doc.clear();
    QTextCursor c(doc.document());
    c.beginEditBlock();
    // Texts cycle through the six kinds, and each except the empty one gets i appended. Size is 10
    // + i mod 7, and paragraphs with i mod 4 = 1 end in " bold".
    for (int i = 0; i < paragraphs; ++i) {
        QTextCharFormat cf;
        cf.setFontPointSize(10 + i % 7);
        if (i > 0)
            c.insertBlock(QTextBlockFormat(), cf);
        else
            c.setBlockCharFormat(cf);
        c.insertText(texts[i % 6] + (i % 6 ? QString::number(i) : QString()), cf);
        if (i % 4 == 1) {
            QTextCharFormat bold = cf;
            bold.setFontWeight(QFont::Bold);
            c.insertText(QStringLiteral(" bold"), bold);
        }
    }
    c.endEditBlock();
}

// The text is compared first so a failure shows it. Then == checks the formats, then the
// signatures.
void expectSameParagraphs(const std::vector<platform::RichText::ParagraphCopy>& got,
                          const std::vector<platform::RichText::ParagraphCopy>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].text, want[i].text) << i;
        ASSERT_TRUE(got[i] == want[i]) << i; // the formats
        ASSERT_EQ(got[i].signature, want[i].signature) << i;
    }
}

TEST(PackedParagraphs, ReadGivesBackEveryParagraphAsTheDocumentHasIt)
{
    platform::RichText doc;
    fillMixedScript(doc, 60);
    const auto want = doc.paragraphs(0, doc.paragraphCount());
    // read(doc, first, count) packs paragraphs [first, first + count), cut off at the document's
    // end: 55 + 100 gives 5 of 60.
    const orvello::PackedParagraphs packed = orvello::PackedParagraphs::read(doc, 0, doc.paragraphCount());
    ASSERT_EQ(packed.size(), want.size());
    expectSameParagraphs(packed.copies(), want);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(packed[i].text, want[i].text) << i;
        EXPECT_EQ(packed.signature(i), want[i].signature) << i;
        EXPECT_TRUE(packed.same(i, packed, i));
    }
    // Texts that differ only past Latin-1, or only in formats, are told apart.
    EXPECT_FALSE(packed.same(2, packed, 8)); // one Cyrillic text, other numbers
    // Paragraphs 0 and 6 are both empty but have sizes 10 and 16.
    EXPECT_FALSE(packed.same(0, packed, 6)); // empty, in other sizes
    // Reading past the end stops at the end.
    EXPECT_EQ(orvello::PackedParagraphs::read(doc, 55, 100).size(), 5u);
    EXPECT_TRUE(orvello::PackedParagraphs::read(doc, 60, 3).empty());
}

// Slices and replacements on a script longer than one pack, against a plain
// list of copies doing the same.
TEST(PackedParagraphs, SlicesAndReplacementsAgreeWithAPlainList)
{
    platform::RichText doc;
    // 20000 paragraphs make the list longer than one pack. model applies the same edits to a plain
    // vector.
    fillMixedScript(doc, 20000);
    const int n = doc.paragraphCount();
    const auto all = doc.paragraphs(0, n);
    orvello::PackedParagraphs packed = orvello::PackedParagraphs::read(doc, 0, n);
    std::vector<platform::RichText::ParagraphCopy> model = all;
    std::mt19937 rng(5);
    for (int op = 0; op < 40; ++op) {
        SCOPED_TRACE(op);
        const std::size_t size = model.size();
        // Ends and beyond as often as the middle.
        auto place = [&](std::size_t max) {
            const auto r = rng() % 4;
            // place returns 0, max or a random spot, so both ends are hit often.
            return r == 0 ? 0 : r == 1 ? max : std::size_t(rng() % (max + 1));
        };
        const std::size_t first = place(size);
        // count may exceed what is left after first. Both mid and replace cut it to size - first,
        // and the model does the same with cut.
        const std::size_t count = rng() % 3 == 0 ? size : place(size - first);
        if (op % 2) {
            const std::size_t end = first + std::min(count, size - first);
            expectSameParagraphs(packed.mid(first, count).copies(),
                                 {model.begin() + std::ptrdiff_t(first), model.begin() + std::ptrdiff_t(end)});
        }
        // What goes in: a fresh read, or a slice of the list itself.
        const int from = int(rng() % std::uint32_t(n));
        const int take = int(rng() % 9000);
        // The inserted list is either a fresh read, whose take may run past the document's end, or
        // a slice of packed itself, taken before packed is changed.
        const orvello::PackedParagraphs with = rng() % 2 ? orvello::PackedParagraphs::read(doc, from, take)
                                                         : packed.mid(std::size_t(from) % (size + 1), std::size_t(take));
        const auto withCopies = with.copies();
        const std::size_t cut = std::min(count, size - first);
        packed.replace(first, count, with);
        model.erase(model.begin() + std::ptrdiff_t(first), model.begin() + std::ptrdiff_t(first + cut));
        model.insert(model.begin() + std::ptrdiff_t(first), withCopies.begin(), withCopies.end());
        ASSERT_EQ(packed.size(), model.size());
        // Every 97th signature is checked after each operation. All paragraphs are compared once
        // at the end.
        for (std::size_t i = 0; i < model.size(); i += 97)
            ASSERT_EQ(packed.signature(i), model[i].signature) << i;
    }
    expectSameParagraphs(packed.copies(), model);
}

// Edits of every kind the editor makes, each undone and redone to the exact
// rich text before and after it.
TEST_F(RichUndo, EveryStepGivesBackThePreviousTextWithItsFormats)
{
    using Edit = std::function<void(platform::RichText&)>;
    auto selectAndReplace = [](int start, int length, const char* with) {
        return [=](platform::RichText& d) {
            d.select(start, length);
            d.replaceSelection(QString::fromUtf8(with));
        };
    };
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"type inside a paragraph", selectAndReplace(70, 0, "x")},
        {"split a paragraph", selectAndReplace(100, 0, "\n")},
        {"join two paragraphs", [](platform::RichText& d) {
             const int mark = int(d.text().indexOf('\n', 200));
             d.select(mark, 1);
             d.replaceSelection(QString());
         }},
        {"delete across paragraphs", selectAndReplace(150, 260, "")},
        {"paste paragraphs", selectAndReplace(300, 0, "one\ntwo\n\nthree")},
        {"type at the very start", selectAndReplace(0, 0, "Top ")},
        {"new paragraphs at the very start", selectAndReplace(0, 0, "a\nb\n")},
        {"delete the first paragraph", [](platform::RichText& d) {
             d.select(0, int(d.text().indexOf('\n')) + 1);
             d.replaceSelection(QString());
         }},
        {"type at the very end", [](platform::RichText& d) {
             d.setSelStart(d.length());
             d.replaceSelection(QStringLiteral("\nThe end"));
         }},
        {"delete the last paragraph", [](platform::RichText& d) {
             const int mark = int(d.text().lastIndexOf('\n'));
             d.select(mark, d.length() - mark);
             d.replaceSelection(QString());
         }},
        {"centre a paragraph", [](platform::RichText& d) {
             d.setSelStart(40);
             d.setSelAlignment(platform::Alignment::Center);
         }},
        {"bold across paragraphs", [](platform::RichText& d) {
             d.select(20, 400);
             d.setSelBold(true);
         }},
        {"size of an empty paragraph", [](platform::RichText& d) {
             // The mark before a paragraph holds that paragraph's own font.
             d.select(int(d.text().indexOf("\n\n")), 1);
             d.setSelFontSize(48);
         }},
        {"replace all", [](platform::RichText& d) { orvello::replaceAll(d, "cat", "Dog"); }},
        {"empty everything", [](platform::RichText& d) {
             d.selectAll();
             d.replaceSelection(QString());
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Each edit starts from the same 12-paragraph script with an empty history, so it makes
        // exactly one step.
        fillScript(doc(), 12);
        undo.Reset();
        const std::string before = rtfOf(doc());
        edit(doc());
        timers.timer.advance(250);
        const std::string after = rtfOf(doc());
        ASSERT_NE(before, after);
        ASSERT_EQ(undo.getUndoCount(), 1);
        // Only the paragraphs between the first and last one changed are kept.
        const auto& step = *undo.undoStack().back();
        // For rich text the counts are in paragraphs: kept from the left, plus changed before,
        // plus kept from the right, add up to the 12 paragraphs before the edit.
        EXPECT_EQ(step.MatchingCharsFromLeft + int(step.Paragraphs_BeforeChange.size()) + step.MatchingCharsFromRight, 12);
        EXPECT_LE(step.Paragraphs_BeforeChange.size() + step.Paragraphs_AfterChange.size(), 24u);
        // Undo, redo and undo again must each reproduce the exact RTF, formats included.
        undo.Undo(1);
        EXPECT_EQ(rtfOf(doc()), before);
        undo.Redo(1);
        EXPECT_EQ(rtfOf(doc()), after);
        undo.Undo(1);
        EXPECT_EQ(rtfOf(doc()), before);
    }
}

TEST_F(RichUndo, AStepKeepsOnlyTheParagraphsThatChanged)
{
    fillScript(doc(), 40);
    undo.Reset();
    // One character in paragraph 17: one paragraph before and after.
    doc().setSelStart(doc().document()->findBlockByNumber(17).position() + 3);
    doc().replaceSelection(QStringLiteral("z"));
    timers.timer.advance(250);
    ASSERT_EQ(undo.getUndoCount(), 1);
    const auto& typed = *undo.undoStack().back();
    EXPECT_EQ(typed.MatchingCharsFromLeft, 17);
    EXPECT_EQ(typed.MatchingCharsFromRight, 22);
    ASSERT_EQ(typed.Paragraphs_BeforeChange.size(), 1u);
    ASSERT_EQ(typed.Paragraphs_AfterChange.size(), 1u);
    EXPECT_EQ(typed.Paragraphs_AfterChange[0].text, doc().document()->findBlockByNumber(17).text());

    // A format that changes nothing is no step, and leaves what can be redone.
    undo.Undo(1);
    doc().select(doc().document()->findBlockByNumber(3).position() + 28, 4); // inside "a cat in bold"
    // The selected text is already bold, so the document is unchanged: no step is recorded and the
    // redo entry stays.
    doc().setSelBold(true);
    timers.timer.advance(250);
    EXPECT_EQ(undo.getUndoCount(), 0);
    EXPECT_EQ(undo.getRedoCount(), 1);
}

TEST_F(RichUndo, RandomEditsUndoAndRedoThroughEveryState)
{
    fillScript(doc(), 30);
    undo.Reset();
    std::mt19937 rng(11);
    std::vector<std::string> states{rtfOf(doc())};
    for (int i = 0; i < 60; ++i) {
        const int len = doc().length();
        // at runs from 0 to len, and span is cut so the selection never passes the end.
        const int at = int(rng() % std::uint32_t(len + 1));
        const int span = std::min(len - at, int(rng() % 40));
        doc().select(at, span);
        switch (rng() % 5) {
        case 0: doc().replaceSelection(QStringLiteral("new\nlines")); break;
        case 1: doc().replaceSelection(QString()); break;
        case 2: doc().setSelFontSize(8 + rng() % 30); break;
        case 3: doc().setSelAlignment(platform::Alignment(rng() % 3)); break;
        default: doc().replaceSelection(QStringLiteral("w")); break;
        }
        timers.timer.advance(250);
        // An edit that leaves the RTF unchanged records no step, so only distinct states are kept
        // and the step count must be their number minus one.
        if (rtfOf(doc()) != states.back())
            states.push_back(rtfOf(doc()));
        ASSERT_EQ(undo.getUndoCount(), int(states.size()) - 1);
    }
    // Undo walks back through every state in reverse, then Redo walks forward through them.
    for (int k = int(states.size()) - 2; k >= 0; --k) {
        undo.Undo(1);
        ASSERT_EQ(rtfOf(doc()), states[std::size_t(k)]) << k;
    }
    for (std::size_t k = 1; k < states.size(); ++k) {
        undo.Redo(1);
        ASSERT_EQ(rtfOf(doc()), states[k]) << k;
    }
}

TEST_F(RichUndo, TextOutsideLatin1ComesBackWhole)
{
    const std::vector<std::pair<const char*, std::function<void(platform::RichText&)>>> edits{
        {"wide text typed into Latin-1", [](platform::RichText& d) {
             // Paragraph 1 is Latin-1 text; a Cyrillic letter and an astral character are typed
             // into it.
             d.setSelStart(d.document()->findBlockByNumber(1).position() + 2);
             d.replaceSelection(QStringLiteral("\u0416") + QString::fromUcs4(U"\U0001F600"));
         }},
        {"wide text made Latin-1", [](platform::RichText& d) {
             // Paragraph 2 is the Cyrillic one, replaced by plain text without its separator.
             const QTextBlock b = d.document()->findBlockByNumber(2);
             d.select(b.position(), b.length() - 1);
             d.replaceSelection(QStringLiteral("plain"));
         }},
        {"a lone surrogate's paragraph joined to the next", [](platform::RichText& d) {
             // Paragraph 4 holds the lone surrogate, and deleting its ending separator joins it to
             // paragraph 5.
             const QTextBlock b = d.document()->findBlockByNumber(4);
             d.select(b.position() + b.length() - 1, 1);
             d.replaceSelection(QString());
         }},
        {"everything replaced by one line", [](platform::RichText& d) {
             d.selectAll();
             d.replaceSelection(QStringLiteral("\u00e9"));
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        fillMixedScript(doc(), 14);
        undo.Reset();
        const QString before = doc().text();
        const auto beforeParagraphs = doc().paragraphs(0, doc().paragraphCount());
        edit(doc());
        timers.timer.advance(250);
        const QString after = doc().text();
        ASSERT_NE(before, after);
        ASSERT_EQ(undo.getUndoCount(), 1);
        undo.Undo(1);
        EXPECT_EQ(doc().text(), before);
        const auto restored = doc().paragraphs(0, doc().paragraphCount());
        ASSERT_EQ(restored.size(), beforeParagraphs.size());
        // The restored paragraphs are compared with their formats, not just by text.
        for (std::size_t i = 0; i < restored.size(); ++i)
            EXPECT_TRUE(restored[i] == beforeParagraphs[i]) << i;
        undo.Redo(1);
        EXPECT_EQ(doc().text(), after);
    }
}

// A script loaded whole is one step whose new side is the script: the step
// and the tracker's record of the box keep it once, and still once after it
// is undone and redone.
TEST_F(RichUndo, ALoadedScriptIsKeptOnceByItsStepAndTheRecord)
{
    QString script;
    for (int i = 0; i < 3000; ++i)
        script += QStringLiteral("Line %1 of a script loaded whole, with some words after it.\n").arg(i, 5);
    doc().setText(script);
    const QString loaded = doc().text();
    timers.timer.advance(250);
    ASSERT_EQ(undo.getUndoCount(), 1);
    ASSERT_EQ(undo.undoStack().back()->Paragraphs_AfterChange.size(), 3001u);
    // One copy: a byte a character and a few words a paragraph.
    const auto once = double(script.size() + 64 * 3001);
    EXPECT_LT(double(undo.heldBytes()), once);
    undo.Undo(1);
    EXPECT_EQ(doc().text(), QString());
    undo.Redo(1);
    EXPECT_EQ(doc().text(), loaded);
    // The bound must still hold after an undo and a redo.
    EXPECT_LT(double(undo.heldBytes()), once);
}

// A change too big to copy at once (a script loaded) is copied in slices
// between events, so keys typed meanwhile are served at once. The step
// holds what the box held when the copy began: the copy goes from the end
// nearer the caret, keys typed where it has been are the next step, a key
// that would edit what is not copied yet waits until the copy is past it,
// and Undo finishes it first.
TEST_F(RichUndo, ABigChangeIsCopiedBetweenEventsAndStaysOneStep)
{
    QString script;
    for (int i = 0; i < 20000; ++i)
        script += QStringLiteral("Line %1 of a long script.\n").arg(i);
    // Dropping the last newline leaves 20000 paragraphs with no empty one at the end.
    script.chop(1);
    rtb.show();
    rtb.setFocus();
    // One pass of the event loop: the next slice, queued by the one before.
    const auto slice = [] { QCoreApplication::processEvents(); };
    const QString lines = QStringLiteral("pasted\n").repeated(9000);
    struct Case {
        const char* name;
        bool caretAtEnd;                 // when the copy begins: it begins there
        std::function<void()> meanwhile; // after a slice, while the rest is copied
        QString typed;                   // what that added
        bool waited;                     // the step was taken before it acted
    };
    const std::vector<Case> cases = {
        {"a key at the top", false, [&] { QTest::keyClicks(&rtb, "x"); }, QStringLiteral("x"), false},
        {"a key at the end", false, [&] {
             doc().setSelStart(doc().length());
             QTest::keyClicks(&rtb, "y");
         }, QStringLiteral("y"), false},
        {"a key in the middle", false, [&] {
             doc().setSelStart(doc().document()->findBlockByNumber(10000).position() + 3);
             QTest::keyClick(&rtb, Qt::Key_Return);
         }, QStringLiteral("\n"), false},
        {"a key at the end, the caret there from the start", true, [&] { QTest::keyClicks(&rtb, "z"); },
         QStringLiteral("z"), false},
        {"many paragraphs pasted at the end", true, [&] { doc().replaceSelection(lines); }, lines, false},
        {"Undo", false, [&] { EXPECT_TRUE(undo.Undo(1)); }, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc().clear();
        undo.Reset();
        doc().setText(script);
        // The caret's position when the copy begins decides which end the copy starts from.
        doc().setSelStart(c.caretAtEnd ? doc().length() : 0);
        timers.timer.advance(250);
        // After the delay the change is too big to copy at once, so the snapshot stays pending and
        // no step exists yet.
        EXPECT_TRUE(undo.snapshotPending());
        slice();
        ASSERT_TRUE(undo.snapshotPending());
        ASSERT_EQ(undo.getUndoCount(), 0);
        // In the Undo case, Undo finishes the copy, records the step and undoes it, leaving one
        // redo.
        c.meanwhile();
        if (c.typed.isEmpty()) { // the load was copied whole and undone
            EXPECT_EQ(undo.getRedoCount(), 1);
            EXPECT_EQ(doc().text(), QString());
            EXPECT_TRUE(undo.Redo(1));
            EXPECT_EQ(doc().text(), script);
            continue;
        }
        EXPECT_EQ(undo.getUndoCount(), c.waited ? 1 : 0);
        // Slices are run until the step appears, at most 100 passes, so a stalled copy fails the
        // assertion instead of hanging.
        for (int k = 0; k < 100 && undo.getUndoCount() == 0; ++k)
            slice();
        ASSERT_EQ(undo.getUndoCount(), 1);
        // What was typed is the next step, whole once its pause is over.
        timers.timer.advance(250);
        for (int k = 0; k < 100 && undo.snapshotPending(); ++k)
            slice();
        ASSERT_EQ(undo.getUndoCount(), 2);
        const QString all = doc().text();
        // Both steps together hold the script plus exactly what was typed. Undoing them one by one
        // gives the script and then empty, and Redo(2) gives everything back.
        EXPECT_EQ(all.size(), script.size() + c.typed.size());
        EXPECT_TRUE(undo.Undo(1));
        EXPECT_EQ(doc().text(), script);
        EXPECT_TRUE(undo.Undo(1));
        EXPECT_EQ(doc().text(), QString());
        EXPECT_TRUE(undo.Redo(2));
        EXPECT_EQ(doc().text(), all);
    }
}

// An edit that reaches what is not copied yet without a key first (a
// command of the program) leaves the copy to start again: nothing of
// either is lost.
TEST_F(RichUndo, AnEditBelowWhatIsCopiedLosesNothing)
{
    QString script;
    for (int i = 0; i < 20000; ++i)
        script += QStringLiteral("Line %1 of a long script.\n").arg(i);
    doc().setText(script);
    timers.timer.advance(250);
    // One pass copies a slice, leaving the end of the script not yet copied.
    QCoreApplication::processEvents();
    doc().setSelStart(doc().length());
    // A program edit at the very end, with no key first, reaches the part not yet copied and
    // starts the timer again.
    doc().replaceSelection(QStringLiteral("the end"));
    const QString all = doc().text();
    EXPECT_TRUE(timers.timer.isActive());
    timers.timer.advance(250);
    for (int k = 0; k < 100 && undo.snapshotPending(); ++k)
        QCoreApplication::processEvents();
    // The steps may number one or more, so the test only checks that undoing all of them empties
    // the box and redoing all of them restores everything.
    ASSERT_GE(undo.getUndoCount(), 1);
    undo.Undo(undo.getUndoCount());
    EXPECT_EQ(doc().text(), QString());
    undo.Redo(undo.getRedoCount());
    EXPECT_EQ(doc().text(), all);
}

} // namespace
