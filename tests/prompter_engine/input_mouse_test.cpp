/*
 * Tests how mouse input sets the run: clicks and drags on the control bar and the speed knob,
 * wheel turns and drags on the display change ScrollSpeed, and each change also moves the knob.
 * Mouse buttons on the display start, pause, reverse or switch full screen depending on the
 * controller setting. A hand controller is handled by moving the cursor back to the display centre
 * and skipping the move that causes. The mirrored layout flips the bar and knob scales. The tests
 * read results from the run, settings and state values and from the calls recorded on the rig.
 */
#include "prompter_engine/input_mouse.h"

#include "prompter_engine/pacing.h"
#include "tests/prompter_engine/input_fixture.h"

#include <gtest/gtest.h>

using namespace prompter;
using inputtest::InputFixture;

TEST_F(InputFixture, KnobFollowsTheSpeed)
{
    // The knob's left edge is 315 - 0.8667 × speed, so 0 gives 315 and 255 gives 93.9915.
    const std::pair<double, float> places[] = {{0, 315.0f}, {127, float(315 - 0.8667 * 127)}, {255, 93.9915f}};
    for (auto [speed, left] : places) {
        settings.ScrollSpeed = speed;
        PlaceSpeedKnob(context);
        EXPECT_FLOAT_EQ(state.KnobLeft, left) << speed;
        EXPECT_FLOAT_EQ(ops.knobMoves.back(), left) << speed;
    }
    EXPECT_NEAR(state.KnobLeft, 93.99, 0.005);

    // A speed outside 0..255 does not move the knob, so the three moves from the loop stay the
    // only ones.
    settings.ScrollSpeed = 256; // out of range: the knob stays
    PlaceSpeedKnob(context);
    EXPECT_EQ(ops.knobMoves.size(), 3u);
}

TEST_F(InputFixture, ControlBarZones)
{
    struct Case {
        int x;
        std::int16_t runState; // from paused (1)
        double speed;          // from 60
    };
    // Bar zones in the normal layout. x 0 to 35 runs, 36 to 71 is the pause area, and 72 is a gap.
    // From 73 the speed falls from 255 to 0 over the scale, for example 94 gives 253, 200 gives
    // 136 and 323 gives 1. From 324 on the speed is 0.
    const Case cases[] = {
        {0, 0, 60},     {35, 0, 60},    {36, 0, 60},    {71, 0, 60},    {72, 1, 60}, // run, pause, gap
        {73, 1, 255},   {93, 1, 255},   {94, 1, 253},   {200, 1, 136},  {323, 1, 1},
        {324, 1, 0},    {340, 1, 0},    {346, 1, 0},
    };
    for (const Case& k : cases) {
        run.RunState = 1;
        settings.ScrollSpeed = 60;
        const int focus = ops.focusCount;
        barMouseDown(context, k.x);
        EXPECT_EQ(run.RunState, k.runState) << k.x;
        EXPECT_EQ(settings.ScrollSpeed, k.speed) << k.x;
        // Every click on the bar makes exactly one focus request, in whichever zone it lands.
        EXPECT_EQ(ops.focusCount, focus + 1) << k.x;
    }
    // The pause area steps the state: a waiting run starts.
    run.RunState = 3;
    barMouseDown(context, 50);
    EXPECT_EQ(run.RunState, 0);
}

TEST_F(InputFixture, ControlBarDrag)
{
    settings.ScrollSpeed = 60;
    // Without a button, a move only requests focus.
    barMouseMove(context, 0, 200); // no button
    EXPECT_EQ(settings.ScrollSpeed, 60);
    EXPECT_EQ(ops.focusCount, 1);

    // With a button held, the bar sets the speed from x and clamps past either end: 10 gives 255
    // and 500 gives 0. The knob follows each change.
    const std::pair<int, double> drags[] = {{10, 255}, {73, 255}, {94, 253}, {200, 136}, {345, 0}, {500, 0}};
    for (auto [x, speed] : drags) {
        barMouseMove(context, RightButton, x);
        EXPECT_EQ(settings.ScrollSpeed, speed) << x;
        EXPECT_FLOAT_EQ(state.KnobLeft, float(315 - 0.8667 * speed)) << x;
    }

    // Pressed on the run area and moved before the release: 255, the
    // fastest reverse speed in split range.
    settings.SpeedFullRange = 0;
    settings.ScrollSpeed = 60;
    barMouseDown(context, 20);
    barMouseMove(context, LeftButton, 21);
    EXPECT_EQ(run.RunState, 0);
    EXPECT_EQ(settings.ScrollSpeed, 255);
}

