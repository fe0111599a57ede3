/*
 * Checks the prompter's screen layout and run-setup helpers against fixed pixel values.
 * prompterLayout turns a LayoutInput (screen size, editor column width, one or two displays, full
 * screen, twips per pixel) into rectangles for the text area, line slider, cue strip and control
 * strip, arranged by a normal, mirrored or timed-mirrored text-area style. The screen and
 * twoScreens helpers build those inputs, and a second display can shrink and shift the text area
 * and adds a speaker layout. The last tests cover the helpers that set up a run: slider steps,
 * start speed, caption colour, start line and cue-arrow clamping.
 */
#include "prompter_engine/layout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace prompter;

namespace {

// The editor column at the default width setting: Int(ScaleX × (640 - 12)).
LayoutInput screen(int w, int h)
{
    LayoutInput in;
    in.screenWidth = w;
    in.screenHeight = h;
    // For 1024 wide this is int(1.6 × 628) = 1004, and for 1920 it is 1884.
    in.editorWidth = int(w / 640.0 * 628);
    in.display1 = QSize(w, h);
    return in;
}

LayoutInput twoScreens(int w, int h, QSize second)
{
    LayoutInput in = screen(w, h);
    in.twoDisplays = true;
    in.display2 = second;
    // The speaker display sits directly right of display 1, starting at x = w, with display 2's
    // size.
    in.speakerRect = QRect(QPoint(w, 0), second);
    return in;
}

} // namespace

TEST(PrompterLayout, OneDisplay1024x768)
{
    const LayoutInput in = screen(1024, 768);
    const PrompterLayout l = prompterLayout(in);
    EXPECT_EQ(l.textMargin, 0); // the editor column is wider than the screen allows
    // Widths add up to the screen: 40 cue strip + 965 text + 19 slider = 1024. The height 732 is
    // 768 less 36 rows for the control strip below.
    EXPECT_EQ(l.display, QRect(40, 0, 965, 732));
    EXPECT_EQ(l.displayWidth, 965);
    EXPECT_EQ(l.displayHeight, 732);
    EXPECT_EQ(l.slider, QRect(1005, 0, 19, 732));
    EXPECT_EQ(l.cueStrip, QRect(0, 0, 40, 732));
    EXPECT_EQ(l.strip.width(), 1024);
    EXPECT_EQ(l.cueArrowMin, 658);
    EXPECT_FALSE(l.hasSpeaker);

    const ControlStripLayout& c = l.controls;
    EXPECT_EQ(c.directionIcons, QRect(217, 733, 39, 33));
    EXPECT_EQ(c.speedBar, QRect(266, 733, 347, 34));
    EXPECT_EQ(c.elapsedCaption, QRect(625, 734, 65, 15));
    EXPECT_EQ(c.remainingCaption, QRect(625, 751, 65, 15));
    EXPECT_EQ(c.elapsedClock, QRect(692, 733, 65, 16));
    EXPECT_EQ(c.remainingClock, QRect(692, 750, 65, 16));
    EXPECT_EQ(c.exitButton, QRect(956, 733, 68, 33));
    EXPECT_DOUBLE_EQ(c.clockPointSize, 12);
    EXPECT_DOUBLE_EQ(c.captionPointSize, 8);
}

TEST(PrompterLayout, OneDisplay1920x1080)
{
    const PrompterLayout l = prompterLayout(screen(1920, 1080));
    // With a 3-pixel margin each side the row is 3 + 40 + 1855 + 19 + 3 = 1920.
    EXPECT_EQ(l.textMargin, 3);
    EXPECT_EQ(l.display, QRect(43, 0, 1855, 1044));
    EXPECT_EQ(l.slider, QRect(1898, 0, 19, 1044));
    EXPECT_EQ(l.cueStrip, QRect(3, 0, 40, 1044));
    EXPECT_EQ(l.controls.directionIcons.topLeft(), QPoint(665, 1045));
    EXPECT_EQ(l.controls.speedBar.topLeft(), QPoint(714, 1045));
    EXPECT_EQ(l.controls.elapsedClock.topLeft(), QPoint(1140, 1045));
    // The exit button ends at the screen's right edge in both layouts: 1852 + 68 = 1920, as 956 +
    // 68 = 1024.
    EXPECT_EQ(l.controls.exitButton, QRect(1852, 1045, 68, 33));
}

TEST(PrompterLayout, TwoDisplaysOfEqualSize)
{
    const PrompterLayout l = prompterLayout(twoScreens(1024, 768, QSize(1024, 768)));
    EXPECT_EQ(l.display, QRect(40, 0, 965, 732));
    ASSERT_TRUE(l.hasSpeaker);
    EXPECT_EQ(l.speakerRect, QRect(1024, 0, 1024, 768));
    // Centred on display 2 with the cue strip right of the mirrored text.
    EXPECT_EQ(l.speaker.display, QRect(9, 18, 965, 732));
    EXPECT_EQ(l.speaker.cueStrip, QRect(974, 18, 40, 732));
}

