#include "editor/form1.h"

#include "documents/file_commands.h"
#include "platform/richedit/richedit.h"
#include "platform/surface/surface_view.h"
#include "editor/form11.h"
#include "editor/form17.h"
#include "shared_state/file_locations.h"
#include "shared_state/screen_metrics.h"
#include "shared_state/settings_file.h"
#include "tests/documents/test_editor.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QFontComboBox>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace orvello;

namespace {

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        ASSERT_TRUE(dir.isValid());
        fake.eventPump.setPassLimit(20000);
        fake.eventPump.deliverQtEvents(true);
        useScreens({{0, 0, 1024, 768}});
    }

    void useScreens(std::vector<platform::ScreenRect> monitors)
    {
        fake.screens.width = monitors[0].width();
        fake.screens.height = monitors[0].height();
        fake.screens.setMonitors(std::move(monitors));
        state.screen = measureScreen(fake.screens);
    }

    QString folder() const { return dir.path() + "/"; }
    QString settingsPath() const { return folder() + SettingsFileName; }

    // A settings file as the program writes it, after `change`.
    template <class F>
    void writeSettings(F change)
    {
        Settings s;
        setDefaultSettings(s, {768, folder()}, 26);
        change(s);
        ASSERT_TRUE(saveSettings(settingsPath(), s));
    }

    std::unique_ptr<Form1> makeEditor()
    {
        return std::make_unique<Form1>(fake.platform, state, EditorLoadPaths{dir.path(), dir.path() + "/config"});
    }

    // The two-display notice is answered OK, with its box ticked when asked to.
    void onModal(QWidget& w)
    {
        if (auto* notice = qobject_cast<Form11*>(&w)) {
            events.push_back("notice");
            notice->Check1->setChecked(tickNotice);
            QTest::mouseClick(notice->OK, Qt::LeftButton, {}, QPoint(10, 10));
        } else if (auto* question = qobject_cast<Form17*>(&w)) {
            events.push_back("question");
            if (answerQuestion)
                // A few frames of the icon play before the operator answers.
                fake.eventPump.at(fake.eventPump.passes() + 4, [this, question] { answerQuestion(*question); });
        }
    }

    QTemporaryDir dir;
    fakes::FakePlatform fake;
    AppState state;
    std::vector<std::string> events;
    bool tickNotice = false;
    std::function<void(Form17&)> answerQuestion;
    testsupport::ModalAnswers modalAnswers{[this](QWidget& w) { onModal(w); }};
};

