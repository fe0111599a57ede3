/*
 * Tests the drop shadows drawn on a Surface. shadowColorAt samples a pixel and yields pure blue at
 * half that pixel's blue channel. drawDropShadows casts a shape for each kind of control (buttons,
 * drop-down lists and flat scroll bars) and samples before each one, so later shadows darken over
 * earlier ones. The last test checks the editor window's own backdrop.
 */
#include "editor/shadows.h"
#include "platform/surface/surface.h"
#include "tests/editor/editor_fixture.h"
#include "vexel/vexel_button.h"

#include <QComboBox>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace orvello;
using platform::Color;

namespace {

Color blue(int b)
{
    return Color::fromRgb(0, 0, b);
}

TEST(Shadows, ShadowColourIsHalfTheBlueUnderTheSample)
{
    // Halves round to even, and red and green are dropped: 201 gives 100, 203 gives 102, and a
    // blue of 1 gives 0.
    const std::pair<Color, int> cases[] = {
        {blue(201), 100}, {blue(203), 102}, {Color::fromRgb(0, 0, 0), 0}, {Color::fromRgb(255, 255, 1), 0},
        {Color::fromRgb(10, 20, 200), 100},
    };
    for (auto [ground, half] : cases) {
        platform::Surface s(10, 10, ground);
        EXPECT_EQ(shadowColorAt(s, 5, 5), blue(half)) << ground.value();
    }
    platform::Surface s(10, 10, blue(200));
    // A sample off the surface, past either edge, gives blue 0.
    EXPECT_EQ(shadowColorAt(s, 10, 5), blue(0)); // outside the surface
    EXPECT_EQ(shadowColorAt(s, -1, 5), blue(0));
}

TEST(Shadows, AButtonCastsABoxAnOutlineAndTwoLines)
{
    platform::Surface s(100, 100, blue(200));
    const int L = 10, T = 20, W = 30, H = 20;
    drawDropShadows(s, {{ShadowKind::Button, QRect(L, T, W, H)}});
    const Color shade = blue(100), ground = blue(200);
    // The box runs from (L + 4, T + 4) to (L + W, T + H) inclusive. One pixel further out comes an
    // outline corner, then lines two pixels beyond the bottom edge and the right edge.
    EXPECT_EQ(s.pixel(L + 4, T + 4), shade);
    EXPECT_EQ(s.pixel(L + W, T + H), shade);
    EXPECT_EQ(s.pixel(L + 3, T + 3), ground);
    EXPECT_EQ(s.pixel(L + W + 1, T + H + 1), shade); // outline corner
    EXPECT_EQ(s.pixel(L + W + 1, T + 5), shade);
    EXPECT_EQ(s.pixel(L + 5, T + H + 2), shade);      // bottom line
    EXPECT_EQ(s.pixel(L + W - 1, T + H + 2), shade);
    EXPECT_EQ(s.pixel(L + W, T + H + 2), ground);     // its end is not drawn
    EXPECT_EQ(s.pixel(L + W + 2, T + 5), shade);      // right line
    EXPECT_EQ(s.pixel(L + W + 2, T + H - 1), shade);
    EXPECT_EQ(s.pixel(L + W + 2, T + H), ground);
    EXPECT_EQ(s.pixel(L + W + 3, T + 10), ground);
}

TEST(Shadows, ListAndSliderCastOneBoxEachOfTheirAdjustedSize)
{
    platform::Surface s(200, 100, blue(200));
    drawDropShadows(s, {{ShadowKind::DropDownList, QRect(10, 10, 40, 20)},
                        {ShadowKind::FlatScrollBar, QRect(100, 10, 50, 16)}});
    // List: T + 1 and W + 1, box (L + 4, T + 4) to (L + W + 2, T + H + 2).
    EXPECT_EQ(s.pixel(14, 15), blue(100));
    EXPECT_EQ(s.pixel(14, 14), blue(200));
    EXPECT_EQ(s.pixel(53, 33), blue(100));
    EXPECT_EQ(s.pixel(54, 33), blue(200));
    EXPECT_EQ(s.pixel(53, 34), blue(200));
    // Slider: L - 1, T + 1, W + 1.
    EXPECT_EQ(s.pixel(103, 15), blue(100));
    EXPECT_EQ(s.pixel(102, 15), blue(200));
    EXPECT_EQ(s.pixel(152, 29), blue(100));
    EXPECT_EQ(s.pixel(153, 29), blue(200));
}

TEST(Shadows, HiddenAndOtherControlsCastNoneAndLaterSamplesSeeEarlierShadows)
{
    platform::Surface s(200, 100, blue(200));
    // A hidden button and a visible control of kind None both leave every pixel as it was.
    drawDropShadows(s, {{ShadowKind::Button, QRect(10, 10, 20, 20), false},
                        {ShadowKind::None, QRect(50, 10, 20, 20), true}});
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(s.pixel(x, y), blue(200));
    // The second button's sample point (L + W + 2, T + H) = (33, 30) lies in
    // the first one's shadow, so its shadow is darker still.
    drawDropShadows(s, {{ShadowKind::Button, QRect(10, 10, 30, 24)}, {ShadowKind::Button, QRect(5, 5, 26, 25)}});
    // The first shadow halves 200 to 100. The second button samples there and halves it again, to
    // 50.
    EXPECT_EQ(s.pixel(9, 9), blue(50));
}

class WindowShadowsTest : public EditorFixture {};

TEST_F(WindowShadowsTest, TheWindowShadowsItsButtonsListAndSliderButNotTheEditor)
{
    const platform::Surface& back = form->backdropImage();
    const QRect start = form->StartButton->geometry();
    // This point, 40 pixels right of and 10 below the start button, is taken as plain backdrop.
    // The assert makes sure that halving changes its colour.
    const Color ground = back.pixel(start.right() + 40, start.bottom() + 10);
    const Color shade = shadowColorAt(back, start.right() + 40, start.bottom() + 10);
    ASSERT_NE(ground, shade);
    EXPECT_EQ(back.pixel(start.x() + start.width(), start.y() + start.height()), shade);
    const QRect slider = form->Hscroll1->geometry();
    // Its box starts at (L + 3, T + 5); it runs off the window's right edge.
    EXPECT_EQ(back.pixel(slider.x() + 3, slider.y() + slider.height() + 3), shade);
    EXPECT_EQ(back.pixel(slider.x() + 2, slider.y() + slider.height() + 3), ground);
    const QRect editor = form->rtb1->geometry();
    // The editor's corner plus 3 still shows the plain backdrop.
    EXPECT_EQ(back.pixel(editor.right() + 3, editor.bottom() + 3), ground);
}

} // namespace
