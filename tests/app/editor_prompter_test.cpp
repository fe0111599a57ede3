/*
 * Tests that drive the whole program on fakes from the editor into a prompter run and back again.
 * EditorPrompterTest writes settings into a temporary directory, connects the prompter to every
 * editor made, and clicks Start on the start window. Each test then sets `scenario`, which plays
 * the operator once the editor is up, and calls runProgram. While a run is under way, the test
 * acts only through the fake event pump's onEveryPass callback, which driveRun and the tests' own
 * lambdas install and clear again afterwards. pressEscape records what the display showed when the
 * run was left, and expectEditorBackAt checks the editor against those records.
 */
#include "app/editor_prompter.h"

#include "platform/numbers.h"
#include "platform/richedit/richedit.h"
#include "prompter/form4.h"
#include "prompter/speaker_script.h"
#include "prompter_mirrored/form20.h"
#include "prompter_timed/timed_window.h"
#include "editor/form1.h"
#include "startup/form2.h"
#include "app/program.h"
#include "shared_state/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/numbered_script.h"
#include "tests/support/program_rig.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace orvello;

namespace {

QString script(int lines)
{
    return testsupport::numberedScript(lines, QStringLiteral(" of the script, with some words"));
}

// The whole program on fakes, the prompter connected as the real start does
// it; `scenario` plays the operator once the editor is up.
class EditorPrompterTest : public testsupport::ProgramRig {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        ASSERT_TRUE(dir.isValid());
        testsupport::fakeProgramScreen(fake, 200000);
        // The settings file is written before startInDir and the Start click, so the program
        // starts with these settings.
        ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, testsupport::programSettings(dir.path())));
        testsupport::startInDir(start, dir.path(), scenario);
        // Runs for each editor before its scenario, so F1, F2 and Start reach the prompter;
        // `session` then holds the run's windows and its handover state.
        start.prepareEditor = [this](Form1& editor) { connectPrompter(editor, fake.platform, state, session); };
        testsupport::clickStartWindowStart(fake);
    }
    void TearDown() override
    {
        // Clears the callback, which captures this fixture, so no later pass calls into a finished
        // test; TearDown also puts the working directory back to cwd.
        fake.eventPump.onEveryPass({});
        QDir::setCurrent(cwd);
    }

    // Drives the next run: the operator starts scrolling at once, and after
    // `steps` steps presses Esc on the display; remembers the line (1-based)
    // at the display's top edge then.
    void driveRun(int steps)
    {
        topLine = -1;
        editorHiddenDuringRun = false;
        // The counters live in shared_ptrs because the lambda captures by value; each pass then
        // sees the counts left by the pass before.
        auto seen = std::make_shared<int>(0);
        auto done = std::make_shared<bool>(false);
        fake.eventPump.onEveryPass([this, steps, seen, done](int) {
            prompter::Form4* f = session.form4.get();
            // Does nothing until a Form4 with a run exists, and nothing once Esc has been pressed,
            // until the callback is replaced.
            if (*done || !f || !f->run())
                return;
            RunVariables& run = state.run;
            // The first passes belong to the run's start (a start line is
            // jumped to there).
            if (++*seen < 10)
                return;
            // RunState 3 is the state a run begins in here. Setting it to 0 and starting the
            // elapsed clock starts scrolling without a key, and since RunState then leaves 3, this
            // block runs once per run.
            if (run.RunState == 3) {
                editorHiddenDuringRun = !editor->isVisible();
                QApplication::processEvents(); // the fake pump delivers no window events
                // The prompter must hold the keyboard: its window is active and its display view
                // has focus.
                promptersKeyboard = QApplication::activeWindow() == f && f->displayView()->hasFocus();
                suppressedDuringRun = state.editor.SuppressEditorEvents;
                // With no steps, Esc comes while the run still waits, so the top line is where the
                // run started; the F2 test relies on this.
                if (steps == 0) {
                    *done = true;
                    pressEscape(*f);
                    return;
                }
                run.RunState = 0;
                f->run()->startElapsedClock();
            }
            // Reached on later passes once scrolling has begun; steps() counts the run's scroll
            // steps.
            if (f->run()->steps() >= steps) {
                *done = true;
                pressEscape(*f);
            }
        });
    }

    void pressEscape(prompter::Form4& f)
    {
        // The clocks are readable on the script's background.
        const QRect clock = f.layout().controls.elapsedClock;
        // Counts the clock pixels whose grey differs from the top-left pixel, which is taken as
        // the background; expectEditorBackAt wants more than 20 of them.
        const QImage shot = f.grab(clock).toImage();
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ink += qGray(shot.pixel(x, y)) != qGray(shot.pixel(0, 0));
        clockInk = ink;
        displayTextInk = 0;
        const QImage display = f.display().toImage();
        // The stored colour is an integer; only the RGB bits are compared, so alpha plays no part.
        // White, 16777215, matches pixels of 0xFFFFFF.
        const QRgb textColor = platform::Color(std::uint32_t(state.settings.TextColor)).toQRgb();
        for (int y = 0; y < display.height(); ++y)
            for (int x = 0; x < display.width(); ++x)
                displayTextInk += (display.pixel(x, y) & 0xFFFFFF) == (textColor & 0xFFFFFF);
        // The row at the display's top edge, clamped to row 0 near the start. For example,
        // CurrentRow 1000 and a display 600 high give row 420; the table maps it to a 1-based
        // line.
        const std::int64_t topRow = state.run.CurrentRow - f.layout().display.height() + 20;
        topLine = f.tables().row(std::max<std::int64_t>(0, topRow)).line;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers Esc at once, inside this pass, straight to the display view.
        QApplication::sendEvent(f.displayView(), &esc);
    }

    // Keys go to the editor's viewport, as typing in the editor would.
    void pressKey(Qt::Key key) { QTest::keyClick(editor->rtb1->viewport(), key); }

    // The editor is back, scrolled to the line the display showed at its top
    // with the caret at its start, and untouched otherwise.
    void expectEditorBackAt(int line, const QString& text)
    {
        const platform::RichText& doc = editor->rtb1->doc();
        // These four values were captured during the run by driveRun.
        EXPECT_TRUE(editorHiddenDuringRun);
        EXPECT_EQ(suppressedDuringRun, 1);
        EXPECT_GT(clockInk, 20);
        EXPECT_TRUE(promptersKeyboard);
        EXPECT_TRUE(editor->isVisible());
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), editor);
        EXPECT_TRUE(editor->rtb1->isAncestorOf(QApplication::focusWidget()) || editor->rtb1->hasFocus());
        EXPECT_FALSE(session.form4->isVisible());
        // `line` is 0-based, one below the 1-based topLine that callers pass in minus 1.
        EXPECT_EQ(state.run.StopLine, line);
        EXPECT_EQ(editor->rtb1->firstVisibleLine(), line);
        EXPECT_EQ(doc.selStart(), doc.lineIndex(line));
        EXPECT_EQ(doc.selLength(), 0);
        EXPECT_EQ(doc.text(), text);
        EXPECT_EQ(state.editor.ScriptDirty, 0);
        EXPECT_EQ(state.editor.SuppressEditorEvents, 0);
        EXPECT_EQ(state.run.ExitRequest, 0);
        EXPECT_EQ(session.handOver.RunActive, 0);
        // The zoom is nearestInt(20 × ScaleX) / 10: ScaleX 1.0 gives 2.0, and ScaleX 1.26 gives
        // nearestInt(25.2) = 25, so 2.5.
        EXPECT_DOUBLE_EQ(doc.zoom(), platform::nearestInt(20 * state.screen.ScaleX) / 10.0);
    }

    PrompterSession session;
    Form1* editor = nullptr;
    int topLine = -1;
    bool editorHiddenDuringRun = false;
    int suppressedDuringRun = 0;
    int clockInk = 0;
    // Counted over the whole display image; a test resets it before each run.
    int displayTextInk = 0; // display pixels in the text colour when Esc was pressed
    bool promptersKeyboard = false;
};