TEST(PrompterLayout, AShorterAndNarrowerDisplay2ShrinksTheTextArea)
{
    // 1280 x 1024 with 1024 x 768: 768 high, Int((988 - 768) / 2) - 18 = 92 down,
    // 39 wider and 20 to the left.
    const PrompterLayout l = prompterLayout(twoScreens(1280, 1024, QSize(1024, 768)));
    EXPECT_EQ(l.textMargin, 0);
    EXPECT_EQ(l.display, QRect(20, 92, 1260, 768));
    EXPECT_EQ(l.slider, QRect(1280, 92, 19, 768));
    EXPECT_EQ(l.cueStrip, QRect(-20, 92, 40, 768));
    EXPECT_EQ(l.speaker.display, QRect(-138, 0, 1260, 768));

    // 1920 x 1080 with 1280 x 1024: never above the top edge.
    const PrompterLayout m = prompterLayout(twoScreens(1920, 1080, QSize(1280, 1024)));
    // Display 2 is 56 rows shorter here, so the text area is 1024 high and its top is held at 0.
    EXPECT_EQ(m.display, QRect(23, 0, 1894, 1024));
}

TEST(PrompterLayout, SmallHeightDifferencesCentreWithoutRaising)
{
    // 35 shorter: 35 off the height, centred; the same width keeps the width.
    EXPECT_EQ(prompterLayout(twoScreens(1920, 1080, QSize(1920, 1045))).display, QRect(43, 17, 1855, 1009));
    // 20 shorter: top 10; being narrower widens it as well.
    EXPECT_EQ(prompterLayout(twoScreens(1920, 1080, QSize(1280, 1060))).display, QRect(23, 10, 1894, 1024));
    // Display 2 taller (though narrower): nothing changes.
    EXPECT_EQ(prompterLayout(twoScreens(1920, 1080, QSize(1280, 1200))).display, QRect(43, 0, 1855, 1044));
}

TEST(PrompterLayout, FullScreenShiftsTextAreaAndCueStrip)
{
    LayoutInput in = screen(1920, 1080);
    in.fullScreen = true;
    const PrompterLayout l = prompterLayout(in);
    // Full screen moves both the text area and the cue strip 10 right and 20 down from the
    // windowed 43,0 and 3,0.
    EXPECT_EQ(l.display, QRect(53, 20, 1855, 1044));
    EXPECT_EQ(l.cueStrip, QRect(13, 20, 40, 1044));
    EXPECT_EQ(l.displayHeight, 1044);

    const PrompterLayout m = prompterLayout(in, mirroredTextArea());
    // In the mirrored style the text starts after margin and slider, 3 + 19, and full screen moves
    // it 10 left instead of right.
    EXPECT_EQ(m.display.topLeft(), QPoint(3 + 19 - 10, 20));
}

TEST(PrompterLayout, MirroredWindowHasSliderLeftAndCueStripRight)
{
    const PrompterLayout l = prompterLayout(screen(1024, 768), mirroredTextArea());
    EXPECT_EQ(l.display, QRect(19, 0, 965, 732));
    EXPECT_EQ(l.slider, QRect(0, 0, 19, 732));
    // The mirrored cue strip is 50 wide and ends 10 past the screen's edge. That is why the
    // on-screen test below does not check it for this style.
    EXPECT_EQ(l.cueStrip, QRect(984, 0, 50, 732));
    EXPECT_EQ(l.cueStrip.x() + l.cueStrip.width(), 1024 + 10 - l.textMargin);
}

TEST(PrompterLayout, MirroredTimedWindowHasANarrowerCueStrip)
{
    const PrompterLayout l = prompterLayout(screen(1024, 768), timedMirroredTextArea());
    EXPECT_EQ(l.display, QRect(19, 0, 965, 732));
    EXPECT_EQ(l.slider, QRect(0, 0, 19, 732));
    // The timed mirrored strip is 40 wide, so it ends exactly at 1024.
    EXPECT_EQ(l.cueStrip, QRect(984, 0, 40, 732));
}

// However wide the editor's column against the screen, the margin stays 0 or
// more: the line slider of every window and the cue strip of the windows that
// show one (the timed ones: left of the text, or right of the mirrored text)
// stay on the screen.
TEST(PrompterLayout, SliderAndCueStripStayOnTheScreen)
{
    struct Style {
        const char* name;
        TextAreaStyle style;
        bool showsCueStrip;
    };
    const Style styles[] = {{"normal", normalTextArea(), true},
                            {"mirrored", mirroredTextArea(), false},
                            {"timed mirrored", timedMirroredTextArea(), true}};
    for (const int w : {640, 800, 1024, 1080, 1280, 1920, 3840}) {
        for (const int setting : {12, 100, 320}) { // the editor's width setting, widest to narrowest
            LayoutInput in = screen(w, 768);
            // For example, w = 640 with setting 12 gives floor(1 × 628) = 628, the widest column.
            in.editorWidth = std::floor(w / 640.0 * (640 - setting));
            EXPECT_GE(textMargin(in), 0) << w << " " << setting;
            for (const Style& s : styles) {
                SCOPED_TRACE(testing::Message() << s.name << " " << w << " " << setting);
                const PrompterLayout l = prompterLayout(in, s.style);
                EXPECT_GE(l.slider.left(), 0);
                EXPECT_LE(l.slider.left() + l.slider.width(), w);
                if (s.showsCueStrip) {
                    EXPECT_GE(l.cueStrip.left(), 0);
                    EXPECT_LE(l.cueStrip.left() + l.cueStrip.width(), w);
                }
            }
        }
    }
}