TEST_F(InputFixture, KnobDragIsClamped)
{
    settings.ScrollSpeed = 255;
    PlaceSpeedKnob(context); // 93.9915
    knobMouseDown(context, 4);
    // The knob moves by the pointer's offset from the grab point: 93.9915 + 1 is 94.9915, which
    // rounds to 95. Speed 253 at 95 matches knobSpeedAt.
    knobMouseMove(context, LeftButton, 5); // 94.99 rounds to 95
    EXPECT_EQ(state.KnobLeft, 95);
    EXPECT_EQ(settings.ScrollSpeed, 253);
    EXPECT_EQ(ops.knobMoves.back(), 95);

    // Positions relative to the knob: the grab point stays under the pointer.
    const std::pair<int, std::pair<float, double>> moves[] = {
        {-20, {94, 255}},       // past the left end
        {4 + 100, {194, 139}},  //
        {4 + 121, {315, 0}},    // the right end
        {4 + 50, {315, 0}},     // past it
        {4 - 1, {314, 1}},
    };
    for (auto [x, expected] : moves) {
        knobMouseMove(context, LeftButton, x);
        EXPECT_EQ(state.KnobLeft, expected.first) << x;
        EXPECT_EQ(settings.ScrollSpeed, expected.second) << x;
    }

    const float left = state.KnobLeft;
    const int focus = ops.focusCount;
    // With no button, the knob stays put and only one focus request is made.
    knobMouseMove(context, 0, 50); // no button: only the focus
    EXPECT_EQ(state.KnobLeft, left);
    EXPECT_EQ(ops.focusCount, focus + 1);
}

TEST(KnobScale, EndsAndFirstStep)
{
    const InputLayout normal;
    // The knob scale skips 254: its left end gives 255 and the next pixel gives 253. On the bar,
    // 93 and 324 are the pixels at the two ends.
    EXPECT_EQ(knobSpeedAt(normal, 94), 255);
    EXPECT_EQ(knobSpeedAt(normal, 95), 253);
    EXPECT_EQ(knobSpeedAt(normal, 315), 0);
    EXPECT_EQ(barSpeedAt(normal, 93), 255);
    EXPECT_EQ(barSpeedAt(normal, 324), 0);
}

TEST_F(InputFixture, MirroredBarKnobAndDrag)
{
    context.layout = InputLayout::mirrored();
    struct Case {
        int x;
        std::int16_t runState; // from paused (1)
        double speed;          // from 60
    };
    // On the mirrored bar the zones run right to left. 400 to 276 run or pause, 275 gives 255, 254
    // gives 254, 100 gives 84, and 23 or less gives 0.
    const Case cases[] = {{400, 0, 60}, {312, 0, 60}, {311, 0, 60}, {276, 0, 60}, {275, 1, 255},
                          {254, 1, 254}, {100, 1, 84}, {23, 1, 0},   {10, 1, 0}};
    for (const Case& k : cases) {
        run.RunState = 1;
        settings.ScrollSpeed = 60;
        barMouseDown(context, k.x);
        EXPECT_EQ(run.RunState, k.runState) << k.x;
        EXPECT_EQ(settings.ScrollSpeed, k.speed) << k.x;
    }

    barMouseMove(context, LeftButton, 300);
    EXPECT_EQ(settings.ScrollSpeed, 255);
    // 23 + 0.8667 × 255 = 244.0085, the mirrored knob's far position.
    EXPECT_FLOAT_EQ(state.KnobLeft, 244.0085f);
    barMouseMove(context, LeftButton, -5);
    EXPECT_EQ(settings.ScrollSpeed, 0);
    EXPECT_FLOAT_EQ(state.KnobLeft, 23);

    knobMouseDown(context, 4);
    // The mirrored knob is clamped at 244, whole pixels, where it gives 254. That is why the drag
    // cannot reach 255.
    knobMouseMove(context, LeftButton, 4 + 500);
    EXPECT_EQ(state.KnobLeft, 244);
    EXPECT_EQ(settings.ScrollSpeed, 254); // never 255
    knobMouseMove(context, LeftButton, 4 - 500);
    EXPECT_EQ(state.KnobLeft, 23);
    EXPECT_EQ(settings.ScrollSpeed, 0);

    // A drag to the right raises the value on the mirrored display.
    settings.ScrollSpeed = 60;
    // The first move sets the anchor. Three pixels right then add 3, and ten pixels up remove 10.
    displayMouseMove(context, LeftButton, 400, 300);
    displayMouseMove(context, LeftButton, 403, 300);
    EXPECT_EQ(settings.ScrollSpeed, 63);
    displayMouseMove(context, LeftButton, 403, 290);
    EXPECT_EQ(settings.ScrollSpeed, 53);
}