TEST_F(EditorPrompterTest, StartButtonRunsTheScriptAndEscBringsTheEditorBackAtTheStopLine)
{
    const QString text = script(120);
    scenario = [&](Form1& e) {
        editor = &e;
        QTest::keyClicks(e.rtb1->viewport(), QStringLiteral("Line 1"));
        e.rtb1->doc().replaceSelection(text.mid(6));
        ASSERT_EQ(e.rtb1->doc().text(), text);
        // Typing marks the script changed, as it does for any edit made in the editor.
        EXPECT_EQ(state.editor.ScriptDirty, 1);
        state.editor.ScriptDirty = 0; // as if just saved: the run must not mark it changed

        driveRun(800);
        QTest::mouseClick(e.StartButton, Qt::LeftButton, {}, QPoint(20, 10));
        // Fewer than five lines from the top after 800 steps is taken as no scrolling at all.
        ASSERT_GT(topLine, 4) << "the script did not scroll";
        // The Start button always runs from the top, whatever the caret.
        EXPECT_EQ(state.run.StartFromCursor, 0);
        expectEditorBackAt(topLine - 1, text);
    };
    runProgram(fake.platform, state, start);
    ASSERT_NE(editor, nullptr);
}

TEST_F(EditorPrompterTest, F1RunsFromTheTopAndF2FromTheCaretsLineInOneSession)
{
    const QString text = script(120);
    scenario = [&](Form1& e) {
        editor = &e;
        e.rtb1->doc().replaceSelection(text);
        state.editor.ScriptDirty = 0;
        platform::RichText& doc = e.rtb1->doc();

        // F1 from the middle of the script still starts at its first line.
        doc.setSelStart(doc.lineIndex(50) + 3);
        driveRun(200);
        pressKey(Qt::Key_F1);
        EXPECT_EQ(state.run.StartFromCursor, 0);
        ASSERT_GT(topLine, 1);
        ASSERT_LT(topLine, 40);
        expectEditorBackAt(topLine - 1, text);
        prompter::Form4* first = session.form4.get();

        // F2 from the caret's line; leaving at once stops where the run started.
        doc.setSelStart(doc.lineIndex(60) + 5);
        driveRun(0);
        pressKey(Qt::Key_F2);
        EXPECT_EQ(state.run.StartFromCursor, 1);
        // StartLine is the caret's 0-based line; topLine is 1-based, so the same line shows as 61.
        EXPECT_EQ(state.run.StartLine, 60);
        EXPECT_NE(session.form4.get(), first); // a fresh window for every run
        EXPECT_EQ(topLine, 61);
        expectEditorBackAt(60, text);

        // F2 again, now scrolling on from there.
        doc.setSelStart(doc.lineIndex(70));
        driveRun(400);
        pressKey(Qt::Key_F2);
        ASSERT_GT(topLine, 72);
        expectEditorBackAt(topLine - 1, text);
    };
    runProgram(fake.platform, state, start);
    ASSERT_NE(editor, nullptr);
}