TEST_F(Form1Test, StartUpLaysOutAppliesTheSettingsAndShowsTheNotices)
{
    writeSettings([](Settings& s) {
        s.PrompterWidth = 100;
        s.EditorFontName = "Courier New";
        s.EditorFontSize = 20;
        s.ScreenColor = 0x800000; // dark blue
        s.DisplayMode = 4;        // two displays, but there is one
    });
    tickNotice = true;
    auto form = makeEditor();
    form->setCloseStartWindow([&] {
        events.push_back(form->isVisible() ? "start closed, editor shown" : "start closed");
    });

    EXPECT_EQ(form->load(), SettingsLoadResult::Read);

    // The start window closes while the editor is still hidden; the notice
    // comes with the editor shown, the display-2 message after it.
    ASSERT_EQ(fake.dialogs.asked().size(), 1u);
    EXPECT_EQ(fake.dialogs.asked()[0].title, "Display 2 Not Available");
    EXPECT_EQ(fake.dialogs.asked()[0].icon, platform::MessageIcon::Critical);
    EXPECT_EQ(events, (std::vector<std::string>{"start closed", "notice"}));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(state.settings.IgnoreTwoDisplayNotice, 1);
    EXPECT_EQ(state.SettingsFolder, folder());

    // The toolbar of a 1024-pixel screen: buttons 32 wide.
    EXPECT_EQ(form->button("PrintButton")->geometry(), QRect(98, 2, 32, 30));
    EXPECT_EQ(form->Combo1->geometry().x(), 396);
    EXPECT_EQ(form->Combo1->width(), 150);
    EXPECT_EQ(form->Combo2->geometry().x(), 546);
    EXPECT_EQ(form->button("BookMarkUp")->geometry(), QRect(882, 2, 18, 14));
    EXPECT_EQ(form->button("BookMarkDown")->geometry(), QRect(882, 16, 18, 14));
    EXPECT_EQ(form->button("ExitButton")->geometry(), QRect(970, 2, 32, 30));
    EXPECT_EQ(form->button("ExitButton")->toolTip(), "Exit Program");
    EXPECT_EQ(form->Combo2->toolTip(), "Font Size");
    // The separator pair before ExitButton, drawn into the strip.
    EXPECT_EQ(form->stripImage().pixel(968, 10), platform::Color::fromRgb(192, 192, 192));
    EXPECT_EQ(form->stripImage().pixel(969, 10), platform::Color::fromRgb(255, 255, 255));
    EXPECT_EQ(form->Backpicture->geometry(), QRect(0, 0, 1024, 32));
    EXPECT_TRUE(form->BackPicture2->isVisible());

    // The slider took line 1 and narrowed the editor box around the centre.
    EXPECT_EQ(form->Hscroll1->value(), 100);
    EXPECT_EQ(state.settings.PrompterWidth, 100);
    EXPECT_EQ(form->rtb1->geometry().x(), 80);   // Int(0.5 × 1.6 × 100)
    EXPECT_EQ(form->rtb1->geometry().width(), 864); // Int(1.6 × 540)
    EXPECT_EQ(form->rtb1->geometry().y(), 35);
    EXPECT_EQ(form->Hscroll1->geometry(), QRect(230, 655, 794, 19));

    // Zoom 20 × 1.6 over 10, the editor's font and colours.
    EXPECT_DOUBLE_EQ(form->rtb1->zoom(), 3.2);
    EXPECT_EQ(form->rtb1->doc().defaultFontName(), "Courier New");
    EXPECT_DOUBLE_EQ(form->rtb1->doc().defaultFontSize(), 20);
    EXPECT_EQ(form->rtb1->doc().backColor(), platform::Color(0x800000));
    EXPECT_EQ(form->rtb1->doc().defaultColor(), platform::Color(0xFFFFFF));
    EXPECT_EQ(form->Combo2->count(), 41);
    EXPECT_EQ(form->Combo2->currentText(), "20");
    EXPECT_EQ(form->Combo1->currentText(), "Courier New") << "the named family, not its substitute";
    EXPECT_EQ(state.colorTable[9], platform::Color::fromRgb(0, 0, 255));
}

TEST_F(Form1Test, MissingSettingsGiveTheDefaultsAndAnUntickedNoticeStays)
{
    auto form = makeEditor();
    EXPECT_EQ(form->load(), SettingsLoadResult::Missing);
    EXPECT_EQ(events, (std::vector<std::string>{"notice"}));
    EXPECT_EQ(state.settings.IgnoreTwoDisplayNotice, 0);
    EXPECT_EQ(state.settings.EditorFontSize, 26);
    EXPECT_TRUE(fake.dialogs.asked().empty());
    // Widest editor: the whole screen width.
    EXPECT_EQ(form->Hscroll1->value(), 12);
    EXPECT_EQ(form->rtb1->geometry().width(), int(1.6 * 628));
}

TEST_F(Form1Test, SliderAtItsDesignValueStillPlacesTheEditor)
{
    writeSettings([](Settings& s) {
        s.PrompterWidth = 310;
        s.IgnoreTwoDisplayNotice = 1;
    });
    auto form = makeEditor();
    form->load();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(form->Hscroll1->value(), 310);
    EXPECT_EQ(form->rtb1->geometry().width(), 528); // Int(1.6 × 330)

    // Moving the slider moves the box.
    form->Hscroll1->setValue(200);
    EXPECT_EQ(state.settings.PrompterWidth, 200);
    EXPECT_EQ(form->rtb1->geometry().x(), 160);
    EXPECT_EQ(form->rtb1->geometry().width(), 704);
}

