/*
 * Tests how key presses become run actions: function keys from a hand controller are rewritten by
 * each button's configured action, speed keys change the speed in steps that depend on how fast
 * they are pressed, and the other keys set run requests, the speed or full-screen mode depending
 * on the range, looping and controller settings. Table tests build two rigs from the same setup,
 * press the key on one, apply the expected edits to the other, and compare a snapshot of the run
 * variables. Fixture tests check the calls made on the display, slider, cursor and search through
 * the recorded ops log.
 */
#include "prompter_engine/input_keys.h"

#include "platform/richedit/richtext.h"
#include "platform/system/keys.h"
#include "tests/prompter_engine/input_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace prompter;
using inputtest::InputFixture;
using inputtest::InputRig;
namespace vk = platform::vk;

namespace {

// Maps a function key number to its code by counting up from F13, so F(24) is vk::F13 + 11. This
// relies on F13 to F24 having consecutive codes.
constexpr int F(int n) { return vk::F13 + (n - 13); }
// Raw codes for the keys their names give, compared directly against what the code under test
// returns.
constexpr int kF3 = 114, kF9 = 120, kF10 = 121, kF12 = 123, kB = 66;
// Modifier bits, combined with |; for example Ctrl | Alt is 6.
constexpr int Shift = 1, Ctrl = 2, Alt = 4;

} // namespace

// Actions 0 to 8 each give a key and modifier pair, and 0 gives the empty pair. Numbers outside
// that range, here 9 and -1, give a result that tests false.
TEST(ControllerKeys, ActionsBecomeTheirKeys)
{
    EXPECT_EQ(ControllerKeyAction(0), (KeyPair{0, 0}));
    EXPECT_EQ(ControllerKeyAction(1), (KeyPair{vk::Escape, 0}));
    EXPECT_EQ(ControllerKeyAction(2), (KeyPair{F(23), Shift}));
    EXPECT_EQ(ControllerKeyAction(3), (KeyPair{F(23), 0}));
    EXPECT_EQ(ControllerKeyAction(4), (KeyPair{F(22), Shift}));
    EXPECT_EQ(ControllerKeyAction(5), (KeyPair{F(24), 0}));
    EXPECT_EQ(ControllerKeyAction(6), (KeyPair{kF9, 0}));
    EXPECT_EQ(ControllerKeyAction(7), (KeyPair{kF12, 0}));
    EXPECT_EQ(ControllerKeyAction(8), (KeyPair{kF10, 0}));
    EXPECT_FALSE(ControllerKeyAction(9));
    EXPECT_FALSE(ControllerKeyAction(-1));
}

// Each case checks the return value and the code and shift after the call. Plain F24 takes button
// 1's action. F24 with any modifier takes button 3's. F23 with a modifier takes button 4's, and
// plain F23 takes button 5's. Shift+F22 takes button 2's. Every other F22, F21 and ordinary keys
// pass through unchanged.
TEST(ControllerKeys, ButtonsAreFoundByKeyAndModifiers)
{
    // Each button gets a different action, so the key that comes out of the rewrite shows which
    // button was chosen.
    orvello::Settings s;
    // Each button gets an action whose key tells the buttons apart.
    s.ShuttleButton1Action = 1; // Esc
    s.ShuttleButton2Action = 6; // F9
    s.ShuttleButton3Action = 7; // F12
    s.ShuttleButton4Action = 8; // F10
    s.ShuttleButton5Action = 5; // F24
    struct Case {
        int code, shift;
        bool rewritten;
        KeyPair after;
    };
    // Plain F23 becomes F24 through button 5. F24 is not then rewritten a second time into button
    // 1's Esc, so only one rewrite happens per call.
    const Case cases[] = {
        {F(24), 0, true, {vk::Escape, 0}},    {F(24), Shift, true, {kF12, 0}},
        {F(24), Ctrl, true, {kF12, 0}},       {F(24), Alt, true, {kF12, 0}},
        {F(23), Shift, true, {kF10, 0}},      {F(23), Ctrl | Alt, true, {kF10, 0}},
        {F(23), 0, true, {F(24), 0}}, // the new key is not rewritten again
        {F(22), Shift, true, {kF9, 0}},       {F(22), 0, false, {F(22), 0}},
        {F(22), Ctrl, false, {F(22), Ctrl}},  {F(22), Shift | Ctrl, false, {F(22), Shift | Ctrl}},
        {F(21), Shift, false, {F(21), Shift}}, {vk::Space, 0, false, {vk::Space, 0}},
    };
    for (const Case& k : cases) {
        // These are copies, because rewriteControllerKey changes the code and shift it is given in
        // place.
        int code = k.code, shift = k.shift;
        // The code and shift streamed after each check name the failing case in the test output.
        EXPECT_EQ(rewriteControllerKey(code, shift, s), k.rewritten) << k.code << "/" << k.shift;
        EXPECT_EQ((KeyPair{code, shift}), k.after) << k.code << "/" << k.shift;
    }
    // Action 0 still counts as a rewrite, but it turns the key into the empty pair {0, 0}.
    s.ShuttleButton1Action = 0;
    int code = F(24), shift = 0;
    EXPECT_TRUE(rewriteControllerKey(code, shift, s));
    EXPECT_EQ((KeyPair{code, shift}), (KeyPair{0, 0}));
}