TEST_F(EditorPrompterTest, AnEmptyEditorStartsNothing)
{
    scenario = [&](Form1& e) {
        editor = &e;
        pressKey(Qt::Key_F1);
        pressKey(Qt::Key_F2);
        QTest::mouseClick(e.StartButton, Qt::LeftButton, {}, QPoint(20, 10));
        // No prompter window is made for an empty script, whichever of the three ways is tried.
        EXPECT_EQ(session.form4, nullptr);
        EXPECT_TRUE(e.isVisible());
    };
    runProgram(fake.platform, state, start);
    ASSERT_NE(editor, nullptr);
}

// The operator's most ordinary course with the program's own colours (white
// text on black): empty the editor, type a new script, start; and a script
// whose text has no colour of its own (as other programs write it), which
// prints in the text colour as the editor shows it.
TEST_F(EditorPrompterTest, TypedAndColourlessTextShowsOnThePrompterInTheTextColour)
{
    scenario = [&](Form1& e) {
        editor = &e;
        // 16777215 is 0xFFFFFF, white; 0 is black.
        ASSERT_EQ(state.settings.TextColor, 16777215);
        ASSERT_EQ(state.settings.ScreenColor, 0);
        platform::RichText& doc = e.rtb1->doc();
        auto startAndLeave = [&] {
            state.editor.ScriptDirty = 0;
            displayTextInk = 0;
            driveRun(0);
            pressKey(Qt::Key_F1);
            EXPECT_EQ(topLine, 1);
            EXPECT_TRUE(e.isVisible());
        };

        doc.replaceSelection(script(3));
        // Ctrl+A and Delete empty the editor before the new lines are typed.
        QTest::keyClick(e.rtb1->viewport(), Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_Delete);
        ASSERT_EQ(doc.text(), QString());
        for (const QString& line : {QStringLiteral("A new script"), QStringLiteral("typed after clearing"),
                                    QStringLiteral("and a third line")}) {
            QTest::keyClicks(e.rtb1->viewport(), line);
            pressKey(Qt::Key_Return);
        }
        startAndLeave();
        // Over 2000 pixels exactly in the text colour means the text was printed in it, not in
        // some other colour.
        EXPECT_GT(displayTextInk, 2000) << "the typed text did not print in the text colour";

        ASSERT_TRUE(doc.setTextRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                                   "\\pard\\f0\\fs52 A script without colours\\par of its own\\par}"));
        // The editor must not add a colour table, or the text would no longer be colourless.
        ASSERT_FALSE(doc.textRtf().contains("\\colortbl"));
        startAndLeave();
        EXPECT_GT(displayTextInk, 2000) << "colourless text did not print in the text colour";
    };
    runProgram(fake.platform, state, start);
    ASSERT_NE(editor, nullptr);
}

} // namespace

