/*
 * Tests the timed window's keyboard, mouse and controller handling, along with its control-strip
 * geometry and its left-pointing cue arrow. Input goes through timedKeyDown and the mouse
 * handlers, which change Settings, RunVariables and TimedPacing and call back into a FakeWindow
 * that only records what it was asked. Every test builds a fresh fixture, so no state carries
 * between cases.
 */
#include "prompter_timed/timed_input.h"
#include "prompter_timed/timed_layout.h"
#include "prompter_timed/timed_window.h"

#include <gtest/gtest.h>

using namespace prompter_timed;

namespace {

// Windows virtual-key codes for the keys used below; F22 to F24, with or without shift, carry the
// controller's buttons.
constexpr int Esc = 27, Space = 32, Right = 39, F3 = 114, F9 = 120, F10 = 121, F12 = 123, F22 = 133, F23 = 134,
              F24 = 135;

// Records each window request in plain fields: focus counts calls, x and y sum the requested
// shifts, and displayShown is what the input sees as the display's visibility.
struct FakeWindow final : TimedWindowOperations {
    int focus = 0;
    bool displayShown = true;
    bool cueStrip = true;
    bool controls = true;
    bool startShown = true; // Start and the duration bar
    int x = 0, y = 0;
    int moves = 0;
    void focusDisplay() override { ++focus; }
    bool displayVisible() override { return displayShown; }
    void setCueStripVisible(bool v) override { cueStrip = v; }
    void hideControls() override { controls = false; }
    void showControls(bool awaitingStart) override
    {
        controls = true;
        startShown = awaitingStart;
    }
    void moveDisplayAndCueStrip(int dx, int dy) override
    {
        x += dx;
        y += dy;
        ++moves;
    }
    void setDisplayCursorDefault() override {}
};

struct InputFixture {
    orvello::Settings settings;
    orvello::RunVariables run;
    prompter::TimedPacing pacing;
    FakeWindow window;
    TimedInput in{settings, run, pacing, window, 10};
    std::vector<prompter::TimedState> states;

    InputFixture()
    {
        // Default button actions; going by the case table, F24 alone reaches button 1 and F23
        // alone reaches button 5, whose action 3 starts a waiting run.
        settings.ShuttleButton1Action = 5;
        settings.ShuttleButton2Action = 4;
        settings.ShuttleButton3Action = 8;
        settings.ShuttleButton4Action = 2;
        settings.ShuttleButton5Action = 3;
        settings.ShowCueArrow = 1;
        // The run starts at 3, which the first Space changes to 0 while reporting a Scrolling
        // state.
        run.RunState = 3;
        // Every state the pacing reports is kept, so a test can compare the whole sequence.
        pacing.showState = [this](prompter::TimedState s) { states.push_back(s); };
    }
    int key(int code, int shift = 0)
    {
        timedKeyDown(in, code, shift);
        return code;
    }
};

} // namespace

TEST(TimedInput, SpaceStartsThenResetsEscLeaves)
{
    InputFixture f;
    f.key(Space);
    EXPECT_EQ(f.run.RunState, 0);
    EXPECT_EQ(f.run.ExitRequest, 0);
    EXPECT_EQ(f.states, std::vector<prompter::TimedState>{prompter::TimedState::Scrolling});
    f.key(Space);
    EXPECT_EQ(f.run.RunState, 0);
    // A second Space sets ExitRequest to 3, the reset, while Esc sets 1; each of the three keys
    // gave focus once.
    EXPECT_EQ(f.run.ExitRequest, 3);
    f.key(Esc);
    EXPECT_EQ(f.run.ExitRequest, 1);
    EXPECT_EQ(f.window.focus, 3);
    // Any mouse button on the display and the button act as Space.
    InputFixture g;
    timedDisplayMouseDown(g.in);
    EXPECT_EQ(g.run.RunState, 0);
    timedStartResetClick(g.in);
    EXPECT_EQ(g.run.ExitRequest, 3);
    timedExitMouseDown(g.in);
    EXPECT_EQ(g.run.ExitRequest, 1);
}