// SpeedKeyStep takes the last press time and the current millisecond time. A last time of 0, or a
// current time earlier than the last one, gives the smallest start step of 2.
TEST(SpeedKeyStep, GrowsWithTheRateOfPresses)
{
    EXPECT_EQ(SpeedKeyStep(0, 5), 2);          // first press since the program started
    EXPECT_EQ(SpeedKeyStep(5000, 4000), 2);    // the clock wrapped
    // Pairs of elapsed milliseconds and the expected step. Up to 10 ms gives 10, and each further
    // 10 ms started removes one, down to 1. For example, 35 ms gives 7 and 100000 ms gives 1.
    const std::pair<int, int> steps[] = {
        {0, 10}, {10, 10}, {11, 9}, {20, 9}, {21, 8}, {30, 8}, {31, 7}, {40, 7}, {41, 6}, {50, 6},
        {51, 5}, {60, 5},  {61, 4}, {70, 4}, {71, 3}, {80, 3}, {81, 2}, {90, 2}, {91, 1}, {100000, 1},
    };
    // The current time is built as an unsigned 32-bit millisecond count, the type the clock check
    // in SpeedKeyStep works with.
    for (auto [t, step] : steps)
        EXPECT_EQ(SpeedKeyStep(1000, 1000u + std::uint32_t(t)), step) << t;
}

// F13 adds the step to ScrollSpeed and F14 subtracts it. Both keys share LastSpeedKeyTime, so the
// step depends on the gap since the last press of either key.
TEST_F(InputFixture, SpeedKeysAccelerateOnTheMillisecondClock)
{
    // With no earlier press the step is 2, so the speed goes from 60 to 62.
    press(F(13)); // first since the program started
    EXPECT_EQ(settings.ScrollSpeed, 62);
    EXPECT_EQ(state.LastSpeedKeyTime, clock.milliseconds());
    clock.advanceMs(5);
    // 5 ms later the step is 10: 62 + 10 = 72.
    press(F(13));
    EXPECT_EQ(settings.ScrollSpeed, 72);
    clock.advanceMs(25);
    // 25 ms later the step is 8: 72 - 8 = 64.
    press(F(14)); // the two keys share one rhythm
    EXPECT_EQ(settings.ScrollSpeed, 64);
    clock.advanceMs(95);
    // 95 ms later the step is 1: 64 + 1 = 65.
    press(F(13));
    EXPECT_EQ(settings.ScrollSpeed, 65);
    // The knob is moved to 315 - 0.8667 × speed, the same placement PlaceSpeedKnob uses.
    EXPECT_FLOAT_EQ(ops.knobMoves.back(), float(315 - 0.8667 * 65));

    // A later run measures from the last press of this one.
    clock.advanceSeconds(30);
    // Resetting the run variables leaves state.LastSpeedKeyTime alone. After 30 s the step is
    // therefore 1, giving 66, and not the first-press step of 2.
    run = {};
    run.RunState = 3;
    run.JogKeysEnabled = 1;
    press(F(13));
    EXPECT_EQ(settings.ScrollSpeed, 66);

    // Modified speed keys are not speed keys.
    press(F(13), Shift);
    press(F(14), Ctrl);
    EXPECT_EQ(settings.ScrollSpeed, 66);
}

