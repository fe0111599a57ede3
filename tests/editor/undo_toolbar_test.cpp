// The editor window's toolbar reaches undo and redo, the clipboard, find and
// replace.

#include "editor/find_windows.h"
#include "editor/undo_tracker.h"
#include "platform/richedit/richedit.h"
#include "editor/form1.h"
#include "shared_state/screen_metrics.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "vexel/vexel_button.h"

#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvello;

namespace {

// Builds a real Form1 over the fake platform, with load paths inside a temporary directory that is
// removed when the fixture goes away.
class EditorToolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        fake.eventPump.setPassLimit(5000);
        // The fake pump delivers Qt events, which the modal find and replace dialogues and the
        // timers need to run.
        fake.eventPump.deliverQtEvents(true);
        state.screen = measureScreen(fake.screens);
        form = std::make_unique<Form1>(fake.platform, state, EditorLoadPaths{dir.path(), dir.path() + "/config"});
        form->fillFontSizes();
        // The size list's text is the size that text pasted by the toolbar takes; ClipboardButtons
        // expects 20.
        form->Combo2->setCurrentText("20");
        // The tracker is created after the form, which must already own rtb1, because its timer is
        // looked up as the form's child UndoTimer_rtb1.
        form->createUndoTracker();
    }
    // The toolbar is not laid out here: a click is the button's Click.
    void click(const char* name) { emit form->button(name)->Click(); }
    platform::RichText& doc() { return form->rtb1->doc(); }

    QTemporaryDir dir;
    fakes::FakePlatform fake;
    AppState state;
    std::unique_ptr<Form1> form;
    std::function<void(QWidget&)> answer;
    // For each modal window shown, the current answer is scheduled two pump passes later, so the
    // dialogue is already waiting in its loop when the answer clicks or types.
    testsupport::ModalAnswers modalAnswers{[this](QWidget& w) {
        if (answer)
            fake.eventPump.at(fake.eventPump.passes() + 2, [this, &w] { answer(w); });
    }};
};

// Taking snapshots by hand makes each insertion its own step without waiting on the timer. After
// Redo the caret is 12, the length of "first second".
TEST_F(EditorToolbar, TheStartUpBindsTheUndoTrackerToTheEditor)
{
    orvello::clsUndo* undo = form->UndoRTB();
    ASSERT_NE(undo, nullptr);
    EXPECT_NE(form->findChild<QObject*>("UndoTimer_rtb1"), nullptr);
    doc().replaceSelection("first");
    undo->TakeUndoSnapShot();
    doc().replaceSelection(" second");
    undo->TakeUndoSnapShot();
    click("Undo");
    EXPECT_EQ(doc().text(), "first");
    click("Redo");
    EXPECT_EQ(doc().text(), "first second");
    EXPECT_EQ(doc().selStart(), 12);
}

// Cut moves "alpha " (6 characters) to the clipboard. Paste at 4 appends it after "beta", and the
// pasted text takes size 20 from the size list. Copy fills the clipboard and leaves rtb2 empty.
TEST_F(EditorToolbar, ClipboardButtons)
{
    doc().setText("alpha beta");
    click("SelectAll");
    EXPECT_EQ(doc().selLength(), 10);
    doc().select(0, 6);
    click("Cut");
    EXPECT_EQ(doc().text(), "beta");
    EXPECT_EQ(fake.clipboard.plain, std::optional<QString>("alpha "));
    doc().setSelStart(4);
    click("Paste");
    EXPECT_EQ(doc().text(), "betaalpha ");
    EXPECT_EQ(doc().selStart(), 4);
    doc().select(4, 5);
    EXPECT_EQ(doc().selFontSize(), std::optional<double>(20));
    click("Copy");
    EXPECT_EQ(fake.clipboard.plain, std::optional<QString>("alpha"));
    EXPECT_EQ(form->rtb2->length(), 0);
}

// The find dialogue is shown more than once in one click. Its first showing searches for "CAT",
// which matches "cat" at 4 with length 3, and a later showing is closed with Escape.
TEST_F(EditorToolbar, FindAndReplaceButtonsHoldTheirDialogue)
{
    doc().setText("one cat, two cats");
    // The text set is a step of its own now, not whenever the idle timer
    // fires in the dialogues' waits.
    orvello::clsUndo* undo = form->UndoRTB();
    undo->TakeUndoSnapShot();
    const int stepsBefore = undo->getUndoCount();
    answer = [](QWidget& w) {
        auto& find = static_cast<orvello::Form18&>(w);
        find.Text1->setText("CAT");
        QTest::mouseClick(find.FindFirst, Qt::LeftButton, {}, QPoint(5, 5));
    };
    int shown = 0;
    // A copy of the first lambda is kept, because the new answer captures by reference and would
    // otherwise call itself.
    auto firstAnswer = answer;
    answer = [&](QWidget& w) {
        if (shown++ == 0)
            firstAnswer(w);
        else
            QTest::keyClick(static_cast<orvello::Form18&>(w).Text1, Qt::Key_Escape);
    };
    click("FindButton");
    EXPECT_EQ(doc().selStart(), 4);
    EXPECT_EQ(doc().selLength(), 3);
    EXPECT_EQ(state.dialog.SearchText, "CAT");
    EXPECT_FALSE(form->form18()->isVisible());

    shown = 0;
    // The replace dialogue opens with the last search text. Return there replaces every match,
    // including the "cat" inside "cats", and the second showing exits.
    answer = [&](QWidget& w) {
        auto& replace = static_cast<orvello::Form19&>(w);
        if (shown++ == 0) {
            EXPECT_EQ(replace.Text1->text(), "CAT");
            replace.Text2->setText("dog");
            QTest::keyClick(replace.Text1, Qt::Key_Return);
        } else {
            QTest::mouseClick(replace.ExitButton, Qt::LeftButton, {}, QPoint(5, 5));
        }
    };
    click("ReplaceButton");
    EXPECT_EQ(doc().text(), "one dog, two dogs");
    // One Replace All is one undo step.
    undo->TakeUndoSnapShot();
    // The whole Replace All adds one step, so a single Undo brings back both occurrences.
    EXPECT_EQ(undo->getUndoCount(), stepsBefore + 1);
    click("Undo");
    EXPECT_EQ(doc().text(), "one cat, two cats");
}

} // namespace
