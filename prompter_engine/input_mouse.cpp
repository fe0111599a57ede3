/*
 * Turns pointer events on the display surface, control bar, speed knob and wheel into changes of
 * speed, direction, pause and exit on the shared InputContext. Display movement is measured from
 * an anchor in MouseAnchorX/Y. A move sets the anchor when it is 0, and displayMouseUp zeroes it
 * again. Hand controllers put the pointer back at the centre after every move and set
 * SkipNextMouseMove, so the move event that causes is dropped. Bar and knob positions map to a
 * 0..255 speed whose direction flips with layout.mirroredBar. Most handlers end by giving the
 * display the focus back.
 */
#include "prompter_engine/input_mouse.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace prompter {

namespace {

constexpr double kBarSpeedPerPixel = 1.1038961;  // 255 / 231
constexpr double kKnobSpeedPerPixel = 1.1538417; // 255 / 221

// A SpeedFullRange of 1 makes other-button drags request a direction and makes the left click
// toggle direction instead of calling MirrorSpeed.
bool fullRange(const InputContext& c) { return c.settings.SpeedFullRange == 1; }

// Hand controllers move the speed by half the pointer's distance, rounded down.
void handControllerMove(InputContext& c, int x, int y)
{
    // speed is a reference to ScrollSpeed, so the y step reads whatever the x step left there. The
    // ±1 dead zone ignores jitter. With speed 100 and anchor 320, x = 330 gives floor(100 - 5) =
    // 95: rightward lowers the speed and downward raises it.
    auto& s = c.state;
    auto& speed = c.settings.ScrollSpeed;
    if (x > s.MouseAnchorX + 1)
        setSpeed(c, std::floor(speed - (x - s.MouseAnchorX) / 2.0));
    else if (x < s.MouseAnchorX - 1)
        setSpeed(c, std::floor(speed + (s.MouseAnchorX - x) / 2.0));
    if (y > s.MouseAnchorY + 1)
        setSpeed(c, std::floor(speed + (y - s.MouseAnchorY) / 2.0));
    else if (y < s.MouseAnchorY - 1)
        setSpeed(c, std::floor(speed - (s.MouseAnchorY - y) / 2.0));

    // Back to the centre, so the controller never runs into an edge.
    const platform::ScreenRect display = c.ops.displayScreenRect();
    const int cx = display.width() / 2;
    const int cy = display.height() / 2;
    s.MouseAnchorX = std::int16_t(cx);
    s.MouseAnchorY = std::int16_t(cy);
    const QPoint centre(display.left + cx, display.top + cy);
    // A pointer already at the centre gets no move event from being put
    // there, and the skip would swallow the next real movement.
    if (c.cursor.position() != centre) {
        s.SkipNextMouseMove = 1;
        c.cursor.setPosition(centre);
    }
}

// Left-button drags change the speed by the full pixel distance. An axis's anchor moves only once
// that axis leaves the ±1 dead zone, so slow drifts add up until they pass it. With anchor x 100
// and x = 103, the speed drops by 3 on the normal bar and rises by 3 on the mirrored one.
void mouseDrag(InputContext& c, int buttons, int x, int y)
{
    auto& s = c.state;
    auto& speed = c.settings.ScrollSpeed;
    if (buttons == LeftButton) {
        if (x > s.MouseAnchorX + 1 || x < s.MouseAnchorX - 1) {
            const int across = x - s.MouseAnchorX;
            setSpeed(c, c.layout.mirroredBar ? speed + across : speed - across);
            s.MouseAnchorX = std::int16_t(x);
        }
        if (y > s.MouseAnchorY + 1 || y < s.MouseAnchorY - 1) {
            setSpeed(c, speed + (y - s.MouseAnchorY));
            s.MouseAnchorY = std::int16_t(y);
        }
    } else if (fullRange(c)) {
        // Any other buttons: a drag down runs in reverse, up runs forward.
        if (y > s.MouseAnchorY + 5) {
            // The anchor follows the pointer, so each further request needs another 6 pixels past
            // it.
            c.run.ReverseRequest = 1;
            s.MouseAnchorY = std::int16_t(y);
            c.run.RunState = 0;
        } else if (y < s.MouseAnchorY - 5) {
            c.run.ForwardRequest = 1;
            s.MouseAnchorY = std::int16_t(y);
            c.run.RunState = 0;
        }
    }
}

} // namespace

// On the normal bar, x = 200 gives floor(255 - 107 × 1.1038961) = 136. Points left of 93 give more
// than 255 and are clamped.
double barSpeedAt(const InputLayout& layout, int x)
{
    const double speed = layout.mirroredBar ? std::floor((x - 23) * kBarSpeedPerPixel)
                                            : std::floor(255 - (x - 93) * kBarSpeedPerPixel);
    return std::clamp(speed, 0.0, 255.0);
}

double knobSpeedAt(const InputLayout& layout, int left)
{
    // The mirrored knob's factor is a little smaller: it never reaches 255.
    const double speed = layout.mirroredBar ? std::floor((left - 23) * 1.1538)
                                            : std::floor(255 - (left - 94) * kKnobSpeedPerPixel);
    return std::clamp(speed, 0.0, 255.0);
}

