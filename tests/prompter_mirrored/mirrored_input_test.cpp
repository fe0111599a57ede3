// The mirrored window's input: the engine's maps with the mirrored layout.
#include "prompter_engine/input_keys.h"
#include "prompter_engine/input_mouse.h"
#include "tests/prompter_engine/input_fixture.h"

#include <gtest/gtest.h>

using namespace prompter;

namespace {

// Sets only the layout to the mirrored one, so each test reaches the engine's shared input
// functions with every other field at the fixture's defaults, such as a speed of 60.
struct MirroredRig : inputtest::InputRig {
    MirroredRig() { context.layout = InputLayout::mirrored(); }
};

} // namespace

TEST(MirroredInput, KnobGrowsFromLeftToRight)
{
    struct Case {
        double speed;
        float left;
    };
    // The knob's left edge runs from 23 at speed 0 to 244.0085 at 255, about 0.8667 pixels per
    // speed step: speed 100 gives 23 + 86.67 = 109.67.
    for (const Case c : {Case{0, 23}, Case{255, 244.0085f}, Case{100, 109.67f}}) {
        MirroredRig rig;
        rig.settings.ScrollSpeed = c.speed;
        PlaceSpeedKnob(rig.context);
        ASSERT_FALSE(rig.ops.knobMoves.empty());
        EXPECT_NEAR(rig.ops.knobMoves.back(), c.left, 1e-3) << c.speed;
    }
}

TEST(MirroredInput, ControlStripZonesAreAtItsRightEnd)
{
    struct Case {
        int x;
        int runStateAfter; // from 1 (paused)
        double speed;      // from 60
    };
    // Every press starts paused at speed 60: from x 276 through 346 the press only resumes, while
    // from 275 leftward it sets a speed instead (275 gives 255, 254 gives 254, 100 gives 84, and x
    // 23 or less gives 0).
    for (const Case c : {Case{312, 0, 60}, Case{346, 0, 60}, Case{311, 0, 60}, Case{276, 0, 60}, Case{275, 1, 255},
                         Case{254, 1, 254}, Case{100, 1, 84}, Case{23, 1, 0}, Case{10, 1, 0}}) {
        MirroredRig rig;
        rig.run.RunState = 1;
        barMouseDown(rig.context, c.x);
        EXPECT_EQ(rig.run.RunState, c.runStateAfter) << "x " << c.x;
        EXPECT_EQ(rig.settings.ScrollSpeed, c.speed) << "x " << c.x;
        // Each press on a fresh rig hands focus back to the display exactly once.
        EXPECT_EQ(rig.ops.focusCount, 1);
    }
    // The pause zone pauses a running script too.
    MirroredRig rig;
    rig.run.RunState = 0;
    barMouseDown(rig.context, 290);
    EXPECT_EQ(rig.run.RunState, 1);
}

TEST(MirroredInput, StripDragsAndKnobDragsStopAtTheEnds)
{
    struct Case {
        int x;
        double speed;
        float knob;
    };
    // A left-button drag past either end clamps: 257 and beyond give 255, 23 and below give 0, and
    // the knob follows the same 0.8667 pixels per step.
    for (const Case c : {Case{400, 255, 244.0085f}, Case{257, 255, 244.0085f}, Case{23, 0, 23}, Case{-5, 0, 23},
                         Case{100, 84, 23 + 0.8667f * 84}}) {
        MirroredRig rig;
        barMouseMove(rig.context, LeftButton, c.x);
        EXPECT_EQ(rig.settings.ScrollSpeed, c.speed) << c.x;
        EXPECT_NEAR(rig.ops.knobMoves.back(), c.knob, 1e-3) << c.x;
    }
    MirroredRig none;
    // With no button held the move is ignored and the speed stays at 60.
    barMouseMove(none.context, 0, 300);
    EXPECT_EQ(none.settings.ScrollSpeed, 60);

    // The knob, grabbed at its x 4, dragged far right reaches 254, never 255.
    MirroredRig rig;
    rig.state.KnobLeft = 100;
    knobMouseDown(rig.context, 4);
    knobMouseMove(rig.context, LeftButton, 4 + 500);
    EXPECT_EQ(rig.state.KnobLeft, 244);
    EXPECT_EQ(rig.settings.ScrollSpeed, 254);
    knobMouseMove(rig.context, LeftButton, 4 - 1000);
    EXPECT_EQ(rig.state.KnobLeft, 23);
    EXPECT_EQ(rig.settings.ScrollSpeed, 0);
}