TEST_F(Form1Test, NarrowerSecondDisplayNarrowsTheEditor)
{
    useScreens({{0, 0, 1920, 1080}, {1920, 0, 2944, 768}});
    writeSettings([](Settings& s) {
        s.DisplayMode = 4;
        s.IgnoreTwoDisplayNotice = 1;
    });
    auto form = makeEditor();
    form->load();
    EXPECT_TRUE(fake.dialogs.asked().empty());
    EXPECT_EQ(form->Hscroll1->value(), 317);
    EXPECT_EQ(form->Hscroll1->minimum(), 317); // the widest the slider goes now
    EXPECT_EQ(state.settings.PrompterWidth, 317);
}

// The 40-pixel size box shows its sizes whole (two and three digits) on small
// and large screens, and keeps a drop-down arrow.
TEST_F(Form1Test, SizeBoxShowsItsNumbersWhole)
{
    for (int width : {1024, 1920}) {
        SCOPED_TRACE(width);
        useScreens({{0, 0, width, width == 1024 ? 768 : 1080}});
        writeSettings([](Settings& s) { s.IgnoreTwoDisplayNotice = 1; });
        auto form = makeEditor();
        form->load();
        QComboBox& box = *form->Combo2;
        EXPECT_EQ(box.width(), 40);
        QStyleOptionComboBox o;
        o.initFrom(&box);
        o.subControls = QStyle::SC_All;
        o.frame = true;
        const QRect text = box.style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, &box);
        const QRect arrow = box.style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxArrow, &box);
        EXPECT_GE(arrow.width(), 9);
        EXPECT_FALSE(text.intersects(arrow));
        const QFontMetrics fm(box.font());
        QStringList shown;
        for (int i = 0; i < box.count(); ++i)
            shown << box.itemText(i);
        shown << QStringLiteral("100") << QStringLiteral("288");
        for (const QString& size : shown)
            EXPECT_LE(fm.horizontalAdvance(size) + 2, text.width()) << size.toStdString();
    }
}

TEST_F(Form1Test, EightBitScreenFlattensTheButtonsButTheColourButton)
{
    fake.screens.depth = 8;
    state.screen = measureScreen(fake.screens);
    writeSettings([](Settings& s) { s.IgnoreTwoDisplayNotice = 1; });
    auto form = makeEditor();
    form->load();
    int flat = 0;
    for (const EditorCommandInfo& c : editorCommands()) {
        vexel::VexelButton* b = c.control.name ? form->button(c.control.name) : nullptr;
        if (!b)
            continue;
        SCOPED_TRACE(c.control.name);
        EXPECT_EQ(b->control().ButtonType(), c.control.keepsLook ? 8 : 7);
        EXPECT_EQ(b->control().SoftBevel(), !c.control.keepsLook);
        flat += c.control.keepsLook ? 0 : 1;
    }
    EXPECT_EQ(flat, 26); // the Start button among them
    EXPECT_EQ(form->button("ColorFormat")->control().ButtonType(), 8);
}

// The editor window as the file commands see it.
class WindowScript final : public documents::ScriptEditor {
public:
    explicit WindowScript(Form1& form) : form_(form) {}
    platform::RichText& text() override { return form_.rtb1->doc(); }
    void focusEditor() override { form_.rtb1->setFocus(); }
    void applyEditorZoom() override {}
    QString fontPickerName() override { return form_.Combo1->currentText(); }
    QString sizeBoxText() override { return form_.Combo2->currentText(); }
    QWidget* window() override { return &form_; }

private:
    Form1& form_;
};

