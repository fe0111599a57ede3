/*
 * Runs the whole program on fakes with the mirrored display chosen in its settings file. It checks
 * that Start opens the mirrored window, scrolls and, on Esc, returns to the editor at the stop
 * line, and that full screen with a hand controller confines and releases the pointer. It also
 * checks the yes/no question window's answers and button looks. The fixture writes settings,
 * optionally altered by `configure`, before the program starts, and a test sets `scenario` and
 * calls `driveRun` before clicking Start. This is needed because the pass hook does its checks
 * inside the run and the assertions read what it recorded once the run has left.
 */
#include "app/editor_prompter.h"

#include "platform/numbers.h"
#include "platform/richedit/richedit.h"
#include "prompter_mirrored/form20.h"
#include "prompter_mirrored/form6.h"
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
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace orvello;
using prompter_mirrored::Form20;

namespace {

QString script(int lines)
{
    return testsupport::numberedScript(lines);
}

// Columns of a surface that hold anything but its background.
std::pair<int, int> inkColumns(const platform::Surface& s, int top, int bottom)
{
    // Starting at width and -1 means a surface with no ink returns {width, -1}.
    int lo = s.width(), hi = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) != s.background()) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

// The whole program on fakes with the mirrored display chosen in the settings.
class MirroredRunTest : public testsupport::ProgramRig {
protected:
    void SetUp() override { prepare(); }

    void prepare()
    {
        QCursor::setPos(3000, 3000);
        ASSERT_TRUE(dir.isValid());
        testsupport::fakeProgramScreen(fake, 200000);
        Settings s = testsupport::programSettings(dir.path());
        // CueArrowTop is set far beyond the margin strip and ShowCueArrow off; the first test
        // expects the run to pull the cue position back to cueArrowMin and keep the strip hidden.
        s.DisplayMode = 1;
        s.CueArrowTop = 5000;
        s.ShowCueArrow = 0;
        // Runs after the defaults, so a subclass's values override them before the file is saved.
        if (configure)
            configure(s);
        ASSERT_TRUE(saveSettings(dir.path() + "/" + SettingsFileName, s));
        testsupport::startInDir(start, dir.path(), scenario);
        // Connects the prompter through `session`, which is where the tests later find form20 and
        // form4.
        start.prepareEditor = [this](Form1& editor) { connectPrompter(editor, fake.platform, state, session); };
        testsupport::clickStartWindowStart(fake);
    }
    // Settings of the run beyond the mirrored display, before the program starts.
    std::function<void(Settings&)> configure;

    void TearDown() override
    {
        // Clears the pass hook, whose lambdas capture this fixture, before restoring the working
        // directory.
        fake.eventPump.onEveryPass({});
        QDir::setCurrent(cwd);
    }

    // Starts the next run at once and presses Esc on the display after
    // `steps` steps, noting what the window showed then.
    void driveRun(int steps)
    {
        // Shared counters let the stored lambda keep its own state between passes.
        auto seen = std::make_shared<int>(0);
        auto done = std::make_shared<bool>(false);
        fake.eventPump.onEveryPass([this, steps, seen, done](int) {
            Form20* f = session.form20.get();
            // Does nothing until form20 exists with a run, and nothing after Esc was sent.
            if (*done || !f || !f->run())
                return;
            // Lets nine passes with a run go by before acting.
            if (++*seen < 10)
                return;
            // While the window waits for the start it records the editor's visibility and calls
            // `atStart`. When steps is above 0 it sets RunState to 0 and starts the elapsed clock,
            // which starts the scroll. With steps 0 nothing starts, and Esc follows in the same
            // pass.
            if (state.run.RunState == 3) {
                editorHiddenDuringRun = !editor->isVisible();
                if (atStart)
                    atStart(*f);
                if (steps > 0) {
                    state.run.RunState = 0;
                    f->run()->startElapsedClock();
                }
            }
            if (f->run()->steps() >= steps) {
                *done = true;
                const int H = f->layout().text.displayHeight;
                // The top text row is CurrentRow - H + 20, clamped at 0; its row map line is the
                // line at the top edge.
                topLine = f->tables().row(std::max<std::int64_t>(0, state.run.CurrentRow - H + 20)).line;
                // Ink is searched only over text rows 10 to H - 10; for the clock only the
                // rightmost ink column is kept.
                ink = inkColumns(f->Picture1, 10, H - 10);
                clockInk = inkColumns(f->elapsed.visible, 0, f->elapsed.visible.height()).second;
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(f->displayView(), &esc);
            }
        });
    }

