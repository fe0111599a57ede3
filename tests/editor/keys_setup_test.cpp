// The editor's keys and toolbar through the window, and the Setup command.

#include "editor/setup_command.h"
#include "shared_state/display_geometry.h"
#include "tests/editor/editor_fixture.h"
#include "vexel/vexel_button.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include "tests/support/scroll_bar_clicks.h"

using namespace orvello;

namespace {

// Drives the editor window through EditorFixture's key and click helpers, then reads the document,
// the shared state and the start counter.
class EditorKeysTest : public EditorFixture {};

TEST_F(EditorKeysTest, StartKeysStillStartAndEmptyEditorsStartNothing)
{
    // With no text, F1 and F2 start nothing, yet the editor still ends up with the focus.
    key(Qt::Key_F1);
    key(Qt::Key_F2);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(editorFocused());

    doc().setText(QStringLiteral("one\ntwo\nthree"));
    doc().setSelStart(9);
    key(Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(starts, 1);
    // F1 starts from the beginning whatever the modifier, so StartFromCursor is 0.
    EXPECT_EQ(state.run.StartFromCursor, 0);
    key(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(starts, 2);
    // F2 starts at the caret and records the caret's line, 2, as StartLine.
    EXPECT_EQ(state.run.StartFromCursor, 1);
    EXPECT_EQ(state.run.StartLine, 2);
    key(Qt::Key_F1, Qt::AltModifier);
    EXPECT_EQ(starts, 3);
}

TEST_F(EditorKeysTest, FunctionKeysBeyondF2DoNothing)
{
    doc().setText(QStringLiteral("text"));
    // Each of F3, F7 and F12 is pressed once plain and once with Ctrl; none may change the text or
    // start a run.
    for (Qt::Key k : {Qt::Key_F3, Qt::Key_F7, Qt::Key_F12})
        for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)})
            key(k, m);
    EXPECT_EQ(doc().text(), QStringLiteral("text"));
    EXPECT_EQ(starts, 0);
}

TEST_F(EditorKeysTest, TabAndShiftTabReplaceTheSelectionByATab)
{
    doc().setText(QStringLiteral("abcdef"));
    // Selects "bc"; the tab replaces both characters instead of being inserted before them.
    doc().select(1, 2);
    key(Qt::Key_Tab);
    EXPECT_EQ(doc().text(), QStringLiteral("a\tdef"));
    // Offset 3 of "a", tab, "def" is the "e", so Shift+Tab puts the same single tab in its place.
    doc().select(3, 1);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(doc().text(), QStringLiteral("a\td\tf"));
    EXPECT_TRUE(editorFocused());
}

TEST_F(EditorKeysTest, CtrlDigitsColourTheSelection)
{
    doc().setText(QStringLiteral("red white"));
    doc().select(0, 3);
    // Ctrl+5 colours "red" with colour table entry 12, and Ctrl+8 colours "white" with entry 15.
    key(Qt::Key_5, Qt::ControlModifier);
    doc().select(4, 5);
    key(Qt::Key_8, Qt::ControlModifier);
    // Each range is selected again to read its colour back, and the text itself must be unchanged.
    doc().select(0, 3);
    EXPECT_EQ(doc().selColor(), std::optional(state.colorTable[12]));
    doc().select(4, 5);
    EXPECT_EQ(doc().selColor(), std::optional(state.colorTable[15]));
    EXPECT_EQ(doc().text(), QStringLiteral("red white"));
}

TEST_F(EditorKeysTest, OnePressOneCommand)
{
    // Keys the handler leaves to the box must not act twice or type anything.
    doc().setText(QStringLiteral("abc"));
    doc().select(0, 3);
    // The router leaves Ctrl+B and Ctrl+M unconsumed, so these checks also show that the box adds
    // no second action or typed letter of its own.
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(doc().selBold(), std::optional(true));
    key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(doc().selItalic(), std::optional(true));
    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(doc().selUnderline(), std::optional(true));
    doc().setSelStart(1);
    // With the caret at 1, Ctrl+M inserts one "^" marker there and leaves the caret after it, at
    // 2.
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(doc().text(), QStringLiteral("a^bc"));
    EXPECT_EQ(doc().selStart(), 2);
}

