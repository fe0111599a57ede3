#include "app/program.h"

#include "editor/form1.h"
#include "editor/form11.h"
#include "platform/richedit/richedit.h"
#include "startup/form2.h"
#include "shared_state/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "tests/support/program_rig.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvello;

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        ASSERT_TRUE(dir.isValid());
        fake.eventPump.setPassLimit(20000);
        ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, testsupport::programSettings(dir.path(), 1080)));
        start.paths = {dir.path(), dir.path() + "/config"};
        start.runEditor = [this](Form1& editor) {
            ++editorsRun;
            editorShown = editor.isVisible();
            return 7;
        };
    }
    void TearDown() override { QDir::setCurrent(cwd); }

    static Form2* startWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Form2*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    QString cwd = QDir::currentPath();
    QTemporaryDir dir;
    fakes::FakePlatform fake;
    AppState state;
    ProgramStart start;
    int editorsRun = 0;
    bool editorShown = false;
};

TEST_F(ProgramTest, ASecondInstanceEndsBeforeAnyWindow)
{
    fake.singleInstance.otherInstanceRunning = true;
    const auto windowsBefore = QApplication::topLevelWidgets().size();
    EXPECT_EQ(runProgram(fake.platform, state, start), 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_EQ(editorsRun, 0);
    EXPECT_EQ(fake.eventPump.passes(), 0);
}

// A lock that cannot be written is no running copy: the program starts, and
// says it runs without the check.
TEST_F(ProgramTest, ALockThatCannotBeWrittenIsSaidAndTheProgramStarts)
{
    fake.singleInstance.problem = "Cannot write the lock file";
    QStringList warnings;
    start.warn = [&](const QString& message) { warnings << message; };
    bool startWindowWasUp = false;
    fake.eventPump.at(10, [&] {
        Form2* form2 = startWindow();
        startWindowWasUp = form2 != nullptr;
        if (form2)
            form2->close();
    });
    EXPECT_EQ(runProgram(fake.platform, state, start), 0);
    EXPECT_TRUE(startWindowWasUp);
    EXPECT_EQ(warnings, QStringList{"Cannot write the lock file"});
}

TEST_F(ProgramTest, StartOpensTheEditorOnTheCommandLinesDisplay)
{
    start.arguments = QStringList{"0000", "0000", "1280", "1024", "1280", "0000", "1024", "0768"};
    bool startWindowWasUp = false;
    fake.eventPump.at(20, [&] {
        Form2* form2 = startWindow();
        startWindowWasUp = form2 != nullptr;
        if (form2)
            QTest::mouseClick(form2->StartButton, Qt::LeftButton, {}, QPoint(60, 20));
    });

    EXPECT_EQ(runProgram(fake.platform, state, start), 7);
    EXPECT_TRUE(startWindowWasUp);
    EXPECT_EQ(editorsRun, 1);
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(state.commandLine.CmdLineRectsGiven, 1);
    // The editor was placed on display 1 as the command line gives it, and
    // laid out for it.
    EXPECT_EQ(state.MonitorRect, (DisplayRect{0, 0, 1280, 1024}));
    EXPECT_EQ(state.screen.ScreenWidthPixels, 1280);
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
}

TEST_F(ProgramTest, ClosingTheStartWindowEndsTheProgram)
{
    fake.eventPump.at(10, [&] {
        if (Form2* form2 = startWindow())
            form2->close();
    });
    EXPECT_EQ(runProgram(fake.platform, state, start), 0);
    EXPECT_EQ(editorsRun, 0);
}

// Keys typed the moment Start or the two-display notice's OK is clicked: the
// desktop still sends them to the window just left, and they must reach the
// editor, in order, in its own font and colour.
// As the desktop addresses keys: to the window that had the keyboard when they were typed.
void postKeys(QWindow* window, const QString& text)
{
    for (QChar c : text) {
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), {}, c));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key(c.toUpper().unicode()), {}, c));
    }
}

