/*
 * Drives the timed prompter windows end to end through StartPrompter on a fake platform, with fake
 * displays, a fake clock and an event pump whose per-pass hooks act as the operator.
 * TimedWindowFixture fills the settings and the editor. Its start() builds a Form25 or Form22 for
 * each window StartPrompter asks for, runs the test's during callback on it and then calls Load.
 * The hooks press keys and read captions, clocks, focus and surface pixels while the run goes on.
 * The assertions after start() returns check what the run left in the settings, the run variables
 * and the editor.
 */
#include "platform/richedit/richedit.h"
#include "platform/richedit/richtext.h"
#include "prompter/speaker_script.h"
#include "prompter/start_prompter.h"
#include "prompter/up_down.h"
#include "prompter_timed/timed_window.h"
#include "tests/support/fake_platform.h"
#include "tests/support/numbered_script.h"
#include "tests/support/scroll_bar_clicks.h"
#include "tests/support/window_rig.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace prompter;
using prompter_timed::TimedWindow;

namespace {

QString script(int lines)
{
    return testsupport::numberedScript(lines, QStringLiteral(" of the script"));
}

// Sends a plain key press straight to the widget with sendEvent, so its handler has run by the
// time key returns and callers can check the effects on the next line.
void key(QWidget* w, int qtKey)
{
    QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// One fixture serves one run: form is the form built for the latest window, and windows lists, in
// order, every window StartPrompter asked for.
struct TimedWindowFixture : testsupport::WindowRig {
    std::unique_ptr<TimedWindow> form;
    std::vector<PrompterWindow> windows;

    // Timed display is on with a zero duration, scroll speed 200 and the cue arrow on; lines sets
    // the script length and is 30 unless given.
    TimedWindowFixture(int displayMode, bool secondMonitor, int lines = 30)
    {
        const int width = 1024, height = 768;
        // Both displays are 1024 by 768; secondMonitor decides whether a second one is faked,
        // which display mode 4 needs, as the Display 2 case below shows.
        testsupport::fakeDisplays(fp, width, height, secondMonitor);
        orvello::Settings& s = state.settings;
        s.DisplayMode = std::int16_t(displayMode);
        s.TimedDisplay = 1;
        s.TimedDisplaySeconds = 0; // raised to 10
        s.ScrollSpeed = 200;
        s.ShowCueArrow = 1;
        testsupport::prompterBasics(state, editor, width, height);
        editor.doc().setText(script(lines));
        fp.eventPump.setPassLimit(200000);
    }

    void start(const std::function<void(TimedWindow&)>& during)
    {
        RichEditBox box(editor);
        StartPrompter({state, box, appearance, handOver, fp.eventPump, [&](PrompterWindow w) {
                           windows.push_back(w);
                           // The previous form is destroyed before the next one is built, so at
                           // most one timed window exists at a time and form always holds the
                           // latest.
                           form.reset();
                           Form4Context ctx = context();
                           if (w == PrompterWindow::Form25)
                               form = std::make_unique<prompter_timed::Form25>(ctx);
                           else
                               form = std::make_unique<prompter_timed::Form22>(ctx);
                           // during runs before Load, so the hooks and setting changes it makes
                           // are already in place when the form loads.
                           during(*form);
                           form->Load();
                       }});
    }
};

// Strip row stripY from the copy offset on, as display row y shows it.
void expectRowFromStrip(TimedWindow& f, int y, int stripY, bool mirrored)
{
    // Compares every column of display row y with strip row stripY starting at offsetX; when
    // mirrored, display column W-1-x holds strip column offset+x, so with W = 800 the first copied
    // strip pixel shows at column 799.
    const int W = f.Picture1.width();
    const int offset = f.run()->strip().offsetX;
    for (int x = 0; x < W; ++x) {
        const int dx = mirrored ? W - 1 - x : x;
        ASSERT_EQ(f.Picture1.pixel(dx, y), f.Picture2.pixel(offset + x, stripY)) << x;
    }
}

} // namespace

// From the editor to a timed run and back: Start with Space, the script
// scrolls in and ends after the set duration, Esc returns to the editor.
TEST(TimedEndToEnd, RunsToTheEndInTheSetDurationAndBack)
{
    // Each case pairs a display arrangement with the window it must open and whether turbo
    // scrolling is on; modes 0 and 4 open Form22 and mode 1 opens Form25.
    struct Case {
        int displayMode;
        bool secondMonitor;
        PrompterWindow window;
        bool turbo;
    };
    for (const Case c : {Case{0, false, PrompterWindow::Form22, false}, Case{4, true, PrompterWindow::Form22, false},
                         Case{1, false, PrompterWindow::Form25, false}, Case{0, false, PrompterWindow::Form22, true},
                         Case{1, false, PrompterWindow::Form25, true}}) {
        SCOPED_TRACE(testing::Message() << "display mode " << c.displayMode << (c.turbo ? ", turbo" : ""));
        TimedWindowFixture w(c.displayMode, c.secondMonitor);
        w.state.settings.TurboScroll = c.turbo ? 1 : 0;
        // startedAt and endedAt stay -1 until they are set, and the hook uses them to tell which
        // phase of the run it is in.
        std::int64_t startedAt = -1, endedAt = -1;
        bool checkedMidRun = false, hidden = false;
        QString captionWhileScrolling, captionAtEnd, elapsedAtEnd, remainingAtEnd;
        bool barHiddenWhileScrolling = false, barShownAtEnd = false;
        w.start([&](TimedWindow& f) {
            // Runs on every pump pass; nothing happens until the form has both its run and its
            // input, so passes made during loading are skipped.
            w.fp.eventPump.onEveryPass([&](int) {
                orvello::RunVariables& run = w.state.run;
                if (!f.run() || !f.input())
                    return;
                // RunState reads 3 both while the run waits for Start and after it has ended, and
                // startedAt < 0 picks the first of the two; Space starts the run, so RunState must
                // read 0 right after the synchronous key press.
                if (startedAt < 0 && run.RunState == 3) {
                    hidden = !w.editorShown;
                    startedAt = w.fp.clock.now();
                    key(f.displayView(), Qt::Key_Space);
                    EXPECT_EQ(run.RunState, 0);
                    // Mirrored forms hide the Start button, as checked two lines below, so for
                    // them a visible Reset button is recorded as the caption "Reset".
                    captionWhileScrolling = f.mirrored() ? (f.resetButton()->isVisible() ? "Reset" : "")
                                                         : f.startButton()->control().Caption();
                    barHiddenWhileScrolling = !f.durationBar()->isVisible();
                    EXPECT_EQ(f.mirrored(), !f.startButton()->isVisible());
                    return;
                }
                // Runs once, at step 400: the row 10 pixels above the display's bottom edge must
                // match the strip row of the current script row, and the display must carry text.
                if (!checkedMidRun && f.run()->steps() == 400) {
                    checkedMidRun = true;
                    const int H = f.layout().displayHeight;
                    const int stripY = f.tables().row(run.CurrentRow).stripY;
                    expectRowFromStrip(f, H - 10, stripY, f.mirrored());
                    int ink = 0;
                    // Samples every second row and column, leaving 10 pixels at the top and
                    // bottom; more than 500 non-background pixels shows several rows of text
                    // rather than a blank screen.
                    for (int y = 10; y < H - 10; y += 2)
                        for (int x = 0; x < f.Picture1.width(); x += 2)
                            ink += f.Picture1.pixel(x, y) != f.Picture1.background();
                    EXPECT_GT(ink, 500);
                    // Where a speaker view exists it must be the same size as the display and its
                    // left-right mirror: speaker column width-1-x equals display column x, sampled
                    // every fifth row and third column.
                    if (f.speaker()) {
                        const platform::Surface& s = f.speaker()->Picture1;
                        ASSERT_EQ(s.size(), f.Picture1.size());
                        for (int y = 10; y <= H - 10; y += 5)
                            for (int x = 0; x < s.width(); x += 3)
                                ASSERT_EQ(s.pixel(s.width() - 1 - x, y), f.Picture1.pixel(x, y)) << x << "," << y;
                    }
                }
                // The second time RunState reads 3, after startedAt is set, marks the end; the
                // clocks and controls are read before Escape leaves for the editor.
                if (endedAt < 0 && startedAt >= 0 && run.RunState == 3) {
                    endedAt = w.fp.clock.now();
                    captionAtEnd = f.mirrored() ? (f.resetButton()->isVisible() ? "Reset" : "")
                                                : f.startButton()->control().Caption();
                    barShownAtEnd = f.durationBar()->isVisible();
                    elapsedAtEnd = f.elapsedShown();
                    remainingAtEnd = f.remainingShown();
                    key(f.displayView(), Qt::Key_Escape);
                }
            });
        });
        // Each case opens exactly one window, the one its display mode calls for.
        ASSERT_EQ(w.windows, std::vector<PrompterWindow>{c.window});
        // Turbo scrolling moves in steps of 2, otherwise in steps of 1.
        EXPECT_EQ(w.state.run.ScrollStep, c.turbo ? 2 : 1);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(checkedMidRun);
        EXPECT_EQ(w.state.settings.TimedDisplaySeconds, 10);
        // The run leaves ScrollSpeed at 55, not the 200 the fixture set.
        EXPECT_EQ(w.state.settings.ScrollSpeed, 55);
        ASSERT_GE(endedAt, 0);
        // The clock counts kCounterFrequency ticks per second, so the tick difference divided by
        // it must come to 10 seconds, give or take 0.1.
        EXPECT_NEAR(double(endedAt - startedAt) / platform::Clock::kCounterFrequency, 10, 0.1);
        EXPECT_EQ(captionWhileScrolling, "Reset");
        EXPECT_EQ(captionAtEnd, "Reset");
        EXPECT_TRUE(barHiddenWhileScrolling);
        EXPECT_TRUE(barShownAtEnd);
        // The last re-plan rounds to a millisecond: the clock may fall just short.
        EXPECT_TRUE(elapsedAtEnd == "00:10" || elapsedAtEnd == "00:09") << elapsedAtEnd.toStdString();
        EXPECT_EQ(remainingAtEnd, "00:00");
        // Once back in the editor, the form's elapsed clock reads 00:00 again.
        EXPECT_EQ(w.form->elapsedShown(), "00:00");
        // Back in the editor at the line at the top edge when it ended.
        EXPECT_TRUE(w.editorShown);
        EXPECT_FALSE(w.form->isVisible());
        const int lines = w.editor.doc().lineCount();
        // StartPrompter leaves StopLine counted from 0.
        EXPECT_GT(w.state.run.StopLine, 1);
        // StopLine lies between 2 and two lines short of the end, and the editor selection starts
        // at the start of that line.
        EXPECT_LE(w.state.run.StopLine, lines - 2);
        EXPECT_EQ(w.editor.doc().selStart(), w.editor.doc().lineIndex(int(w.state.run.StopLine)));
        EXPECT_EQ(w.state.run.ExitRequest, 0);
    }
}

// Covers two early exits: Escape before Start is ever pressed, and display mode 4 with no second
// monitor.
TEST(TimedEndToEnd, LeaveBeforeStartAndMissingDisplay2)
{
    {
        TimedWindowFixture w(0, false);
        w.start([&](TimedWindow& f) {
            // Escape comes at pump pass 40, before any Space, so the run takes no steps and
            // StopLine stays 0.
            w.fp.eventPump.at(40, [&] { key(f.displayView(), Qt::Key_Escape); });
        });
        EXPECT_EQ(w.state.run.StopLine, 0);
        EXPECT_EQ(w.form->run()->steps(), 0);
        EXPECT_TRUE(w.editorShown);
        // The first screen shows only the script's first row at the bottom.
        const platform::Surface& d = w.form->Picture1;
        int inkRows = 0;
        // The break after the first inked pixel counts each inked row only once, so at most one
        // row may hold ink, and only the row 10 pixels above the bottom.
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x)
                if (d.pixel(x, y) != d.background()) {
                    ++inkRows;
                    EXPECT_EQ(y, d.height() - 10);
                    break;
                }
        EXPECT_LE(inkRows, 1);
    }
    {
        // Mode 4 without a second display brings up a single dialog titled Display 2 Not
        // Available; the form gets no run, and with StartFromCursor set the editor caret lands on
        // StartLine 7.
        TimedWindowFixture w(4, false);
        w.state.run.StartFromCursor = 1;
        w.state.run.StartLine = 7;
        w.start([](TimedWindow&) {});
        ASSERT_EQ(w.fp.dialogs.asked().size(), 1u);
        EXPECT_EQ(w.fp.dialogs.asked()[0].title, QStringLiteral("Display 2 Not Available"));
        EXPECT_EQ(w.editor.doc().selStart(), w.editor.doc().lineIndex(7));
        EXPECT_TRUE(w.editorShown);
        EXPECT_EQ(w.form->run(), nullptr);
    }
}

