/*
 * Tests the prompter's start-up and its windows against fake or offscreen platforms.
 * RichTextScriptLines and measureScript are checked directly against the editor's rich text box.
 * StartPrompter is checked through StartFixture's fake editor box and a callback that stands in
 * for the chosen window. The end-to-end and input tests use WindowFixture to build a real Form4
 * inside StartPrompter's callback. They hook the fake event pump before Load, so a function runs
 * on every pass of the prompter's loop. That function starts the run, sends key, mouse and wheel
 * events, checks settings and pictures, and leaves with Esc or Exit. Afterwards the test checks
 * the editor's state.
 */
#include "platform/richedit/richedit.h"
#include "platform/richedit/richtext.h"
#include "platform/surface/surface_view.h"
#include "prompter/form23.h"
#include "prompter/form4.h"
#include "prompter_engine/script_lines.h"
#include "prompter/speaker_script.h"
#include "prompter/start_prompter.h"
#include "tests/support/fake_platform.h"
#include "tests/support/numbered_script.h"
#include "tests/support/window_rig.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>
#include <QTimerEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace prompter;

namespace {

QString script(int lines)
{
    // Every script in this file uses the same suffix, so line lengths are alike.
    return testsupport::numberedScript(lines, QStringLiteral(" of the script, with some words"));
}

// Counts the timer events that reach it.
struct Ticker final : QObject {
    int ticks = 0;
    // A zero-interval timer fires on every pass of the event loop, so ticks stays 0 only while
    // something holds its timer events.
    void timerEvent(QTimerEvent*) override { ++ticks; }
};

// A box that scrolls only as far as the caret needs, `visible` lines tall.
class FakeEditorBox final : public EditorBox {
public:
    // The view width is fixed at 600 so wrapping does not depend on a real widget. Every selection
    // change scrolls the box the way an editor follows its caret.
    explicit FakeEditorBox(int visible) : visible_(visible)
    {
        doc_.setViewWidth(600);
        QObject::connect(&doc_, &platform::RichText::selectionChanged, [this] { follow(); });
    }
    platform::RichText& doc() override { return doc_; }
    int firstVisibleLine() const override { return first_; }
    void setRedraw(bool on) override { redraw = on; }
    // focused counts the calls so tests can check the editor was refreshed and focused exactly
    // once.
    void refreshAndFocus() override { ++focused; }

    bool redraw = false;
    int focused = 0;

private:
    void follow()
    {
        const int line = doc_.lineFromChar(doc_.selStart());
        if (line < first_)
            first_ = line;
        else if (line >= first_ + visible_)
            first_ = line - visible_ + 1;
    }
    platform::RichText doc_{platform::RichText::Layout::DisplayLines};
    int visible_;
    int first_ = 0;
};

struct StartFixture {
    orvello::AppState state;
    // Ten visible lines, so a 40-line script can scroll.
    FakeEditorBox editor{10};
    orvello::ClsAppearanceEffects::Values appearance;
    RunHandOver handOver;
    fakes::FakeEventPump pump;
    std::vector<PrompterWindow> windows;
    // Runs inside the window callback, while StartPrompter has the run under way.
    std::function<void()> during;

    void start()
    {
        // The callback stands in for the prompter window. It records which window was chosen and
        // checks that the hand-over and the editor are marked busy while it runs.
        StartPrompter({state, editor, appearance, handOver, pump, [this](PrompterWindow w) {
                           windows.push_back(w);
                           EXPECT_EQ(handOver.RunActive, 1);
                           EXPECT_EQ(state.editor.SuppressEditorEvents, 1);
                           if (during)
                               during();
                       }});
    }
};

} // namespace

TEST(RichTextScriptLines, MeasuresTheEditorsDisplayLines)
{
    platform::RichText doc(platform::RichText::Layout::DisplayLines);
    doc.setViewWidth(400);
    doc.setText(QStringLiteral("First ^line\n\nThird ~line that is long enough to wrap once or twice in a narrow box"));
    RichTextScriptLines lines(doc);
    ASSERT_GT(lines.lineCount(), 3);
    MeasureInput in;
    in.lineCount = lines.lineCount();
    // "First ^line" is 11 characters, so its break ends at 11 and the empty second line starts at
    // 12. The third line starts at 13. The lines holding ^ and ~, 0 and 2, are the two bookmark
    // lines.
    const ProcessingTables t = measureScript(lines, surfaceTextHeight(96), in);
    EXPECT_EQ(t.lineTable[0].start, 0);
    EXPECT_EQ(t.lineTable[0].length, 11);
    EXPECT_EQ(t.lineTable[1].start, 12);
    EXPECT_EQ(t.lineTable[1].length, 0);
    EXPECT_EQ(t.lineTable[2].start, 13);
    EXPECT_EQ(t.bookmarkCount, 2);
    EXPECT_EQ(t.bookmarkLines[0], 0);
    EXPECT_EQ(t.bookmarkLines[1], 2);
    // A break reads as the font of the text before it.
    doc.select(0, 11);
    // Character 11 is the break after "First ^line", so it takes the font just set on the
    // characters before it.
    doc.setSelFontName(QStringLiteral("Courier New"));
    EXPECT_EQ(lines.charFont(11).name, QStringLiteral("Courier New"));
    // One past the text's end there is no character to read, and the default size comes back.
    EXPECT_EQ(lines.charFont(doc.length()).pointSize, doc.defaultFontSize());
    // Lines follow one another down the box.
    EXPECT_LT(lines.charTop(0), lines.charTop(13));
}

TEST(RichTextScriptLines, LineTopsAndLinesAreTheBoxs)
{
    // Sizes, wrapped and empty lines, spacing and zooms that do not divide
    // evenly: a line's top must round as the position of its first character.
    const QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset0 Times New Roman;}})"
                           R"(\pard\f0\fs23 Small first line that wraps in the narrow box, and goes on\par)"
                           R"(\pard\par)"
                           R"(\pard\qc\f1\fs72 Big\f0\fs20  and small on one line that also wraps somewhere\par)"
                           R"(\pard\sl400\slmult0\fs31 Spaced at least twenty pixels, wrapping again and again\par)"
                           R"(\pard\qr\fs17 end})";
    // Each zoom pair, 0/0 included, must be accepted by setZoom. Pairs like 7/3 do not divide
    // evenly, so rounding can show up.
    for (const auto& [num, den] : {std::pair{60, 10}, std::pair{7, 3}, std::pair{0, 0}, std::pair{23, 20}}) {
        platform::RichText doc(platform::RichText::Layout::DisplayLines);
        doc.setTextRtf(rtf);
        ASSERT_TRUE(doc.setZoom(num, den));
        // The view width grows with the zoom, so the text wraps at the same words at every zoom.
        doc.setViewWidth(int(300 * doc.zoom()));
        RichTextScriptLines lines(doc);
        ASSERT_GE(lines.lineCount(), 8);
        for (int i = 0; i < lines.lineCount(); ++i) {
            const int start = lines.lineIndex(i);
            // A line's top is the box's position of its first character, one pixel down.
            EXPECT_EQ(lines.charTop(start), doc.posFromChar(start).y() + 1) << "zoom " << num << "/" << den << " line " << i;
        }
        // Asks one line beyond each end, so -1, lineCount and lineCount + 1 must all be refused.
        for (int i = -1; i <= lines.lineCount() + 1; ++i)
            EXPECT_EQ(lines.hasLine(i), i >= 0 && i < lines.lineCount()) << "zoom " << num << "/" << den << " line " << i;
    }
}