TEST(TimedInput, ControllerButtonsByTheirActions)
{
    struct Case {
        int code, shift;
        int action; // given to the button that sends the key; -1 keeps the defaults
        int exitRequest;
        bool started;
        bool cueToggled;
        bool fullScreen;
    };
    const Case cases[] = {
        {F23, 0, -1, 0, true, false, false},   // Pause/Resume: Start
        {F24, 0, -1, 0, false, false, false},  // Reverse Direction: nothing here
        {F22, 1, -1, 0, false, false, false},  // Previous Bookmark: nothing
        {F23, 1, -1, 0, false, false, false},  // Next Bookmark: nothing
        {F24, 1, -1, 0, false, false, true},   // Toggle Full Screen
        {F23, 0, 1, 1, false, false, false},   // Exit To Editor
        {F23, 0, 6, 0, false, true, false},    // Toggle Arrow
        {F23, 0, 7, 0, false, false, false},   // Toggle Blank Screen: nothing
        {F23, 0, 0, 0, false, false, false},   // no action: swallowed
        {F12, 0, -1, 0, false, false, false},
        {F3, 0, -1, 0, false, false, false},
        {Right, 0, -1, 0, false, false, false},
        {F22, 0, -1, 0, false, false, false},
    };
    // Each case uses a fresh fixture and changes at most button 5's action, then reads four
    // effects: exit request, RunState 0, hidden cue strip and full screen.
    for (const Case& c : cases) {
        InputFixture f;
        if (c.action >= 0)
            f.settings.ShuttleButton5Action = std::int16_t(c.action);
        f.key(c.code, c.shift);
        const std::string what = std::to_string(c.code) + "/" + std::to_string(c.shift) + "/" + std::to_string(c.action);
        EXPECT_EQ(f.run.ExitRequest, c.exitRequest) << what;
        EXPECT_EQ(f.run.RunState == 0, c.started) << what;
        EXPECT_EQ(!f.window.cueStrip, c.cueToggled) << what;
        EXPECT_EQ(f.settings.FullScreenMode == 1, c.fullScreen) << what;
    }
}

TEST(TimedInput, CueAndControlStripToggles)
{
    InputFixture f;
    EXPECT_EQ(f.key(F9), 0);
    EXPECT_EQ(f.settings.ShowCueArrow, 0);
    EXPECT_FALSE(f.window.cueStrip);
    f.key(F9);
    EXPECT_EQ(f.settings.ShowCueArrow, 1);
    EXPECT_TRUE(f.window.cueStrip);
    f.settings.ShowCueArrow = 2; // a stored 2 turns off at the first F9
    f.key(F9);
    EXPECT_EQ(f.settings.ShowCueArrow, 0);

    // Full screen moves the display right and down; back again restores it.
    EXPECT_EQ(f.key(F10), 0);
    EXPECT_EQ(f.settings.FullScreenMode, 1);
    EXPECT_FALSE(f.window.controls);
    EXPECT_EQ(f.window.x, 10);
    EXPECT_EQ(f.window.y, 20);
    f.key(Space); // Start in full screen
    f.key(F10);
    EXPECT_EQ(f.settings.FullScreenMode, 0);
    EXPECT_TRUE(f.window.controls);
    EXPECT_FALSE(f.window.startShown); // scrolling: Reset, no duration bar
    EXPECT_EQ(f.window.x, 0);
    EXPECT_EQ(f.window.y, 0);

    // The mirrored window moves the other way horizontally.
    InputFixture m;
    m.in.fullScreenShiftX = -10;
    m.key(F10);
    EXPECT_EQ(m.window.x, -10);
    EXPECT_EQ(m.window.y, 20);
    m.key(F10);
    // Leaving full screen before Start was pressed shows Start and the duration bar again.
    EXPECT_TRUE(m.window.startShown);
    EXPECT_EQ(m.window.x, 0);
}