// A timed run from the editor: Start, Space on the display, the script
// scrolls in at its timed pace, Esc, and the editor is back at the line the
// display showed at its top. Normal and mirrored timed windows.
TEST_F(EditorPrompterTest, TimedDisplayRunsTheTimedWindowsFromTheEditor)
{
    const QString text = script(120);
    scenario = [&](Form1& e) {
        editor = &e;
        e.rtb1->doc().replaceSelection(text);
        state.editor.ScriptDirty = 0;
        // displayMode 1 is expected to give the mirrored timed window, 0 the normal one.
        for (int displayMode : {0, 1}) {
            SCOPED_TRACE(displayMode);
            state.settings.TimedDisplay = 1;
            state.settings.DisplayMode = std::int16_t(displayMode);
            state.settings.TimedDisplaySeconds = 60;
            topLine = -1;
            // `mirrored` starts opposite to the expected value, so the check after the run fails
            // unless the callback read it from the window.
            bool mirrored = !displayMode, started = false, keyboard = false, done = false;
            fake.eventPump.onEveryPass([&](int) {
                prompter_timed::TimedWindow* f = session.timed.get();
                // Waits until the timed window has both a run and its input ready before sending
                // keys.
                if (done || !f || !f->run() || !f->input())
                    return;
                RunVariables& run = state.run;
                if (!started && run.RunState == 3) {
                    started = true;
                    editorHiddenDuringRun = !editor->isVisible();
                    QApplication::processEvents();
                    keyboard = QApplication::activeWindow() == f && f->displayView()->hasFocus();
                    mirrored = f->mirrored();
                    // Space starts the timed scroll; `started` keeps it from being pressed again.
                    QTest::keyClick(f->displayView(), Qt::Key_Space);
                    return;
                }
                if (started && f->run()->steps() >= 1500) {
                    done = true;
                    // Same top-row sum as pressEscape, with the timed window's display height.
                    const std::int64_t topRow = run.CurrentRow - f->layout().displayHeight + 20;
                    topLine = f->tables().row(std::max<std::int64_t>(0, topRow)).line;
                    QTest::keyClick(f->displayView(), Qt::Key_Escape);
                }
            });
            QTest::mouseClick(e.StartButton, Qt::LeftButton, {}, QPoint(20, 10));
            fake.eventPump.onEveryPass({});
            EXPECT_EQ(mirrored, displayMode == 1);
            EXPECT_TRUE(editorHiddenDuringRun);
            EXPECT_TRUE(keyboard);
            ASSERT_GT(topLine, 2) << "the script did not scroll";
            const platform::RichText& doc = e.rtb1->doc();
            EXPECT_TRUE(e.isVisible());
            EXPECT_FALSE(session.timed->isVisible());
            // A timed run never makes a Form4.
            EXPECT_EQ(session.form4, nullptr);
            EXPECT_EQ(state.run.StopLine, topLine - 1);
            EXPECT_EQ(e.rtb1->firstVisibleLine(), topLine - 1);
            EXPECT_EQ(doc.selStart(), doc.lineIndex(topLine - 1));
            EXPECT_EQ(doc.text(), text);
            EXPECT_EQ(state.editor.SuppressEditorEvents, 0);
            EXPECT_EQ(state.run.ExitRequest, 0);
        }
    };
    runProgram(fake.platform, state, start);
    ASSERT_NE(editor, nullptr);
}

