/*
 * Tests drive the search windows Form18, Form19 and Form14 through showModal while the fake
 * platform's event pump runs scheduled actions at chosen passes, so the clicks and keys land
 * inside the modal wait. Each test sets fields of state.dialog before showing a window, then reads
 * back SearchText, SearchCommand and DialogDone once showModal returns. The fake clock turns the
 * message pause and the icon's frame timing into exact counter values that can be compared.
 */
#include "editor/find_windows.h"

#include "tests/support/fake_platform.h"
#include "vexel/vexel_button.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace orvello;
using namespace search_command;

namespace {

// The fixture shares one fake platform and one AppState, so state written by a window stays
// visible to the test after showModal.
class FindWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        fake.eventPump.setPassLimit(5000);
    }

    // Presses at (10, 10), a point inside each button.
    static void click(vexel::VexelButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10)); }
    // Runs action in pass `pass` of the window's wait.
    void at(int pass, std::function<void()> action) { fake.eventPump.at(pass, std::move(action)); }

    fakes::FakePlatform fake;
    orvello::AppState state;
};

TEST_F(FindWindows, TheBoxIsPresetAndAButtonHandsItsTextBack)
{
    Form18 form(fake.platform, state);
    state.dialog.LastSearchText = "cat";
    state.dialog.SearchCommand = 2;
    int seenDone = -1;
    // The action runs inside showModal's wait; seenDone records DialogDone at the moment of the
    // click, before the window hides.
    at(5, [&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.Text1->text(), "cat");
        EXPECT_EQ(form.Text1->selectedText(), "cat");
        EXPECT_EQ(form.Label1->text(), form.hint());
        form.Text1->setText("dog");
        click(form.FindPrevious);
        seenDone = state.dialog.DialogDone;
    });
    // Returns only after the click ends the wait; the preset command 2 must then be replaced by
    // FindPrevious.
    form.showModal();
    EXPECT_EQ(seenDone, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(state.dialog.SearchText, "dog");
    EXPECT_EQ(state.dialog.SearchCommand, FindPrevious);
    EXPECT_EQ(form.framesShown(), 3); // frames 1 to 3, the click came in the third
}

TEST_F(FindWindows, ButtonsAndKeysHandTheirCodesBack)
{
    // Replace_ carries an underscore because Replace is already the command code used in the table
    // below.
    enum Window { Find, Replace_, ShortFind };
    struct Case {
        Window window;
        std::function<void(SearchDialog&)> act;
        QString text;
        std::int16_t command;
    };
    // Each helper casts the shared SearchDialog back to its concrete form, so the picker lambda
    // can reach that form's own buttons.
    auto find = [](auto pick) {
        return [pick](SearchDialog& w) { click(pick(static_cast<Form18&>(w))); };
    };
    auto replace = [](auto pick) {
        return [pick](SearchDialog& w) { click(pick(static_cast<Form19&>(w))); };
    };
    auto shortFind = [](auto pick) {
        return [pick](SearchDialog& w) { click(pick(static_cast<Form14&>(w))); };
    };
    // Keys go to the text box, where Return and Escape are handled.
    auto key = [](Qt::Key k) { return [k](SearchDialog& w) { QTest::keyClick(w.Text1, k); }; };
    const Case cases[] = {
        {Find, find([](Form18& f) { return f.FindFirst; }), "abc", FindFirst},
        {Find, find([](Form18& f) { return f.FindNext; }), "abc", FindNext},
        {Find, key(Qt::Key_Return), "abc", FindNext},
        {Find, find([](Form18& f) { return f.ExitButton; }), "", 42}, // Exit keeps the command
        {Find, key(Qt::Key_Escape), "", 42},
        {Replace_, replace([](Form19& f) { return f.Replace; }), "abc", Replace},
        {Replace_, replace([](Form19& f) { return f.ReplaceAll; }), "abc", ReplaceAll},
        {Replace_, key(Qt::Key_Return), "abc", ReplaceAll}, // Enter is Replace All, not Replace
        {Replace_, replace([](Form19& f) { return f.ExitButton; }), "", Leave},
        {Replace_, key(Qt::Key_Escape), "", Leave},
        {ShortFind, shortFind([](Form14& f) { return f.FindNext; }), "abc", FindNext},
        {ShortFind, shortFind([](Form14& f) { return f.FindPrevious; }), "abc", FindPrevious},
        {ShortFind, key(Qt::Key_Return), "abc", FindNext},
        {ShortFind, shortFind([](Form14& f) { return f.ExitButton; }), "", 42},
        {ShortFind, key(Qt::Key_Escape), "", 42},
    };
    Form18 form18(fake.platform, state);
    Form19 form19(fake.platform, state);
    Form14 form14(fake.platform, state);
    int i = 0;
    for (const Case& k : cases) {
        // Picks the form that matches the case's window; each form is reused across its cases.
        SearchDialog& w = k.window == Replace_ ? static_cast<SearchDialog&>(form19)
                          : k.window == Find   ? static_cast<SearchDialog&>(form18)
                                               : form14;
        // Resets the shared state for every case, so a value left over from the previous case
        // cannot make this one pass.
        state.dialog.LastSearchText = "abc";
        state.dialog.SearchCommand = 42;
        state.dialog.DialogDone = 0;
        // Passes keep counting across showModal calls, so the action is scheduled three passes
        // after the pump's current count rather than at a fixed pass.
        at(fake.eventPump.passes() + 3, [&] { k.act(w); });
        w.showModal();
        // The case index is streamed in so a failure names its row.
        EXPECT_EQ(state.dialog.SearchText, k.text) << i;
        EXPECT_EQ(state.dialog.SearchCommand, k.command) << i;
        EXPECT_EQ(state.dialog.DialogDone, 1) << i;
        ++i;
    }
}