// A loaded editor whose Save, also the one of the close, is the program's
// save; its file dialog answers from fake.dialogs.
class Form1Loaded : public Form1Test {
protected:
    void SetUp() override
    {
        Form1Test::SetUp();
        writeSettings([](Settings& s) { s.IgnoreTwoDisplayNotice = 1; });
        form = makeEditor();
        form->load();
        form->setStartPrompter([this] { ++starts; });
        form->setShutDownHook([this] { ++shutDowns; });
        script = std::make_unique<WindowScript>(*form);
        files = std::make_unique<documents::FileCommands>(fake.platform, converter, state, documents, *script,
                                                          [this] { return folder(); });
        form->commands().set(EditorCommand::SaveText, [this] { files->SaveText_Click(); });
    }
    void TearDown() override { fake.dialogs.whileFileDialogOpen = nullptr; }

    // How many of the messages shown so far had this title.
    long messagesTitled(const char* title) const
    {
        return std::count_if(fake.dialogs.asked().begin(), fake.dialogs.asked().end(),
                             [title](const platform::MessageBoxRequest& r) { return r.title == title; });
    }

    void type(const QString& text)
    {
        form->rtb1->doc().replaceSelection(text);
    }

    // Delivers what the event loop holds, and what that posts in turn: a
    // close that asks runs from there.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }

    // Closes the editor as close() does and lets the close run to its end;
    // true when the editor went.
    bool closeNow()
    {
        form->close();
        settle();
        return !form->isVisible();
    }

    std::unique_ptr<Form1> form;
    FakeConverter converter;
    documents::DocumentState documents;
    std::unique_ptr<WindowScript> script;
    std::unique_ptr<documents::FileCommands> files;
    int starts = 0;
    int shutDowns = 0;
};

TEST_F(Form1Loaded, TypingMarksTheScriptChangedUnlessTheProgramIsEditing)
{
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    state.editor.SuppressEditorEvents = 1;
    type("set by the program");
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    state.editor.SuppressEditorEvents = 0;
    type(" and typed");
    EXPECT_EQ(state.editor.ScriptDirty, 1);
}