TEST_F(InputFixture, WheelKeepsFractions)
{
    struct Case {
        double from;
        int amount, flag;
        double to;
    };
    // Without the flag, the speed falls by amount / 60, so 120 gives -2 and 7 gives -7/60. With
    // the flag it falls by amount / 5, so 120 gives -24 and 7 gives -1.4. Results are clamped to
    // 0..255.
    const Case cases[] = {
        {60, 120, 0, 58},   {60, -120, 0, 62},   {60, 60, 0, 59},  {60, 7, 0, 60 - 7 / 60.0},
        {60, 120, 1, 36},   {60, -60, 1, 72},    {60, 7, 1, 58.6}, {1, 120, 0, 0},
        {254, -120, 0, 255}, {10, 120, 1, 0},
    };
    for (const Case& k : cases) {
        settings.ScrollSpeed = k.from;
        const int focus = ops.focusCount;
        wheelTurn(context, k.amount, k.flag);
        EXPECT_DOUBLE_EQ(settings.ScrollSpeed, k.to) << k.from << " " << k.amount << " " << k.flag;
        EXPECT_FLOAT_EQ(state.KnobLeft, float(315 - 0.8667 * k.to));
        // Wheel turns move the knob but make no focus request.
        EXPECT_EQ(ops.focusCount, focus);
    }

    // Small turns add up; the run works with the nearest whole speed.
    settings.ScrollSpeed = 60;
    // Five turns of 7 take away 35/60, leaving about 59.42, which speedIndex rounds to 59. Three
    // turns of -7 then bring it to about 59.77, which rounds to 60.
    for (int i = 0; i < 5; ++i)
        wheelTurn(context, 7, 0);
    EXPECT_DOUBLE_EQ(settings.ScrollSpeed, 60 - 35 / 60.0);
    EXPECT_EQ(speedIndex(settings.ScrollSpeed), 59);
    for (int i = 0; i < 3; ++i)
        wheelTurn(context, -7, 0);
    EXPECT_EQ(speedIndex(settings.ScrollSpeed), 60);
}

TEST_F(InputFixture, MouseDragChangesSpeedPixelByPixel)
{
    // The first move with a button only records the anchor.
    displayMouseMove(context, LeftButton, 400, 300); // sets the anchor
    EXPECT_EQ(settings.ScrollSpeed, 60);
    // Each pixel right lowers the speed by 1 and each pixel up lowers it by 1: 60 - 10 - 5 = 45.
    displayMouseMove(context, LeftButton, 410, 295); // 10 right, 5 up
    EXPECT_EQ(settings.ScrollSpeed, 45);
    // Moves with equal right and down amounts cancel, so the speed stays at 45.
    displayMouseMove(context, LeftButton, 411, 296); // jitter
    EXPECT_EQ(settings.ScrollSpeed, 45);
    displayMouseMove(context, LeftButton, 412, 297); // two pixels from the anchor now
    EXPECT_EQ(settings.ScrollSpeed, 45);             // right lowers, down raises
    displayMouseMove(context, LeftButton, 408, 297);
    EXPECT_EQ(settings.ScrollSpeed, 49);
    // A large downward move is clamped at 255, and the knob goes to its far end.
    displayMouseMove(context, LeftButton, 408, 600); // clamped
    EXPECT_EQ(settings.ScrollSpeed, 255);
    EXPECT_FLOAT_EQ(state.KnobLeft, 93.9915f);

    // Releasing the button clears the anchor, so the next drag starts from its own first point.
    displayMouseUp(context);
    EXPECT_EQ(state.MouseAnchorX, 0);
    EXPECT_EQ(state.MouseAnchorY, 0);
    displayMouseMove(context, LeftButton, 50, 60); // a new drag measures from its own start
    EXPECT_EQ(settings.ScrollSpeed, 255);
    displayMouseMove(context, LeftButton, 60, 60);
    EXPECT_EQ(settings.ScrollSpeed, 245);

    displayMouseMove(context, 0, 100, 60); // no button
    EXPECT_EQ(settings.ScrollSpeed, 245);
    // The ten calls above add up to ten focus requests.
    EXPECT_EQ(ops.focusCount, 10);
}

