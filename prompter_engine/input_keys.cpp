/*
 * Turns a key on the prompter display into changes to the shared run variables and settings, and
 * into window operations. keyDown rewrites the key in stages: the RF wireless remote's keys become
 * Space and the page keys, shuttle buttons become their configured keys, and jog keys become line
 * jumps. Special keys then act and return; whatever is left goes to runKey unless automatic
 * looping is on. code and shift are passed by reference, so the caller sees the final key, 0 when
 * a stage used it up. The operations at the end are shared with the mouse map, and setSpeed always
 * clamps before PlaceSpeedKnob moves the knob.
 */
#include "prompter_engine/input_keys.h"

#include "platform/richedit/richtext.h"
#include "platform/system/keys.h"

#include <algorithm>
#include <array>

namespace prompter {

namespace {

namespace vk = platform::vk;

// The B key's virtual-key code, the same as the capital letter's character code.
constexpr int kB = 66;
// Function-key codes run consecutively from F1, and from F13 up to F24.
constexpr int kF3 = vk::F1 + 2;
constexpr int kF9 = vk::F1 + 8;
constexpr int kF10 = vk::F1 + 9;
constexpr int kF12 = vk::F1 + 11;
constexpr int F(int n) { return vk::F13 + (n - 13); } // F13 to F24

bool fullRange(const InputContext& c) { return c.settings.SpeedFullRange == 1; }

// Jog controller line steps: F15 to F18 forward, F19 to F22 back.
int lineStep(int code, int shift)
{
    switch (code) {
    case F(15): return 1;
    case F(16): return 2;
    case F(17): return 4;
    case F(18): return 8;
    case F(19): return -1;
    case F(20): return -2;
    case F(21): return -4;
    // F22 with any shift held steps no lines.
    case F(22): return shift == 0 ? -8 : 0;
    default: return 0;
    }
}

void speedKey(InputContext& c, int sign)
{
    // The step comes from the gap since the last speed key: keys 35 ms apart give tens = int(34 /
    // 10) = 3, a step of 7.
    const int step = SpeedKeyStep(c.state.LastSpeedKeyTime, c.clock.milliseconds());
    setSpeed(c, c.settings.ScrollSpeed + sign * step);
    // A fresh reading, as the step's own was taken before the change.
    c.state.LastSpeedKeyTime = c.clock.milliseconds();
}

// Keys of the run that automatic looping ignores.
void runKey(InputContext& c, int code)
{
    auto& speed = c.settings.ScrollSpeed;
    switch (code) {
    case vk::Return: c.run.RunState = 0; break;
    // RunState 0 becomes 1, and any other value becomes 0.
    case vk::Space:
        StepPauseState(c);
        if (fullRange(c))
            c.EndWaitState = 99;
        break;
    case vk::Prior: c.run.BookmarkJumpRequest = 2; break;
    case vk::Next: c.run.BookmarkJumpRequest = 1; break;
    // Split range: at speed 200 End gives 128 and Home 255; at speed 50 End gives 127 and Home 0.
    // Full range: End 255, Home 0.
    case vk::End: setSpeed(c, fullRange(c) ? 255 : (speed > 127 ? 128 : 127)); break;
    case vk::Home: setSpeed(c, fullRange(c) ? 0 : (speed > 127 ? 255 : 0)); break;
    // Left and Right change the speed by 2, and Up and Down by 20, with Left and Down raising it.
    case vk::Left: setSpeed(c, speed + 2); break;
    case vk::Right: setSpeed(c, speed - 2); break;
    case vk::Up: setSpeed(c, speed - 20); break;
    case vk::Down: setSpeed(c, speed + 20); break;
    default: break;
    }
}

} // namespace

std::optional<KeyPair> ControllerKeyAction(int action)
{
    // Indexed by a shuttle button's action number; action 0 gives code 0, which no later check in
    // keyDown matches, so the key does nothing.
    static constexpr std::array<KeyPair, 9> keys{{
        {0, 0},
        {vk::Escape, 0},
        {F(23), platform::ShiftKey},
        {F(23), 0},
        {F(22), platform::ShiftKey},
        {F(24), 0},
        {kF9, 0},
        {kF12, 0},
        {kF10, 0},
    }};
    // An action outside the table leaves the key as it was, though rewriteControllerKey still
    // reports it as a controller key.
    if (action < 0 || action >= int(keys.size()))
        return std::nullopt;
    return keys[std::size_t(action)];
}

bool rewriteControllerKey(int& code, int& shift, const orvello::Settings& s)
{
    int action = 0;
    // F24 unshifted is button 1 and shifted button 3; F23 shifted is button 4, otherwise 5; F22
    // with exactly Shift is button 2.
    if (code == F(24))
        action = shift == 0 ? s.ShuttleButton1Action : s.ShuttleButton3Action;
    else if (code == F(23))
        action = shift != 0 ? s.ShuttleButton4Action : s.ShuttleButton5Action;
    else if (code == F(22) && shift == platform::ShiftKey)
        action = s.ShuttleButton2Action;
    else
        return false;
    if (const auto key = ControllerKeyAction(action)) {
        code = key->code;
        shift = key->shift;
    }
    return true;
}

int SpeedKeyStep(double lastSpeedKeyTime, std::uint32_t now)
{
    // A first press, or a clock reading earlier than the last one, gets the step of 2.
    if (lastSpeedKeyTime == 0)
        return 2;
    const double t = double(now) - lastSpeedKeyTime;
    if (t < 0)
        return 2;
    if (t > 90)
        return 1;
    // 0..10 gives 10, 11..20 gives 9, ..., 81..90 gives 2.
    const int tens = t <= 10 ? 0 : int((t - 1) / 10);
    return 10 - tens;
}

int findAgainInEditor(platform::RichText& editor, int renderedLineStart, const QString& text)
{
    editor.setSelStart(renderedLineStart);
    // Starting one character past the line start skips a match at the start itself, so a repeated
    // F3 moves on to the next occurrence.
    const int found = editor.find(text, editor.selStart() + 1);
    return found < 0 ? -1 : editor.lineFromChar(found);
}

void keyDown(InputContext& c, int& code, int& shift)
{
    const bool autoLoop = c.settings.AutoLoop != 0;

    // Applied before the shuttle rewrite, so a remapped B still pauses like Space.
    if (orvello::speedControllerKind(c.settings.SpeedController) == orvello::SpeedControllerKind::RfWireless) {
        if (code == kB)
            code = vk::Space;
        else if (code == vk::Right)
            code = vk::Next;
        else if (code == vk::Left)
            code = vk::Prior;
    }

    rewriteControllerKey(code, shift, c.settings);

    if (c.run.JogKeysEnabled == 1) {
        if (const int step = lineStep(code, shift)) {
            // Cleared even when the jump is refused, so a jog key never acts as any other key.
            code = 0;
            // Counted from the line the presenter reads at the top: the
            // slider follows the bottom row while the run goes forward. A
            // step past either end leaves the script where it is.
            const int target = c.ops.shownTopLine() + step;
            if (target >= 0 && target <= c.ops.lineSliderMax()) {
                c.ops.setLineSliderValue(target);
                c.ops.JumpToLine();
                return;
            }
        }
    }

    // There is no return here: Escape, typed or produced by a shuttle button's action 1, goes on
    // through the later checks and matches none of them.
    if (code == vk::Escape)
        c.run.ExitRequest = 1;

    if (c.run.JogKeysEnabled == 1) {
        if (code == F(13) && shift == 0) {
            speedKey(c, +1);
            return;
        }
        if (code == F(14) && shift == 0) {
            speedKey(c, -1);
            return;
        }
        // An F24 reaches this point unshifted only when its button's action is 5 or lies outside
        // the table.
        if (code == F(24) && shift == 0) {
            if (fullRange(c))
                ToggleDirection(c);
            else
                MirrorSpeed(c);
            return;
        }
        // Without automatic looping, shifted F22 and F23 become page keys for runKey, and a plain
        // F23 pauses and resumes.
        if (c.settings.AutoLoop == 0) {
            if (code == F(22) && shift == platform::ShiftKey) {
                code = vk::Prior;
            } else if (code == F(23) && shift != 0) {
                code = vk::Next;
            } else if (code == F(23)) {
                StepPauseState(c);
                if (fullRange(c))
                    c.EndWaitState = 99;
                code = 0;
            }
        }
    }

    if (code == vk::Back && fullRange(c)) {
        ToggleDirection(c);
        return;
    }

    // Without a return: when the search has moved the display, F3 then falls through to runKey,
    // which ignores it.
    if (code == kF3 && !c.LastSearchText.isEmpty()) {
        const int line = c.ops.findAgain(c.LastSearchText);
        if (line >= 0) {
            // A match past the slider's last line jumps to that last line.
            c.ops.setLineSliderValue(std::min(line, c.ops.lineSliderMax()));
            c.ops.JumpToLine();
        }
    }

    if (code == kF10) {
        ToggleFullScreen(c);
        return;
    }

    // autoLoop was read at entry; with it on, the run keys are ignored and the display takes the
    // focus back.
    if (!autoLoop) {
        runKey(c, code);
        return;
    }
    c.ops.focusDisplay();
}

// --- operations shared with the mouse map ---------------------------------

void setSpeed(InputContext& c, double speed)
{
    c.settings.ScrollSpeed = std::clamp(speed, 0.0, 255.0);
    PlaceSpeedKnob(c);
}

void PlaceSpeedKnob(InputContext& c)
{
    const double speed = c.settings.ScrollSpeed;
    if (!(speed >= 0 && speed <= 255))
        return;
    // Default layout at speed 100: 315 − 86.67 = 228.33 pixels; mirrored: 23 + 86.67 = 109.67.
    c.state.KnobLeft = float(c.layout.knobAtZero + c.layout.knobPerSpeed * speed);
    c.ops.moveSpeedKnob(c.state.KnobLeft);
}

void StepPauseState(InputContext& c)
{
    // The elapsed clock restarts only when leaving state 3; that state and every other nonzero one
    // become 0.
    if (c.run.RunState == 3)
        c.ops.startElapsedClock();
    c.run.RunState = std::int16_t(c.run.RunState + 1);
    if (c.run.RunState > 1)
        c.run.RunState = 0;
}

void ToggleDirection(InputContext& c)
{
    // A Direction of 0 or below counts as reverse, so it asks for forward.
    const bool toReverse = c.run.Direction > 0;
    if (toReverse)
        c.run.ReverseRequest = 1;
    else
        c.run.ForwardRequest = 1;
    c.EndWaitState = 99;
    // The icons are touched only while the controls are shown.
    if (c.settings.FullScreenMode == 0)
        c.ops.showDirectionIcons(!toReverse, toReverse);
}

void MirrorSpeed(InputContext& c)
{
    // 100 becomes 155; 127 and 128 swap.
    setSpeed(c, 255 - c.settings.ScrollSpeed);
}

void ToggleFullScreen(InputContext& c)
{
    auto& mode = c.settings.FullScreenMode;
    const int dx = c.layout.fullScreenShiftX;
    const int dy = c.layout.fullScreenShiftY;
    const bool hand = isHandController(c.settings.SpeedController);
    auto holdCursor = [&] {
        c.cursor.confine(c.ops.displayScreenRect());
        c.ops.setDisplayCursor(platform::CursorShape::Hidden);
    };

    // 0 goes to 1 and enters full screen; 1 goes to 2, which wraps to 0 and leaves it.
    mode += 1;
    if (mode > 1) {
        c.ops.moveMarginStrip(-dx, -dy);
        // Pending events are processed between the moves, so the window handles each change before
        // the next one is made.
        c.pump.processPending();
        c.ops.moveDisplay(-dx, -dy);
        c.ops.showControls();
        mode = 0;
        // With a hand controller the pointer is confined to the display and hidden on entering and
        // leaving alike; otherwise leaving brings back the exit controls and the arrow.
        if (hand) {
            holdCursor();
        } else {
            c.ops.showExitControls();
            c.ops.setDisplayCursor(platform::CursorShape::Arrow);
        }
        c.pump.processPending();
    } else {
        c.ops.hideControls();
        c.pump.processPending();
        c.ops.moveDisplay(dx, dy);
        if (hand)
            holdCursor();
        c.pump.processPending();
        c.ops.moveMarginStrip(dx, dy);
    }
}

} // namespace prompter