TEST(TimedInput, DurationBarSetsSecondsAndTheNextPace)
{
    InputFixture f;
    std::vector<int> shown;
    f.pacing.showDuration = [&](int s) { shown.push_back(s); };
    f.pacing.CounterFrequency = 10'000'000;
    timedDurationChanged(f.in, 125);
    EXPECT_EQ(f.settings.TimedDisplaySeconds, 125);
    EXPECT_EQ(shown, std::vector<int>{125});
    EXPECT_EQ(prompter::durationText(125), "02:05");
    // With RowsAtStart still 0, no pace is planned yet.
    EXPECT_EQ(f.pacing.plan.ticksPerStep, 0); // no rows planned yet
    EXPECT_EQ(f.window.focus, 1);
    f.pacing.RowsAtStart = 1000;
    f.window.displayShown = false;
    // With the display hidden, the change does not take focus again, so the count stays 1.
    timedDurationChanged(f.in, 60);
    // 60 seconds at 10,000,000 ticks a second over 1000 rows gives 600,000 ticks per step, and 98%
    // of that is planned: 588,000.
    EXPECT_NEAR(f.pacing.plan.ticksPerStep, 600'000 * 0.98, 1e-6);
    EXPECT_EQ(f.window.focus, 1);
}

TEST(TimedLayout, ControlStripBothWays)
{
    // 640 wide: x0 = 30; the strip ends at 570, the Exit button at 572.
    const TimedControlStrip n = timedControlStrip(640, 480, 15, false);
    EXPECT_EQ(n.elapsedCaption, QRect(30, 446, 65, 15));
    EXPECT_EQ(n.remainingCaption, QRect(30, 463, 65, 15));
    EXPECT_EQ(n.elapsedClock, QRect(97, 445, 65, 16));
    EXPECT_EQ(n.remainingClock, QRect(97, 462, 65, 16));
    EXPECT_EQ(n.durationCaption, QRect(172, 445, 120, 33));
    EXPECT_EQ(n.durationText, QRect(297, 445, 80, 33));
    EXPECT_EQ(n.durationBar, QRect(380, 445, 100, 33));
    EXPECT_EQ(n.startButton, QRect(490, 445, 80, 33));
    EXPECT_EQ(n.exitButton, QRect(572, 445, 68, 33));
    EXPECT_EQ(n.cueControl, QRect(0, 445, 18, 32));
    // 800 x 600: x0 = 130, all 120 rows lower.
    const TimedControlStrip n8 = timedControlStrip(800, 600, 15, false);
    EXPECT_EQ(n8.elapsedCaption.topLeft(), QPoint(130, 566));
    EXPECT_EQ(n8.startButton.right() + 1, 130 + 540);

    // Mirrored: Exit left, the cue control right, Start at x0.
    for (const auto& [w, x0] : {std::pair{640, 30}, std::pair{800, 130}, std::pair{1024, 242}}) {
        const TimedControlStrip m = timedControlStrip(w, 768, 15, true);
        EXPECT_EQ(m.startButton, QRect(x0, 733, 80, 33)) << w;
        EXPECT_EQ(m.exitButton, QRect(0, 733, 68, 33));
        EXPECT_EQ(m.cueControl, QRect(w - 18, 733, 18, 32));
        EXPECT_EQ(m.durationBar.x(), x0 + 90);
        EXPECT_EQ(m.durationText.x(), x0 + 193);
        EXPECT_EQ(m.durationCaption, QRect(x0 + 278, 738, 120, 33));
        EXPECT_EQ(m.elapsedClock, QRect(x0 + 408, 733, 65, 16));
        EXPECT_EQ(m.remainingClock, QRect(x0 + 408, 750, 65, 16));
        EXPECT_EQ(m.remainingCaption, QRect(x0 + 473, 750, 80, 16));
        EXPECT_EQ(m.elapsedCaption, QRect(x0 + 473, 733, 80, 16));
    }
    // Point sizes keep their pixel size at other resolutions.
    EXPECT_DOUBLE_EQ(timedControlStrip(800, 600, 12, false).durationPointSize, 16);
}

TEST(TimedLayout, MirroredCueArrowPointsLeft)
{
    // On a black surface every grey pixel belongs to the arrow drawn at v 50, and the black checks
    // show which points are left undrawn.
    platform::Surface s(40, 200, platform::colors::black);
    drawLeftCueArrow(s, 50);
    const platform::Color grey = platform::Color::fromRgb(128, 128, 128);
    EXPECT_EQ(s.pixel(37, 50), grey);  // the outline's top at the right
    EXPECT_EQ(s.pixel(37, 122), grey); // its right edge down to v + 72
    EXPECT_EQ(s.pixel(0, 87), platform::colors::black); // the tip's end point is not drawn
    EXPECT_EQ(s.pixel(1, 86), grey);
    EXPECT_EQ(s.pixel(20, 87), grey);  // the fill
    EXPECT_EQ(s.pixel(38, 87), platform::colors::black);
    EXPECT_EQ(s.pixel(20, 49), platform::colors::black);
}
