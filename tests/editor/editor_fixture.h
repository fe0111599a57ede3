/*
 * Builds a real editor window for command tests. SetUp writes a settings file into a temporary
 * folder, constructs Form1 and EditorCommands on the fake platform with a recording shell, and
 * then runs the window's load. Subclasses change the stored settings through adjustSettings before
 * the file is written. Helpers send keys to the rich-text box rtb1 and check or move focus. starts
 * counts start-prompter requests, and a modal window that a command opens is passed to onModal
 * when one is set.
 */
#pragma once

// An editor window after its start-up, with the editor commands connected,
// on fake services; modal windows of the commands go to onModal.

#include "editor/editor_commands.h"
#include "platform/richedit/richedit.h"
#include "platform/system/shell.h"
#include "editor/form1.h"
#include "shared_state/screen_metrics.h"
#include "shared_state/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"

#include <QComboBox>
#include <QCursor>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Stands in for the system shell by logging each call as "open <path>" or "openWith <path>". open
// answers openWorks, and openWith always fails.
class RecordingShell final : public platform::Shell {
public:
    bool open(const QString& path) override
    {
        calls.push_back("open " + path);
        return openWorks;
    }
    bool openWith(const QString& path) override
    {
        calls.push_back("openWith " + path);
        return false;
    }
    bool openWorks = false;
    QStringList calls;
};

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts the pointer far outside the 1024 × 768 area that the fake screens report.
        QCursor::setPos(3000, 3000);
        ASSERT_TRUE(dir.isValid());
        fake.eventPump.setPassLimit(20000);
        fake.eventPump.deliverQtEvents(true);
        fake.screens.width = 1024;
        fake.screens.height = 768;
        fake.screens.setMonitors({{0, 0, 1024, 768}});
        state.screen = orvello::measureScreen(fake.screens);
        orvello::Settings s;
        orvello::setDefaultSettings(s, {768, dir.path() + "/"}, 26);
        // Set so that the start-up does not stop on the two-display notice.
        s.IgnoreTwoDisplayNotice = 1;
        // Runs before the save, so a subclass's changes are in the file that is written next.
        adjustSettings(s);
        ASSERT_TRUE(orvello::saveSettings(dir.path() + "/" + orvello::SettingsFileName, s));
        form = std::make_unique<orvello::Form1>(fake.platform, state,
                                                orvello::EditorLoadPaths{dir.path(), dir.path() + "/config"});
        commands = new orvello::EditorCommands(*form, fake.platform, state, &shell);

        // The prompter hook is set only after load(), and starts is reset first, so only requests
        // made by the test's own commands are counted.
        form->load();
        starts = 0;
        form->setStartPrompter([this] { ++starts; });
    }

    virtual void adjustSettings(orvello::Settings&) {}

    platform::RichText& doc() { return form->rtb1->doc(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(form->rtb1, k, mods);
    }
    bool editorFocused() const { return form->focusWidget() == form->rtb1; }
    // Takes the focus away from the editor, to see whether a command gives it back.
    void focusElsewhere()
    {
        form->Combo2->setFocus();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    fakes::FakePlatform fake;
    orvello::AppState state;
    RecordingShell shell;
    std::unique_ptr<orvello::Form1> form;
    orvello::EditorCommands* commands = nullptr;
    std::function<void(QWidget&)> onModal;
    testsupport::ModalAnswers modalAnswers{[this](QWidget& w) {
        if (onModal)
            onModal(w);
    }};
    int starts = 0;
};