    PrompterSession session;
    std::function<void(Form20&)> atStart; // once the window waits for the start
    Form1* editor = nullptr;
    int topLine = -1;
    bool editorHiddenDuringRun = false;
    std::pair<int, int> ink{-1, -1};
    int clockInk = -1;
};

} // namespace

TEST_F(MirroredRunTest, StartRunsTheMirroredWindowAndEscBringsTheEditorBackAtTheStopLine)
{
    const QString text = script(120);
    scenario = [&](Form1& e) {
        editor = &e;
        e.rtb1->doc().replaceSelection(text);
        state.editor.ScriptDirty = 0;
        driveRun(800);
        // The whole run, Esc included, happens inside this click through the pass hook, so the
        // checks below see its end state.
        QTest::mouseClick(e.StartButton, Qt::LeftButton, {}, QPoint(20, 10));

        ASSERT_NE(session.form20, nullptr) << "the mirrored display did not run";
        // Only the mirrored window ran; form4 was never made.
        EXPECT_EQ(session.form4, nullptr);
        Form20& f = *session.form20;
        const int W = f.layout().text.displayWidth;
        ASSERT_GT(topLine, 4) << "the script did not scroll";
        // Left-aligned lines start at the display's right edge and, being
        // short, stay clear of its left part.
        EXPECT_GT(ink.second, W - 40);
        EXPECT_GT(ink.first, W / 4);
        EXPECT_GT(clockInk, 0);
        // The cue position the settings file keeps fits the margin strip,
        // which this window shows empty and only on request.
        EXPECT_EQ(state.settings.CueArrowTop, f.layout().text.cueArrowMin);
        EXPECT_EQ(f.marginStripView()->isHidden(), state.settings.ShowCueArrow != 1);
        // The knob grows from the bar's left end.
        EXPECT_EQ(f.speedKnobView()->x(),
                  int(platform::nearestInt(float(23 + 0.8667 * state.settings.ScrollSpeed))));
        EXPECT_EQ(f.exitButtonView()->geometry(), QRect(0, 733, 68, 33));

        const platform::RichText& doc = e.rtb1->doc();
        EXPECT_TRUE(editorHiddenDuringRun);
        EXPECT_TRUE(e.isVisible());
        EXPECT_FALSE(f.isVisible());
        // The stop line, the editor's first visible line and its caret line are each one less than
        // the table line that was at the top edge.
        EXPECT_EQ(state.run.StopLine, topLine - 1);
        EXPECT_EQ(e.rtb1->firstVisibleLine(), topLine - 1);
        EXPECT_EQ(doc.selStart(), doc.lineIndex(topLine - 1));
        EXPECT_EQ(doc.text(), text);
        EXPECT_EQ(state.editor.ScriptDirty, 0);
        EXPECT_EQ(state.editor.SuppressEditorEvents, 0);
        EXPECT_EQ(state.run.ExitRequest, 0);
        EXPECT_EQ(session.handOver.RunActive, 0);
    };
    runProgram(fake.platform, state, start);
    ASSERT_NE(editor, nullptr);
}

TEST(Form6, EachButtonAnswersAndCloses)
{
    struct Case {
        bool yes;
        std::int16_t answer;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        orvello::ScreenMetrics screen;
        std::int16_t answer = -1;
        prompter_mirrored::Form6 question(screen, answer);
        vexel::VexelButton* button = c.yes ? question.Vexel2 : question.Vexel1;
        // Queued before showModal, so the click fires inside the modal loop; Vexel1 answers 0,
        // Vexel2 answers 1, and both close the window.
        QTimer::singleShot(0, button, [button] { emit button->Click(); });
        question.showModal(QRect(0, 0, 1024, 768));
        EXPECT_EQ(answer, c.answer);
        EXPECT_FALSE(question.isVisible());
        EXPECT_EQ(question.pos(), QPoint(258, 321));
    }
}