TEST_F(FindWindows, AnEmptyBoxHandsBackNothing)
{
    Form18 form(fake.platform, state);
    state.dialog.SearchText = "old";
    // LastSearchText is empty, so the box is empty and the stale "old" must be overwritten with an
    // empty string.
    at(1, [&] { click(form.FindNext); });
    form.showModal();
    EXPECT_EQ(state.dialog.SearchText, "");
    EXPECT_EQ(state.dialog.DialogDone, 1);
}

TEST_F(FindWindows, NoMoreMatchesStaysForAPauseInWhichButtonsDoNothing)
{
    Form18 form(fake.platform, state);
    state.dialog.LastSearchText = "cat";
    // Set before showing, so the first pass paints the message in place of the hint.
    form.setMessage(kNoMoreMatches);
    std::int64_t pauseEnd = 0;
    // Pass 1 paints the message; pass 2 is the pause.
    at(2, [&] {
        EXPECT_EQ(form.MessagePause, 1);
        EXPECT_EQ(form.Label1->text(), kNoMoreMatches);
        form.Text1->deselect();
        click(form.FindNext);
        QTest::keyClick(form.Text1, Qt::Key_Escape);
        EXPECT_EQ(state.dialog.DialogDone, 0);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.Text1->selectedText(), "cat");
    });
    // Pass 3 follows the pause: the hint is back and buttons work again.
    at(3, [&] {
        pauseEnd = fake.clock.now();
        EXPECT_EQ(form.MessagePause, 0);
        EXPECT_EQ(form.Label1->text(), form.hint());
        click(form.FindNext);
    });
    form.showModal();
    // The pause ends only after more than 1.2 s in counter ticks.
    EXPECT_GT(pauseEnd, std::int64_t(1.2 * platform::Clock::kCounterFrequency));
    EXPECT_EQ(state.dialog.DialogDone, 1);
    EXPECT_EQ(state.dialog.SearchText, "cat");
}

TEST_F(FindWindows, TheIconStartsOverAfter28Frames)
{
    Form18 form(fake.platform, state);
    // Two passes a frame: the drawing's and the wait's.
    at(57, [&] {
        // At two passes a frame, pass 57 shows frame 29; lastFrame 1 means the 28-frame cycle has
        // wrapped to its start.
        EXPECT_EQ(form.framesShown(), 29);
        EXPECT_EQ(form.lastFrame(), 1);
        EXPECT_GE(fake.clock.now(), std::int64_t(28 * 0.04 * platform::Clock::kCounterFrequency));
        click(form.ExitButton);
    });
    form.showModal();
    // The frame on show is the strip's first.
    platform::Surface first(43, 44);
    first.bitBlt(0, 0, 43, 44, form.iconStrip(), 0, 0);
    for (int y = 0; y < 44; y += 7)
        for (int x = 0; x < 43; x += 5)
            ASSERT_EQ(form.iconFrame().pixel(9 + x, 9 + y), first.pixel(x, y)) << x << "," << y;
}

