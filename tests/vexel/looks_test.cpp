/*
 * Checks the pixels a captionless button paints across colour schemes, looks and interaction
 * states, and the rules that decide whether a paint happens at all. Each table row names a scheme,
 * a look and a State. paint() drives a fresh Vexel through the host events that produce that
 * state, and check() compares single pixels of the painted surface with the expected colours. The
 * standard table pins colours under scheme 3, and the custom table pins those derived from the
 * custom face and hover face. Further tests trace the WindowsXP gradient row by row, show when
 * paint requests are skipped, and confirm that painting leaves stored properties untouched.
 */
#include "fake_host.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vexel;
using vexel_test::FakeHost;
using vexel_test::rgb;
using platform::Color;

namespace {

// The states paint() can put a button in; HoverPressed is a press while the cursor is over the
// button.
enum class State { Up, Hover, Pressed, HoverPressed, Disabled, Focus, Default };

// Gives each state a readable label for failure messages.
const char* name(State s)
{
    switch (s) {
    case State::Up: return "up";
    case State::Hover: return "hover";
    case State::Pressed: return "pressed";
    case State::HoverPressed: return "hover+pressed";
    case State::Disabled: return "disabled";
    case State::Focus: return "focus";
    case State::Default: return "default";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// One sampled pixel: its surface coordinates and the colour expected there.
struct Probe {
    int x, y;
    Color c;
};

// One table row: the scheme and look numbers passed straight to the setters, the state to reach,
// and the pixels to sample afterwards.
struct LookCase {
    int scheme;
    int look;
    State state;
    std::vector<Probe> probes;
};

// Grey shorthand, so g(192) is rgb(192, 192, 192).
Color g(int v) { return rgb(v, v, v); }

// A 40 x 20 button without caption in the given scheme, look and state.
// Custom buttons use face (200, 180, 160) and hover face (100, 150, 200).
void paint(Vexel& v, FakeHost& host, int scheme, int look, State state)
{
    // Properties are reset first, so each case starts from the same defaults whatever the previous
    // row set.
    v.InitProperties();
    v.setCaption("");
    v.setButtonType(look);
    v.setColorScheme(scheme);
    v.setBackColor(oleColor(rgb(200, 180, 160)));
    v.setBackOver(oleColor(rgb(100, 150, 200)));
    // Set before the first resize and show, so the very first paint already sees whether the host
    // shows the button as default.
    host.displayAsDefault = state == State::Default;
    v.OnResize(40, 20);
    v.OnShow();
    // The host cursor is put at the centre of the 40 x 20 button before the move event, so both
    // the host and the event place the pointer inside.
    if (state == State::Hover || state == State::HoverPressed) {
        host.cursor = QPoint(20, 10);
        v.OnMouseMove(0, 0, 20, 10);
    }
    // Pressed and HoverPressed differ only in whether the move above ran first.
    if (state == State::Pressed || state == State::HoverPressed)
        v.OnMouseDown(1, 0, 20, 10);
    if (state == State::Disabled)
        v.setEnabled(false);
    if (state == State::Focus)
        v.OnGotFocus();
}

// Frame and corner colours expected for look 3 under scheme 3, shared by several of its rows.
const Color xpFrame = rgb(0, 60, 115), xpCorner = rgb(16, 77, 123);

// Scheme 3: face 192, light 223, highlight 255, shadow 128, dark shadow 0,
// selection (0, 0, 128), selection light (173, 173, 209), shade base 240.
const std::vector<LookCase> standard = {
    {3, 1, State::Up, {{0, 0, g(0)}, {1, 5, g(255)}, {5, 1, g(255)}, {38, 5, g(128)}, {5, 18, g(128)},
                       {2, 5, g(255)}, {37, 5, g(128)}, {1, 18, g(128)}, {20, 10, g(192)}, {4, 4, g(192)}}},
    {3, 1, State::Pressed, {{0, 0, g(0)}, {1, 5, g(128)}, {38, 5, g(255)}, {2, 5, g(128)}, {37, 5, g(255)}}},
    {3, 1, State::Disabled, {{0, 0, g(0)}, {1, 5, g(255)}, {38, 5, g(128)}}},
    {3, 1, State::Focus, {{4, 4, g(63)}, {5, 4, g(192)}, {4, 5, g(192)}, {4, 6, g(63)}, {35, 15, g(63)}}},
    {3, 2, State::Up, {{0, 5, g(255)}, {5, 0, g(255)}, {39, 5, g(0)}, {5, 19, g(0)}, {1, 5, g(223)},
                       {5, 1, g(223)}, {38, 5, g(128)}, {5, 18, g(128)}, {0, 19, g(0)}, {39, 0, g(0)}}},
    {3, 2, State::Focus, {{4, 4, g(192)}, {0, 5, g(255)}}}, // no focus rectangle unless default
    {3, 2, State::Default, {{0, 5, g(0)}, {1, 5, g(255)}, {2, 5, g(223)}, {38, 5, g(0)}, {37, 5, g(128)}}},
    {3, 2, State::Pressed, {{0, 5, g(0)}, {39, 5, g(255)}, {1, 5, g(128)}, {38, 5, g(223)}}},
    {3, 2, State::Disabled, {{0, 5, g(255)}, {39, 5, g(0)}}},
    {3, 3, State::Up, {{0, 0, xpFrame}, {1, 1, xpCorner}, {20, 10, rgb(228, 228, 225)}, {1, 5, rgb(235, 235, 234)},
                       {2, 5, rgb(230, 230, 228)}, {20, 0, xpFrame}}},
    {3, 3, State::Hover, {{1, 5, rgb(255, 178, 49)}, {2, 5, rgb(255, 203, 107)}, {20, 10, rgb(228, 228, 225)}}},
    {3, 3, State::Focus, {{1, 5, rgb(140, 174, 231)}, {2, 5, rgb(181, 209, 240)}}},
    {3, 3, State::Default, {{1, 5, rgb(140, 174, 231)}}},
    {3, 3, State::Pressed, {{20, 10, rgb(196, 196, 188)}, {1, 5, rgb(176, 176, 167)}, {0, 0, xpFrame}}},
    {3, 3, State::Disabled, {{20, 10, rgb(216, 216, 210)}, {0, 5, rgb(156, 156, 135)}, {1, 1, rgb(168, 168, 150)}}},
    {3, 4, State::Up, {{20, 10, g(223)}, {0, 5, g(0)}, {1, 1, g(0)}, {5, 2, g(255)}, {2, 5, g(255)},
                       {37, 5, g(192)}, {5, 17, g(192)}, {38, 5, g(128)}, {5, 18, g(128)}}},
    {3, 4, State::Pressed, {{20, 10, g(112)}, {0, 5, g(0)}, {1, 5, g(64)}, {2, 5, g(96)}, {37, 5, g(128)},
                            {38, 5, g(112)}}},
    {3, 4, State::Disabled, {{20, 10, g(223)}, {5, 2, g(255)}}},
    {3, 5, State::Up, {{20, 10, g(204)}, {39, 5, g(255)}, {1, 5, g(255)}, {0, 5, g(102)}, {38, 5, g(102)},
                       {1, 18, g(154)}, {38, 1, g(154)}}},
    {3, 5, State::Pressed, {{20, 10, g(144)}, {0, 5, g(102)}, {38, 5, g(102)}, {39, 5, g(255)}, {5, 19, g(255)}}},
    {3, 5, State::Disabled, {{0, 5, g(128)}, {39, 5, g(128)}, {20, 10, g(192)}}},
    {3, 6, State::Up, {{0, 5, g(231)}, {39, 5, g(128)}, {1, 5, g(231)}, {38, 5, g(128)}}},
    {3, 6, State::Pressed, {{0, 5, g(128)}, {39, 5, g(231)}, {1, 5, g(128)}, {38, 5, g(231)}}},
    {3, 6, State::Disabled, {{0, 5, g(231)}, {39, 5, g(128)}}},
    {3, 6, State::Focus, {{4, 4, g(63)}}},
    {3, 7, State::Up, {{0, 5, g(255)}, {39, 5, g(128)}, {1, 5, g(192)}}},
    {3, 7, State::Pressed, {{0, 5, g(128)}, {39, 5, g(255)}}},
    {3, 7, State::Disabled, {{0, 5, g(255)}, {39, 5, g(128)}}},
    {3, 7, State::Focus, {{3, 3, g(63)}, {4, 3, g(192)}}},
    {3, 8, State::Up, {{0, 5, g(192)}, {39, 5, g(192)}}},
    {3, 8, State::Hover, {{0, 5, g(255)}, {39, 5, g(128)}}},
    {3, 8, State::Pressed, {{0, 5, g(128)}, {39, 5, g(255)}}},
    {3, 8, State::Disabled, {{0, 5, g(192)}}},
    {3, 9, State::Up, {{0, 5, g(192)}, {20, 10, g(192)}}},
    {3, 9, State::Hover, {{20, 10, rgb(173, 173, 209)}, {1, 1, rgb(173, 173, 209)}, {0, 5, rgb(0, 0, 128)}}},
    {3, 9, State::Pressed, {{0, 5, rgb(0, 0, 128)}, {20, 10, g(192)}}},
    {3, 9, State::HoverPressed, {{20, 10, rgb(128, 128, 191)}, {0, 5, rgb(0, 0, 128)}}},
    {3, 9, State::Disabled, {{0, 5, g(192)}}},
    {3, 12, State::Up, {{0, 5, g(192)}, {39, 5, g(192)}}},
    {3, 12, State::Hover, {{0, 5, g(255)}, {39, 5, g(0)}, {1, 5, g(223)}, {38, 5, g(128)}}},
    {3, 12, State::Pressed, {{0, 5, g(0)}, {39, 5, g(255)}, {1, 5, g(128)}, {38, 5, g(223)}}},
    {3, 12, State::Disabled, {{0, 5, g(192)}}},
    {3, 13, State::Up, {{20, 10, g(192)}, {1, 10, g(192)}}},
    {3, 13, State::Hover, {{20, 10, g(192)}, {1, 10, g(128)}}},
    {3, 13, State::Pressed, {{20, 10, g(160)}, {1, 10, g(0)}}},
    {3, 13, State::Disabled, {{20, 10, g(192)}, {1, 10, g(192)}}},
    {3, 14, State::Up, {{20, 10, g(226)}, {0, 5, g(78)}, {1, 5, g(183)}, {2, 5, g(255)}, {5, 2, g(255)},
                        {5, 3, g(255)}}},
    {3, 14, State::Hover, {{20, 10, g(223)}, {0, 5, g(78)}}},
    {3, 14, State::Pressed, {{20, 10, g(183)}, {0, 5, g(80)}, {5, 18, g(255)}, {38, 5, g(255)}}},
    {3, 14, State::Disabled, {{20, 10, g(226)}, {0, 5, g(78)}}},
    {3, 14, State::Focus, {{6, 6, g(17)}, {7, 6, g(238)}}},
    {3, 10, State::Up, {{0, 5, g(192)}, {20, 10, g(192)}}},
    {3, 10, State::Pressed, {{0, 5, g(192)}}},
};

// Scheme 2, face (200, 180, 160): shadow (136, 116, 96), light (231, 211, 191),
// highlight (247, 227, 207), dark shadow (8, 0, 0); hovered, the same from
// (100, 150, 200): highlight (147, 197, 247), dark shadow (0, 0, 8).
const std::vector<LookCase> custom = {
    {2, 1, State::Up, {{0, 0, rgb(8, 0, 0)}, {1, 5, rgb(247, 227, 207)}, {38, 5, rgb(136, 116, 96)},
                       {20, 10, rgb(200, 180, 160)}}},
    {2, 2, State::Up, {{0, 5, rgb(247, 227, 207)}, {39, 5, rgb(8, 0, 0)}, {1, 5, rgb(231, 211, 191)},
                       {38, 5, rgb(136, 116, 96)}}},
    {2, 3, State::Up, {{20, 10, rgb(236, 216, 188)}}},
    {2, 4, State::Pressed, {{20, 10, rgb(120, 100, 80)}}},
    {2, 7, State::Hover, {{0, 5, rgb(147, 197, 247)}, {20, 10, rgb(100, 150, 200)}}},
    {2, 7, State::Up, {{0, 5, rgb(247, 227, 207)}, {39, 5, rgb(136, 116, 96)}}},
    {2, 9, State::Hover, {{20, 10, rgb(100, 150, 200)}, {0, 5, rgb(0, 22, 72)}}},
    {2, 9, State::HoverPressed, {{20, 10, rgb(68, 118, 168)}, {0, 5, rgb(0, 22, 72)}}},
    {2, 12, State::Hover, {{0, 5, rgb(147, 197, 247)}, {39, 5, rgb(0, 0, 8)}}},
    {2, 13, State::Pressed, {{20, 10, rgb(168, 148, 128)}}},
    {2, 14, State::Up, {{20, 10, rgb(218, 198, 178)}, {0, 5, rgb(86, 66, 46)}}},
};

// Each case gets its own host and control, so a hover, press or focus from one row cannot carry
// into the next.
void check(const std::vector<LookCase>& cases)
{
    for (const LookCase& c : cases) {
        FakeHost host;
        Vexel v(&host);
        paint(v, host, c.scheme, c.look, c.state);
        for (const Probe& p : c.probes) {
            const Color got = v.surface().pixel(p.x, p.y);
            // The message names the case and the colour actually read, so a failing row and pixel
            // can be found directly.
            EXPECT_EQ(got, p.c) << "scheme " << c.scheme << " look " << c.look << " " << name(c.state) << " at "
                                << p.x << "," << p.y << ": got " << got.red() << "," << got.green() << ","
                                << got.blue();
        }
    }
}

} // namespace

TEST(Looks, ProbePixelsUnderForceStandard) { check(standard); }

TEST(Looks, ProbePixelsUnderCustom) { check(custom); }

TEST(Looks, WindowsXpGradientRowByRow)
{
    // Runs once with hard bevels and once with soft bevels on a 40 x 25 button.
    for (bool soft : {false, true}) {
        FakeHost host;
        Vexel v(&host);
        v.InitProperties();
        v.setCaption("");
        v.setButtonType(ButtonTypes::WindowsXP);
        v.setColorScheme(ColorTypes::ForceStandard);
        v.setSoftBevel(soft);
        v.OnResize(40, 25);
        v.OnShow();
        const Color base = v.Scheme().ShadeBaseColor;
        // Rows 3 to 21 lie inside the frame, where each row has a single shade.
        for (int row = 3; row <= 21; ++row) {
            // With 25 rows the amounts are -1 .. -24; soft bevels halve them.
            const int amount = soft ? -row / 2 : -row;
            // Blue is scaled by its own value. With a blue of 240 at row 21, 240 * -21 / 192 =
            // -26.25 truncates to -26, giving 214, while red and green simply drop by 21.
            const int blue = base.blue() + base.blue() * amount / 192;
            EXPECT_EQ(v.surface().pixel(20, row), rgb(base.red() + amount, base.green() + amount, blue))
                << row << " soft " << soft;
        }
    }
}

TEST(Looks, PaintRequestsAreSkippedWhenNothingChanged)
{
    FakeHost host;
    Vexel v(&host);
    v.InitProperties();
    v.OnResize(40, 20);
    v.OnShow();
    // Requests state 2, the same state a checked button reports below.
    v.PaintButton(2, false);
    const int paints = v.paintCount();
    // An identical second request must not paint again.
    v.PaintButton(2, false);
    EXPECT_EQ(v.paintCount(), paints);
    v.setCaption("New"); // forced
    EXPECT_EQ(v.paintCount(), paints + 1);

    // A checked button paints pressed for an up request and then skips.
    v.setCheckBoxBehaviour(true);
    // Setting the value of a check-box button repaints it, and it records state 2.
    v.setValue(true);
    EXPECT_EQ(v.PaintState(), 2);
    const int checked = v.paintCount();
    // An up request on a checked button becomes pressed, which is already on the surface, so no
    // paint follows.
    v.PaintButton(0, false);
    EXPECT_EQ(v.paintCount(), checked);

    // No height: nothing painted, the state stays.
    v.setValue(false);
    // A zero height leaves nothing to paint on.
    v.OnResize(40, 0);
    const int flat = v.paintCount();
    v.PaintButton(2, true);
    EXPECT_EQ(v.paintCount(), flat);
    // The skipped request also leaves the recorded state at 0 instead of the requested 2.
    EXPECT_EQ(v.PaintState(), 0);
    v.OnResize(40, 20);
    // Restoring a height paints exactly once.
    EXPECT_EQ(v.paintCount(), flat + 1);
}

TEST(Looks, BackColorAndSharedFontUnchangedByPainting)
{
    FakeHost host;
    // Shown as default, so the button draws its caption bold.
    host.displayAsDefault = true;
    Vexel v(&host);
    v.InitProperties();
    v.setButtonType(ButtonTypes::KDE2);
    v.setColorScheme(ColorTypes::Custom);
    v.setBackColor(0x102030);
    v.setBackOver(0x405060);
    v.setCaption("Default");
    v.OnResize(80, 24);
    v.OnShow();
    // The caption layout before the hover paint, kept for comparison afterwards.
    const QRect laidOut = v.CaptionRect();
    host.cursor = QPoint(5, 5);
    v.OnMouseMove(0, 0, 5, 5);
    // The custom face reads back exactly as stored after a hover repaint.
    EXPECT_EQ(v.BackColor(), 0x102030u);
    EXPECT_FALSE(v.FontBold()); // the default button's bold caption is a drawing copy
    // Hovering must not move the laid-out caption.
    EXPECT_EQ(v.CaptionRect(), laidOut);
}