// Runs once normal and once mirrored: it starts in full screen, leaves full screen, sets the
// duration, starts the run, resets it after 50 steps and leaves from the next pass's Start screen.
TEST(TimedEndToEnd, ResetDurationBarAndFullScreen)
{
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        TimedWindowFixture w(mirrored ? 1 : 0, false);
        w.state.settings.FullScreenMode = 1;
        // phase goes 0, 1, 2, 3 and is -1 while a step's handlers run, because they pump events
        // that call this hook again, and the step must not start over inside itself.
        int phase = 0, pumpsInPass2 = 0;
        QPoint laidOut, fullScreenPos;
        w.start([&](TimedWindow& f) {
            w.fp.eventPump.onEveryPass([&](int) {
                orvello::RunVariables& run = w.state.run;
                if (!f.input())
                    return;
                if (phase == 0) {
                    phase = -1; // the handlers below pump events themselves
                    // Full screen: no strip, the display moved by (±10, 20).
                    EXPECT_FALSE(f.exitButton()->isVisible());
                    fullScreenPos = f.displayView()->pos();
                    // With controls shown, the display sits 10 pixels left of where full screen
                    // puts it (right when mirrored) and 20 pixels up; in full screen it sits at
                    // layout().display's top-left, as checked after the run.
                    laidOut = f.layout().display.topLeft() - QPoint(mirrored ? -10 : 10, 20);
                    key(f.displayView(), Qt::Key_F10);
                    EXPECT_EQ(f.displayView()->pos(), laidOut);
                    EXPECT_TRUE(f.exitButton()->isVisible());
                    EXPECT_TRUE(f.durationBar()->isVisible());
                    // Seen through the glass the mirrored bar runs from 3599 at its left
                    // end to 10 at its right; the normal one the other way round.
                    testsupport::expectClicksMoveTheThumbTheirWay(*f.durationBar(), mirrored ? 3599 : 10,
                                                                  mirrored ? 10 : 3599);
                    // The duration bar: 125 s shows 02:05 and is the next run's duration.
                    f.durationBar()->setValue(125);
                    EXPECT_EQ(f.durationShown(), "02:05");
                    EXPECT_EQ(w.state.settings.TimedDisplaySeconds, 125);
                    // A click elsewhere gives the keys back to the display, once
                    // the control clicked is done with it.
                    f.durationBar()->setFocus();
                    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                        Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(f.durationBar(), &release);
                    EXPECT_EQ(f.focusWidget(), f.durationBar());
                    // Focus goes back to the display through a queued meta call, so it moves only
                    // once the form's posted MetaCall events are delivered.
                    QCoreApplication::sendPostedEvents(&f, QEvent::MetaCall);
                    EXPECT_EQ(f.focusWidget(), f.displayView());
                    // A click on the display starts the run.
                    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                                      Qt::RightButton, Qt::NoModifier);
                    // A right-button press counts as well, and RunState reads 0 right after it.
                    QApplication::sendEvent(f.displayView(), &press);
                    EXPECT_EQ(run.RunState, 0);
                    phase = 1;
                } else if (phase == 1 && f.run()->steps() == 50) {
                    // After 50 steps, Space resets the run, and ExitRequest must read 3 right
                    // after the key.
                    phase = -1;
                    key(f.displayView(), Qt::Key_Space); // Reset
                    EXPECT_EQ(run.ExitRequest, 3);
                    phase = 2;
                } else if (phase == 2 && run.RunState == 3 && f.pacing().passes() == 2 && ++pumpsInPass2 == 2) {
                    // The pass's first pump comes before its first screen.
                    phase = -1;
                    // On the second pass the run waits for Start again: Start is visible, its
                    // caption reads Start (when mirrored, Reset is hidden) and the elapsed clock
                    // is back to zero.
                    EXPECT_TRUE(f.pacing().awaitingStart());
                    EXPECT_TRUE(f.startButton()->isVisible());
                    if (mirrored)
                        EXPECT_FALSE(f.resetButton()->isVisible());
                    else
                        EXPECT_EQ(f.startButton()->control().Caption(), "Start");
                    EXPECT_EQ(f.elapsedShown(), "00:00");
                    key(f.displayView(), Qt::Key_F9); // cue strip off
                    EXPECT_FALSE(f.cueStripView()->isVisible());
                    key(f.displayView(), Qt::Key_Escape);
                    phase = 3;
                }
            });
        });
        // phase 3 shows every step ran; the F10 and F9 presses are stored as FullScreenMode 0 and
        // ShowCueArrow 0, and the 125 seconds stay after the run.
        EXPECT_EQ(phase, 3);
        EXPECT_EQ(w.state.settings.FullScreenMode, 0);
        EXPECT_EQ(w.state.settings.ShowCueArrow, 0);
        EXPECT_EQ(w.state.settings.TimedDisplaySeconds, 125);
        EXPECT_EQ(fullScreenPos, w.form->layout().display.topLeft());
    }
}