// Both ranges are 221 pixels wide, the span the knob factors are built on.
int knobLeftMin(const InputLayout& layout) { return layout.mirroredBar ? 23 : 94; }
int knobLeftMax(const InputLayout& layout) { return layout.mirroredBar ? 244 : 315; }

// The layout flag decides which controllers turn a right click into full screen. Otherwise the
// right button steps the pause state. A left click with a hand controller steps the pause only in
// RunState 3; in any other state it changes direction or speed and returns without refocusing.
void displayMouseDown(InputContext& c, int button)
{
    const bool fullScreenController = c.layout.rightButtonFullScreenForHandControllers
                                          ? isHandController(c.settings.SpeedController)
                                          : orvello::speedControllerKind(c.settings.SpeedController) == orvello::SpeedControllerKind::RfWireless;
    if (button == RightButton && fullScreenController) {
        ToggleFullScreen(c);
        return;
    }
    if (button == RightButton) {
        StepPauseState(c);
    } else if (button == LeftButton && c.settings.HandControllerInUse) {
        if (c.run.RunState == 3) {
            StepPauseState(c);
        } else {
            if (fullRange(c))
                ToggleDirection(c);
            else
                MirrorSpeed(c);
            return;
        }
    }
    c.ops.focusDisplay();
}

void displayMouseMove(InputContext& c, int buttons, int x, int y)
{
    auto& s = c.state;
    // Only the single event that follows the recentring is dropped.
    if (s.SkipNextMouseMove == 1) {
        s.SkipNextMouseMove = 0;
        return;
    }
    const bool hand = isHandController(c.settings.SpeedController);
    if (hand || buttons != 0) {
        // An anchor of 0 means unset, so the first move after a mouse up only records the position
        // and changes nothing.
        if (s.MouseAnchorX == 0)
            s.MouseAnchorX = std::int16_t(x);
        if (s.MouseAnchorY == 0)
            s.MouseAnchorY = std::int16_t(y);
        if (hand)
            handControllerMove(c, x, y);
        else
            mouseDrag(c, buttons, x, y);
    }
    c.ops.focusDisplay();
}

void displayMouseUp(InputContext& c)
{
    // Zero marks the anchors as unset for the next displayMouseMove.
    c.state.MouseAnchorX = 0;
    c.state.MouseAnchorY = 0;
    c.ops.focusDisplay();
}

void barMouseDown(InputContext& c, int x)
{
    if (c.layout.mirroredBar) {
        if (x > 311)
            c.run.RunState = 0;
        else if (x > 275)
            StepPauseState(c);
        else
            setSpeed(c, barSpeedAt(c.layout, x));
    } else {
        // Below 36 stops the run and 36..71 steps the pause. x = 72 matches no branch and only
        // refocuses.
        if (x < 36)
            c.run.RunState = 0;
        else if (x < 72)
            StepPauseState(c);
        else if (x >= 73)
            setSpeed(c, barSpeedAt(c.layout, x));
    }
    c.ops.focusDisplay();
}

// Dragging from the run or pause area is clamped to x = 73 on the normal bar, where barSpeedAt
// clamps to 255. The mirrored bar pins 0 at x ≤ 23 and 255 at x ≥ 257.
void barMouseMove(InputContext& c, int buttons, int x)
{
    if (buttons != 0) {
        // A drag that starts on the run or pause area moves the speed as
        // soon as the pointer moves.
        if (c.layout.mirroredBar)
            setSpeed(c, x <= 23 ? 0.0 : x >= 257 ? 255.0 : barSpeedAt(c.layout, x));
        else
            setSpeed(c, barSpeedAt(c.layout, std::max(x, 73)));
    }
    c.ops.focusDisplay();
}

void knobMouseDown(InputContext& c, int x)
{
    // This is the grab offset inside the knob; knobMouseMove moves the knob by the pointer's
    // distance from it.
    c.state.KnobGrabX = float(x);
}

void knobMouseMove(InputContext& c, int buttons, int x)
{
    if (buttons != 0) {
        auto& left = c.state.KnobLeft;
        // With KnobLeft 150, grab 10 and x = 25, the knob moves to 165, clamped to the layout's
        // knob range. The speed is written straight to ScrollSpeed, not through setSpeed.
        const double moved = platform::nearest(double(left) + (x - double(c.state.KnobGrabX)));
        const int placed = int(std::clamp(moved, double(knobLeftMin(c.layout)), double(knobLeftMax(c.layout))));
        left = float(placed);
        c.ops.moveSpeedKnob(left);
        c.settings.ScrollSpeed = knobSpeedAt(c.layout, placed);
    }
    c.ops.focusDisplay();
}

void wheelTurn(InputContext& c, int amount, int flag)
{
    // One notch of 120 is 2 speed steps, or 24 with flag set.
    const double d = flag != 0 ? amount / 5.0 : amount / 60.0;
    setSpeed(c, c.settings.ScrollSpeed - d);
}

void exitMouseDown(InputContext& c)
{
    // This only raises the request; it neither stops the run nor refocuses.
    c.run.ExitRequest = 1;
}

void windowClick(InputContext& c, bool runActive)
{
    // Outside a run, a background click leaves the focus where it is.
    if (runActive)
        c.ops.focusDisplay();
}

void controlClick(InputContext& c)
{
    c.ops.focusDisplay();
}

} // namespace prompter