// LastSpeedKeyTime is set to now, so the gap is 0 ms and the step is 10. Then 250 + 10 is clamped
// to 255, and 3 - 10 is clamped to 0.
TEST_F(InputFixture, SpeedKeysClampAtBothEnds)
{
    state.LastSpeedKeyTime = clock.milliseconds();
    settings.ScrollSpeed = 250;
    press(F(13));
    EXPECT_EQ(settings.ScrollSpeed, 255);
    state.LastSpeedKeyTime = clock.milliseconds();
    settings.ScrollSpeed = 3;
    press(F(14));
    EXPECT_EQ(settings.ScrollSpeed, 0);
}

// The effect of one key on the run variables, by settings and state.
struct KeyCase {
    const char* name;
    int code, shift;
    std::function<void(InputRig&)> given;
    std::function<void(InputRig&)> expect; // changes to the variables the key makes
};

// The run and settings values a key may change. Compared as a whole, they show that a key changed
// nothing outside its expected edits.
struct Observed {
    std::int16_t RunState, ExitRequest, ForwardRequest, ReverseRequest, BookmarkJumpRequest, EndWaitState;
    double ScrollSpeed, FullScreenMode;
    friend bool operator==(const Observed&, const Observed&) = default;
};

// Prints an Observed value field by field, so a failed EXPECT_EQ shows both snapshots readably.
std::ostream& operator<<(std::ostream& os, const Observed& o)
{
    return os << "RunState " << o.RunState << " Exit " << o.ExitRequest << " Fwd " << o.ForwardRequest << " Rev "
              << o.ReverseRequest << " Bookmark " << o.BookmarkJumpRequest << " EndWait " << o.EndWaitState
              << " Speed " << o.ScrollSpeed << " FullScreen " << o.FullScreenMode;
}

struct KeyTable : InputRig {
    Observed observe() const
    {
        return {run.RunState,          run.ExitRequest,  run.ForwardRequest,     run.ReverseRequest,
                run.BookmarkJumpRequest, endWaitState,     settings.ScrollSpeed,   settings.FullScreenMode};
    }
};

// Each case uses two fresh rigs. Both get the same setup, only the expected rig gets the expect
// edits, and only the other rig gets the key press. When expect is null, the key must leave every
// observed value as the setup left it.
void checkKeys(const std::vector<KeyCase>& cases)
{
    for (const KeyCase& k : cases) {
        KeyTable f;
        if (k.given)
            k.given(f);
        KeyTable expected;
        if (k.given)
            k.given(expected);
        if (k.expect)
            k.expect(expected);
        f.press(k.code, k.shift);
        EXPECT_EQ(f.observe(), expected.observe()) << k.name;
    }
}

// Setup steps reused by the tables. They are written with the comma operator, so each lambda stays
// a single expression.
auto running = [](InputRig& f) { f.run.RunState = 0; };
auto split = [](InputRig& f) { f.settings.SpeedFullRange = 0; };
auto autoLoop = [](InputRig& f) { f.run.RunState = 0, f.settings.AutoLoop = 1; };
// SpeedController 21 is the setting used by the RF wireless controller cases.
auto rf = [](InputRig& f) { f.run.RunState = 0, f.settings.SpeedController = 21; };