namespace {

// The prompter window of the run under way, whichever it is.
prompter::PrompterWindowBase* runWindow(PrompterSession& s)
{
    // Checked in this order, the first window that is set is returned; null if there is none.
    for (prompter::PrompterWindowBase* w : std::initializer_list<prompter::PrompterWindowBase*>{
             s.form4.get(), s.form20.get(), s.timed.get()})
        if (w)
            return w;
    return nullptr;
}

} // namespace

// A prompter window closed from outside (the window manager, Alt+F4, a
// taskbar): the run ends as Esc ends it and the editor comes back with its
// unsaved text at the stop line, for every window, the speaker's too, in
// every state of the run. No window of the program is left without the editor.
TEST_F(EditorPrompterTest, APrompterWindowClosedFromOutsideEndsTheRunAndTheEditorComesBack)
{
    enum class State { Waiting, Running, Paused, AtTheEnd };
    struct Window {
        const char* name;
        // Display mode 4 is the mode with a speaker window; closeSpeaker closes that window
        // instead of the display.
        int displayMode, timed;
        bool closeSpeaker;
    } const windows[] = {
        {"Form4", 0, 0, false},         {"Form4, two displays", 4, 0, false},
        {"SpeakerScriptM", 4, 0, true}, {"Form20", 1, 0, false},
        {"Form22", 0, 1, false},        {"Form22's SpeakerScriptM", 4, 1, true},
        {"Form25", 1, 1, false},
    };
    const struct {
        const char* name;
        State state;
    } states[] = {{"waiting", State::Waiting}, {"running", State::Running}, {"paused", State::Paused},
                  {"at the end", State::AtTheEnd}};
    const QString longScript = script(120), shortScript = script(3);
    scenario = [&](Form1& e) {
        editor = &e;
        // Two monitors, so the modes that use a second display have one.
        fake.screens.setMonitors({{0, 0, 1024, 768}, {1024, 0, 2304, 1024}});
        platform::RichText& doc = e.rtb1->doc();
        for (const Window& w : windows) {
            for (const auto& s : states) {
                // A timed window has no pause: Start and Reset only.
                if (w.timed && s.state == State::Paused)
                    continue;
                SCOPED_TRACE(std::string(w.name) + ", " + s.name);
                // The short script reaches its end quickly, or shows whole at once with
                // EndOnScreen set.
                const QString text = s.state == State::AtTheEnd ? shortScript : longScript;
                doc.setText(text);
                state.editor.ScriptDirty = 1; // typed and not saved
                state.settings.DisplayMode = std::int16_t(w.displayMode);
                state.settings.TimedDisplay = std::int16_t(w.timed);
                state.settings.TimedDisplaySeconds = 60;

                // This topLine hides the fixture's field; it is read only inside this case.
                int passes = 0, topLine = -1;
                bool closed = false, started = false, speakerShown = false;
                std::optional<bool> closeAccepted;
                fake.eventPump.onEveryPass([&](int) {
                    prompter::PrompterWindowBase* f = runWindow(session);
                    // The first nine passes are left to the run's start.
                    if (closed || !f || !f->run() || ++passes < 10)
                        return;
                    RunVariables& run = state.run;
                    const bool timed = session.timed != nullptr;
                    const std::int64_t steps = f->run()->steps();
                    const bool endOnScreen = f->run()->EndOnScreen == 1;
                    // In every state but Waiting, Space first starts the run, unless the whole
                    // script is on screen already.
                    if (s.state != State::Waiting && !started && !endOnScreen) {
                        started = true;
                        QTest::keyClick(f->displayView(), Qt::Key_Space);
                        return;
                    }
                    switch (s.state) {
                    case State::Waiting:
                        break;
                    case State::Running:
                        if (steps < 200)
                            return;
                        break;
                    case State::Paused:
                        if (steps < 200)
                            return;
                        // Once scrolling (RunState 0), Space pauses; a later pass with RunState no
                        // longer 0 goes on to the close.
                        if (run.RunState == 0) {
                            QTest::keyClick(f->displayView(), Qt::Key_Space);
                            return;
                        }
                        break;
                    case State::AtTheEnd:
                        // Scrolled to the end, or shown whole at once: the run waits.
                        if (!endOnScreen && (steps == 0 || run.RunState != (timed ? 3 : 1)))
                            return;
                        break;
                    }
                    closed = true;
                    speakerShown = f->speaker() && f->speaker()->isVisible();
                    // Each kind of window keeps its display height in its own layout.
                    const int H = timed ? session.timed->layout().displayHeight
                                        : session.form4   ? session.form4->layout().display.height()
                                                          : session.form20->layout().text.displayHeight;
                    const std::int64_t topRow = run.CurrentRow - H + 20;
                    topLine = f->run()->EndOnScreen ? 0 : f->tables().row(std::max<std::int64_t>(0, topRow)).line;
                    QWidget* target = w.closeSpeaker ? static_cast<QWidget*>(f->speaker()) : f;
                    ASSERT_NE(target, nullptr);
                    ASSERT_NE(target->windowHandle(), nullptr);
                    // Closes through the window handle, as the window manager would; the result is
                    // recorded for the check below.
                    closeAccepted = target->windowHandle()->close();
                });
                pressKey(Qt::Key_F1);
                fake.eventPump.onEveryPass({});

                ASSERT_TRUE(closed) << "the run never reached the state";
                // The window refuses the close itself and goes away only as the run ends.
                EXPECT_EQ(closeAccepted, std::optional<bool>(false)) << "the window goes with the run, not before";
                EXPECT_EQ(speakerShown, w.displayMode == 4);
                prompter::PrompterWindowBase* f = runWindow(session);
                ASSERT_NE(f, nullptr);
                EXPECT_FALSE(f->isVisible());
                EXPECT_EQ(f->speaker(), nullptr);
                EXPECT_TRUE(e.isVisible());
                std::vector<QWidget*> shown;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible())
                        shown.push_back(top);
                EXPECT_EQ(shown, std::vector<QWidget*>{&e}) << "only the editor is left";
                // topLine is 1-based; the stop line is 0-based and never below 0.
                const int line = std::max(0, topLine - 1);
                EXPECT_EQ(state.run.StopLine, line);
                EXPECT_EQ(doc.selStart(), doc.lineIndex(line));
                EXPECT_EQ(doc.text(), text);
                EXPECT_EQ(state.editor.ScriptDirty, 1) << "still unsaved";
                EXPECT_EQ(state.run.ExitRequest, 0);
                EXPECT_EQ(session.handOver.RunActive, 0);

                // The program goes on: the next run starts and Esc ends it.
                int again = 0;
                // A second run proves the program still works: Esc is pressed on the tenth pass
                // with a visible run window.
                fake.eventPump.onEveryPass([&](int) {
                    prompter::PrompterWindowBase* next = runWindow(session);
                    if (next && next->isVisible() && next->run() && ++again == 10)
                        QTest::keyClick(next->displayView(), Qt::Key_Escape);
                });
                pressKey(Qt::Key_F1);
                fake.eventPump.onEveryPass({});
                EXPECT_GE(again, 10);
                EXPECT_TRUE(e.isVisible());
                // runWindow may return a window of the run just ended; it must be hidden too.
                EXPECT_FALSE(runWindow(session)->isVisible());
            }
        }
    };
    runProgram(fake.platform, state, start);
    ASSERT_NE(editor, nullptr);
}