TEST_F(InputFixture, OtherButtonsDragTheDirection)
{
    // With a button other than left alone, a vertical drag of more than 5 pixels asks for a
    // direction change and also sets RunState to 0. The speed is left unchanged.
    run.RunState = 1;
    displayMouseMove(context, RightButton, 400, 300);
    displayMouseMove(context, RightButton, 400, 305); // 5 is not enough
    EXPECT_EQ(run.ReverseRequest, 0);
    displayMouseMove(context, RightButton, 400, 306);
    EXPECT_EQ(run.ReverseRequest, 1);
    EXPECT_EQ(run.RunState, 0);
    EXPECT_EQ(settings.ScrollSpeed, 60);

    run.RunState = 1;
    // Middle and Left held together count as the direction drag, and an upward drag asks for
    // forward.
    displayMouseMove(context, MiddleButton | LeftButton, 400, 299);
    EXPECT_EQ(run.ForwardRequest, 1);
    EXPECT_EQ(run.RunState, 0);

    displayMouseUp(context);
    // In split range the same 20-pixel drag asks for nothing and leaves the run paused.
    settings.SpeedFullRange = 0;
    run = {};
    run.RunState = 1;
    displayMouseMove(context, RightButton, 400, 300);
    displayMouseMove(context, RightButton, 400, 320);
    EXPECT_EQ(run.ReverseRequest, 0);
    EXPECT_EQ(run.RunState, 1);
}

TEST_F(InputFixture, HandControllerMovesByHalfTheDistanceAndRecentres)
{
    settings.SpeedController = 20;
    // The display is 1000 × 700 at (100, 50): its centre is (600, 400) on the desktop.
    displayMouseMove(context, 0, 10, 10); // first move: anchor, then back to the centre
    EXPECT_EQ(settings.ScrollSpeed, 60);
    EXPECT_EQ(cursor.moves(), std::vector<QPoint>{QPoint(600, 400)});
    EXPECT_EQ(state.SkipNextMouseMove, 1);
    // This move is the one caused by the re-centring. It is skipped, and clearing the flag lets
    // later moves act again.
    displayMouseMove(context, 0, 500, 350); // the move the re-centring caused
    EXPECT_EQ(state.SkipNextMouseMove, 0);

    struct Case {
        int dx, dy;
        double speed; // from 60
    };
    // Offsets from the centre and the speed they give from 60. For example 3 right gives 58, 3
    // left gives 61, (-4, 4) gives 64, (1, -1) leaves 60, and 200 right is clamped to 0.
    const Case cases[] = {{3, 0, 58}, {-3, 0, 61}, {0, 3, 61}, {0, -3, 58}, {1, -1, 60}, {-4, 4, 64}, {200, 0, 0}};
    for (const Case& k : cases) {
        settings.ScrollSpeed = 60;
        cursor.userMove({600 + k.dx, 400 + k.dy});
        const std::size_t moves = cursor.moves().size();
        displayMouseMove(context, 0, 500 + k.dx, 350 + k.dy);
        EXPECT_EQ(settings.ScrollSpeed, k.speed) << k.dx << "," << k.dy;
        EXPECT_EQ(state.MouseAnchorX, 500);
        EXPECT_EQ(state.MouseAnchorY, 350);
        // Each move that acts re-centres the cursor exactly once. The anchor stays at the display
        // centre, and the following move is skipped.
        EXPECT_EQ(cursor.moves().size(), moves + 1);
        EXPECT_EQ(cursor.moves().back(), QPoint(600, 400));
        displayMouseMove(context, 0, 500, 350); // skipped
        EXPECT_EQ(settings.ScrollSpeed, k.speed);
    }
}