// Full range, which is the default here. Space toggles RunState between 0 and 1 and sets
// endWaitState to 99, while Enter only starts the run. Left and Right move the speed by 2, and Up
// and Down by 20, clamped to 0..255. Fractions are kept, so 60.25 becomes 62.25. F24 and Backspace
// ask for the direction opposite to run.Direction. F10 toggles FullScreenMode between 0 and 1.
TEST(KeyMap, RunKeysInFullRange)
{
    checkKeys({
        {"Enter starts", vk::Return, 0, nullptr, [](auto& f) { f.run.RunState = 0; }},
        {"Space starts", vk::Space, 0, nullptr, [](auto& f) { f.run.RunState = 0, f.endWaitState = 99; }},
        {"Space pauses", vk::Space, 0, running, [](auto& f) { f.run.RunState = 1, f.endWaitState = 99; }},
        {"Space resumes", vk::Space, 0, [](auto& f) { f.run.RunState = 1; },
         [](auto& f) { f.run.RunState = 0, f.endWaitState = 99; }},
        {"Shift+Space", vk::Space, Shift, running, [](auto& f) { f.run.RunState = 1, f.endWaitState = 99; }},
        {"Page Up", vk::Prior, 0, running, [](auto& f) { f.run.BookmarkJumpRequest = 2; }},
        {"Page Down", vk::Next, 0, running, [](auto& f) { f.run.BookmarkJumpRequest = 1; }},
        {"End stops", vk::End, 0, running, [](auto& f) { f.settings.ScrollSpeed = 255; }},
        {"Home fastest", vk::Home, 0, running, [](auto& f) { f.settings.ScrollSpeed = 0; }},
        {"Left", vk::Left, 0, running, [](auto& f) { f.settings.ScrollSpeed = 62; }},
        {"Right", vk::Right, 0, running, [](auto& f) { f.settings.ScrollSpeed = 58; }},
        {"Up", vk::Up, 0, running, [](auto& f) { f.settings.ScrollSpeed = 40; }},
        {"Down", vk::Down, 0, running, [](auto& f) { f.settings.ScrollSpeed = 80; }},
        {"Up clamps", vk::Up, 0, [](auto& f) { f.settings.ScrollSpeed = 7.5; },
         [](auto& f) { f.settings.ScrollSpeed = 0; }},
        {"Down clamps", vk::Down, 0, [](auto& f) { f.settings.ScrollSpeed = 250; },
         [](auto& f) { f.settings.ScrollSpeed = 255; }},
        {"Left keeps a fraction", vk::Left, 0, [](auto& f) { f.settings.ScrollSpeed = 60.25; },
         [](auto& f) { f.settings.ScrollSpeed = 62.25; }},
        {"Esc", vk::Escape, 0, running, [](auto& f) { f.run.ExitRequest = 1; }},
        {"F24 reverses", F(24), 0, running, [](auto& f) { f.run.ReverseRequest = 1, f.endWaitState = 99; }},
        {"F24 forward again", F(24), 0, [](auto& f) { f.run.Direction = -1; },
         [](auto& f) { f.run.ForwardRequest = 1, f.endWaitState = 99; }},
        {"Backspace reverses", vk::Back, 0, running, [](auto& f) { f.run.ReverseRequest = 1, f.endWaitState = 99; }},
        {"F23 pauses", F(23), 0, running, [](auto& f) { f.run.RunState = 1, f.endWaitState = 99; }},
        {"Shift+F23 next bookmark", F(23), Shift, running, [](auto& f) { f.run.BookmarkJumpRequest = 1; }},
        {"Shift+F22 previous bookmark", F(22), Shift, running, [](auto& f) { f.run.BookmarkJumpRequest = 2; }},
        {"Shift+F24 full screen", F(24), Shift, running, [](auto& f) { f.settings.FullScreenMode = 1; }},
        {"Ctrl+F24 full screen", F(24), Ctrl, running, [](auto& f) { f.settings.FullScreenMode = 1; }},
        {"F10 full screen", kF10, 0, running, [](auto& f) { f.settings.FullScreenMode = 1; }},
        {"F10 back", kF10, 0, [](auto& f) { f.settings.FullScreenMode = 1; },
         [](auto& f) { f.settings.FullScreenMode = 0; }},
        {"Ctrl+F22 nothing", F(22), Ctrl, running, nullptr},
        {"Shift+Ctrl+F22 nothing", F(22), Shift | Ctrl, running, nullptr},
        {"F9 nothing", kF9, 0, running, nullptr},
        {"F12 nothing", kF12, 0, running, nullptr},
        {"B is a letter", kB, 0, running, nullptr},
    });
}