TEST(MirroredInput, LeftDragToTheRightRaisesTheValue)
{
    struct Case {
        int dx, dy;
        double speed;
    };
    // The first move only sets the reference point; three pixels right or four down raise the
    // speed by that many, the opposite ways lower it, and a one-pixel move leaves 60 unchanged.
    for (const Case c : {Case{1, 0, 60}, Case{3, 0, 63}, Case{-3, 0, 57}, Case{0, 4, 64}, Case{0, -4, 56}}) {
        MirroredRig rig;
        displayMouseMove(rig.context, LeftButton, 200, 200);
        displayMouseMove(rig.context, LeftButton, 200 + c.dx, 200 + c.dy);
        EXPECT_EQ(rig.settings.ScrollSpeed, c.speed) << c.dx << "," << c.dy;
    }
}

TEST(MirroredInput, RightButtonOnTheDisplayByController)
{
    struct Case {
        int controller;
        bool fullScreen;
    };
    // Both hand controllers toggle full screen; the operator's mouse starts,
    // pauses and resumes.
    for (const Case c : {Case{20, true}, Case{21, true}, Case{0, false}, Case{10, false}}) {
        MirroredRig rig;
        rig.settings.SpeedController = c.controller;
        // Controllers 20 and 21 count as hand controllers, and HandControllerInUse is kept
        // consistent with that.
        rig.settings.HandControllerInUse = isHandController(c.controller) ? 1 : 0;
        rig.run.RunState = 1;
        displayMouseDown(rig.context, RightButton);
        EXPECT_EQ(rig.settings.FullScreenMode, c.fullScreen ? 1 : 0) << c.controller;
        EXPECT_EQ(rig.run.RunState, c.fullScreen ? 1 : 0) << c.controller;
    }
}

TEST(MirroredInput, HandControllerLeftButtonStartsThenReversesOrMirrors)
{
    MirroredRig rig;
    rig.settings.SpeedController = 20;
    rig.settings.HandControllerInUse = 1;
    // Three presses on one rig show the sequence: start, then a reverse request, then, once
    // SpeedFullRange is 0, a speed of 195.
    displayMouseDown(rig.context, LeftButton);
    EXPECT_EQ(rig.run.RunState, 0);
    displayMouseDown(rig.context, LeftButton);
    EXPECT_EQ(rig.run.ReverseRequest, 1);
    rig.settings.SpeedFullRange = 0;
    displayMouseDown(rig.context, LeftButton);
    EXPECT_EQ(rig.settings.ScrollSpeed, 195);
}

TEST(MirroredInput, FullScreenMovesTheDisplayLeftAndDownAndBack)
{
    MirroredRig rig;
    int code = 121; // F10
    int shift = 0;
    keyDown(rig.context, code, shift);
    EXPECT_EQ(rig.settings.FullScreenMode, 1);
    // The code is passed as a variable, so it is set to 121 again rather than relying on what the
    // first call left in it.
    code = 121;
    keyDown(rig.context, code, shift);
    EXPECT_EQ(rig.settings.FullScreenMode, 0);
    // Entering full screen shifts the display and margin 10 left and 20 down; leaving applies the
    // opposite shifts in reverse order, so the two cancel.
    const std::vector<std::string> want{"hide",         "display -10,20", "margin -10,20", "margin 10,-20",
                                        "display 10,-20", "show",         "exit",          "cursor arrow"};
    EXPECT_EQ(rig.ops.log, want);
    EXPECT_EQ(rig.ops.display, (platform::ScreenRect{100, 50, 1100, 750}));
}

TEST(MirroredInput, ArrowAndBlankScreenActionsDoNothing)
{
    // F9 and F12, also as jog-button actions 6 and 7, change nothing here.
    for (const int action : {6, 7}) {
        MirroredRig rig;
        rig.settings.ShuttleButton1Action = std::int16_t(action);
        // Each action gets a fresh rig, and the empty log shows that no window operation was
        // requested either.
        rig.press(135); // F24: button 1
        EXPECT_EQ(rig.settings.FullScreenMode, 0);
        EXPECT_EQ(rig.settings.ScrollSpeed, 60);
        EXPECT_EQ(rig.run.ReverseRequest, 0);
        EXPECT_TRUE(rig.ops.log.empty());
    }
    for (const int key : {120, 123}) {
        MirroredRig rig;
        rig.press(key);
        EXPECT_EQ(rig.settings.FullScreenMode, 0);
        EXPECT_EQ(rig.settings.ScrollSpeed, 60);
        EXPECT_TRUE(rig.ops.log.empty());
    }
}