TEST(PrompterLayout, TimedControlStripLeft)
{
    // Each extra pixel of width moves the strip half a pixel, as 800 → 130 and 1024 → 242 show.
    EXPECT_EQ(timedStripLeft(640), 30); // 50 would end 70 short of the edge
    EXPECT_EQ(timedStripLeft(800), 130);
    EXPECT_EQ(timedStripLeft(1024), 242);
    EXPECT_EQ(timedStripLeft(1025), 242); // 242.5 goes to the even neighbour
    EXPECT_EQ(timedStripLeft(1027), 244); // 243.5 too
}

TEST(PrompterLayout, OtherResolutionsScaleFontsAndDesignWidths)
{
    LayoutInput in = screen(1920, 1080);
    // 1440 twips per inch / 12 gives 120 DPI. Design widths grow by 120 / 96 = 1.25, so the
    // 40-pixel cue strip becomes 50.
    in.twipsPerPixel = 12; // 120 DPI: cue strip 50 px, slider 21.25 px
    EXPECT_EQ(textMargin(in), 0); // Int((1920 - 50 - 21.25 - 1856) / 2) is -4
    EXPECT_NEAR(screenFitFactor(in), (1920 - 50 - 21.25) / (300 + 20 / 3.0), 1e-4);
    // Here 967 is 1024 less the 40-pixel cue strip and 17. The 1.6 is 1024 / 640, as 3.0 is 1920 /
    // 640 above.
    EXPECT_NEAR(screenFitFactor(screen(1024, 768)), 967 / (300 + 20 / 1.6), 1e-4);
    const ControlStripLayout c = normalControlStrip(in);
    // Both point sizes scale by 96 / 120 = 0.8: 12 becomes 9.6 and 8 becomes 6.4.
    EXPECT_DOUBLE_EQ(c.clockPointSize, 9.6);
    EXPECT_DOUBLE_EQ(c.captionPointSize, 6.4);
}

TEST(RunSetup, SliderLargeChange)
{
    // The cases fit lines / 20 rounded to even, with at least 1: 50 gives 2.5 → 2 and 70 gives 3.5
    // → 4.
    const std::pair<int, int> cases[] = {{1, 1}, {10, 1}, {29, 1}, {30, 2}, {40, 2}, {50, 2}, {70, 4}, {100, 5}};
    for (auto [lines, change] : cases)
        EXPECT_EQ(sliderLargeChange(lines), change) << lines;
}

TEST(RunSetup, StartSpeed)
{
    // Reversed, the speed is taken from 255: 200 becomes 55 and 300 becomes 0. Otherwise it is
    // held within 0..255. A negative speed gives 0 either way.
    EXPECT_EQ(startSpeed(200, true), 55);
    EXPECT_EQ(startSpeed(200, false), 200);
    EXPECT_EQ(startSpeed(300, true), 0);
    EXPECT_EQ(startSpeed(300, false), 255);
    EXPECT_EQ(startSpeed(-5, true), 0);
    EXPECT_EQ(startSpeed(-5, false), 0);
}

TEST(RunSetup, CaptionColourAndScrollStep)
{
    using platform::Color;
    EXPECT_EQ(clockCaptionColor(platform::colors::white), platform::colors::black);
    EXPECT_EQ(clockCaptionColor(platform::colors::black), platform::colors::white);
    // A dark navy background gets a white caption, as black does.
    EXPECT_EQ(clockCaptionColor(Color::fromRgb(0, 0, 128)), platform::colors::white);
    EXPECT_EQ(scrollStepFor(true), 2);
    EXPECT_EQ(scrollStepFor(false), 1);
}

TEST(RunSetup, StartLineAndCueArrow)
{
    EXPECT_EQ(runStartLine(false, 40, 100), 0);
    EXPECT_EQ(runStartLine(true, 40, 100), 40);
    EXPECT_EQ(runStartLine(true, 400, 100), 100);
    // The arrow top is clamped into 0..658, where 658 is the cueArrowMin of the 1024 × 768 layout
    // above.
    EXPECT_EQ(clampCueArrowTop(900, 658), 658);
    EXPECT_EQ(clampCueArrowTop(-3, 658), 0);
    EXPECT_EQ(clampCueArrowTop(300, 658), 300);
}