namespace {

// The box's lines asked for directly, as any reader would.
class DirectLines final : public ScriptLines {
public:
    // Asks the box for every answer, one query at a time, as a reference for RichTextScriptLines.
    // charFont is borrowed from RichTextScriptLines itself, so fonts are not what this comparison
    // tests.
    explicit DirectLines(const platform::RichText& doc) : doc_(doc) {}
    int lineCount() const override { return doc_.lineCount(); }
    int lineIndex(int line) const override { return doc_.lineIndex(line); }
    int lineLength(int charIndex) const override { return doc_.lineLength(charIndex); }
    int charTop(int charIndex) const override { return doc_.posFromChar(charIndex).y() + 1; }
    int lineFromChar(int charIndex) const override { return doc_.lineFromChar(charIndex); }
    QString text() const override { return doc_.text(); }
    CharFont charFont(int charIndex) const override { return RichTextScriptLines(doc_).charFont(charIndex); }

private:
    const platform::RichText& doc_;
};

// A long script in several sizes, wrapping in places, as the editor holds it.
QByteArray sizedScript(int paragraphs)
{
    QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset0 Times New Roman;}})";
    for (int i = 0; i < paragraphs; ++i) {
        // Paragraphs alternate between the two fonts, with every third one centred. Sizes run from
        // 16 to 55 half-points. Example: paragraph 5 is left-aligned in font 1 at \fs51, and being
        // a multiple of five it gets the long wrapping text.
        rtf += QByteArray(i % 3 == 0 ? "\\pard\\qc" : "\\pard") + "\\f" + QByteArray::number(i % 2) + "\\fs" +
               QByteArray::number(16 + (i * 7) % 40) + " Paragraph " + QByteArray::number(i);
        if (i % 5 == 0)
            rtf += " goes on long enough to wrap in the box at least once, maybe twice";
        rtf += "\\par\r\n";
    }
    return rtf + "}";
}

} // namespace

// Reading the lines in order, paragraph by paragraph, measures exactly what
// asking the box for each line does.
TEST(RichTextScriptLines, MeasuresAsTheBoxAnswers)
{
    const QByteArray rtf = sizedScript(1200);
    // Two identical boxes, so each reader works on a box of its own.
    platform::RichText inOrder(platform::RichText::Layout::DisplayLines), direct(platform::RichText::Layout::DisplayLines);
    for (platform::RichText* box : {&inOrder, &direct}) {
        box->setTextRtf(rtf);
        ASSERT_TRUE(box->setZoom(60, 10));
        box->setViewWidth(3000);
    }
    const RichTextScriptLines lines(inOrder);
    const DirectLines reference(direct);
    MeasureInput in;
    in.lineCount = measuredLineCount(lines);
    // Both readers must count the same lines before their tables can be compared row by row.
    ASSERT_EQ(in.lineCount, measuredLineCount(reference));
    ASSERT_GT(in.lineCount, 1200);
    in.magnification = 3;
    const ProcessingTables a = measureScript(lines, surfaceTextHeight(96), in);
    const ProcessingTables b = measureScript(reference, surfaceTextHeight(96), in);
    ASSERT_EQ(a.lineTable.size(), b.lineTable.size());
    for (std::size_t i = 0; i < a.lineTable.size(); ++i) {
        ASSERT_EQ(a.lineTable[i].start, b.lineTable[i].start) << i;
        ASSERT_EQ(a.lineTable[i].length, b.lineTable[i].length) << i;
    }
    EXPECT_EQ(a.totalHeight, b.totalHeight);
    ASSERT_EQ(a.rowMap.size(), b.rowMap.size());
    // Compares every seventh row.
    for (std::size_t r = 0; r < a.rowMap.size(); r += 7)
        ASSERT_EQ(a.rowMap[r], b.rowMap[r]) << r;
}

TEST(RichTextScriptLines, FindsTheMarkersOfTheText)
{
    const QString texts[] = {
        QStringLiteral("no markers here\nnor here"),
        QStringLiteral("^----\n^ at the start, ~ in the middle, two ^^ and one at the end ^"),
        QStringLiteral("\n\n~\n\nan empty paragraph before ^\n~"),
        QStringLiteral("^"),
    };
    for (const QString& text : texts) {
        platform::RichText doc(platform::RichText::Layout::DisplayLines);
        doc.setViewWidth(400);
        doc.setText(text);
        const RichTextScriptLines lines(doc);
        const ScriptLines::Markers found = lines.markers();
        // The qualified call skips RichTextScriptLines' override and runs ScriptLines' own
        // version, so the two ways of finding markers must agree.
        const ScriptLines::Markers inText = lines.ScriptLines::markers();
        EXPECT_EQ(found.bookmarks, inText.bookmarks) << text.toStdString();
        EXPECT_EQ(found.storyBreaks, inText.storyBreaks) << text.toStdString();
        // One bookmark for each ^. Example: the second text has one in "^----", one at its start,
        // two in "^^" and one at its end, five in all.
        EXPECT_EQ(int(found.bookmarks.size()), int(text.count(QLatin1Char('^')))) << text.toStdString();
    }
}