TEST_F(Form1Loaded, StartKeysAndButtonStartFromTheRightPlace)
{
    // With an empty text nothing starts; the key is swallowed all the same.
    QTest::keyClick(form->rtb1->viewport(), Qt::Key_F1);
    form->StartButton_Click();
    EXPECT_EQ(starts, 0);

    type("one\ntwo\nthree");
    form->rtb1->doc().setSelStart(9); // in "three"
    QTest::keyClick(form->rtb1->viewport(), Qt::Key_F2);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(state.run.StartLine, 2);
    EXPECT_EQ(state.run.StartFromCursor, 1);
    EXPECT_EQ(form->rtb1->doc().text(), "one\ntwo\nthree");

    QTest::keyClick(form->rtb1->viewport(), Qt::Key_F1);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(state.run.StartLine, 0);
    EXPECT_EQ(state.run.StartFromCursor, 0);

    form->rtb1->doc().setSelStart(5);
    QTest::mouseClick(form->StartButton, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(state.run.StartLine, 5); // the caret's position, from the top
    EXPECT_EQ(state.run.StartFromCursor, 0);
}

// What a close did: which files were written and whether the editor stayed.
struct CloseCase {
    const char* name;
    QString text;      // typed after the load; empty: nothing typed
    bool typedByProgram; // the program set the text: not a change
    std::function<void(Form17&)> answer;
    enum { NoSave, SaveOk, SaveCancelled, SaveFails } save;
    bool asked, closed, settingsWritten, scriptWritten;
};

TEST_F(Form1Loaded, CloseFlowTable)
{
    auto click = [](vexel::VexelButton* Form17::*b) {
        return [b](Form17& q) { QTest::mouseClick(q.*b, Qt::LeftButton, {}, QPoint(20, 10)); };
    };
    auto escape = [](Form17& q) { QTest::keyClick(&q, Qt::Key_Escape); };
    auto escapeOnButton = [](Form17& q) { QTest::keyClick(q.No, Qt::Key_Escape); };
    auto windowManager = [](Form17& q) { q.close(); };

    const CloseCase cases[] = {
        {"empty text", "", false, {}, CloseCase::NoSave, false, true, true, false},
        {"unchanged text", "set by the program", true, {}, CloseCase::NoSave, false, true, true, false},
        {"Yes, saved", "typed", false, click(&Form17::Yes), CloseCase::SaveOk, true, true, true, true},
        {"No", "typed", false, click(&Form17::No), CloseCase::NoSave, true, true, true, false},
        {"Cancel", "typed", false, click(&Form17::Cancel), CloseCase::NoSave, true, false, false, false},
        {"Esc", "typed", false, escape, CloseCase::NoSave, true, false, false, false},
        {"Esc on a button", "typed", false, escapeOnButton, CloseCase::NoSave, true, false, false, false},
        {"closed by the window manager", "typed", false, windowManager, CloseCase::NoSave, true, false, false, false},
        {"Yes, save cancelled", "typed", false, click(&Form17::Yes), CloseCase::SaveCancelled, true, false, true, false},
        {"Yes, save failed", "typed", false, click(&Form17::Yes), CloseCase::SaveFails, true, false, true, false},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        const QString script = folder() + "script.rtf";
        QFile::remove(script);
        form->rtb1->doc().clear();
        state.editor.ScriptDirty = 0;
        shutDowns = 0;
        events.clear();

        if (!c.text.isEmpty()) {
            state.editor.SuppressEditorEvents = c.typedByProgram ? 1 : 0;
            type(c.text);
            state.editor.SuppressEditorEvents = 0;
        }
        answerQuestion = c.answer;
        bool settingsBeforeScript = false;
        fake.dialogs.whileFileDialogOpen = [&](const platform::FileDialogRequest&) {
            settingsBeforeScript = QFile::exists(settingsPath());
        };
        switch (c.save) {
        case CloseCase::SaveOk:
            fake.dialogs.chooseFile(script);
            break;
        case CloseCase::SaveFails:
            fake.dialogs.chooseFile(folder() + "missing/folder/script.rtf");
            break;
        case CloseCase::SaveCancelled:
            fake.dialogs.cancelFileDialog();
            break;
        case CloseCase::NoSave:
            break;
        }
        const int saveDialogsBefore = fake.dialogs.saveDialogs();
        const long failuresBefore = messagesTitled(documents::file_texts::kSaveFailedTitle);

        const bool closed = closeNow();
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(shutDowns, c.closed ? 1 : 0);
        EXPECT_EQ(!events.empty(), c.asked);
        EXPECT_EQ(QFile::exists(settingsPath()), c.settingsWritten);
        EXPECT_EQ(QFile::exists(script), c.scriptWritten);
        EXPECT_EQ(fake.dialogs.saveDialogs() - saveDialogsBefore, c.save == CloseCase::NoSave ? 0 : 1);
        if (c.save != CloseCase::NoSave) {
            EXPECT_TRUE(settingsBeforeScript);
        }
        // Unsaved text never looks saved.
        EXPECT_EQ(messagesTitled(documents::file_texts::kSaveFailedTitle) - failuresBefore,
                  c.save == CloseCase::SaveFails ? 1 : 0);
        if (!c.closed) {
            EXPECT_EQ(state.editor.ScriptDirty, 1); // the next close asks again
        }
        if (c.scriptWritten) {
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().startsWith("{\\rtf1"));
        }
        if (c.closed)
            form->show(); // the next case closes it again
    }
}

