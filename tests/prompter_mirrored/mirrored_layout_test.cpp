/*
 * Checks the mirrored window's geometry, which mirroredLayout computes from a screen size, an
 * editor column width and a full-screen flag. A parameterized test compares the text area, slider,
 * cue strip, bottom control strip and status panel with fixed rectangles for three screens. A
 * second test shows that describing a second display changes nothing.
 */
#include "prompter_mirrored/mirrored_layout.h"

#include <gtest/gtest.h>

#include <string>

using namespace prompter_mirrored;

namespace {

// Holds one screen's inputs and every rectangle expected from them; the display rectangle also
// supplies the expected width, height and cue-arrow minimum.
struct LayoutCase {
    int w, h;
    double editorWidth;
    bool fullScreen;
    int textMargin;
    QRect display, slider, cueStrip;
    QRect icons, bar, exit, status;
};

class MirroredLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

TEST_P(MirroredLayoutCases, TextAreaAndControlStrip)
{
    // In each case the display starts just right of the 19-pixel slider and the cue strip follows
    // the display: for 1920 x 1080, 3 + 19 = 22 and 22 + 1855 = 1877, and the controls row starts
    // at y 1045, one below the 1044-pixel display.
    const LayoutCase c = GetParam();
    prompter::LayoutInput in;
    in.screenWidth = c.w;
    in.screenHeight = c.h;
    in.editorWidth = c.editorWidth;
    in.fullScreen = c.fullScreen;
    const MirroredLayout l = mirroredLayout(in);
    EXPECT_EQ(l.text.textMargin, c.textMargin);
    EXPECT_EQ(l.text.display, c.display);
    EXPECT_EQ(l.text.slider, c.slider);
    EXPECT_EQ(l.text.cueStrip, c.cueStrip);
    EXPECT_EQ(l.text.displayWidth, c.display.width());
    EXPECT_EQ(l.text.displayHeight, c.display.height());
    // With a 732-pixel display, the cue arrow's lowest allowed position is 658.
    EXPECT_EQ(l.text.cueArrowMin, c.display.height() - 74);
    EXPECT_EQ(l.text.controls.directionIcons, c.icons);
    EXPECT_EQ(l.text.controls.speedBar, c.bar);
    EXPECT_EQ(l.text.controls.exitButton, c.exit);
    EXPECT_EQ(l.status.panel, c.status);
    // The clocks and their captions sit inside the panel.
    EXPECT_EQ(l.status.elapsedClock, QRect(0, -1, 49, 15));
    EXPECT_EQ(l.status.remainingClock, QRect(0, 15, 49, 15));
    EXPECT_EQ(l.status.elapsedCaption.topLeft(), QPoint(58, -1));
    EXPECT_EQ(l.status.remainingCaption.topLeft(), QPoint(58, 14));
    // The strip's copy of the elapsed clock sits one pixel above the status panel's top-left.
    EXPECT_EQ(l.text.controls.elapsedClock, QRect(c.status.x(), c.status.y() - 1, 49, 15));
}

// 1024 x 768 with the default column (1004 pixels): the margin, which would
// be negative, stays 0, so the slider keeps to the left edge. Full screen
// moves the display and the margin strip 10 left and 20 down only.
INSTANTIATE_TEST_SUITE_P(
    Screens, MirroredLayoutCases,
    ::testing::Values(
        LayoutCase{1024, 768, 1004, false, 0, QRect(19, 0, 965, 732), QRect(0, 0, 19, 732), QRect(984, 0, 50, 732),
                   QRect(768, 733, 39, 33), QRect(411, 733, 347, 34), QRect(0, 733, 68, 33),
                   QRect(263, 733, 145, 34)},
        LayoutCase{1024, 768, 1004, true, 0, QRect(9, 20, 965, 732), QRect(0, 0, 19, 732), QRect(974, 20, 50, 732),
                   QRect(768, 733, 39, 33), QRect(411, 733, 347, 34), QRect(0, 733, 68, 33),
                   QRect(263, 733, 145, 34)},
        LayoutCase{1920, 1080, 1884, false, 3, QRect(22, 0, 1855, 1044), QRect(3, 0, 19, 1044),
                   QRect(1877, 0, 50, 1044), QRect(1216, 1045, 39, 33), QRect(859, 1045, 347, 34),
                   QRect(0, 1045, 68, 33), QRect(711, 1045, 145, 34)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        // The two 1024 x 768 cases differ only in full screen, so the suffix keeps their names
        // unique, as gtest requires.
        const LayoutCase& c = info.param;
        return "Screen" + std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fullScreen ? "_FullScreen" : "_Window");
    });

TEST(MirroredLayout, IgnoresASecondDisplay)
{
    prompter::LayoutInput in;
    in.screenWidth = 1024;
    in.screenHeight = 768;
    in.editorWidth = 1004;
    in.twoDisplays = true;
    in.display1 = QSize(1024, 768);
    in.display2 = QSize(800, 600);
    const MirroredLayout l = mirroredLayout(in);
    // Even with two display sizes given, there is no speaker view and the display rectangle is the
    // single-screen one.
    EXPECT_FALSE(l.text.hasSpeaker);
    EXPECT_EQ(l.text.display, QRect(19, 0, 965, 732));
}