TEST(IdleLayoutHold, HoldsTheBoxsTimersWhileItLives)
{
    platform::RichText box(platform::RichText::Layout::DisplayLines);
    // Parented to the box's document, so deleting the box deletes it.
    auto* underTheBox = new Ticker; // owned by the box's document, as its layout's timers are
    underTheBox->setParent(box.document());
    auto* deeper = new Ticker;
    // A grandchild of the document, so the hold must reach objects deeper than direct children.
    deeper->setParent(underTheBox);
    Ticker elsewhere;
    // Zero-interval timers tick on every pass, so any processEvents call should reach them unless
    // they are held.
    for (Ticker* t : {underTheBox, deeper, &elsewhere})
        t->startTimer(0);
    {
        // While the hold lives, only the objects under the box's document lose their timer events;
        // the unparented ticker still ticks. After the scope ends, the held ones tick again.
        const IdleLayoutHold hold(box);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(underTheBox->ticks, 0);
        EXPECT_EQ(deeper->ticks, 0);
        EXPECT_GT(elsewhere.ticks, 0);
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_GT(underTheBox->ticks, 0);
    EXPECT_GT(deeper->ticks, 0);
}

TEST(Form23, ShowsTheCountAndFillsTheProgressBar)
{
    platform::RichText doc(platform::RichText::Layout::DisplayLines);
    doc.setViewWidth(600);
    doc.setText(script(600));
    RichTextScriptLines lines(doc);
    fakes::FakeEventPump pump;
    Form23 f;
    MeasureInput in;
    in.lineCount = 600;
    // Measuring through the processing window passes control to the pump along the way.
    const ProcessingTables t = f.measure(lines, surfaceTextHeight(96), in, pump);
    // The label breaks its lines with \r\n and reports the line count.
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Processing\r\n600 Line\r\nScript."));
    // Once all 600 lines are measured, the bar shows grey at x 200.
    EXPECT_EQ(f.progress.pixel(200, 10), platform::Color::fromRgb(128, 128, 128));
    EXPECT_GE(pump.passes(), 4); // after the label and every 250 lines
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(t.lineTable.size(), 611u); // the last line repeated, ten empty rows
}

TEST(StartPrompter, ChoosesTheWindowByDisplayArrangement)
{
    // By these cases: a first value of 0 or 4 with a second of 0 gives Form4. 0 with 1 gives
    // Form22, 1 with 0 gives Form20, and 1 with 5 gives Form25. A first value of 2 gives no
    // window.
    EXPECT_EQ(chooseWindow(0, 0), PrompterWindow::Form4);
    EXPECT_EQ(chooseWindow(4, 0), PrompterWindow::Form4);
    EXPECT_EQ(chooseWindow(0, 1), PrompterWindow::Form22);
    EXPECT_EQ(chooseWindow(1, 0), PrompterWindow::Form20);
    EXPECT_EQ(chooseWindow(1, 5), PrompterWindow::Form25);
    EXPECT_EQ(chooseWindow(2, 0), PrompterWindow::None);
}

TEST(StartPrompter, SubpixelSmoothingIsOffForTheRunOnly)
{
    // Each smoothing type is checked during the run and after it.
    for (int type : {0, 1, 2}) {
        StartFixture f;
        f.editor.doc().setText(script(5));
        f.appearance.FontSmoothingType = type;
        f.appearance.FontSmoothing = type != 0;
        f.during = [&] {
            // During the run, type 2 reads as 0 with smoothing off, while types 0 and 1 stay as
            // they were.
            EXPECT_EQ(f.appearance.FontSmoothingType, type == 2 ? 0 : type);
            EXPECT_EQ(f.appearance.FontSmoothing, type != 0 && type != 2);
        };
        f.start();
        // After the run both values are back as set.
        EXPECT_EQ(f.appearance.FontSmoothingType, type);
        EXPECT_EQ(f.appearance.FontSmoothing, type != 0);
    }
}

TEST(StartPrompter, EditorComesBackAtTheStopLine)
{
    struct Case {
        double stopLine;
        int firstVisible;
        int caretLine;
    };
    // 40 lines, 10 visible: the last line the box can bring to the top is 30.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{12, 11, 11}, Case{38, 30, 37}, Case{40, 30, 39}}) {
        StartFixture f;
        f.editor.doc().setText(script(40));
        // Set to non-zero values beforehand so the test can show that both are reset to 0
        // afterwards.
        f.state.run.ExitRequest = 1;
        f.handOver.LineCharIndex = -3;
        // The stop line is set from inside the run, where the window would set it.
        f.during = [&] { f.state.run.StopLine = c.stopLine; };
        f.start();
        EXPECT_EQ(f.editor.firstVisibleLine(), c.firstVisible) << c.stopLine;
        EXPECT_EQ(f.editor.doc().selStart(), f.editor.doc().lineIndex(c.caretLine)) << c.stopLine;
        EXPECT_EQ(f.state.run.ExitRequest, 0);
        EXPECT_EQ(f.handOver.RunActive, 0);
        EXPECT_EQ(f.handOver.LineCharIndex, 0);
        EXPECT_EQ(f.state.editor.SuppressEditorEvents, 0);
        // Redraw is back on and refreshAndFocus was called exactly once.
        EXPECT_TRUE(f.editor.redraw);
        EXPECT_EQ(f.editor.focused, 1);
    }
}

TEST(StartPrompter, HandsOverTheScriptWithTheCaretAtTheStart)
{
    StartFixture f;
    platform::RichText& doc = f.editor.doc();
    doc.setText(script(40));
    doc.select(0, 5);
    doc.setSelBold(true);
    doc.setSelStart(doc.lineIndex(35));
    ASSERT_GT(f.editor.firstVisibleLine(), 0);
    const QByteArray rtf = doc.textRtf();
    const QTextDocument* document = doc.document();
    f.during = [&] {
        // During the run, the hand-over carries the RTF as it was. The editor keeps the same
        // document object with unchanged text, its caret is collapsed at 0, and the box is
        // scrolled to the top.
        EXPECT_EQ(f.handOver.ScriptRtf, rtf);
        EXPECT_EQ(doc.textRtf(), rtf);
        EXPECT_EQ(doc.document(), document);
        EXPECT_EQ(doc.selStart(), 0);
        EXPECT_EQ(doc.selLength(), 0);
        EXPECT_EQ(f.editor.firstVisibleLine(), 0);
    };
    f.start();
    ASSERT_EQ(f.windows.size(), 1u);
}

TEST(StartPrompter, UnknownDisplayModeRunsNoWindow)
{
    StartFixture f;
    f.editor.doc().setText(script(3));
    // By the chooseWindow cases, mode 2 gives no window, so the callback is never called.
    f.state.settings.DisplayMode = 2;
    f.start();
    EXPECT_TRUE(f.windows.empty());
    // Even without a window, the caret is left at 0.
    EXPECT_EQ(f.editor.doc().selStart(), 0);
}

namespace {

struct WindowFixture : testsupport::WindowRig {
    std::unique_ptr<Form4> form;

    // Display mode 4 is used for two displays and 0 for one. The pass limit keeps a run that never
    // leaves from looping for ever.
    WindowFixture(int width, int height, bool twoDisplays)
    {
        testsupport::fakeDisplays(fp, width, height, twoDisplays);
        state.settings.DisplayMode = twoDisplays ? 4 : 0;
        testsupport::prompterBasics(state, editor, width, height);
        editor.doc().setText(script(120));
        fp.eventPump.setPassLimit(100000);
    }

    void start(const std::function<void(Form4&)>& during)
    {
        RichEditBox box(editor);
        StartPrompter({state, box, appearance, handOver, fp.eventPump, [&](PrompterWindow) {
                           // The window is built inside the callback. `during` runs before Load,
                           // so a test can hook the pump before the window's loop starts.
                           form = std::make_unique<Form4>(context());
                           during(*form);
                           form->Load();
                       }});
    }
};

} // namespace