TEST_F(EditorKeysTest, AltPageKeysJumpBetweenMarkers)
{
    // Markers are "^" at offset 4 and "~" at offset 15; a jump lands just after a marker, at 5 or
    // at 16.
    doc().setText(QStringLiteral("one\n^two\nthree\n~four"));
    doc().setSelStart(0);
    key(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(doc().selStart(), 5);
    key(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(doc().selStart(), 16);
    // No marker after the caret: it stays, and the editor keeps the focus.
    key(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(doc().selStart(), 16);
    EXPECT_TRUE(editorFocused());
    // Going up from 16 skips the "~" right before the caret and lands after the "^", at 5.
    key(Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(doc().selStart(), 5);
}

TEST_F(EditorKeysTest, ToolbarButtonsRunTheirCommands)
{
    doc().setText(QStringLiteral("one two"));
    doc().select(4, 3);
    // Moving the focus away first means the focus check proves that the button itself gave the
    // focus back to the editor.
    auto click = [&](const char* name) {
        focusElsewhere();
        QTest::mouseClick(form->button(name), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(editorFocused()) << name;
    };
    click("StrikeThruButton");
    EXPECT_EQ(doc().selStrikeThru(), std::optional(true));
    // Aligning must keep the selection of "two" at 4 with length 3.
    click("RightAlign");
    EXPECT_EQ(doc().selStart(), 4);
    EXPECT_EQ(doc().selLength(), 3);
    EXPECT_EQ(doc().selAlignment(), std::optional(platform::Alignment::Right));
    click("InsertBookmark");
    // The marker goes in at the selection start, before "two", without replacing the selected
    // text.
    EXPECT_EQ(doc().text(), QStringLiteral("one ^two"));
    click("BookMarkUp");
    EXPECT_EQ(doc().selStart(), 5); // the marker just before the caret is skipped: nothing else
    // From the start of the text, the first marker going down is the one at 4, so the caret moves
    // to 5.
    doc().setSelStart(0);
    click("BookMarkDown");
    EXPECT_EQ(doc().selStart(), 5);
}

// ---- Setup -------------------------------------------------------------------

TEST(SetupCommand, LineSpacingTexts)
{
    // Index 26 gives 1.0 and each step above it adds one tenth, up to 2.0 at 36. Index 1 gives .75
    // and 25 gives .99, while 0, a fraction such as 26.5 and a negative index all give 2.0.
    const std::pair<double, const char*> cases[] = {
        {1, ".75"}, {25, ".99"}, {26, "1.0"}, {27, "1.1"}, {35, "1.9"}, {36, "2.0"}, {0, "2.0"}, {26.5, "2.0"}, {-3, "2.0"},
    };
    for (auto [index, text] : cases)
        EXPECT_EQ(lineSpacingText(index), QString::fromLatin1(text)) << index;
}

// Runs runSetupCommand with a real slider and fake window, monitor and message actions, so a test
// only sets the old and new display modes and the monitors present.
struct SetupRun {
    AppState state;
    QScrollBar slider{Qt::Horizontal};
    std::vector<DisplayRect> displays;
    std::int16_t newMode = 0;
    QStringList messages;

    SetupRun()
    {
        // The slider starts at 12 on its full range of 12 to 320; tests raise the minimum to see
        // whether the command lowers, keeps or raises it.
        slider.setRange(12, 320);
        slider.setValue(12);
        state.screen.ScaleX = 3;
        state.settings.LineSpacingIndex = 26;
    }
    QString run()
    {
        SetupCommandActions a;
        // The fake window sets the mode the test asked for and marks the dialog done, which lets
        // the command stop waiting.
        a.showSetupWindow = [this] {
            state.settings.DisplayMode = newMode;
            state.dialog.DialogDone = 1;
        };
        a.processPending = [] {};
        // Monitors are numbered from 1, and for a number with no monitor the rectangle is left as
        // it was.
        a.getMonitorRect = [this](int n, DisplayRect& r) {
            if (n >= 1 && std::size_t(n) <= displays.size())
                r = displays[std::size_t(n - 1)];
        };
        // The displays found are the screens.
        a.display2Missing = [this](const DisplayRect& display2) {
            ScreenLayout screens;
            for (const DisplayRect& d : displays)
                screens.monitors.push_back(toQRect(d));
            // The first monitor listed counts as the primary screen; with none, the primary is an
            // empty rectangle.
            screens.primary = screens.monitors.empty() ? QRect() : screens.monitors.front();
            return orvello::display2Missing(display2, state.commandLine, screens);
        };
        // Only titles are recorded, so tests check which warnings were shown.
        a.showCriticalMessage = [this](const QString& title, const QString&) { messages << title; };
        return runSetupCommand(state, slider, a);
    }
};

TEST(SetupCommand, UnchangedArrangementOnlyRecomputesTheSpacingText)
{
    SetupRun s;
    s.state.settings.DisplayMode = 4;
    s.newMode = 4;
    s.slider.setMinimum(200);
    s.state.settings.LineSpacingIndex = 36;
    // With the mode unchanged, the slider minimum of 200 survives and only the spacing text is
    // returned: index 36 reads 2.0.
    EXPECT_EQ(s.run(), QStringLiteral("2.0"));
    EXPECT_EQ(s.slider.minimum(), 200);
    EXPECT_TRUE(s.messages.isEmpty());
}

TEST(SetupCommand, BackToOneDisplayFreesTheSlider)
{
    SetupRun s;
    s.state.settings.DisplayMode = 4;
    s.newMode = 0;
    s.slider.setMinimum(231);
    s.slider.setValue(250);
    s.run();
    // Returning to mode 0 puts the minimum back to the range's 12 and keeps the value of 250.
    EXPECT_EQ(s.slider.minimum(), 12);
    EXPECT_EQ(s.slider.value(), 250);
}

TEST(SetupCommand, TwoDisplaysOnAOneDisplayMachineOnlyWarn)
{
    SetupRun s;
    s.displays = {{0, 0, 1920, 1080}};
    s.newMode = 4;
    s.slider.setMinimum(100);
    s.run();
    // Asking for mode 4 with a single monitor warns once, leaves the minimum at 100 and still
    // keeps the new mode.
    EXPECT_EQ(s.messages, QStringList{"Display 2 Not Available"});
    EXPECT_EQ(s.slider.minimum(), 100);
    EXPECT_EQ(s.state.settings.DisplayMode, 4);
}

TEST(SetupCommand, ANarrowerSecondDisplayNarrowsTheEditor)
{
    // A 1280-wide second monitor beside a 1920-wide first raises the minimum to 231. A value of 12
    // is pulled up to 231, while 300 is already above it and stays.
    for (auto [valueBefore, valueAfter] : {std::pair{12, 231}, std::pair{300, 300}}) {
        SetupRun s;
        s.displays = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
        s.newMode = 4;
        s.slider.setValue(valueBefore);
        s.run();
        EXPECT_EQ(s.slider.minimum(), 231) << valueBefore;
        EXPECT_EQ(s.slider.value(), valueAfter) << valueBefore;
    }
}

TEST(SetupCommand, AnEqualSecondDisplayAllowsTheWidestEditor)
{
    SetupRun s;
    s.displays = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    s.newMode = 4;
    s.slider.setMinimum(150);
    s.run();
    // A second monitor as wide as the first lowers the minimum back to 12.
    EXPECT_EQ(s.slider.minimum(), 12);
}

class SetupButtonTest : public EditorFixture {};

TEST_F(SetupButtonTest, TheButtonRunsTheSetupWindowAndWaitsForIt)
{
    int shown = 0;
    // The fake window changes the spacing index and schedules DialogDone three event pump passes
    // later, so the button must keep pumping until then instead of returning at once.
    commands->setSetupWindow([&] {
        ++shown;
        state.settings.LineSpacingIndex = 30;
        // The window's Exit arrives a few passes later.
        fake.eventPump.at(fake.eventPump.passes() + 3, [this] { state.dialog.DialogDone = 1; });
    });
    QTest::mouseClick(form->button("SetupButton"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(state.dialog.DialogDone, 1);
    // Index 30 is four tenths above 26, hence 1.4.
    EXPECT_EQ(commands->lineSpacingText(), QStringLiteral("1.4"));
}

} // namespace

namespace {

TEST_F(EditorKeysTest, ClipboardKeysRunTheWindowsCommands)
{
    doc().setText(QStringLiteral("cut me"));
    // Cutting "cut " leaves "me"; Shift+Insert at offset 2, the end, pastes it back after "me".
    doc().select(0, 4);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(doc().text(), QStringLiteral("me"));
    doc().setSelStart(2);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(doc().text(), QStringLiteral("mecut "));

    int pastes = 0;
    // With Paste replaced by a counter, Ctrl+V must run the window's command table entry and not a
    // paste of the box's own: the counter rises and the text stays.
    form->commands().set(orvello::EditorCommand::Paste, [&] { ++pastes; });
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes, 1);
    EXPECT_EQ(doc().text(), QStringLiteral("mecut "));
}

} // namespace

namespace {

TEST_F(EditorKeysTest, StartButtonAtTheCurrentLine)
{
    // With StartAtCurrentLine set, the start button starts from the caret's line, 2, as F2 does.
    state.settings.StartAtCurrentLine = 1;
    doc().setText(QStringLiteral("one\ntwo\nthree\nfour"));
    doc().setSelStart(9); // in "three"
    QTest::mouseClick(form->StartButton, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(state.run.StartFromCursor, 1);
    EXPECT_EQ(state.run.StartLine, 2);
}

TEST_F(EditorKeysTest, ChangesMarkTheScriptChangedOnlyWhenTextRemains)
{
    state.editor.ScriptDirty = 0;
    // Text put in with events enabled marks the script changed and sets the vertical scroll bar
    // always on.
    doc().setText(QStringLiteral("x"));
    EXPECT_EQ(state.editor.ScriptDirty, 1);
    EXPECT_EQ(form->rtb1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    state.editor.ScriptDirty = 0;
    doc().selectAll();
    // Deleting all text leaves ScriptDirty at 0, because nothing remains.
    doc().replaceSelection(QString());
    EXPECT_EQ(state.editor.ScriptDirty, 0);

    form->rtb1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With SuppressEditorEvents set, text put in by the program neither marks the script nor
    // touches the scroll bar policy; the flag is cleared again at the end.
    state.editor.SuppressEditorEvents = 1;
    doc().setText(QStringLiteral("by the program"));
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    EXPECT_EQ(form->rtb1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    state.editor.SuppressEditorEvents = 0;
}

TEST_F(EditorKeysTest, MovingTheCaretBetweenSizesLeavesTheScriptUnchanged)
{
    doc().setText(QStringLiteral("big small"));
    doc().select(4, 5);
    doc().setSelFontSize(12);
    doc().setSelStart(0);
    state.editor.ScriptDirty = 0;
    // Moving onto "small" makes the size picker show 12; moving back must update the pickers
    // without applying a size to the text.
    doc().setSelStart(6);
    ASSERT_EQ(form->Combo2->currentText(), QStringLiteral("12"));
    doc().setSelStart(1);
    EXPECT_EQ(state.editor.ScriptDirty, 0);
}

} // namespace

namespace {

// 320 (the narrowest column) at the left end, 12 at the right: the mouse
// moves the thumb the way it points.
TEST_F(EditorKeysTest, WidthSliderFollowsTheMouse)
{
    // After the helper's clicks, PrompterWidth must end at 12.
    testsupport::expectClicksMoveTheThumbTheirWay(*form->Hscroll1, 320, 12);
    EXPECT_EQ(state.settings.PrompterWidth, 12);
}

TEST_F(EditorKeysTest, WidthSliderStepsAndDragging)
{
    QScrollBar& slider = *form->Hscroll1;
    slider.setValue(100);
    const QRect before = form->rtb1->geometry();
    // A page step is 15 and a single step is 1: 100 becomes 115, then 114, and PrompterWidth
    // follows the value.
    slider.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(slider.value(), 115);
    slider.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(slider.value(), 114);
    EXPECT_EQ(state.settings.PrompterWidth, 114);

    // While the thumb is dragged the editor stays; it follows on release.
    const QRect at114 = form->rtb1->geometry();
    EXPECT_NE(at114, before);
    // While the slider is held down, setting the position to 12 leaves the editor's geometry as it
    // was.
    slider.setSliderDown(true);
    slider.setSliderPosition(12);
    EXPECT_EQ(form->rtb1->geometry(), at114);
    // On release the width setting takes 12 and the editor becomes wider than at 114, so lower
    // values mean a wider editor.
    slider.setSliderDown(false);
    EXPECT_EQ(state.settings.PrompterWidth, 12);
    EXPECT_GT(form->rtb1->width(), at114.width());
}

} // namespace
