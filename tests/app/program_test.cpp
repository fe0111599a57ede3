#include "app/program.h"

#include "editor/form1.h"
#include "startup/form2.h"
#include "shared_state/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/program_rig.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QTemporaryDir>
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
    // The editor was placed on display 1 as the command line gives it.
    EXPECT_EQ(state.MonitorRect, (DisplayRect{0, 0, 1280, 1024}));
    EXPECT_EQ(state.screen.ScreenWidthPixels, 1920);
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

} // namespace