// The toolbar's Exit kept open by the question leaves the keyboard with the
// text, as every other command's dialog does: typing goes on, and a Space does
// not press Exit again.
TEST_F(Form1Loaded, AnExitKeptOpenGivesTheTextTheKeyboard)
{
    vexel::VexelButton* exit = form->button("ExitButton");
    ASSERT_TRUE(exit);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const std::pair<const char*, std::function<void(Form17&)>> answers[] = {
        {"Cancel", [](Form17& q) { QTest::mouseClick(q.Cancel, Qt::LeftButton, {}, QPoint(20, 10)); }},
        {"Esc", [](Form17& q) { QTest::keyClick(&q, Qt::Key_Escape); }},
        {"closed by the window manager", [](Form17& q) { q.close(); }},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        type("typed");
        answerQuestion = answer;
        events.clear();
        QTest::mouseClick(exit, Qt::LeftButton, {}, QPoint(10, 10));
        settle();
        ASSERT_TRUE(form->isVisible());
        ASSERT_EQ(events, std::vector<std::string>{"question"});
        ASSERT_TRUE(form->focusWidget());
        EXPECT_EQ(form->focusWidget(), form->rtb1);
        const QString before = form->rtb1->doc().text();
        QTest::keyClick(form->focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(events, std::vector<std::string>{"question"}); // not asked again
        EXPECT_EQ(form->rtb1->doc().text().size(), before.size() + 1);
    }
}

TEST_F(Form1Loaded, TheQuestionsIconPlaysUntilAnswered)
{
    type("typed");
    long framesBeforeAnswer = 0;
    platform::Color iconPixel;
    answerQuestion = [&](Form17& q) {
        framesBeforeAnswer = q.framesShown();
        iconPixel = q.iconFrame().pixel(10 + 16, 9 + 30);
        QTest::mouseClick(q.No, Qt::LeftButton, {}, QPoint(20, 10));
    };
    const std::int64_t before = fake.clock.now();
    EXPECT_TRUE(closeNow());
    // Answered at the fourth pass: frames of 0.04 s went by meanwhile.
    EXPECT_GE(framesBeforeAnswer, 2);
    EXPECT_GE(fake.clock.now() - before, std::int64_t(0.04 * fake.clock.frequency()));
    EXPECT_NE(iconPixel, platform::Color(0xFFFFFF)); // a frame of the icon is in its box
    EXPECT_EQ(state.dialog.MessageAnswer, answer::No);
}

TEST_F(Form1Loaded, ExitButtonClosesTheEditor)
{
    QTest::mouseClick(form->button("ExitButton"), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(shutDowns, 0); // requested, as a window manager requests it
    settle();
    EXPECT_EQ(shutDowns, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(QFile::exists(settingsPath()));
}

// A close the operator calls off (the question's Cancel or Esc, after the
// Exit button or the window manager's close) gives the text the keyboard
// back, as every other command does after its dialog: typing goes on into
// the script, and a Space does not press Exit again.
TEST_F(Form1Loaded, ACloseCalledOffGivesTheTextTheKeyboardBack)
{
    auto cancel = [](Form17& q) { QTest::mouseClick(q.Cancel, Qt::LeftButton, {}, QPoint(20, 10)); };
    auto escape = [](Form17& q) { QTest::keyClick(&q, Qt::Key_Escape); };
    auto exitButton = [this] { QTest::mouseClick(form->button("ExitButton"), Qt::LeftButton, {}, QPoint(10, 10)); };
    auto windowManager = [this] {
        QCloseEvent e;
        QCoreApplication::sendEvent(form->windowHandle(), &e);
    };
    const struct {
        const char* name;
        std::function<void()> close;
        std::function<void(Form17&)> answer;
    } cases[] = {
        {"Exit, Cancel", exitButton, cancel},
        {"Exit, Esc", exitButton, escape},
        {"window manager, Cancel", windowManager, cancel},
        {"window manager, Esc", windowManager, escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->rtb1->doc().clear();
        type("typed");
        events.clear();
        answerQuestion = c.answer;
        c.close();
        settle();
        ASSERT_EQ(events, std::vector<std::string>{"question"});
        ASSERT_TRUE(form->isVisible());
        EXPECT_EQ(form->focusWidget(), form->rtb1);

        // As the desktop sends keys: to the editor's window, which hands them on.
        QTest::keyClick(form->windowHandle(), Qt::Key_Space);
        QTest::keyClick(form->windowHandle(), Qt::Key_X);
        settle();
        EXPECT_EQ(events.size(), 1u) << "asked again";
        EXPECT_EQ(form->rtb1->doc().text(), "typed x");
    }
    state.editor.ScriptDirty = 0;
}

// Only an answer ends the editor with changed text: a second close from
// anywhere while the question or the save dialog is open neither ends the
// program nor hides the editor.
TEST_F(Form1Loaded, ASecondCloseWhileTheQuestionOrTheSaveDialogIsOpenIsNoClose)
{
    struct FirstClose {
        const char* name;
        std::function<void(Form1&)> request;
    };
    const FirstClose firstCloses[] = {
        {"Exit", [](Form1& f) { f.commands().run(EditorCommand::Exit); }},
        {"window manager", [](Form1& f) {
             QCloseEvent e;
             QCoreApplication::sendEvent(f.windowHandle(), &e);
         }},
    };
    struct Intrusion {
        const char* name;
        std::function<void(Form1&)> deliver;
        bool cancelsTheQuestion; // it closes the question window too: a Cancel
    };
    const Intrusion intrusions[] = {
        {"close()", [](Form1& f) { f.close(); }, false},
        // What reaches the window when the window manager closes it.
        {"window manager", [](Form1& f) {
             QCloseEvent e;
             QCoreApplication::sendEvent(f.windowHandle(), &e);
         }, false},
        {"closeAllWindows", [](Form1&) { QApplication::closeAllWindows(); }, true},
        {"posted quit", [](Form1&) {
             QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
             QCoreApplication::sendPostedEvents(qApp, QEvent::Quit);
         }, true},
    };
    // An application told to exit ends every event loop at once.
    auto applicationExits = [] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(1); });
        return loop.exec() != 1;
    };

    const QString script = folder() + "script.rtf";
    for (const FirstClose& first : firstCloses) {
        for (const Intrusion& intrusion : intrusions) {
            for (const bool inSaveDialog : {false, true}) {
                SCOPED_TRACE(std::string(first.name) + ", then " + intrusion.name
                             + (inSaveDialog ? " in the save dialog" : " in the question"));
                QFile::remove(settingsPath());
                QFile::remove(script);
                form->rtb1->doc().clear();
                type("typed");
                shutDowns = 0;

                bool stayed = false;
                auto intrude = [&] {
                    intrusion.deliver(*form);
                    stayed = form->isVisible() && shutDowns == 0;
                };
                answerQuestion = [&](Form17& q) {
                    if (!inSaveDialog)
                        intrude();
                    if (state.dialog.DialogDone == 0) // still asking
                        QTest::mouseClick(inSaveDialog ? q.Yes : q.No, Qt::LeftButton, {}, QPoint(20, 10));
                };
                fake.dialogs.whileFileDialogOpen = [&](const platform::FileDialogRequest&) { intrude(); };
                if (inSaveDialog)
                    fake.dialogs.chooseFile(script);

                first.request(*form);
                settle();
                EXPECT_TRUE(stayed);
                EXPECT_FALSE(applicationExits());
                // The answer decides: No or a completed save ends the editor, a
                // question closed from outside is a Cancel.
                const bool cancelled = !inSaveDialog && intrusion.cancelsTheQuestion;
                EXPECT_EQ(form->isVisible(), cancelled);
                EXPECT_EQ(shutDowns, cancelled ? 0 : 1);
                EXPECT_EQ(QFile::exists(script), inSaveDialog);
                EXPECT_EQ(QFile::exists(settingsPath()), !cancelled);
                EXPECT_EQ(form->rtb1->doc().text(), "typed");
                if (!form->isVisible())
                    form->show();
            }
        }
    }
}

} // namespace

