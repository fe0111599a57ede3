/*
 * Runs the whole program on fakes with the Setup command wired in as at real start-up, clicks the
 * editor's Setup button, and answers the setup window from the test. It then checks that the
 * choices reach the shared settings at once and the settings file written when the program ends.
 * The test assigns answer and scenario after SetUp; they are used only once runProgram drives the
 * program into the editor.
 */
#include "app/editor_setup.h"

#include "editor/editor_commands.h"
#include "platform/richedit/richedit.h"
#include "setup/form8.h"
#include "editor/form1.h"
#include "startup/form2.h"
#include "app/program.h"
#include "shared_state/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "tests/support/program_rig.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvello;

namespace {

// The program on fakes with the Setup command connected as the real start does.
class EditorSetupTest : public testsupport::ProgramRig {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        ASSERT_TRUE(dir.isValid());
        testsupport::fakeProgramScreen(fake, 20000);
        fake.eventPump.deliverQtEvents(true);
        ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, testsupport::programSettings(dir.path())));
        testsupport::startInDir(start, dir.path(), scenario);
        // Each editor the start-up builds gets its commands and a Setup window connection before
        // the scenario sees it.
        start.prepareEditor = [this](Form1& editor) {
            // Owned by the editor window.
            auto* commands = new EditorCommands(editor, fake.platform, state, nullptr);
            connectSetupWindow(*commands, editor, fake.platform, state);
        };
        testsupport::clickStartWindowStart(fake);
    }
    std::function<void(Form8&)> answer;
    // Each modal window is offered here; only a setup window is answered, and only while a test
    // has set answer.
    testsupport::ModalAnswers modalAnswers{[this](QWidget& w) {
        if (auto* setup = qobject_cast<Form8*>(&w); setup && answer)
            answer(*setup);
    }};
};

TEST_F(EditorSetupTest, SetupButtonChangesReachTheSettingsFileAtExit)
{
    bool ran = false;
    answer = [&](Form8& w) {
        // The window opens showing the current line spacing before anything is clicked.
        EXPECT_EQ(w.Label3->text(), "1.0");
        emit w.SetLineSpacing2->Click();
        emit w.Mirrordisplay->Click();
        emit w.ExitButton->Click();
    };
    scenario = [&](Form1& e) {
        emit e.button(QStringLiteral("SetupButton"))->Click();
        ran = true;
        EXPECT_EQ(state.dialog.DialogDone, 1);
        EXPECT_EQ(state.settings.LineSpacingIndex, 27);
        EXPECT_EQ(state.settings.DisplayMode, 1);
        // Lets posted events run so that visibility and focus are checked after the setup window
        // has fully gone.
        QApplication::processEvents();
        EXPECT_TRUE(e.isVisible());
        EXPECT_TRUE(e.rtb1->isAncestorOf(QApplication::focusWidget()) || e.rtb1->hasFocus());
        EXPECT_EQ(setupHostFor(e).editorFontSizes.size(), 41);
        // The settings' family is offered to the defaults window even where only a substitute draws it.
        EXPECT_TRUE(setupHostFor(e).editorFontNames.contains(state.settings.EditorFontName));
        // Closing the editor ends the program, which writes the settings file checked below.
        e.close();
    };
    runProgram(fake.platform, state, start);
    ASSERT_TRUE(ran);
    Settings written;
    ASSERT_EQ(loadSettings(dir.path() + "/" + SettingsFileName, written, {768, dir.path() + "/"}),
              SettingsLoadResult::Read);
    EXPECT_EQ(written.LineSpacingIndex, 27);
    EXPECT_EQ(written.DisplayMode, 1);
}

} // namespace