// at() combines split range, a running state and a start speed. Below 128 counts as the forward
// half and above as the reverse half. End goes to 127 or 128 and Home to 0 or 255. F24 mirrors the
// speed as 255 - speed, so 60 becomes 195 and 200 becomes 55. Right at 128 goes to 126.
TEST(KeyMap, SplitRange)
{
    // Returns a setup step that captures the speed, so a single table can start each case from a
    // different speed.
    auto at = [](double speed) { return [speed](InputRig& f) { split(f), running(f), f.settings.ScrollSpeed = speed; }; };
    auto speed = [](double s) { return [s](InputRig& f) { f.settings.ScrollSpeed = s; }; };
    checkKeys({
        {"End forward half", vk::End, 0, at(60), speed(127)},
        {"End reverse half", vk::End, 0, at(200), speed(128)},
        {"Home forward half", vk::Home, 0, at(60), speed(0)},
        {"Home reverse half", vk::Home, 0, at(200), speed(255)},
        {"F24 mirrors forward", F(24), 0, at(60), speed(195)},
        {"F24 mirrors reverse", F(24), 0, at(200), speed(55)},
        {"Right passes the stop band", vk::Right, 0, at(128), speed(126)},
        // The end wait ends through the changed state only.
        {"Space pauses", vk::Space, 0, at(60), [](auto& f) { f.run.RunState = 1; }},
        {"F23 pauses", F(23), 0, at(60), [](auto& f) { f.run.RunState = 1; }},
        {"Backspace nothing", vk::Back, 0, at(60), nullptr},
    });
}

// With AutoLoop set, only Esc, F13, F14, F10, F24 and Backspace have an effect. Start, pause,
// arrow, paging and Home keys, and the controller actions for pause and bookmarks, do nothing.
TEST(KeyMap, AutomaticLoopingKeepsOnlyExitSpeedAndScreenKeys)
{
    checkKeys({
        {"Space", vk::Space, 0, autoLoop, nullptr},
        {"Enter", vk::Return, 0, [](auto& f) { autoLoop(f), f.run.RunState = 1; }, nullptr},
        {"Left", vk::Left, 0, autoLoop, nullptr},
        {"Up", vk::Up, 0, autoLoop, nullptr},
        {"Page Down", vk::Next, 0, autoLoop, nullptr},
        {"Home", vk::Home, 0, autoLoop, nullptr},
        {"F23 pause action", F(23), 0, autoLoop, nullptr},
        {"Shift+F23 next bookmark action", F(23), Shift, autoLoop, nullptr},
        {"Shift+F22 previous bookmark action", F(22), Shift, autoLoop, nullptr},
        {"F13", F(13), 0, autoLoop, [](auto& f) { f.settings.ScrollSpeed = 62; }},
        {"F14", F(14), 0, autoLoop, [](auto& f) { f.settings.ScrollSpeed = 58; }},
        {"Esc", vk::Escape, 0, autoLoop, [](auto& f) { f.run.ExitRequest = 1; }},
        {"F10", kF10, 0, autoLoop, [](auto& f) { f.settings.FullScreenMode = 1; }},
        {"F24 default action", F(24), 0, autoLoop, [](auto& f) { f.run.ReverseRequest = 1, f.endWaitState = 99; }},
        {"Backspace", vk::Back, 0, autoLoop, [](auto& f) { f.run.ReverseRequest = 1, f.endWaitState = 99; }},
    });
}

// With SpeedController 21, B pauses and Left and Right jump between bookmarks, but Up still
// changes the speed. AutoLoop stops B from acting. With SpeedController 20 or 10 the arrows and
// Space keep their usual effects.
TEST(KeyMap, RfWirelessControllerKeys)
{
    checkKeys({
        {"B pauses", kB, 0, rf, [](auto& f) { f.run.RunState = 1, f.endWaitState = 99; }},
        {"Right next bookmark", vk::Right, 0, rf, [](auto& f) { f.run.BookmarkJumpRequest = 1; }},
        {"Left previous bookmark", vk::Left, 0, rf, [](auto& f) { f.run.BookmarkJumpRequest = 2; }},
        {"Up still speeds up", vk::Up, 0, rf, [](auto& f) { f.settings.ScrollSpeed = 40; }},
        {"B with looping", kB, 0, [](auto& f) { rf(f), f.settings.AutoLoop = 1; }, nullptr},
        {"USB trigger: arrows are speed", vk::Right, 0, [](auto& f) { f.settings.SpeedController = 20; },
         [](auto& f) { f.settings.ScrollSpeed = 58; }},
        // The foot controller's buttons arrive as plain keys.
        {"Foot: Right", vk::Right, 0, [](auto& f) { f.settings.SpeedController = 10; },
         [](auto& f) { f.settings.ScrollSpeed = 58; }},
        {"Foot: Space", vk::Space, 0, [](auto& f) { f.settings.SpeedController = 10; },
         [](auto& f) { f.run.RunState = 0, f.endWaitState = 99; }},
    });
}

