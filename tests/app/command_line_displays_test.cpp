#include "app/editor_prompter.h"
#include "app/editor_setup.h"

#include "documents/form31.h"
#include "editor/editor_commands.h"
#include "editor/form1.h"
#include "platform/richedit/richedit.h"
#include "prompter/form4.h"
#include "setup/form8.h"
#include "shared_state/settings_file.h"
#include "startup/form2.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "tests/support/numbered_script.h"
#include "tests/support/program_rig.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

using namespace orvello;

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

// The program on one 3840 x 1080 screen, set up for two displays, with the
// displays on its command line; the editor's Setup and the prompter are
// connected as the real start connects them.
class CommandLineDisplaysTest : public testsupport::ProgramRig {
protected:
    void SetUp() override
    {
        QCursor::setPos(5000, 3000);
        ASSERT_TRUE(dir.isValid());
        fake.screens.width = 3840;
        fake.screens.height = 1080;
        fake.screens.setMonitors({{0, 0, 3840, 1080}});
        fake.eventPump.setPassLimit(200000);
        fake.eventPump.deliverQtEvents(true);
        Settings s = testsupport::programSettings(dir.path(), 1080);
        s.DisplayMode = TwoDisplays;
        ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, s));
        testsupport::startInDir(start, dir.path(), scenario);
        start.prepareEditor = [this](Form1& editor) {
            connectPrompter(editor, fake.platform, state, session);
            // Owned by the editor window.
            auto* commands = new EditorCommands(editor, fake.platform, state, nullptr);
            connectSetupWindow(*commands, editor, fake.platform, state);
        };
    }
    void TearDown() override
    {
        fake.eventPump.onEveryPass({});
        QDir::setCurrent(cwd);
    }

    // Start on the start window, once it is up; startFrame is where it was.
    void clickStartSoon()
    {
        fake.eventPump.at(fake.eventPump.passes() + 20, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Form2*>(w); f && f->isVisible()) {
                    startFrame = f->frameGeometry();
                    QTest::mouseClick(f->StartButton, Qt::LeftButton, {}, QPoint(60, 20));
                }
        });
    }

    // Setup, with the display arrangement button pressed `presses` times.
    void setup(Form1& editor, int presses)
    {
        setupPresses = presses;
        emit editor.button(QStringLiteral("SetupButton"))->Click();
    }

    // F1; a run that starts is left at once.
    void f1(Form1& editor)
    {
        ran = false;
        fake.eventPump.onEveryPass([this](int) {
            prompter::Form4* f = session.form4.get();
            if (ran || !f || !f->run() || state.run.RunState != 3)
                return;
            ran = true;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(f->displayView(), &esc);
        });
        QTest::keyClick(editor.rtb1->viewport(), Qt::Key_F1);
        fake.eventPump.onEveryPass({});
    }

    PrompterSession session;
    QRect startFrame;
    int setupPresses = 0;
    bool ran = false;
    testsupport::ModalAnswers modalAnswers{[this](QWidget& w) {
        if (auto* setup = qobject_cast<Form8*>(&w)) {
            for (int i = 0; i < setupPresses; ++i)
                emit setup->Mirrordisplay->Click();
            emit setup->ExitButton->Click();
        }
    }};
};

// The start-up check, Setup and F1 take display 2 for missing alike, and say
// so with one message box.
TEST_F(CommandLineDisplaysTest, StartUpSetupAndF1AgreeOnAMissingDisplay2)
{
    const struct {
        const char* commandLine;
        bool missing;
    } cases[] = {
        {"0 0 1920 1080 1920 0 1920 1080", false},
        {"0 0 -1920 1080 1920 0 1920 1080", false}, // display 1 gives way to the rest of the screen
        {"0 0 1920 1080 1920 0 0 1080", true},
        {"0 0 1920 1080 1920 0 1920 -1080", true},
        {"0 0 1920 1080 5000 0 1920 1080", true},
        {"0 0 1920 1080 1920 0 100000 100000", true},
        {"0 0 0 0 0 0 3840 1080", true}, // no room left for display 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        fakes::FakePlatform& f = fake;
        const std::size_t before = f.dialogs.asked().size();
        start.arguments = QString::fromLatin1(c.commandLine).split(u' ');
        std::vector<std::size_t> messages; // after start-up, Setup and F1
        bool played = false;
        scenario = [&](Form1& e) {
            played = true;
            messages.push_back(f.dialogs.asked().size() - before);
            e.rtb1->doc().replaceSelection(testsupport::numberedScript(20, QStringLiteral(" of the script")));
            state.editor.ScriptDirty = 0;
            setup(e, 1); // to one display: nothing to check
            setup(e, 2); // one display mirrored, then two displays
            EXPECT_EQ(state.settings.DisplayMode, TwoDisplays);
            messages.push_back(f.dialogs.asked().size() - before);
            f1(e);
            EXPECT_EQ(ran, !c.missing);
            messages.push_back(f.dialogs.asked().size() - before);
            e.close();
        };
        state = AppState{};
        clickStartSoon();
        runProgram(f.platform, state, start);
        ASSERT_TRUE(played);
        EXPECT_EQ(messages, c.missing ? (std::vector<std::size_t>{1, 2, 3}) : (std::vector<std::size_t>{0, 0, 0}));
        for (std::size_t i = before; i < f.dialogs.asked().size(); ++i) {
            const platform::MessageBoxRequest& m = f.dialogs.asked()[i];
            EXPECT_EQ(m.title, QStringLiteral("Display 2 Not Available"));
            EXPECT_EQ(m.text, f.dialogs.asked()[before].text);
            EXPECT_EQ(m.icon, platform::MessageIcon::Critical);
            EXPECT_EQ(m.buttons, platform::MessageButtons::Ok);
        }
    }
}

} // namespace

