/*
 * Tests the information windows: opening the manual through a shell, the shortcut chart (Form15)
 * and the about box (Form21) built from screen metrics, and the two-display notice (Form11), whose
 * check-mark animation runs on a fake event pump and clock. RecordingShell keeps each request as a
 * string in calls, so the tests compare the paths asked for. The fixture tests press the editor's
 * buttons and commands, then check which key closes each window and where the focus goes
 * afterwards.
 */
#include "editor/info_windows.h"
#include "editor/form11.h"
#include "tests/editor/editor_fixture.h"
#include "vexel/vexel.h"
#include "vexel/vexel_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvello;

namespace {

TEST(InfoWindows, AMissingManualLeadsToTheChoiceOfProgram)
{
    // Open fails at first, so the manual's open is followed by openWith on the same path; once
    // openWorks is set, only the open is recorded.
    RecordingShell shell;
    // The folder ends in a slash, and the file name is appended to it directly.
    openManual(shell, QStringLiteral("/opt/orvello/"));
    EXPECT_EQ(shell.calls, (QStringList{"open /opt/orvello/OrvelloLiteManual.pdf",
                                        "openWith /opt/orvello/OrvelloLiteManual.pdf"}));
    shell.calls.clear();
    shell.openWorks = true;
    openManual(shell, QStringLiteral("/opt/orvello/"));
    EXPECT_EQ(shell.calls, QStringList{"open /opt/orvello/OrvelloLiteManual.pdf"});
}

TEST(InfoWindows, TheDesktopShellFailsOnAMissingFile)
{
    platform::DesktopShell shell;
    // The real desktop shell must report failure for a file that does not exist, since that result
    // is what leads to openWith.
    EXPECT_FALSE(shell.open(QStringLiteral("/nonexistent/OrvelloLiteManual.pdf")));
}

TEST(InfoWindows, ShortcutWindowKeepsItsPixelsAndGoesFlatAtLowColour)
{
    for (auto [depth, flat] : {std::pair{8, true}, std::pair{32, false}}) {
        ScreenMetrics screen;
        screen.ColorDepth = depth;
        // Twelve twips per pixel must not change the window's pixel size or the geometry of its
        // controls.
        screen.TwipsPerPixelX = screen.TwipsPerPixelY = 12;
        Form15 w(screen);
        EXPECT_EQ(w.size(), QSize(617, 437));
        EXPECT_EQ(w.OK->geometry(), QRect(256, 402, 97, 25));
        EXPECT_EQ(w.Picture1->geometry(), QRect(3, 2, 604, 397));
        EXPECT_FALSE(w.Picture1->isEnabled());
        // SoftBevel is expected to be true at 8-bit depth and false at 32-bit.
        EXPECT_EQ(w.OK->control().SoftBevel(), flat) << depth;
        EXPECT_EQ(w.OK->control().ButtonType(), 7);
    }
}

TEST(InfoWindows, AboutWindowKeepsItsStoredLookAndTwips)
{
    ScreenMetrics screen;
    // Even at 8-bit depth the about box expects SoftBevel false, unlike the shortcut window's
    // button.
    screen.ColorDepth = 8;
    Form21 w(screen);
    EXPECT_EQ(w.size(), QSize(324, 511));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Version 12.0"));
    EXPECT_EQ(w.StartButton->control().Caption(), QStringLiteral("Exit"));
    EXPECT_FALSE(w.StartButton->control().SoftBevel());
    EXPECT_EQ(w.StartButton->control().ColorScheme(), 2);
}

TEST(InfoWindows, NoticeEndsOnlyWhenTheCycleDuringWhichOkWasPressedHasPlayed)
{
    for (bool tick : {true, false}) {
        fakes::FakePlatform fake;
        fake.eventPump.setPassLimit(2000);
        AppState state;
        Form11 notice(fake.platform, state);
        int frameAtOk = 0;
        // Two passes a frame: OK arrives during the fifth frame.
        fake.eventPump.at(9, [&] {
            // Records which frame was showing when OK came, so the test can check that the run
            // goes past it.
            frameAtOk = notice.shownFrame();
            notice.Check1->setChecked(tick);
            emit notice.OK->Click();
        });
        notice.run();
        EXPECT_EQ(frameAtOk, 5);
        // The run ends at frame 28, the last one in the strip, not at frame 5 when OK was pressed.
        EXPECT_EQ(notice.shownFrame(), 28);
        // Elapsed fake time in seconds: ticks divided by ticks per second.
        const double elapsed = double(fake.clock.now()) / double(fake.clock.frequency());
        // 28 frames of at least 0.04 s each, with the upper bound below twice that.
        EXPECT_GE(elapsed, 28 * 0.04);
        EXPECT_LT(elapsed, 2 * 28 * 0.04);
        // The check box state at OK is stored as 1 or 0, and the done flag is set in both cases.
        EXPECT_EQ(state.settings.IgnoreTwoDisplayNotice, tick ? 1 : 0);
        EXPECT_EQ(state.dialog.TwoDisplayNoticeDone, 1);
    }
}

TEST(InfoWindows, CheckMarkStripHasTwentyEightFramesEndingInAFullMark)
{
    const QImage strip = Form11::checkMarkStrip();
    // 28 frames 37 pixels apart give 1036 wide; each frame's 36-pixel square starts one pixel in.
    EXPECT_EQ(strip.size(), QSize(1036, 37));
    auto greenIn = [&](int k) {
        int n = 0;
        for (int x = 0; x < 36; ++x)
            for (int y = 0; y < 36; ++y)
                n += qGreen(strip.pixel(1 + 37 * (k - 1) + x, 1 + y)) > qRed(strip.pixel(1 + 37 * (k - 1) + x, 1 + y)) + 60;
        return n;
    };
    EXPECT_LT(greenIn(1), greenIn(10));
    EXPECT_LT(greenIn(10), greenIn(20));
    // The mark grows up to frame 20 and stays unchanged from there to frame 28.
    EXPECT_EQ(greenIn(20), greenIn(28));
}

class InfoCommandsTest : public EditorFixture {};

TEST_F(InfoCommandsTest, ShortcutWindowClosesOnEscOrOkAndTheEditorGetsTheFocus)
{
    enum How { EscOnWindow, EscOnButton, Ok };
    for (How how : {EscOnWindow, EscOnButton, Ok}) {
        // onModal runs while the chart is shown modally, so each way of closing it is tried inside
        // it.
        onModal = [&](QWidget& w) {
            auto& chart = dynamic_cast<Form15&>(w);
            if (how == EscOnWindow)
                QTest::keyClick(&chart, Qt::Key_Escape);
            else if (how == EscOnButton)
                QTest::keyClick(chart.OK, Qt::Key_Escape);
            else
                QTest::mouseClick(chart.OK, Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_FALSE(chart.isVisible()) << how;
        };
        focusElsewhere();
        QTest::mouseClick(form->button("ShortCutsButton"), Qt::LeftButton, {}, QPoint(5, 5));
        // Whichever way the chart closes, the editor must get the focus back, even though the
        // focus was moved away first.
        EXPECT_TRUE(editorFocused()) << how;
    }
}

TEST_F(InfoCommandsTest, AboutIgnoresEscAndClosesOnExitWithoutFocusingTheEditor)
{
    bool openAfterEsc = false;
    onModal = [&](QWidget& w) {
        auto& about = dynamic_cast<Form21&>(w);
        // Escape must leave the about box open; only the Exit button closes it.
        QTest::keyClick(&about, Qt::Key_Escape);
        openAfterEsc = about.isVisible();
        QTest::mouseClick(about.StartButton, Qt::LeftButton, {}, QPoint(5, 5));
    };
    focusElsewhere();
    commands->about();
    EXPECT_TRUE(openAfterEsc);
    EXPECT_FALSE(editorFocused());
}

TEST_F(InfoCommandsTest, ManualIsLookedForInTheProgramsFolder)
{
    commands->readManual();
    ASSERT_FALSE(shell.calls.isEmpty());
    // The manual is looked for as the application folder followed directly by the file name.
    EXPECT_EQ(shell.calls.first(), "open " + state.AppFolder + "OrvelloLiteManual.pdf");
}

} // namespace