// Form14's pause and frames end when their time is reached, Form18's one count later.
TEST_F(FindWindows, TheShortFindWindowStopsWaitingWhenTheTimeIsReached)
{
    // Both durations are in clock counts, truncated to integers.
    const std::int64_t frame = std::int64_t(0.04 * platform::Clock::kCounterFrequency);
    const std::int64_t pause = std::int64_t(1.2 * platform::Clock::kCounterFrequency);
    struct Case {
        bool shortFind;
        std::int64_t past; // counts beyond the exact time per wait
    };
    // past is 0 for Form14 and 1 for Form18: each wait overshoots its target by that many counts.
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.shortFind ? "Form14" : "Form18");
        // A new fake per case starts the clock at zero; state is the fixture's, so DialogDone is
        // reset.
        fakes::FakePlatform fake;
        fake.eventPump.setPassLimit(5000);
        std::unique_ptr<SearchDialog> form;
        if (c.shortFind)
            form = std::make_unique<Form14>(fake.platform, state);
        else
            form = std::make_unique<Form18>(fake.platform, state);
        state.dialog.DialogDone = 0;
        state.dialog.LastSearchText = "cat";
        form->setMessage(kNoMoreMatches);
        std::int64_t animationStart = -1;
        // Pass 1 paints the message, pass 2 is the pause; then two passes a frame.
        fake.eventPump.at(3, [&] {
            animationStart = fake.clock.now();
            EXPECT_EQ(form->Label1->text(), form->hint());
        });
        // 56 passes after pass 3 are 28 frames of two passes each.
        fake.eventPump.at(3 + 56, [&] {
            EXPECT_EQ(form->framesShown(), 29);
            // For Form18 this is 28 × (frame + 1) counts, 28 more than for Form14.
            EXPECT_EQ(fake.clock.now() - animationStart, 28 * (frame + c.past));
            QTest::keyClick(form->Text1, Qt::Key_Escape);
        });
        form->showModal();
        // The animation begins when the pause ends: at pause counts for Form14, one count later
        // for Form18.
        EXPECT_EQ(animationStart, pause + c.past);
        EXPECT_EQ(state.dialog.SearchText, "");
    }
}

TEST_F(FindWindows, TheShortFindWindowIsLaidOutAsTheFindWindowWithoutFindFirst)
{
    Form14 form(fake.platform, state);
    EXPECT_EQ(form.size(), QSize(334, 149));
    EXPECT_EQ(form.hint(), Form18(fake.platform, state).hint());
    EXPECT_EQ(form.Label1->text(), form.hint());
    EXPECT_EQ(form.Text1->geometry(), QRect(8, 72, 313, 25));
    EXPECT_EQ(form.FindNext->geometry(), QRect(8, 104, 105, 33));
    EXPECT_EQ(form.FindPrevious->geometry(), QRect(120, 104, 105, 33));
    EXPECT_EQ(form.ExitButton->geometry(), QRect(232, 104, 89, 33));
    // Only three buttons exist, so no FindFirst button is hidden in the window.
    EXPECT_EQ(form.findChildren<vexel::VexelButton*>().size(), 3);
}

TEST_F(FindWindows, TheReplaceWindowPutsItsHintBackAfterACycle)
{
    Form19 form(fake.platform, state);
    form.setMessage(kNoMatches);
    // Pass 55 falls inside the first 28-frame cycle, where the message still shows; by pass 57 the
    // cycle is over and the hint is back.
    at(55, [&] { EXPECT_EQ(form.Label1->text(), kNoMatches); });
    at(57, [&] {
        EXPECT_EQ(form.Label1->text(), form.hint());
        click(form.ExitButton);
    });
    form.showModal();
    EXPECT_EQ(state.dialog.SearchCommand, Leave);
}

TEST_F(FindWindows, TheWindowsScaleTheirFontsNotTheirPixels)
{
    // 1440 twips per inch divided by 12 twips per pixel gives 120 DPI.
    state.screen.TwipsPerPixelX = 12; // 120 DPI
    state.screen.ColorDepth = 8;
    Form19 form(fake.platform, state);
    EXPECT_EQ(form.size(), QSize(334, 189));
    // Font sizes scale by 12/15: 12 pt becomes 9.6 and 10 pt becomes 8, while window size and
    // geometry stay in unscaled pixels.
    EXPECT_DOUBLE_EQ(form.Label1->font().pointSizeF(), 12 * 12 / 15.0);
    EXPECT_DOUBLE_EQ(form.Text2->font().pointSizeF(), 10 * 12 / 15.0);
    EXPECT_EQ(form.Text2->geometry(), QRect(80, 104, 241, 25));
    // With ColorDepth 8 the Replace button is expected to use the soft bevel.
    EXPECT_TRUE(form.Replace->control().SoftBevel());
}

} // namespace
