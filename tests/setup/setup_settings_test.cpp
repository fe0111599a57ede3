/*
 * Tests the setup window's settings helpers: the words shown for each value, steps that stop or
 * wrap at their ends, and the fixed pixel layout of rows and labels. The steppers change the
 * Settings passed in and the text functions read it back, so most checks pair a step with the
 * words it leads to.
 */
#include "setup/setup_settings.h"

#include <gtest/gtest.h>

namespace orvello::setup {
namespace {

TEST(SetupSettings, LineSpacingWords)
{
    // Index 1 reads .75 and 25 reads .99; from 26 each index adds a tenth, up to 2.0 at 36; 0, 37,
    // negative and non-whole indices also read 2.0.
    const std::pair<double, const char*> cases[] = {
        {1, ".75"}, {25, ".99"}, {26, "1.0"}, {27, "1.1"}, {35, "1.9"}, {36, "2.0"},
        {0, "2.0"}, {37, "2.0"}, {-3, "2.0"}, {12.5, "2.0"},
    };
    for (auto [index, words] : cases)
        EXPECT_EQ(lineSpacingText(index), QString::fromLatin1(words)) << index;
}

TEST(SetupSettings, SpacingStepsStopAtTheEnds)
{
    Settings s;
    s.LineSpacingIndex = 1;
    // spacingLess stops at 1 and spacingMore at 36; two steps up from 25 show .99, then 1.0, then
    // 1.1.
    spacingLess(s);
    EXPECT_EQ(s.LineSpacingIndex, 1);
    EXPECT_EQ(lineSpacingText(s.LineSpacingIndex), ".75");

    s.LineSpacingIndex = 35;
    spacingMore(s);
    EXPECT_EQ(s.LineSpacingIndex, 36);
    EXPECT_EQ(lineSpacingText(s.LineSpacingIndex), "2.0");
    spacingMore(s);
    EXPECT_EQ(s.LineSpacingIndex, 36);

    s.LineSpacingIndex = 25;
    QStringList shown{lineSpacingText(s.LineSpacingIndex)};
    for (int i = 0; i < 2; ++i) {
        spacingMore(s);
        shown << lineSpacingText(s.LineSpacingIndex);
    }
    EXPECT_EQ(shown, (QStringList{".99", "1.0", "1.1"}));
}

TEST(SetupSettings, DisplayArrangementCyclesZeroOneFour)
{
    Settings s;
    s.DisplayMode = 0;
    ASSERT_EQ(loadDisplayMode(s), "One Display");
    QStringList shown;
    QList<int> modes;
    // Each click moves the mode from 0 to 1, then to 4, then back to 0.
    for (int i = 0; i < 3; ++i) {
        shown << stepDisplayMode(s).value();
        modes << s.DisplayMode;
    }
    EXPECT_EQ(shown, (QStringList{"One Display, Mirrored L-R", "Two Displays, Mirrored L-R", "One Display"}));
    EXPECT_EQ(modes, (QList<int>{1, 4, 0}));
}

TEST(SetupSettings, DisplayArrangementOutOfRangeOnLoad)
{
    // Stored 2 and 3 load as 4 and are stored as 4 at once; 7 loads as empty text and is left as
    // it is; a step from any of them goes to 0.
    for (std::int16_t stored : {2, 3}) {
        Settings s;
        s.DisplayMode = stored;
        EXPECT_EQ(loadDisplayMode(s), "Two Displays, Mirrored L-R");
        EXPECT_EQ(s.DisplayMode, 4) << "stored before any click";
        EXPECT_EQ(stepDisplayMode(s), "One Display");
        EXPECT_EQ(s.DisplayMode, 0);
    }
    Settings s;
    s.DisplayMode = 7;
    EXPECT_EQ(loadDisplayMode(s), QString());
    EXPECT_EQ(s.DisplayMode, 7);
    EXPECT_EQ(stepDisplayMode(s), "One Display");
    EXPECT_EQ(s.DisplayMode, 0);

    // A negative value stays negative for a click: the label keeps its text.
    s.DisplayMode = -5;
    // The step returns no text and moves -5 up by one, to -4.
    EXPECT_EQ(stepDisplayMode(s), std::nullopt);
    EXPECT_EQ(s.DisplayMode, -4);
}

TEST(SetupSettings, FullScreenAndFirstLineSteps)
{
    Settings s;
    // A stored 5 or 7 reads as on; a step from it gives 0 and the next step gives 1.
    s.FullScreenMode = 5;
    EXPECT_EQ(fullScreenText(s), "Display Full Screen");
    stepFullScreen(s);
    EXPECT_EQ(s.FullScreenMode, 0);
    EXPECT_EQ(fullScreenText(s), "Display With Controls");
    stepFullScreen(s);
    EXPECT_EQ(s.FullScreenMode, 1);

    s.StartAtCurrentLine = 7;
    EXPECT_EQ(firstLineText(s), "Start At Current Line");
    stepFirstLine(s);
    EXPECT_EQ(s.StartAtCurrentLine, 0);
    EXPECT_EQ(firstLineText(s), "Start At First Line");
    stepFirstLine(s);
    EXPECT_EQ(s.StartAtCurrentLine, 1);
}

TEST(SetupSettings, TogglesAndTheirWords)
{
    Settings s;
    // A stored 3 reads as on, and toggling it gives 0; turbo and speed range each toggle between
    // two texts.
    s.AutoLoop = 3;
    EXPECT_EQ(autoLoopText(s), "Auto Looping On");
    toggleAutoLoop(s);
    EXPECT_EQ(s.AutoLoop, 0);
    EXPECT_EQ(autoLoopText(s), "Auto Looping Off");

    toggleTurbo(s);
    EXPECT_EQ(turboText(s), "Turbo On, Rougher Scroll");
    toggleTurbo(s);
    EXPECT_EQ(turboText(s), "Turbo Off, Smooth Scroll");

    toggleSpeedRange(s);
    EXPECT_EQ(speedRangeText(s), "Full Range");
    toggleSpeedRange(s);
    EXPECT_EQ(speedRangeText(s), "Split Range (Recommended)");

    // Timed display is on only at 1: a stored 2 reads off and a click turns it on.
    s.TimedDisplay = 2;
    EXPECT_EQ(timedDisplayText(s), "Timed Display Off");
    toggleTimedDisplay(s);
    EXPECT_EQ(s.TimedDisplay, 1);
    EXPECT_EQ(timedDisplayText(s), "Timed Display On");
    toggleTimedDisplay(s);
    EXPECT_EQ(s.TimedDisplay, 0);
}

TEST(SetupSettings, SpeedControllerWordsAndHandController)
{
    // Types 20 and 21 mark a hand controller and the rest do not; every type except 20, 21 and 10
    // reads No Speed Controller.
    const std::tuple<double, const char*, int> cases[] = {
        {20, "Trigger Controller", 1}, {21, "RF Wireless Controller", 1}, {10, "Foot Controller", 0},
        {11, "No Speed Controller", 0}, {0, "No Speed Controller", 0},   {-3, "No Speed Controller", 0},
    };
    for (auto [type, words, hand] : cases) {
        Settings s;
        s.SpeedController = type;
        deriveHandController(s);
        EXPECT_EQ(speedControllerText(type), QString::fromLatin1(words));
        EXPECT_EQ(s.HandControllerInUse, hand) << type;
    }
}

TEST(SetupSettings, MaxSpeedWordsAndSteps)
{
    Settings s;
    const std::pair<double, const char*> shown[] = {{1, "1.0"}, {0.1, "0.1"}, {5, "5.0"}, {2.5, "2.5"}};
    // Factors always show one decimal place.
    for (auto [v, words] : shown) {
        s.MaxSpeedFactor = v;
        EXPECT_EQ(maxSpeedText(s), QString::fromLatin1(words));
    }
    // Steps of a tenth stop at 0.1 at the bottom and 5.0 at the top.
    s.MaxSpeedFactor = 0.2;
    maxSpeedLess(s);
    EXPECT_DOUBLE_EQ(s.MaxSpeedFactor, 0.1);
    maxSpeedLess(s);
    EXPECT_DOUBLE_EQ(s.MaxSpeedFactor, 0.1);
    s.MaxSpeedFactor = 4.9;
    maxSpeedMore(s);
    EXPECT_DOUBLE_EQ(s.MaxSpeedFactor, 5.0);
    maxSpeedMore(s);
    EXPECT_DOUBLE_EQ(s.MaxSpeedFactor, 5.0);
    // Many steps land on whole tenths, never 1.2000000000000002.
    s.MaxSpeedFactor = 1;
    for (int i = 0; i < 7; ++i)
        maxSpeedMore(s);
    // The result is compared exactly with the literal 1.7, not within a tolerance.
    EXPECT_EQ(s.MaxSpeedFactor, 1.7);
}

TEST(SetupSettings, ClosedCaptionSummary)
{
    Settings off;
    off.CCActive = 0;
    off.CCSpeed = 99;
    // While captions are off, the summary leaves the stored fields as they are.
    EXPECT_EQ(closedCaptionSummary(off), "Off");
    EXPECT_EQ(off.CCSpeed, 99) << "untouched while off";

    Settings zeros;
    // With captions on, port 0 is shown as it is, while the other zero fields are clamped to 1 in
    // place before they are read; a speed of 20 clamps to 13, which shows 921600.
    zeros.CCActive = 1;
    EXPECT_EQ(closedCaptionSummary(zeros), "On: COM 0, 110, n, 5, 1");
    EXPECT_EQ(zeros.CCPort, 0) << "the port is never clamped";
    EXPECT_EQ(zeros.CCSpeed, 1);
    EXPECT_EQ(zeros.CCParity, 1);
    EXPECT_EQ(zeros.CCDataBits, 1);
    EXPECT_EQ(zeros.CCStopBits, 1);

    Settings high = zeros;
    high.CCSpeed = 20;
    EXPECT_TRUE(closedCaptionSummary(high).contains("921600, "));
    EXPECT_EQ(high.CCSpeed, 13);

    Settings s;
    s.CCActive = 1;
    s.CCPort = 1;
    s.CCSpeed = 6;
    s.CCParity = 1;
    s.CCDataBits = 4;
    s.CCStopBits = 1;
    // Parity 1 shows n and 2 shows e; stop bits 1 shows 1 and 2 shows 1.5.
    EXPECT_EQ(closedCaptionSummary(s), "On: COM 1, 9600, n, 8, 1");
    s.CCPort = 3;
    s.CCSpeed = 10;
    s.CCParity = 2;
    s.CCStopBits = 2;
    EXPECT_EQ(closedCaptionSummary(s), "On: COM 3, 115200, e, 8, 1.5");

    // The caption window counts anything but 1 as off; so does the summary.
    s.CCActive = 5;
    EXPECT_EQ(closedCaptionSummary(s), "Off");
}

TEST(SetupSettings, RowsAtFixedPixels)
{
    // Rows are 36 pixels high from y 68, so row 11 starts at 68 + 11 × 36 = 464; the left half is
    // 100 wide from x 15 and the right half 101 wide from x 115.
    EXPECT_EQ(layout::fullRow(0), QRect(15, 68, 201, 36));
    EXPECT_EQ(layout::fullRow(11).top(), 464);
    EXPECT_EQ(layout::leftHalf(1), QRect(15, 104, 100, 36));
    EXPECT_EQ(layout::rightHalf(1), QRect(115, 104, 101, 36));
    EXPECT_EQ(layout::rightHalf(11).right(), layout::fullRow(12).right());
    EXPECT_EQ(layout::captionLabel(2), QRect(220, 150, 137, 25));
    EXPECT_EQ(layout::valueLabel(2), QRect(364, 150, 261, 25));
    // Button sizes come out in whole points, 11 at scale 1 and 9 at 0.8, while the label size
    // keeps 9.6 unrounded.
    EXPECT_EQ(layout::buttonPointSize(1), 11);
    EXPECT_EQ(layout::buttonPointSize(0.8), 9); // 8.8 rounds to 9
    EXPECT_EQ(layout::buttonPointSize(12.0 / 15), 9);
    EXPECT_DOUBLE_EQ(layout::labelPointSize(0.8), 9.6);
}

} // namespace
} // namespace orvello::setup