// Checks the mirrored clock copies at pass 60 with a 90-second duration, then the clock caption
// colour on a white script background.
TEST(TimedEndToEnd, MirroredClocksDurationAndCaptionColours)
{
    {
        TimedWindowFixture w(1, false);
        w.state.settings.TimedDisplaySeconds = 90;
        w.start([&](TimedWindow& f) {
            w.fp.eventPump.at(60, [&] {
                // Sources drawn normally, copies mirrored ending 7 pixels left of the right edge.
                EXPECT_EQ(f.durationShown(), "01:30");
                for (const auto& [source, copy] : {std::pair{&f.Picture5, &f.Picture4},
                                                   std::pair{&f.elapsedsource, &f.ElapsedTime}}) {
                    // Each copy must be its source flipped left to right: source column sx lands
                    // at cw-8-sx, so sx 0 lands 7 pixels in from the right edge; more than 20
                    // inked pixels keeps two blank surfaces from passing the check.
                    const int cw = copy->width();
                    int ink = 0;
                    for (int y = 0; y < copy->height(); ++y)
                        for (int sx = 0; sx <= cw - 8; ++sx) {
                            ASSERT_EQ(copy->pixel(cw - 8 - sx, y), source->pixel(sx, y)) << sx << "," << y;
                            ink += source->pixel(sx, y) != source->background();
                        }
                    EXPECT_GT(ink, 20);
                }
                // The cue strip is right of the text and its arrow points left.
                EXPECT_EQ(f.cueStripView()->x(), f.layout().display.right() + 1);
                // Column 37 of the cue strip surface, at the row given by the arrow control's
                // value, must hold ink.
                EXPECT_NE(f.Picture3.pixel(37, f.cueArrowControl()->value()), f.Picture3.background());
                key(f.displayView(), Qt::Key_Escape);
            });
        });
    }
    {
        // A white script background turns the clock captions black.
        TimedWindowFixture w(0, false);
        w.editor.doc().setBackColor(platform::colors::white);
        w.start([&](TimedWindow& f) {
            w.fp.eventPump.at(60, [&] {
                QLabel* caption = nullptr;
                // The Elapsed: caption is found by its text among the form's child labels.
                for (QLabel* l : f.findChildren<QLabel*>())
                    if (l->text() == "Elapsed:")
                        caption = l;
                ASSERT_NE(caption, nullptr);
                EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::black));
                key(f.displayView(), Qt::Key_Escape);
            });
        });
        EXPECT_TRUE(w.editorShown);
    }
}