namespace {

// Dialogs and the file commands' progress box show on the operator's
// display: display 1 of the command line, or the part of the screen that
// display 2 leaves; without a command line, on the primary screen as ever.
TEST_F(CommandLineDisplaysTest, DialogsCentreOnTheOperatorsDisplay)
{
    const struct {
        const char* commandLine;
        platform::ScreenRect area;
    } cases[] = {
        {"0 0 1920 1080 1920 0 1920 1080", {0, 0, 1920, 1080}},
        {"1920 0 1920 1080 0 0 1920 1080", {1920, 0, 3840, 1080}},
        {"0 0 -1 -1 1920 0 1920 1080", {0, 0, 1920, 1080}},
        {"", {0, 0, 3840, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        start.arguments = QString::fromLatin1(c.commandLine).split(u' ', Qt::SkipEmptyParts);
        bool played = false;
        scenario = [&](Form1& e) {
            played = true;
            EXPECT_EQ(fake.screens.dialogArea(), c.area);
            // Display 2 is no place for dialogs whatever the arrangement.
            state.settings.DisplayMode = OneDisplay;
            EXPECT_EQ(fake.screens.dialogArea(), c.area);
            documents::Form31 progress(&fake.screens);
            progress.showWith(QStringLiteral("Loading File."));
            const QRect box = progress.frameGeometry();
            EXPECT_NEAR(box.x() + box.width() / 2.0, (c.area.left + c.area.right) / 2.0, 1);
            EXPECT_NEAR(box.y() + box.height() / 2.0, (c.area.top + c.area.bottom) / 2.0, 1);
            progress.hide();
            e.close();
        };
        state = AppState{};
        clickStartSoon();
        runProgram(fake.platform, state, start);
        ASSERT_TRUE(played);
        EXPECT_FALSE(fake.screens.namedDialogArea()) << "forgotten with the program's state";
    }
}

} // namespace

namespace {

// The start window centres on display 1 and the editor covers it; neither
// leaves the screens, whatever part of them display 1 is. The editor is
// maximised only where display 1 is a whole monitor: on this one wide
// monitor, where no command line gives the displays.
TEST_F(CommandLineDisplaysTest, TheStartWindowAndTheEditorLandOnDisplay1)
{
    const struct {
        const char* commandLine;
        QRect start;
        QRect editor;
        bool maximised;
    } cases[] = {
        {"0 0 1920 1080 1920 0 1920 1080", {711, 271, 498, 537}, {0, 0, 1920, 1080}, false},
        {"1920 0 1920 1080 0 0 1920 1080", {2631, 271, 498, 537}, {1920, 0, 1920, 1080}, false},
        {"0 0 640 480 640 0 1280 1080", {71, 0, 498, 537}, {0, 0, 640, 480}, false},
        {"1000 600 1920 1080 0 0 1920 1080", {1711, 543, 498, 537}, {1000, 600, 1920, 480}, false},
        {"", {1671, 271, 498, 537}, {0, 0, 3840, 1080}, true},
    };
    const QRect screens(0, 0, 3840, 1080);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        start.arguments = QString::fromLatin1(c.commandLine).split(u' ', Qt::SkipEmptyParts);
        bool played = false;
        scenario = [&](Form1& e) {
            played = true;
            EXPECT_EQ(e.isMaximized(), c.maximised);
            if (c.maximised) {
                EXPECT_EQ(e.normalGeometry(), c.editor) << "where a restore takes it";
            } else {
                // The frame, which the window manager may give it only now.
                (void)QTest::qWaitFor([&] { return e.frameGeometry() == c.editor; }, 2000);
                EXPECT_EQ(e.frameGeometry(), c.editor);
            }
            // Laid out for display 1, as the prompter lays itself out.
            EXPECT_EQ(state.screen.ScreenWidthPixels, float(c.editor.width()));
            e.close();
        };
        state = AppState{};
        startFrame = {};
        clickStartSoon();
        runProgram(fake.platform, state, start);
        ASSERT_TRUE(played);
        EXPECT_EQ(startFrame, c.start);
        EXPECT_TRUE(screens.contains(startFrame));
    }
}

} // namespace