namespace {

TEST_F(Form1Loaded, ASettingsFileThatCannotBeWrittenIsReportedOnce)
{
    // A failed script save cancels the first close; the second close writes
    // the settings again, and fails again, without a second message. The
    // user's folder cannot take them either: a file stands in its place.
    ASSERT_TRUE(QFile(dir.path() + "/config").open(QIODevice::WriteOnly));
    state.SettingsFolder = folder() + "missing/";
    const QString path = state.SettingsFolder + SettingsFileName;
    type("typed");
    answerQuestion = [](Form17& q) { QTest::mouseClick(q.Yes, Qt::LeftButton, {}, QPoint(20, 10)); };
    fake.dialogs.chooseFile(folder() + "missing/script.rtf");
    EXPECT_FALSE(closeNow());
    answerQuestion = [](Form17& q) { QTest::mouseClick(q.No, Qt::LeftButton, {}, QPoint(20, 10)); };
    EXPECT_TRUE(closeNow());

    // The settings' message, then the failed save's.
    ASSERT_EQ(fake.dialogs.asked().size(), 2u);
    EXPECT_EQ(fake.dialogs.asked()[1].title, documents::file_texts::kSaveFailedTitle);
    const auto& box = fake.dialogs.asked()[0];
    EXPECT_EQ(box.title, SettingsNotSavedTitle);
    EXPECT_TRUE(box.text.startsWith("I could not save the settings to " + path + ".\n\n")) << box.text.toStdString();
    EXPECT_GT(box.text.size(), QString("I could not save the settings to " + path + ".\n\n").size()) << "a reason";
    EXPECT_EQ(box.icon, platform::MessageIcon::Exclamation);
    EXPECT_EQ(shutDowns, 1);
}

// Settings beside the program that cannot be written there go to the user's
// folder, which is said once and used from then on, also at the next start.
TEST_F(Form1Loaded, SettingsTheProgramFolderRefusesMoveToTheUsersFolderOnce)
{
    // A file where the settings' folder should be: the write is refused.
    const QString refused = folder() + "blocked/";
    ASSERT_TRUE(QFile(folder() + "blocked").open(QIODevice::WriteOnly));
    state.SettingsFolder = refused;
    const QString own = userFileFolder(dir.path() + "/config");
    state.settings.ScrollSpeed = 77;
    type("typed");
    answerQuestion = [](Form17& q) { QTest::mouseClick(q.Yes, Qt::LeftButton, {}, QPoint(20, 10)); };
    fake.dialogs.chooseFile(folder() + "no/such/folder/script.rtf");
    EXPECT_FALSE(closeNow()) << "the script save failed";
    ASSERT_EQ(messagesTitled(SettingsMovedTitle), 1);
    const auto& moved = fake.dialogs.asked()[0];
    EXPECT_EQ(moved.title, SettingsMovedTitle);
    EXPECT_TRUE(moved.text.startsWith("I could not save the settings to " + refused + SettingsFileName + ".\n\n"))
        << moved.text.toStdString();
    EXPECT_TRUE(moved.text.endsWith("They are kept in " + own + SettingsFileName + " from now on."))
        << moved.text.toStdString();
    EXPECT_EQ(state.SettingsFolder, own);

    // The next close writes there without a word.
    state.settings.ScrollSpeed = 88;
    answerQuestion = [](Form17& q) { QTest::mouseClick(q.No, Qt::LeftButton, {}, QPoint(20, 10)); };
    EXPECT_TRUE(closeNow());
    EXPECT_EQ(messagesTitled(SettingsMovedTitle), 1) << "said once";
    Settings kept;
    ASSERT_EQ(loadSettings(own + SettingsFileName, kept, {768, folder()}), SettingsLoadResult::Read);
    EXPECT_EQ(kept.ScrollSpeed, 88);
}

} // namespace