TEST(KeyMap, ControllerButtonActions)
{
    // Builds a setup step in which the run is going and button 1, reached by plain F24, has the
    // given action.
    auto button1 = [](int action) {
        return [action](InputRig& f) { running(f), f.settings.ShuttleButton1Action = std::int16_t(action); };
    };
    // Actions 6 and 7 produce F9 and F12, which change none of the observed values, as the
    // full-range table also shows.
    checkKeys({
        {"0 nothing", F(24), 0, button1(0), nullptr},
        {"1 exit", F(24), 0, button1(1), [](auto& f) { f.run.ExitRequest = 1; }},
        {"2 next bookmark", F(24), 0, button1(2), [](auto& f) { f.run.BookmarkJumpRequest = 1; }},
        {"3 pause", F(24), 0, button1(3), [](auto& f) { f.run.RunState = 1, f.endWaitState = 99; }},
        {"4 previous bookmark", F(24), 0, button1(4), [](auto& f) { f.run.BookmarkJumpRequest = 2; }},
        {"5 direction", F(24), 0, button1(5), [](auto& f) { f.run.ReverseRequest = 1, f.endWaitState = 99; }},
        {"6 nothing", F(24), 0, button1(6), nullptr},
        {"7 nothing", F(24), 0, button1(7), nullptr},
        {"8 full screen", F(24), 0, button1(8), [](auto& f) { f.settings.FullScreenMode = 1; }},
    });
}

// press returns the key pair that is left after handling. A pair of 0 means the key was used up.
// Shift+F22 is passed on as Page Up with Shift still set, and a button with action 0 returns {0,
// 0}.
TEST_F(InputFixture, ConsumedKeysComeBackAsZero)
{
    run.RunState = 0;
    EXPECT_EQ(press(F(23)).first, 0);             // pause button
    EXPECT_EQ(press(F(22), Shift), std::make_pair(int(vk::Prior), Shift));
    settings.ShuttleButton1Action = 0;
    EXPECT_EQ(press(F(24)), std::make_pair(0, 0));
}

// Each step counts from the display's top line, wherever the slider stands
// (it follows the bottom row while the run goes forward).
TEST_F(InputFixture, LineStepsJumpOnceFromTheTopLine)
{
    // The rig moves topLine to each jump target. The steps therefore chain from 20: F15 to F18 go
    // forward 1, 2, 4 and 8 lines (21, 23, 27, 35), and F19 to F22 go back by the same amounts
    // (34, 32, 28, 20).
    ops.sliderMax = 40;
    ops.topLine = 20;
    const std::pair<int, int> steps[] = {{F(15), 21}, {F(16), 23}, {F(17), 27}, {F(18), 35},
                                         {F(19), 34}, {F(20), 32}, {F(21), 28}, {F(22), 20}};
    for (auto [key, value] : steps) {
        // The slider is placed on the bottom line before every press, so the results show that the
        // step is counted from topLine and not from the slider.
        ops.sliderValue = ops.topLine + 9; // the bottom line
        // Modifiers do not matter, except that only an unmodified F22 steps.
        EXPECT_EQ(press(key, Ctrl).first, key == F(22) ? F(22) : 0) << key;
        if (key == F(22))
            press(key);
        EXPECT_EQ(ops.sliderValue, value) << key;
        EXPECT_EQ(ops.jumps.back(), value) << key;
    }
    // One jump per key, eight in all, and none of these presses asks for focus.
    EXPECT_EQ(ops.jumps.size(), 8u);
    EXPECT_EQ(ops.focusCount, 0);
}