TEST_F(InputFixture, HandControllerAtTheCentreSkipsNothing)
{
    // When the cursor is already at the centre there is no re-centring and nothing to skip. The
    // next real move, 4 pixels right, takes 2 off the speed.
    settings.SpeedController = 21;
    state.MouseAnchorX = 500;
    state.MouseAnchorY = 350;
    cursor.userMove({600, 400});
    displayMouseMove(context, 0, 500, 350);
    EXPECT_TRUE(cursor.moves().empty());
    EXPECT_EQ(state.SkipNextMouseMove, 0);
    cursor.userMove({604, 400});
    displayMouseMove(context, 0, 504, 350);
    EXPECT_EQ(settings.ScrollSpeed, 58);
}

TEST_F(InputFixture, MouseButtonsOnTheDisplay)
{
    struct Case {
        const char* name;
        int controller, fullRange;
        std::int16_t runState;
        int button;
        std::int16_t toRunState;
        bool reverseRequest;
        double speed;
        double fullScreen;
        bool focus;
    };
    // Each case starts from a fresh rig. With the plain mouse (0) or the foot controller (10),
    // Right starts, pauses or resumes and every click focuses. With the USB controller (20), Right
    // pauses, and Left starts a waiting run or otherwise reverses, or mirrors the speed in split
    // range. With the RF controller (21), Right switches full screen and Left reverses. Only the 0
    // and 10 cases and the USB Right and start cases request focus.
    const Case cases[] = {
        {"mouse right starts", 0, 1, 3, RightButton, 0, false, 60, 0, true},
        {"mouse right pauses", 0, 1, 0, RightButton, 1, false, 60, 0, true},
        {"mouse left focuses", 0, 1, 0, LeftButton, 0, false, 60, 0, true},
        {"mouse middle focuses", 0, 1, 1, MiddleButton, 1, false, 60, 0, true},
        {"foot right resumes", 10, 1, 1, RightButton, 0, false, 60, 0, true},
        {"USB right pauses", 20, 1, 0, RightButton, 1, false, 60, 0, true},
        {"USB left starts", 20, 1, 3, LeftButton, 0, false, 60, 0, true},
        {"USB left reverses", 20, 1, 0, LeftButton, 0, true, 60, 0, false},
        {"USB left reverses while paused", 20, 1, 1, LeftButton, 1, true, 60, 0, false},
        {"USB left mirrors", 20, 0, 0, LeftButton, 0, false, 195, 0, false},
        {"RF right full screen", 21, 1, 0, RightButton, 0, false, 60, 1, false},
        {"RF right full screen while waiting", 21, 1, 3, RightButton, 3, false, 60, 1, false},
        {"RF left reverses", 21, 1, 0, LeftButton, 0, true, 60, 0, false},
    };
    for (const Case& k : cases) {
        inputtest::InputRig rig;
        rig.settings.SpeedController = k.controller;
        // HandControllerInUse is set to match the controller number, so both settings agree in
        // each case.
        rig.settings.HandControllerInUse = k.controller == 20 || k.controller == 21;
        rig.settings.SpeedFullRange = std::int16_t(k.fullRange);
        rig.run.RunState = k.runState;
        displayMouseDown(rig.context, k.button);
        EXPECT_EQ(rig.run.RunState, k.toRunState) << k.name;
        EXPECT_EQ(rig.run.ReverseRequest == 1, k.reverseRequest) << k.name;
        EXPECT_EQ(rig.settings.ScrollSpeed, k.speed) << k.name;
        EXPECT_EQ(rig.settings.FullScreenMode, k.fullScreen) << k.name;
        EXPECT_EQ(rig.ops.focusCount, k.focus ? 1 : 0) << k.name;
    }
}

TEST_F(InputFixture, ExitButtonAndFocusClicks)
{
    // The exit button sets ExitRequest. A window click with false makes no focus request, while a
    // window click with true and a control click each make one.
    exitMouseDown(context);
    EXPECT_EQ(run.ExitRequest, 1);
    windowClick(context, false);
    EXPECT_EQ(ops.focusCount, 0);
    windowClick(context, true);
    controlClick(context);
    EXPECT_EQ(ops.focusCount, 2);
}