TEST(Form6, ButtonLooksFollowTheColourDepth)
{
    orvello::ScreenMetrics screen;
    // At 8 bits without high colour both buttons get a soft bevel, type 7 and scheme 2; at 32 bits
    // with high colour, scheme 3 and no soft bevel.
    screen.ColorDepth = 8;
    screen.HighColorDisplay = 0;
    std::int16_t answer = 0;
    prompter_mirrored::Form6 question(screen, answer);
    for (vexel::VexelButton* b : {question.Vexel1, question.Vexel2}) {
        EXPECT_TRUE(b->control().SoftBevel());
        EXPECT_EQ(b->control().ButtonType(), 7);
        EXPECT_EQ(b->control().ColorScheme(), 2);
    }
    screen.ColorDepth = 32;
    screen.HighColorDisplay = 1;
    prompter_mirrored::Form6 standard(screen, answer);
    EXPECT_EQ(standard.Vexel1->control().ColorScheme(), 3);
    EXPECT_FALSE(standard.Vexel1->control().SoftBevel());
}

class MirroredFullScreenTest : public MirroredRunTest {
protected:
    void SetUp() override
    {
        // Set before `prepare` so full screen, SpeedController 20 and a shown margin strip are in
        // the saved settings.
        configure = [](Settings& s) {
            s.FullScreenMode = 1;
            s.SpeedController = 20;
            s.ShowCueArrow = 1;
        };
        prepare();
    }
};

// Full screen with the USB trigger controller, from the caret's line: the
// controls stay hidden, the pointer is held inside the display at its
// shifted place and is free again after the run.
TEST_F(MirroredFullScreenTest, HandControllerHoldsThePointerInTheShiftedDisplayUntilTheExit)
{
    const QString text = script(120);
    bool checked = false;
    scenario = [&](Form1& e) {
        editor = &e;
        platform::RichText& doc = e.rtb1->doc();
        doc.replaceSelection(text);
        state.editor.ScriptDirty = 0;
        doc.setSelStart(doc.lineIndex(50) + 2);
        atStart = [&](Form20& f) {
            checked = true;
            const QRect d = f.layout().text.display;
            // The display is shifted 10 columns left of 19, and the margin strip shifts with it to
            // 974.
            EXPECT_EQ(d.topLeft(), QPoint(19 - 10, 20));
            EXPECT_EQ(f.displayView()->geometry(), d);
            EXPECT_FALSE(f.marginStripView()->isHidden());
            EXPECT_EQ(f.marginStripView()->geometry(), QRect(984 - 10, 20, 50, 732));
            const auto held = fake.cursor.confined();
            ASSERT_TRUE(held.has_value());
            // The confinement rectangle's right and bottom are left + width and top + height.
            EXPECT_EQ(*held, (platform::ScreenRect{d.left(), d.top(), d.left() + d.width(), d.top() + d.height()}));
            EXPECT_EQ(fake.cursor.shapeOf(*f.displayView()), platform::CursorShape::Hidden);
            for (QWidget* w : {f.exitButtonView(), f.controlBarView(), f.statusPanel(),
                               static_cast<QWidget*>(f.lineSlider())})
                EXPECT_TRUE(w->isHidden());
        };
        // With 0 steps, `atStart` runs and Esc is sent on the first acting pass.
        driveRun(0);
        QTest::keyClick(e.rtb1->viewport(), Qt::Key_F2);
        EXPECT_TRUE(checked);
        EXPECT_EQ(topLine, 51);
        // Once the run has left, the pointer is no longer confined.
        EXPECT_FALSE(fake.cursor.confined().has_value());
        EXPECT_EQ(state.settings.FullScreenMode, 1);
        EXPECT_EQ(state.run.StopLine, 50);
        EXPECT_EQ(e.rtb1->firstVisibleLine(), 50);
    };
    runProgram(fake.platform, state, start);
    ASSERT_NE(editor, nullptr);
}