// A step that would pass the first or the last line leaves the script where
// it is; a step that lands on either end goes there.
TEST_F(InputFixture, LineStepsAtTheEnds)
{
    // AutoLoop is set, which shows that line steps still work while looping.
    settings.AutoLoop = 1;
    ops.sliderMax = 40;
    struct Case {
        int top, key, jumpedTo; // -1: no jump
    };
    // With the last line at 40: 40 + 1 and 37 + 8 pass the end, while 32 + 8 lands on 40. Likewise
    // 0 - 1 and 6 - 8 pass the start, while 8 - 8 and 1 - 1 land on 0.
    for (const Case c : {Case{40, F(15), -1}, Case{37, F(18), -1}, Case{32, F(18), 40}, Case{0, F(19), -1},
                         Case{6, F(22), -1}, Case{8, F(22), 0}, Case{1, F(19), 0}}) {
        ops.jumps.clear();
        ops.topLine = ops.sliderValue = c.top;
        // Reset per case, so that a step going nowhere can be shown to leave the slider untouched.
        ops.sliderSets = 0;
        EXPECT_EQ(press(c.key).first, 0) << c.top << " " << c.key; // consumed either way
        if (c.jumpedTo < 0) {
            EXPECT_TRUE(ops.jumps.empty()) << c.top << " " << c.key;
            EXPECT_EQ(ops.sliderSets, 0) << c.top << " " << c.key;
            EXPECT_EQ(ops.sliderValue, c.top);
        } else {
            EXPECT_EQ(ops.jumps, std::vector<int>{c.jumpedTo}) << c.top << " " << c.key;
        }
    }
}

TEST_F(InputFixture, F3JumpsToTheNextMatch)
{
    ops.sliderMax = 30;
    // No search text has been set yet, so F3 runs no search.
    press(kF3); // nothing searched for yet
    EXPECT_TRUE(ops.searches.empty());

    lastSearchText = QStringLiteral("storm");
    // One search is made, but the found line the rig returns gives no jump.
    press(kF3); // no match after the current line
    EXPECT_EQ(ops.searches.size(), 1u);
    EXPECT_TRUE(ops.jumps.empty());

    // The found line is jumped to even though the slider already shows it.
    ops.foundLine = 12;
    ops.sliderValue = 12; // jumps even when the slider names the line already
    press(kF3);
    EXPECT_EQ(ops.jumps, std::vector<int>{12});

    // A found line past sliderMax is clamped to 30 for the jump. The stored search text is what
    // gets searched again.
    ops.foundLine = 45; // past the slider's end
    press(kF3);
    EXPECT_EQ(ops.jumps.back(), 30);
    EXPECT_EQ(ops.searches.back(), QStringLiteral("storm"));
}

TEST(FindAgain, SearchesTheEditorFromAfterTheRenderedLine)
{
    // The editor is given a wide view, so each text line stays one display line and line numbers
    // match the lines of the text.
    platform::RichText editor(platform::RichText::Layout::DisplayLines);
    editor.setViewWidth(4000);
    editor.setText(QStringLiteral("Storm\nquiet\nthe STORM came\nstorm again\ncalm"));
    // From the first line's start the search begins one character in, so
    // the match at the very start is passed over.
    EXPECT_EQ(findAgainInEditor(editor, 0, QStringLiteral("storm")), 2);
    EXPECT_EQ(editor.selStart(), 16);
    EXPECT_EQ(editor.selLength(), 5);
    EXPECT_EQ(findAgainInEditor(editor, editor.lineIndex(2), QStringLiteral("storm")), 2);
    EXPECT_EQ(findAgainInEditor(editor, editor.lineIndex(3), QStringLiteral("storm")), -1);
    EXPECT_EQ(findAgainInEditor(editor, editor.lineIndex(2), QStringLiteral("calm")), 4);
}

TEST_F(InputFixture, DirectionIconsFollowTheToggleWithControlsShown)
{
    // While controls are shown, Backspace switches the icons at once. run.Direction stays 1, and
    // only the reverse request is set.
    run.RunState = 0;
    press(vk::Back);
    EXPECT_FALSE(ops.forwardIcon);
    EXPECT_TRUE(ops.reverseIcon);
    EXPECT_EQ(run.Direction, 1); // the loop turns at its next step

    // In full screen a direction change still sets the request, but the icons are left as they
    // were.
    press(kF10); // full screen: icons are left alone
    run.Direction = -1;
    press(vk::Back);
    EXPECT_FALSE(ops.forwardIcon);
    EXPECT_EQ(run.ForwardRequest, 1);

    // Leaving full screen turns both icons on. The next toggle then shows forward only, because
    // Direction is still -1.
    press(kF10); // leaving shows both
    EXPECT_TRUE(ops.forwardIcon && ops.reverseIcon);
    press(F(24));
    EXPECT_TRUE(ops.forwardIcon);
    EXPECT_FALSE(ops.reverseIcon);
}

