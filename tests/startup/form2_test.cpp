/*
 * Checks the Form2 start window built on FakePlatform: its size, frameless flag, centring,
 * gradient, canvas and Start button style, the flat button on an 8-bit screen, and how run() ends.
 * SetUp measures the fake screens into AppState before any form is built, so a test that changes
 * the depth must measure again. Events are scheduled on the fake pump by pass number, and the pass
 * limit bounds a run() that nothing ends.
 */
#include "startup/form2.h"

#include "platform/surface/surface_view.h"
#include "shared_state/screen_metrics.h"
#include "tests/support/fake_platform.h"
#include "vexel/vexel_button.h"

#include <QCursor>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvello;

namespace {

class Form2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts the cursor outside the 1920 × 1080 fake primary.
        QCursor::setPos(3000, 3000);
        fake.eventPump.setPassLimit(5000);
        state.screen = measureScreen(fake.screens);
    }

    int grey(const QImage& image, int x, int y) const { return qGray(image.pixel(x, y)); }

    fakes::FakePlatform fake;
    AppState state;
};

TEST_F(Form2Test, WindowGradientCanvasAndStartButton)
{
    Form2 form(fake.platform, state);
    EXPECT_EQ(form.size(), QSize(498, 537));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // Centred on the 1920 × 1080 primary screen.
    EXPECT_EQ(form.pos(), QPoint((1920 - 498) / 2, (1080 - 537) / 2));

    // The gradient rises from grey 32 at the top to about 230 at the bottom.
    const QImage shown = form.grab().toImage();
    EXPECT_EQ(shown.pixel(2, 0), qRgb(32, 32, 32));
    EXPECT_EQ(shown.pixel(490, 0), qRgb(32, 32, 32));
    // Row 536 is the last row of the 537-pixel-high window.
    EXPECT_GE(grey(shown, 2, 536), 228);
    EXPECT_LT(grey(shown, 2, 200), grey(shown, 2, 400));
    EXPECT_EQ(shown.pixel(2, 200), form.background().pixel(2, 200).toQRgb());
    // The black canvas at (8, 8), 474 × 385.
    EXPECT_EQ(form.Picture6->geometry(), QRect(8, 8, 474, 385));
    EXPECT_EQ(shown.pixel(8, 8), qRgb(0, 0, 0));
    // The canvas covers x 8 to 481 and y 8 to 392 (8 + 474 - 1, 8 + 385 - 1), so x = 482 already
    // shows the gradient.
    EXPECT_EQ(shown.pixel(481, 392), qRgb(0, 0, 0));
    EXPECT_NE(shown.pixel(482, 392), qRgb(0, 0, 0));

    vexel::VexelButton& start = *form.StartButton;
    // Centred horizontally isn't claimed; y = 479 places the 48-pixel button 10 pixels above the
    // bottom edge.
    EXPECT_EQ(start.geometry(), QRect(181, 537 - 48 - 10, 128, 48));
    const vexel::Vexel& c = start.control();
    EXPECT_EQ(c.Caption(), "Start");
    EXPECT_EQ(c.FontName(), "Arial");
    EXPECT_DOUBLE_EQ(c.Font()->pointSize, 21.75);
    EXPECT_TRUE(c.FontBold());
    EXPECT_EQ(c.ButtonType(), 7);
    EXPECT_EQ(c.ColorScheme(), 2);
    EXPECT_EQ(c.BackColor(), 0xF0F0F0u);
    EXPECT_FALSE(c.ShowFocusRect());
    EXPECT_FALSE(c.SoftBevel());
}

TEST_F(Form2Test, EightBitScreenGivesTheFlatButton)
{
    fake.screens.depth = 8;
    // SetUp measured the default depth, so the new depth has to be measured again before the form
    // reads state.screen.
    state.screen = measureScreen(fake.screens);
    ASSERT_EQ(state.screen.HighColorDisplay, 0);
    Form2 form(fake.platform, state);
    EXPECT_TRUE(form.StartButton->control().SoftBevel());
    EXPECT_EQ(form.StartButton->control().ButtonType(), 7);
}

TEST_F(Form2Test, StartEndsTheAnimationAndOpensTheEditor)
{
    Form2 form(fake.platform, state);
    int editorsOpened = 0;
    bool shownWhileOpening = false;
    // Records whether the form is still shown while the editor opens, then unloads it so run() can
    // return.
    form.setLoadEditor([&] {
        ++editorsOpened;
        shownWhileOpening = form.isVisible();
        form.unload();
    });
    int framesAtClick = 0;
    fake.eventPump.at(40, [&] {
        // StripX starts at 660 and drops by one per frame, so 660 minus StripX counts the frames
        // composed so far.
        framesAtClick = 660 - form.animation()->StripX;
        QTest::mouseClick(form.StartButton, Qt::LeftButton, {}, QPoint(64, 24));
    });

    EXPECT_EQ(form.run(), Form2::Result::Started);
    EXPECT_EQ(form.StartChoice, 1);
    EXPECT_EQ(editorsOpened, 1);
    EXPECT_TRUE(shownWhileOpening);
    EXPECT_FALSE(form.isVisible());
    // The frame during which Start was pressed completes; no further frame starts.
    EXPECT_GT(framesAtClick, 5);
    EXPECT_EQ(660 - form.animation()->StripX, framesAtClick);
    // The canvas shows the animation's frames.
    EXPECT_EQ(form.Picture6->surface(), &form.animation()->canvas());
}

TEST_F(Form2Test, ClosingThroughTheWindowManagerEndsWithoutTheEditor)
{
    Form2 form(fake.platform, state);
    int editorsOpened = 0;
    form.setLoadEditor([&] { ++editorsOpened; });
    // Closing at pass 10 must end run() as Closed without ever calling the editor loader.
    fake.eventPump.at(10, [&] { form.close(); });

    EXPECT_EQ(form.run(), Form2::Result::Closed);
    EXPECT_EQ(editorsOpened, 0);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