class KeysRightAfterStart : public ProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeysRightAfterStart, ReachTheEditor)
{
    const bool notice = GetParam();
    Settings settings = testsupport::programSettings(dir.path(), 1080);
    settings.IgnoreTwoDisplayNotice = notice ? 0 : 1;
    ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, settings));
    fake.eventPump.deliverQtEvents(true);
    fake.eventPump.at(20, [&] {
        Form2* form2 = startWindow();
        ASSERT_NE(form2, nullptr);
        QTest::mouseClick(form2->StartButton, Qt::LeftButton, {}, QPoint(60, 20));
        if (!notice)
            postKeys(form2->windowHandle(), "ab");
    });
    int notices = 0;
    testsupport::ModalAnswers answers([&](QWidget& w) {
        if (auto* n = qobject_cast<Form11*>(&w)) {
            ++notices;
            QTest::mouseClick(n->OK, Qt::LeftButton, {}, QPoint(10, 10));
            postKeys(n->windowHandle(), "ab");
        }
    });
    QString typed;
    start.runEditor = [&](Form1& editor) {
        for (int pass = 0; pass < 200 && editor.rtb1->doc().text().size() < 2; ++pass)
            fake.eventPump.processPending();
        typed = editor.rtb1->doc().text();
        editor.rtb1->doc().setSelStart(0);
        editor.rtb1->doc().setSelLength(2);
        EXPECT_EQ(editor.rtb1->doc().selFontName(), settings.EditorFontName);
        EXPECT_EQ(editor.rtb1->doc().selColor(), platform::Color(std::uint32_t(settings.TextColor)));
        return 0;
    };
    runProgram(fake.platform, state, start);
    EXPECT_EQ(notices, notice ? 1 : 0);
    EXPECT_EQ(typed, "ab");
}

INSTANTIATE_TEST_SUITE_P(AfterStartAndAfterTheNotice, KeysRightAfterStart, ::testing::Bool());

// Typing on from Start while the editor starts up: the keys typed before the
// notice is on screen are the editor's, wherever the desktop sent them (the
// start window, the editor, the notice just mapped), and a Space among them
// does not answer the notice. They follow its answer, in order, before what is
// typed after it; only a key typed once the notice shows answers it.
TEST_F(ProgramTest, KeysTypedBeforeTheNoticeShowsWaitForItsAnswer)
{
    Settings settings = testsupport::programSettings(dir.path(), 1080);
    settings.IgnoreTwoDisplayNotice = 0;
    ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, settings));
    fake.eventPump.deliverQtEvents(true);
    fake.eventPump.at(20, [&] {
        Form2* form2 = startWindow();
        ASSERT_NE(form2, nullptr);
        QTest::mouseClick(form2->StartButton, Qt::LeftButton, {}, QPoint(60, 20));
        postKeys(form2->windowHandle(), "one ");
    });
    struct TypedOnShow : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<Form1*>(watched))
                postKeys(static_cast<QWidget*>(watched)->windowHandle(), "two ");
            if (event->type() == QEvent::Show && qobject_cast<Form11*>(watched))
                postKeys(static_cast<QWidget*>(watched)->windowHandle(), "three ");
            return false;
        }
    } typedOnShow;
    qApp->installEventFilter(&typedOnShow);
    QPointer<Form1> editor;
    start.prepareEditor = [&](Form1& e) { editor = &e; };
    int notices = 0;
    QString typedWhileTheNoticeShowed = "(never looked)";
    std::function<void()> answerOnceShown;
    testsupport::ModalAnswers answers([&](QWidget& w) {
        auto* notice = qobject_cast<Form11*>(&w);
        if (!notice)
            return;
        ++notices;
        answerOnceShown = [&, notice = QPointer<Form11>(notice)] {
            if (!notice || !notice->windowHandle()->isExposed()) {
                QTimer::singleShot(0, answerOnceShown);
                return;
            }
            typedWhileTheNoticeShowed = editor ? editor->rtb1->doc().text() : "(no editor)";
            // Its OK has the keyboard: a Space answers it, and typing goes on.
            postKeys(notice->windowHandle(), " ");
            postKeys(notice->windowHandle(), "four");
        };
        answerOnceShown();
    });
    QString typed;
    start.runEditor = [&](Form1& e) {
        for (int pass = 0; pass < 200 && e.rtb1->doc().text().size() < 18; ++pass)
            fake.eventPump.processPending();
        typed = e.rtb1->doc().text();
        return 0;
    };
    runProgram(fake.platform, state, start);
    qApp->removeEventFilter(&typedOnShow);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(typedWhileTheNoticeShowed, "");
    EXPECT_EQ(typed, "one two three four");
}

} // namespace