// The whole way: the editor's script, Start, a few hundred steps, Esc, and
// the editor back at the line that was at the top of the display.
TEST(PrompterEndToEnd, StartScrollEscapeAndBackToTheStopLine)
{
    for (bool two : {false, true}) {
        SCOPED_TRACE(two);
        WindowFixture w(1024, 768, two);
        int topLine = -1;
        bool hidden = false;
        w.start([&](Form4& f) {
            w.fp.eventPump.onEveryPass([&](int) {
                orvello::RunVariables& run = w.state.run;
                if (!f.run())
                    return;
                // RunState 3 is the run waiting for its start. At that point the editor must
                // already be hidden.
                if (run.RunState == 3) {
                    hidden = !w.editorShown;
                    run.RunState = 0; // the operator starts the run
                    f.run()->startElapsedClock();
                }
                if (f.run()->steps() == 300 && run.ExitRequest == 0) {
                    // The row the display's top text row shows is CurrentRow less the display's
                    // height plus 20. The table's entry for that row gives the top line, counted
                    // from 1.
                    topLine = f.tables().row(run.CurrentRow - f.layout().display.height() + 20).line;
                    EXPECT_EQ(f.displayView()->geometry(), f.layout().display);
                    if (f.speaker()) {
                        // The speaker shows the operator's text rows mirrored.
                        const platform::Surface& d = f.display();
                        const platform::Surface& s = f.speaker()->Picture1;
                        EXPECT_EQ(f.speaker()->geometry(), QRect(1024, 0, 1280, 1024));
                        ASSERT_EQ(s.size(), d.size());
                        int ink = 0;
                        // Samples every third row and every second column. The speaker's pixel at
                        // column width - 1 - x must equal the operator's at x. Example: for a
                        // width of 800, column 0 matches the speaker's 799.
                        for (int y = 10; y <= d.height() - 10; y += 3)
                            for (int x = 0; x < d.width(); x += 2) {
                                ASSERT_EQ(s.pixel(d.width() - 1 - x, y), d.pixel(x, y)) << x << "," << y;
                                ink += d.pixel(x, y) != d.background();
                            }
                        // More than 1000 ink pixels, so the pictures being compared are not both
                        // blank.
                        EXPECT_GT(ink, 1000);
                    }
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(f.displayView(), &esc);
                    EXPECT_EQ(run.ExitRequest, 1);
                }
            });
        });
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(w.editorShown);
        EXPECT_FALSE(w.form->isVisible());
        // Above 1, so the run moved past its first lines. The stop line is the top line less one,
        // and the editor's top line and caret land on it.
        ASSERT_GT(topLine, 1);
        const platform::RichText& doc = w.editor.doc();
        EXPECT_EQ(w.state.run.StopLine, topLine - 1);
        EXPECT_EQ(w.editor.firstVisibleLine(), topLine - 1);
        EXPECT_EQ(doc.selStart(), doc.lineIndex(topLine - 1));
        EXPECT_EQ(w.state.settings.ShowCueArrow, 0);
        EXPECT_GT(w.form->tables().totalHeight, 0);
    }
}

// Two displays: whenever the operator's window is given a new picture, the
// speaker's is given the same step in the same pass, and the two pictures are
// mirror images of each other.
// The processing window is up, with its label, before the magnified script
// is read and measured.
TEST(PrompterEndToEnd, ProcessingWindowShowsFromTheStart)
{
    WindowFixture w(1024, 768, false);
    bool seen = false;
    w.start([&](Form4& f) {
        // On pass 1 the processing window is already shown with its label, and nothing has been
        // copied into rtb2 and no run exists yet.
        w.fp.eventPump.at(1, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<Form23*>(top); p && p->isVisible()) {
                    seen = true;
                    EXPECT_EQ(p->Label1->text(), processingLabel(w.editor.doc().lineCount()));
                }
            EXPECT_EQ(f.rtb2.length(), 0);
            EXPECT_EQ(f.run(), nullptr);
        });
        w.fp.eventPump.onEveryPass([&](int) {
            // Leaves as soon as the run waits for its start, which is after measuring has filled
            // rtb2.
            if (f.run() && w.state.run.RunState == 3)
                w.state.run.ExitRequest = 1;
        });
    });
    EXPECT_TRUE(seen);
    EXPECT_GT(w.form->rtb2.length(), 0);
}

// The editor's idle work (its layout's timers) waits from the script's
// preparation until the run has drawn its first frame, and goes on after.
TEST(PrompterEndToEnd, EditorIdleWorkWaitsForTheFirstFrame)
{
    for (bool two : {false, true}) {
        SCOPED_TRACE(two);
        WindowFixture w(1024, 768, two);
        auto* idle = new Ticker;
        // A ticker under the editor's document stands in for the layout's timers, which the hold
        // stops together with it.
        idle->setParent(w.editor.doc().document());
        idle->startTimer(0);
        int passesBeforeTheFrame = 0;
        w.start([&](Form4& f) {
            w.fp.eventPump.onEveryPass([&](int) {
                // The display is drawn from the start point once the run
                // stands at the display's height less 20 rows.
                const bool drawn = f.run() && w.state.run.CurrentRow == f.layout().display.height() - 20;
                // Gives the zero-interval timer a chance on every pass, so a tick count of 0 shows
                // the timer was held, not merely unserved.
                QCoreApplication::processEvents();
                if (!drawn) {
                    ++passesBeforeTheFrame;
                    EXPECT_EQ(idle->ticks, 0);
                }
                if (drawn && w.state.run.RunState == 3)
                    w.state.run.ExitRequest = 1;
            });
        });
        EXPECT_GT(passesBeforeTheFrame, 3); // the processing window's among them
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // Once the run is over, the editor's timers run again.
        EXPECT_GT(idle->ticks, 0);
        delete idle;
    }
}

TEST(PrompterEndToEnd, TwoDisplaysReachTheScreenTogether)
{
    WindowFixture w(1024, 768, true);
    int together = 0;
    int opSeen = -1, spSeen = -1;
    w.start([&](Form4& f) {
        w.fp.eventPump.onEveryPass([&](int) {
            orvello::RunVariables& run = w.state.run;
            if (!f.run() || !f.speaker())
                return;
            if (run.RunState == 3) {
                run.RunState = 0;
                f.run()->startElapsedClock();
            }
            // Both views must be SurfaceView, whose presentCount tells when a new picture was
            // handed to the screen.
            auto* op = qobject_cast<platform::SurfaceView*>(f.displayView());
            auto* sp = qobject_cast<platform::SurfaceView*>(f.speaker()->displayView());
            ASSERT_TRUE(op && sp);
            // At step 0 the counts become the baseline that later passes compare against.
            if (f.run()->steps() == 0) {
                // The real pump lets the window system open the windows.
                QCoreApplication::processEvents();
                opSeen = op->presentCount();
                spSeen = sp->presentCount();
                return;
            }
            const bool opNew = op->presentCount() != opSeen, spNew = sp->presentCount() != spSeen;
            // On every pass, either both views presented a new picture or neither did.
            ASSERT_EQ(opNew, spNew) << "after step " << f.run()->steps();
            opSeen = op->presentCount();
            spSeen = sp->presentCount();
            if (opNew) {
                ++together;
                // Grabs each window from the screen. o and s are the views' offsets inside their
                // windows. Sampled pixels must mirror: the operator's column x matches the
                // speaker's column W - 1 - x.
                const QImage opShot = op->window()->screen()->grabWindow(op->window()->winId()).toImage();
                const QImage spShot = sp->window()->screen()->grabWindow(sp->window()->winId()).toImage();
                const QPoint o = op->mapTo(op->window(), QPoint(0, 0)), s = sp->mapTo(sp->window(), QPoint(0, 0));
                const int W = op->width(), H = op->height();
                for (int y = 10; y <= H - 10; y += 5)
                    for (int x = 0; x < W; x += 11)
                        ASSERT_EQ(spShot.pixel(s.x() + W - 1 - x, s.y() + y), opShot.pixel(o.x() + x, o.y() + y))
                            << "step " << f.run()->steps() << " at " << x << "," << y;
            }
            if (f.run()->steps() >= 300 && run.ExitRequest == 0) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(f.displayView(), &esc);
            }
        });
    });
    EXPECT_TRUE(w.editorShown);
    // At least 10 passes where both presented, so the comparison ran on a moving script.
    EXPECT_GE(together, 10);
}