TEST_F(InputFixture, SpaceStartsWithAFreshElapsedClock)
{
    // Starting from the default state, the first Space starts the run and the elapsed clock once.
    // The following pause and resume do not start it again.
    press(vk::Space);
    EXPECT_EQ(run.RunState, 0);
    EXPECT_EQ(ops.elapsedStarts, 1);
    press(vk::Space); // a pause does not restart it
    press(vk::Space);
    EXPECT_EQ(run.RunState, 0);
    EXPECT_EQ(ops.elapsedStarts, 1);
}

TEST_F(InputFixture, FullScreenWithTheMouse)
{
    // Enters full screen, so the second F10 leaves it.
    press(kF10);
    int seenMode = -1;
    // The pump hook runs while the exit is in progress, and at that point FullScreenMode is 2.
    // Other input can therefore see this mode while the window is being restored.
    pump.at(3, [&] { seenMode = int(settings.FullScreenMode); });
    press(kF10);
    EXPECT_EQ(seenMode, 2); // other input may run while it leaves
    // Leaving undoes each step of entering in reverse order with the offsets negated, then shows
    // the window, exits full screen and restores the arrow cursor.
    const std::vector<std::string> expected = {
        "hide", "display 10,20", "margin 10,20", //
        "margin -10,-20", "display -10,-20", "show", "exit", "cursor arrow",
    };
    EXPECT_EQ(ops.log, expected);
    // The display rectangle ends where it started, the cursor is not confined, and no focus
    // request is made.
    EXPECT_EQ(ops.display, (platform::ScreenRect{100, 50, 1100, 750}));
    EXPECT_FALSE(cursor.confined());
    EXPECT_EQ(ops.focusCount, 0);
}

TEST_F(InputFixture, FullScreenWithAHandController)
{
    // SpeedController 20 hides the cursor while entering full screen and keeps it hidden after
    // leaving. No "exit" call is made, and the cursor stays confined to the current display
    // rectangle.
    settings.SpeedController = 20;
    int seenMode = -1;
    // Unlike the mouse case, the pump hook sees mode 1 here while F10 is handled.
    pump.at(1, [&] { seenMode = int(settings.FullScreenMode); });
    press(kF10);
    EXPECT_EQ(seenMode, 1);
    EXPECT_EQ(ops.log, (std::vector<std::string>{"hide", "display 10,20", "cursor hidden", "margin 10,20"}));
    // The confinement rectangle is the display moved by the same 10, 20 offset as the margin.
    EXPECT_EQ(cursor.confined(), (platform::ScreenRect{110, 70, 1110, 770}));

    ops.log.clear();
    press(kF10);
    EXPECT_EQ(ops.log,
              (std::vector<std::string>{"margin -10,-20", "display -10,-20", "show", "cursor hidden"}));
    EXPECT_EQ(cursor.confined(), (platform::ScreenRect{100, 50, 1100, 750}));
    EXPECT_EQ(settings.FullScreenMode, 0);
}

TEST_F(InputFixture, MirroredWindowPlacesItsKnobAndShiftsTheOtherWay)
{
    // In the mirrored layout F24 in split range turns 60 into 195. The knob is then placed as 23 +
    // 0.8667 × speed, counting from the other side. The full-screen offsets are logged with their
    // horizontal sign flipped.
    context.layout = InputLayout::mirrored();
    settings.SpeedFullRange = 0;
    press(F(24)); // 60 mirrored
    EXPECT_EQ(settings.ScrollSpeed, 195);
    EXPECT_FLOAT_EQ(state.KnobLeft, float(23 + 0.8667 * 195));
    press(kF10);
    press(kF10);
    EXPECT_EQ(ops.log, (std::vector<std::string>{"hide", "display -10,20", "margin -10,20", "margin 10,-20",
                                                 "display 10,-20", "show", "exit", "cursor arrow"}));
}
