#include "documents/load_progress.h"

#include "documents/form31.h"
#include "tests/support/fake_platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using documents::Form31;
using documents::LoadProgress;

namespace {

const QString kCaption = QStringLiteral("Loading File.");

// Keys as the desktop delivers them: to the window, which gives them to its focus.
void typeInto(QWidget& window, const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window.windowHandle(), *c);
}

struct LoadProgressTest : ::testing::Test {
    fakes::FakeClock clock;
    fakes::FakeEventPump pump{&clock};
    Form31 window;
};

} // namespace

TEST_F(LoadProgressTest, AQuickLoadShowsNothingAndServesNoWindows)
{
    LoadProgress progress(clock, pump, window, kCaption);
    for (int i = 0; i <= 10; ++i) {
        clock.advanceMs(90);
        EXPECT_TRUE(progress.at(i / 10.0));
    }
    EXPECT_FALSE(progress.shown());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(pump.passes(), 0) << "a load that is not shown takes no input";
}

TEST_F(LoadProgressTest, AfterASecondItShowsHowMuchIsDoneAndCanBeCancelled)
{
    const struct {
        const char* name;
        std::function<void(Form31&)> cancel;
    } ways[] = {
        {"button", [](Form31& w) { w.CancelButton->click(); }},
        {"Esc", [](Form31& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        fakes::FakeClock clock;
        fakes::FakeEventPump pump(&clock);
        Form31 window;
        QLineEdit editor; // another window of the program
        editor.show();
        LoadProgress progress(clock, pump, window, kCaption);
        clock.advanceMs(999);
        EXPECT_TRUE(progress.at(0.1));
        EXPECT_FALSE(window.isVisible());

        clock.advanceMs(1);
        EXPECT_TRUE(progress.at(0.256));
        ASSERT_TRUE(window.isVisible());
        typeInto(editor, "typed");
        EXPECT_EQ(editor.text(), "") << "the other windows take no input while the load runs";
        EXPECT_TRUE(window.CancelButton->isVisible());
        EXPECT_TRUE(window.CancelButton->isEnabled());
        EXPECT_EQ(window.Label1->text(), "Loading File. 25%");
        EXPECT_EQ(pump.passes(), 1) << "served at once";

        // A reader reports far more often than the windows need serving.
        EXPECT_TRUE(progress.at(0.3));
        EXPECT_EQ(window.Label1->text(), "Loading File. 30%");
        EXPECT_EQ(pump.passes(), 1);
        clock.advance(LoadProgress::kServeInterval);
        EXPECT_TRUE(progress.at(0.31));
        EXPECT_EQ(pump.passes(), 2);

        pump.at(3, [&] { way.cancel(window); });
        clock.advance(LoadProgress::kServeInterval);
        EXPECT_FALSE(progress.at(0.4));
        EXPECT_TRUE(progress.cancelled());
        clock.advance(LoadProgress::kServeInterval);
        EXPECT_FALSE(progress.at(0.5)) << "a cancel stays a cancel";
    }
}

// Keys typed on while the box shows (it has the keyboard) are not an answer:
// only Esc or a click on Cancel cancels, and nothing reaches the other windows.
TEST_F(LoadProgressTest, TypingOnDuringTheLoadNeitherCancelsNorTypesAnywhere)
{
    QLineEdit editor; // another window of the program
    editor.show();
    editor.activateWindow();
    LoadProgress progress(clock, pump, window, kCaption);
    clock.advanceSeconds(1);
    ASSERT_TRUE(progress.at(0.2));
    ASSERT_TRUE(window.isVisible());
    for (const char* typed : {"words ", " ", "x y"}) {
        SCOPED_TRACE(typed);
        pump.at(pump.passes() + 1, [&] {
            typeInto(window, typed);
            typeInto(editor, typed);
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
            QTest::keyClick(window.windowHandle(), Qt::Key_Enter);
        });
        clock.advance(LoadProgress::kServeInterval);
        EXPECT_TRUE(progress.at(0.3));
        EXPECT_FALSE(progress.cancelled());
    }
    EXPECT_EQ(editor.text(), "");
    pump.at(pump.passes() + 1, [&] { QTest::keyClick(window.windowHandle(), Qt::Key_Escape); });
    clock.advance(LoadProgress::kServeInterval);
    EXPECT_FALSE(progress.at(0.4)) << "Esc still cancels";
}

TEST_F(LoadProgressTest, AfterTheCommitNothingCancelsAndNoWindowsAreServed)
{
    LoadProgress progress(clock, pump, window, kCaption);
    clock.advanceSeconds(2);
    ASSERT_TRUE(progress.at(0.5));
    const int served = pump.passes();
    progress.commit();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.CancelButton->isEnabled());
    window.CancelButton->click();
    QTest::keyClick(&window, Qt::Key_Escape);
    clock.advanceSeconds(1);
    EXPECT_TRUE(progress.at(0.8));
    EXPECT_FALSE(progress.cancelled());
    EXPECT_EQ(window.Label1->text(), "Loading File. 80%") << "progress still shows";
    EXPECT_EQ(pump.passes(), served) << "the editor is in the middle of a change";
}

TEST_F(LoadProgressTest, ShownFirstAfterTheCommitItOffersNoCancel)
{
    LoadProgress progress(clock, pump, window, kCaption);
    progress.commit();
    clock.advanceSeconds(1);
    EXPECT_TRUE(progress.at(0.7));
    ASSERT_TRUE(window.isVisible());
    EXPECT_FALSE(window.CancelButton->isVisible());
    EXPECT_EQ(window.Label1->text(), "Loading File. 70%");
    EXPECT_EQ(pump.passes(), 0);
}

// The quick box becomes the one with Cancel without going away: for a moment
// no box at all would look like the end of the load, and keys typed then
// would be lost to the load that goes on. Esc cancels from any window; once
// the box has gone the other windows take input again.
TEST_F(LoadProgressTest, TheQuickBoxTakesItsCancelButtonWithoutGoingAway)
{
    QLineEdit editor;
    editor.show();
    struct Hides : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Hide;
            return false;
        }
    } hides;
    window.installEventFilter(&hides);
    window.showWith(kCaption);
    const QPoint place = window.pos();
    LoadProgress progress(clock, pump, window, kCaption);
    clock.advanceSeconds(1);
    EXPECT_TRUE(progress.at(0.3));
    EXPECT_EQ(hides.count, 0) << "the box went away and came back";
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.CancelButton->isVisible());
    EXPECT_EQ(window.pos(), place);
    typeInto(editor, "typed");
    EXPECT_EQ(editor.text(), "");
    QTest::keyClick(editor.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(progress.cancelled());

    window.hide();
    EXPECT_EQ(hides.count, 1);
    typeInto(editor, "typed");
    EXPECT_EQ(editor.text(), "typed");
}