// A run left while only the speaker's picture has something new to present
// (its window closed from outside, or the operator's): once the editor is
// back, the presenter's catch-up timer sleeps instead of firing on and on.
TEST(PrompterEndToEnd, PresenterSleepsOnceARunIsLeft)
{
    struct Case {
        const char* what;
        std::function<void(Form4&)> close;
    };
    const std::vector<Case> cases{
        {"speaker's window closed", [](Form4& f) { f.speaker()->close(); }},
        {"operator's window closed", [](Form4& f) { f.close(); }},
        {"Esc", [](Form4& f) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(f.displayView(), &esc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowFixture w(1024, 768, true);
        platform::SurfacePresenter* presenter = nullptr;
        w.start([&](Form4& f) {
            w.fp.eventPump.onEveryPass([&](int) {
                orvello::RunVariables& run = w.state.run;
                if (!f.run() || !f.speaker() || run.ExitRequest != 0)
                    return;
                if (run.RunState == 3) {
                    run.RunState = 0;
                    f.run()->startElapsedClock();
                }
                // Waits 50 steps so the presenter has worked for a while before the run ends.
                if (f.run()->steps() < 50)
                    return;
                presenter = qobject_cast<platform::SurfaceView*>(f.displayView())->presenter();
                ASSERT_NE(presenter, nullptr);
                // The speaker's view has something new when the run ends.
                f.speaker()->Picture1.setPixel(5, 5, platform::Color(0x123456));
                EXPECT_TRUE(presenter->timerArmed());
                c.close(f);
                EXPECT_EQ(run.ExitRequest, 1);
            });
        });
        ASSERT_NE(presenter, nullptr);
        EXPECT_TRUE(w.editorShown);
        EXPECT_FALSE(w.form->isVisible());
        // Waits 20 ms, then checks five more times, 20 ms apart, that the timer stays off and
        // nothing more was presented.
        QTest::qWait(20);
        const int presented = presenter->presentCount();
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(presenter->timerArmed()) << "after " << 20 + i * 20 << " ms";
            QTest::qWait(20);
        }
        EXPECT_EQ(presenter->presentCount(), presented);
    }
}

TEST(PrompterEndToEnd, MissingDisplay2StopsBeforeTheRun)
{
    WindowFixture w(1024, 768, false);
    w.state.settings.DisplayMode = 4;
    w.state.run.StartFromCursor = 1;
    w.state.run.StartLine = 7;
    w.start([](Form4&) {});
    ASSERT_EQ(w.fp.dialogs.asked().size(), 1u);
    EXPECT_EQ(w.fp.dialogs.asked()[0].title, QStringLiteral("Display 2 Not Available"));
    EXPECT_EQ(w.editor.doc().selStart(), w.editor.doc().lineIndex(7));
    EXPECT_TRUE(w.editorShown);
}

namespace {

void key(QWidget* w, Qt::Key k)
{
    // Sends only the key press.
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // The event carries both the local and the global position, so handlers reading either one see
    // the same point.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), button, button,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void move(QWidget* w, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void wheel(QWidget* w, int amount)
{
    // The amount is the vertical angle delta; 120 is one wheel notch.
    QWheelEvent e(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, amount),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Runs each stage on its own pass of the running prompter's loop, a few
// passes apart, so the loop serves what the previous stage asked for.
struct Stages {
    std::vector<std::pair<const char*, std::function<void(Form4&)>>> list;
    int gap = 5;
    std::size_t next = 0;
    int lastPass = 0;

    void attach(fakes::FakeEventPump& pump, Form4& f)
    {
        // A stage runs only once the window has input and at least `gap` passes have gone by since
        // the previous stage. Because lastPass starts at 0, the first stage runs at pass `gap` or
        // later.
        pump.onEveryPass([&, this](int pass) {
            if (!f.input() || next >= list.size() || pass - lastPass < gap)
                return;
            lastPass = pass;
            // Failures inside a stage are labelled with its name.
            SCOPED_TRACE(list[next].first);
            list[next++].second(f);
        });
    }
};

} // namespace

// Keys, mouse and wheel sent to the window as Qt events steer the run.
TEST(PrompterInput, EventsSteerARunningPrompter)
{
    WindowFixture w(1024, 768, false);
    orvello::Settings& S = w.state.settings;
    orvello::RunVariables& run = w.state.run;
    S.ScrollSpeed = 60;
    S.ShuttleButton1Action = 5; // the jog controller's F24 turns round
    w.state.dialog.LastSearchText = QStringLiteral("line 60 OF");
    std::int64_t steps = 0;
    QPoint displayAt;
    Stages s;
    s.list = {
        {"knob placed at set-up",
         [&](Form4& f) {
             EXPECT_EQ(run.RunState, 3);
             EXPECT_EQ(f.speedKnobView()->x(), 263); // 315 - 0.8667 × 60
         }},
        {"Space starts",
         [&](Form4& f) {
             key(f.displayView(), Qt::Key_Space);
             EXPECT_EQ(run.RunState, 0);
             // Space starts the run and sets the elapsed clock's start to the present moment.
             EXPECT_EQ(f.run()->elapsedStart(), f.run()->now());
         }},
        {"Up is faster",
         [&](Form4& f) {
             EXPECT_GT(f.run()->steps(), 0);
             key(f.displayView(), Qt::Key_Up);
             // Up takes 20 from ScrollSpeed, from 60 to 40, and the knob follows the same rule:
             // 315 - 0.8667 × 40 is 280.3, so 280.
             EXPECT_EQ(S.ScrollSpeed, 40);
             EXPECT_EQ(f.speedKnobView()->x(), 280);
         }},
        {"Down is slower",
         [&](Form4& f) {
             key(f.displayView(), Qt::Key_Down);
             key(f.displayView(), Qt::Key_Down);
             // Each Down adds 20: 40 becomes 80, and the knob moves to 315 - 69.3, rounded to 246.
             EXPECT_EQ(S.ScrollSpeed, 80);
             EXPECT_EQ(f.speedKnobView()->x(), 246);
         }},
        {"a wheel notch",
         [&](Form4& f) {
             wheel(f.displayView(), 120);
             // One notch up takes 2 from ScrollSpeed, 80 to 78. Two notches down add 4, 78 to 82,
             // even when the wheel is turned over the window rather than the display.
             EXPECT_EQ(S.ScrollSpeed, 78);
             wheel(&f, -240); // anywhere in the window
             EXPECT_EQ(S.ScrollSpeed, 82);
         }},
        {"Space pauses",
         [&](Form4& f) {
             key(f.displayView(), Qt::Key_Space);
             EXPECT_EQ(run.RunState, 1);
             steps = f.run()->steps();
         }},
        {"paused: no steps; Space resumes",
         [&](Form4& f) {
             EXPECT_EQ(f.run()->steps(), steps);
             key(f.displayView(), Qt::Key_Space);
             EXPECT_EQ(run.RunState, 0);
         }},
        {"resumed: steps again; the bar's pause zone pauses",
         [&](Form4& f) {
             EXPECT_GT(f.run()->steps(), steps);
             // On the control bar, x 50 is the pause zone and x 10 the run zone. x 200 sets
             // ScrollSpeed to 136, which puts the knob at 315 - 117.9, rounded to 197.
             press(f.controlBarView(), {50, 10});
             EXPECT_EQ(run.RunState, 1);
         }},
        {"the bar's run zone runs, its scale sets the speed",
         [&](Form4& f) {
             press(f.controlBarView(), {10, 10});
             EXPECT_EQ(run.RunState, 0);
             press(f.controlBarView(), {200, 10});
             EXPECT_EQ(S.ScrollSpeed, 136);
             EXPECT_EQ(f.speedKnobView()->x(), 197);
         }},
        {"the knob dragged 50 pixels right",
         [&](Form4& f) {
             press(f.speedKnobView(), {4, 10});
             move(f.speedKnobView(), {54, 10}, Qt::LeftButton);
             // The knob moves from 197 to 247. The speed is read back through the same rule: 78
             // gives 315 - 67.6, rounded to 247.
             EXPECT_EQ(f.speedKnobView()->x(), 247);
             EXPECT_EQ(S.ScrollSpeed, 78);
         }},
        {"Backspace reverses",
         [&](Form4& f) {
             EXPECT_EQ(run.Direction, 1);
             key(f.displayView(), Qt::Key_Backspace);
             // Backspace only asks for the turn; the loop carries it out on a later pass.
             EXPECT_EQ(run.ReverseRequest, 1);
         }},
        {"the loop turned round; F24 forward again",
         [&](Form4& f) {
             EXPECT_EQ(run.Direction, -1);
             EXPECT_EQ(run.ReverseRequest, 0);
             // With ShuttleButton1Action set to 5, F24 asks to go forward.
             key(f.displayView(), Qt::Key_F24);
             EXPECT_EQ(run.ForwardRequest, 1);
         }},
        {"F3 finds the last search after the display's line",
         [&](Form4& f) {
             EXPECT_EQ(run.Direction, 1);
             key(f.displayView(), Qt::Key_Space); // paused, so the display stays
             key(f.displayView(), Qt::Key_F3);
             const platform::RichText& doc = w.editor.doc();
             EXPECT_EQ(doc.selText(), QStringLiteral("Line 60 of"));
             EXPECT_EQ(f.lineSlider()->value(), doc.lineFromChar(doc.selStart()));
             const int top = f.tables().row(run.CurrentRow - f.layout().display.height() + 20).line;
             // The tables count lines from 1 and the editor from 0. The match's line therefore
             // shows at the top as that line + 1, and the slider takes the editor's number.
             EXPECT_EQ(top, doc.lineFromChar(doc.selStart()) + 1);
         }},
        {"F10 enters full screen, Backspace reverses unseen",
         [&](Form4& f) {
             displayAt = f.displayView()->pos();
             key(f.displayView(), Qt::Key_F10);
             key(f.displayView(), Qt::Key_Backspace);
             EXPECT_EQ(S.FullScreenMode, 1);
             // Full screen moves the display by 10 right and 20 down, and hides the control bar
             // and the Exit button.
             EXPECT_EQ(f.displayView()->pos(), displayAt + QPoint(10, 20));
             EXPECT_FALSE(f.controlBarView()->isVisible());
             EXPECT_FALSE(f.exitButtonView()->isVisible());
         }},
        {"F10 leaves it",
         [&](Form4& f) {
             key(f.displayView(), Qt::Key_F10);
             EXPECT_EQ(S.FullScreenMode, 0);
             EXPECT_EQ(f.displayView()->pos(), displayAt);
             EXPECT_TRUE(f.controlBarView()->isVisible());
             EXPECT_TRUE(f.exitButtonView()->isVisible());
             // Only the icon of the direction asked for last (the paused run
             // turns round when it moves on).
             EXPECT_EQ(run.Direction + 2 * run.ReverseRequest, 1 + 2);
             EXPECT_FALSE(f.forwardIconView()->isVisible());
             EXPECT_TRUE(f.reverseIconView()->isVisible());
             // The cue position control: up-down arrows on the control
             // strip's row at the left edge, never a number over the script.
             platform::UpDown* cue = f.cueArrowControl();
             ASSERT_TRUE(cue->isVisible());
             EXPECT_EQ(cue->geometry(), QRect(0, f.height() - 35, 18, 32));
             EXPECT_FALSE(cue->geometry().intersects(f.displayView()->geometry()));
             EXPECT_GT(cue->maximum(), 99);
             const int at = cue->value();
             QTest::mouseClick(cue->downArrow(), Qt::LeftButton);
             // Down adds 1, up to the maximum. Two clicks on up then leave it 1 below where it
             // started, but not below 0, and the setting follows.
             EXPECT_EQ(cue->value(), std::min(at + 1, cue->maximum()));
             QTest::mouseClick(cue->upArrow(), Qt::LeftButton);
             QTest::mouseClick(cue->upArrow(), Qt::LeftButton);
             EXPECT_EQ(cue->value(), std::max(at - 1, 0));
             EXPECT_EQ(S.CueArrowTop, cue->value());
         }},
        {"Esc leaves", [&](Form4& f) { key(f.displayView(), Qt::Key_Escape); }},
    };
    w.start([&](Form4& f) { s.attach(w.fp.eventPump, f); });
    EXPECT_EQ(s.next, s.list.size());
    EXPECT_EQ(run.ExitRequest, 0); // cleared once the editor is back
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_TRUE(w.editorShown);
}

// The jog controller's line steps and the bookmark keys count from the line
// at the display's top, whatever the run did before: each key is sent to a
// run paused after scrolling some rows (forward, where the line slider
// follows the bottom row, and in reverse).
TEST(PrompterInput, LineStepsAndBookmarksCountFromTheTopLine)
{
    WindowFixture w(1024, 768, false);
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << (i % 10 == 5 ? QStringLiteral("^") : QString()) + QStringLiteral("Line %1 of the script").arg(i);
    w.editor.doc().setText(lines.join(QLatin1Char('\n')));
    orvello::RunVariables& run = w.state.run;
    w.state.settings.ScrollSpeed = 60;
    // Values far outside the line steps, so a case can mark a bookmark key.
    constexpr int Next = 100, Previous = -100; // bookmark keys
    struct Case {
        Qt::Key key;
        int lines; // a line step, or Next or Previous
        int direction;
    };
    // In an order that keeps the run clear of the script's ends.
    const std::vector<Case> cases{
        {Qt::Key_F18, 8, 1},          {Qt::Key_F17, 4, 1},          {Qt::Key_F16, 2, 1},
        {Qt::Key_F15, 1, 1},          {Qt::Key_F19, -1, 1},         {Qt::Key_F20, -2, 1},
        {Qt::Key_F21, -4, 1},         {Qt::Key_F22, -8, 1},         {Qt::Key_PageDown, Next, 1},
        {Qt::Key_PageDown, Next, 1},  {Qt::Key_PageUp, Previous, 1}, {Qt::Key_F15, 1, -1},
        {Qt::Key_PageUp, Previous, -1}, {Qt::Key_PageDown, Next, -1}, {Qt::Key_F22, -8, -1},
    };
    // The line that starts nearest the display's top text row.
    auto topLine = [&](Form4& f) {
        // Going forward, the display's top text row is CurrentRow less the display's height plus
        // 20; in reverse it is CurrentRow itself. The row counts for its own line while it lies in
        // the line's upper half. Example: in a 30-row line, stripY 10 gives that line, and stripY
        // 20 gives the next.
        const std::int64_t row = run.Direction == 1 ? run.CurrentRow - f.layout().display.height() + 20 : run.CurrentRow;
        const RowMapEntry e = f.tables().row(row);
        return e.stripY <= e.stripHeight - e.stripY ? e.line : e.line + 1;
    };
    // The bookmarked line after or before a 1-based line; before the first, line 1.
    auto bookmark = [&](Form4& f, int from, int way) {
        const ProcessingTables& t = f.tables();
        int found = way > 0 ? from : 1; // none after: the display stays
        for (int i = 0; i < t.bookmarkCount; ++i) {
            const int line = t.bookmarkLines[std::size_t(i)] + 1;
            if (way > 0 ? line > from : line < from) {
                found = line;
                if (way > 0)
                    break;
            }
        }
        return found;
    };
    // Each case moves through four phases on separate passes: Run, Scroll, Press, Check. A key's
    // effect therefore reaches the loop before the next phase looks at it.
    enum class Phase { Run, Scroll, Press, Check } phase = Phase::Run;
    std::size_t next = 0;
    std::int64_t stepsAtRun = 0;
    int before = 0, checkAt = 0;
    w.start([&](Form4& f) {
        w.fp.eventPump.onEveryPass([&](int pass) {
            if (!f.input() || next >= cases.size())
                return;
            const Case& c = cases[next];
            QWidget* display = f.displayView();
            switch (phase) {
            case Phase::Run:
                // Resumes a paused run and turns it round when it goes the wrong way for this
                // case.
                if (run.RunState != 0)
                    key(display, Qt::Key_Space);
                if (run.Direction != c.direction)
                    key(display, Qt::Key_Backspace);
                stepsAtRun = f.run()->steps();
                phase = Phase::Scroll;
                break;
            case Phase::Scroll:
                // A line and a half (the lines are alike): the top edge
                // crosses into another line.
                if (run.Direction == c.direction
                    && f.run()->steps() >= stepsAtRun + f.tables().row(0).stripHeight * 3 / 2) {
                    key(display, Qt::Key_Space);
                    phase = Phase::Press;
                }
                break;
            case Phase::Press:
                // The top line is taken just before the key, while the run is paused, so the
                // expected line counts from it.
                before = topLine(f);
                key(display, c.key);
                checkAt = pass + 3; // the loop serves a bookmark request in its next pass
                phase = Phase::Check;
                break;
            case Phase::Check:
                if (pass < checkAt)
                    break;
                {
                    SCOPED_TRACE(testing::Message() << "key " << QKeySequence(c.key).toString().toStdString()
                                                    << ", direction " << c.direction << ", top line " << before);
                    const int want = c.lines == Next       ? bookmark(f, before, 1)
                                     : c.lines == Previous ? bookmark(f, before, -1)
                                                           : before + c.lines;
                    EXPECT_EQ(topLine(f), want);
                    // The slider counts lines from 0, one less than the table's line, and the run
                    // is still paused after the jump.
                    EXPECT_EQ(f.lineSlider()->value(), want - 1);
                    EXPECT_EQ(run.RunState, 1);
                }
                ++next;
                phase = Phase::Run;
                // After the last case, Esc leaves the run so start() returns.
                if (next == cases.size())
                    key(display, Qt::Key_Escape);
                break;
            }
        });
    });
    EXPECT_EQ(next, cases.size());
    EXPECT_FALSE(w.form->isVisible());
}

// The Exit button acts on the press; the foot controller's pedals reach the
// key map from the loop.
TEST(PrompterInput, ExitButtonAndFootController)
{
    WindowFixture w(1024, 768, false);
    orvello::Settings& S = w.state.settings;
    S.ScrollSpeed = 60;
    // Pedal input comes through the fake joystick. In the next stage, the right pedal (button 1)
    // has taken ScrollSpeed from 60 to 58. In the stage after that, the left pedal (button 2) has
    // brought it back to 60.
    S.SpeedController = 10;
    Stages s;
    s.gap = 20; // pedal presses closer than 20 ms count once
    s.list = {
        {"the right pedal is Right", [&](Form4&) { w.fp.joystick.queue({1}); }},
        {"the left pedal is Left",
         [&](Form4&) {
             EXPECT_EQ(S.ScrollSpeed, 58);
             w.fp.joystick.queue({2});
         }},
        {"the Exit button",
         [&](Form4& f) {
             EXPECT_EQ(S.ScrollSpeed, 60);
             press(f.exitButtonView(), {5, 5});
             // The Exit button leaves on the press alone, with no release sent.
             EXPECT_EQ(w.state.run.ExitRequest, 1);
         }},
    };
    w.start([&](Form4& f) { s.attach(w.fp.eventPump, f); });
    EXPECT_EQ(s.next, s.list.size());
    EXPECT_FALSE(w.form->isVisible());
}

// With the middle pedal held the loop waits for its release; Esc and the
// Exit button still leave, and the hold ends without a Space.
TEST(PrompterInput, LeavingWhileThePedalIsHeld)
{
    for (bool exitButton : {false, true}) {
        SCOPED_TRACE(exitButton ? "Exit button" : "Esc");
        WindowFixture w(1024, 768, false);
        w.state.settings.SpeedController = 10;
        // A lower pass limit ends a run that never gets out of the pedal hold sooner.
        w.fp.eventPump.setPassLimit(20000);
        Stages s;
        s.list = {
            {"Space starts", [&](Form4& f) { key(f.displayView(), Qt::Key_Space); }},
            {"the middle pedal goes down", [&](Form4&) { w.fp.joystick.hold(4); }},
            {"leave while it is held",
             [&](Form4& f) {
                 EXPECT_EQ(w.state.run.RunState, 0);
                 if (exitButton)
                     press(f.exitButtonView(), {5, 5});
                 else
                     key(f.displayView(), Qt::Key_Escape);
             }},
        };
        w.start([&](Form4& f) { s.attach(w.fp.eventPump, f); });
        EXPECT_EQ(s.next, s.list.size());
        EXPECT_FALSE(w.form->isVisible());
        EXPECT_TRUE(w.editorShown);
        EXPECT_EQ(w.state.run.RunState, 0); // no Space paused it on the way out
    }
}

// A hand controller moves the pointer over the display: the speed follows,
// the pointer is confined, hidden and brought back to the centre. The window
// covers the primary monitor wherever the desktop puts it, and the pointer
// is held there.
TEST(PrompterInput, HandControllerAsPointer)
{
    const struct {
        const char* arrangement;
        std::vector<platform::ScreenRect> monitors;
        int primary;
    } cases[] = {
        {"the primary alone", {{0, 0, 1024, 768}}, 0},
        {"the primary right of another monitor", {{0, 0, 1024, 768}, {1024, 0, 2048, 768}}, 1},
        {"the primary below another monitor", {{0, 0, 1024, 768}, {0, 768, 1024, 1536}}, 1},
        {"the primary beside a taller monitor, bottoms level", {{0, 256, 1024, 1024}, {1024, 0, 2304, 1024}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrangement);
        WindowFixture w(1024, 768, false);
        // The primary monitor is not always at the desktop's origin. The window must still land on
        // it with its fixed 1024 × 768 size.
        w.fp.screens.setMonitors(c.monitors, c.primary);
        const platform::ScreenRect& primary = c.monitors[std::size_t(c.primary)];
        orvello::Settings& S = w.state.settings;
        orvello::RunVariables& run = w.state.run;
        S.ScrollSpeed = 60;
        S.SpeedController = 20;
        fakes::FakeCursorControl& cursor = w.fp.cursor;
        QPoint centre; // in the display
        Stages s;
        s.list = {
            {"confined and hidden; a click starts",
             [&](Form4& f) {
                 EXPECT_EQ(f.geometry(), QRect(primary.left, primary.top, 1024, 768));
                 QWidget* d = f.displayView();
                 const QPoint tl = d->mapToGlobal(QPoint(0, 0));
                 ASSERT_TRUE(cursor.confined());
                 EXPECT_EQ(*cursor.confined(), (platform::ScreenRect{tl.x(), tl.y(), tl.x() + d->width(),
                                                                     tl.y() + d->height()}));
                 EXPECT_EQ(cursor.shapeOf(*d), platform::CursorShape::Hidden);
                 // While a hand controller is in use, the Exit button is hidden.
                 EXPECT_FALSE(f.exitButtonView()->isVisible());
                 press(d, {100, 100});
                 EXPECT_EQ(run.RunState, 0);
             }},
            {"a first movement only re-centres",
             [&](Form4& f) {
                 QWidget* d = f.displayView();
                 centre = QPoint(d->width() / 2, d->height() / 2);
                 move(d, {100, 100});
                 EXPECT_EQ(S.ScrollSpeed, 60);
                 ASSERT_FALSE(cursor.moves().empty());
                 // The first movement only moves the pointer back to the display's centre, with no
                 // change of speed.
                 EXPECT_EQ(cursor.moves().back(), d->mapToGlobal(centre));
                 move(d, centre); // the re-centring's own move
                 move(d, centre + QPoint(20, 0));
                 // The re-centring's own event changes nothing. A move 20 pixels right of the
                 // centre then takes 10 from ScrollSpeed, 60 to 50.
                 EXPECT_EQ(S.ScrollSpeed, 50);
             }},
            {"a click turns round",
             [&](Form4& f) {
                 press(f.displayView(), centre);
                 EXPECT_EQ(run.ReverseRequest, 1);
                 key(f.displayView(), Qt::Key_Escape);
             }},
        };
        w.start([&](Form4& f) { s.attach(w.fp.eventPump, f); });
        EXPECT_EQ(s.next, s.list.size());
        EXPECT_FALSE(cursor.confined());
        EXPECT_EQ(cursor.shapeOf(*w.form->displayView()), platform::CursorShape::Default);
    }
}

namespace {

// The pointer moves to p on the display as the user moves it; when the
// program re-centres it, the window system reports that move too.
void pointerTo(Form4& f, fakes::FakeCursorControl& cursor, QPoint p, Qt::MouseButtons held = Qt::NoButton)
{
    QWidget* d = f.displayView();
    // The user's move puts the fake cursor at p before the window hears of it. If the window
    // re-centres the cursor while handling the event, that new position is reported back as a move
    // too.
    cursor.userMove(d->mapToGlobal(p));
    const std::size_t before = cursor.moves().size();
    move(d, p, held);
    if (cursor.moves().size() != before)
        move(d, d->mapFromGlobal(cursor.moves().back()), held);
}

// A move whose re-centring event the run never sees: it leaves first.
void lastMoveBeforeLeaving(Form4& f, fakes::FakeCursorControl& cursor, QPoint p)
{
    // The re-centring this move causes is never delivered, since Esc follows at once.
    cursor.userMove(f.displayView()->mapToGlobal(p));
    move(f.displayView(), p);
    key(f.displayView(), Qt::Key_Escape);
}

} // namespace

// The window object outlives its runs, but each run measures the pointer
// from its own first move: a hand controller's centre and pending skip from
// the run before must not turn the next run's first movement into a jump.
TEST(PrompterInput, EachRunTakesAFreshPointerReference)
{
    WindowFixture w(1024, 768, false);
    orvello::Settings& S = w.state.settings;
    fakes::FakeCursorControl& cursor = w.fp.cursor;

    // A USB trigger run: the pointer is re-centred after every move.
    S.SpeedController = 20;
    S.ScrollSpeed = 60;
    Stages first;
    first.list = {
        {"a click starts", [&](Form4& f) { press(f.displayView(), {100, 100}); }},
        {"moves, then leaves before the last re-centring is seen",
         [&](Form4& f) {
             pointerTo(f, cursor, {100, 100});
             lastMoveBeforeLeaving(f, cursor, {150, 120});
         }},
    };
    w.start([&](Form4& f) { first.attach(w.fp.eventPump, f); });
    ASSERT_EQ(first.next, first.list.size());
    // The first run ends with a move still to be skipped. The window keeps that flag in its
    // memory, so the next run must not inherit it.
    ASSERT_EQ(w.memory.input.SkipNextMouseMove, 1); // what the next run must not inherit

    // The next run with the same controller: a first move, then a nudge.
    S.ScrollSpeed = 60;
    Stages second;
    second.list = {
        {"a click starts", [&](Form4& f) { press(f.displayView(), {100, 100}); }},
        {"a first move only takes the reference; a one-pixel nudge changes nothing",
         [&](Form4& f) {
             // The second run's first move only becomes its reference. A nudge of 1 pixel changes
             // nothing, and 20 pixels to the right take 10 from ScrollSpeed, as in the first run.
             pointerTo(f, cursor, {300, 200});
             EXPECT_EQ(S.ScrollSpeed, 60);
             QWidget* d = f.displayView();
             pointerTo(f, cursor, d->mapFromGlobal(cursor.position()) + QPoint(1, 0));
             EXPECT_EQ(S.ScrollSpeed, 60);
             pointerTo(f, cursor, d->mapFromGlobal(cursor.position()) + QPoint(20, 0));
             EXPECT_EQ(S.ScrollSpeed, 50);
             lastMoveBeforeLeaving(f, cursor, {150, 120});
         }},
    };
    w.start([&](Form4& f) { second.attach(w.fp.eventPump, f); });
    ASSERT_EQ(second.next, second.list.size());

    // Then a plain mouse: a left drag 15 pixels to the right is 15 slower.
    S.SpeedController = 0;
    S.ScrollSpeed = 60;
    Stages third;
    third.list = {
        {"Space starts", [&](Form4& f) { key(f.displayView(), Qt::Key_Space); }},
        {"a left drag",
         [&](Form4& f) {
             press(f.displayView(), {100, 100});
             // A plain mouse changes the speed by one for each pixel of a left drag: 15 pixels to
             // the right take 60 to 45. The first move at the press point changes nothing.
             pointerTo(f, cursor, {100, 100}, Qt::LeftButton);
             EXPECT_EQ(S.ScrollSpeed, 60);
             pointerTo(f, cursor, {115, 100}, Qt::LeftButton);
             EXPECT_EQ(S.ScrollSpeed, 45);
             key(f.displayView(), Qt::Key_Escape);
         }},
    };
    w.start([&](Form4& f) { third.attach(w.fp.eventPump, f); });
    EXPECT_EQ(third.next, third.list.size());
    // After the last run the exit request is cleared as well.
    EXPECT_EQ(w.state.run.ExitRequest, 0);
}
