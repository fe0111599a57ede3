/*
 * Tests that LineSlider repaints only what a move changes, yet the screen always ends up showing
 * the same pixels as a full repaint. The ShownSlider fixture puts a 17 × 1000 vertical slider with
 * range 0 to 2000 in a shown window and installs an event filter that gathers the region of every
 * paint event. Each test clears that region, moves the slider or changes its range or size, and
 * lets the events run. It then checks which rows were painted, and compares a grab of the screen
 * with the slider's grab() of a full paint.
 */
#include "prompter/line_slider.h"

#include <QApplication>
#include <QCursor>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace prompter;

namespace {

// A slider the height of a display, in a shown window, with the paint
// regions it received.
class ShownSlider : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCursor::setPos(1000, 1000); // no hover on the handle
        window.resize(60, 1000);
        slider = new LineSlider(Qt::Vertical, &window);
        slider->setGeometry(20, 0, 17, 1000);
        // 2000 values over a 1000-pixel track is about half a pixel per value, so a one-value move
        // can leave the handle where it was.
        slider->setRange(0, 2000);
        slider->setPageStep(100);
        // The filter sees each paint event before the slider handles it.
        slider->installEventFilter(&painted);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        // Clears what the first exposure painted, so each test sees only the paints its own steps
        // cause.
        painted.region = QRegion();
    }

    // What the screen shows of the slider, and what painting it whole draws.
    QImage onScreen() const
    {
        // Takes the slider's rectangle from the window's pixels on the screen, converted to RGB32
        // so it can be compared with paintedWhole's image.
        return window.screen()->grabWindow(window.winId(), slider->x(), slider->y(), slider->width(), slider->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage paintedWhole() const { return slider->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    void setValue(int v)
    {
        // Cleared before the move, so the region holds only this move's repaints.
        painted.region = QRegion();
        slider->setValue(v);
        // Runs the update the move queued; without this the paint would not have happened yet when
        // the test checks.
        QApplication::processEvents();
    }

    struct PaintRegions : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                region |= static_cast<QPaintEvent*>(e)->region();
            // Returning false lets the paint go on to the slider.
            return false;
        }
    } painted;
    QWidget window;
    LineSlider* slider = nullptr;
};

TEST_F(ShownSlider, TheScreenShowsWhatAWholePaintDrawsAfterEveryMove)
{
    // Small and large moves both ways, onto and off both ends.
    for (const int v : {1, 2, 3, 40, 41, 700, 650, 1999, 2000, 1998, 1000, 1, 0, 5})
    {
        setValue(v);
        EXPECT_EQ(onScreen(), paintedWhole()) << "value " << v;
    }
}

TEST_F(ShownSlider, AMoveRepaintsOnlyTheRowsTheHandleLeavesAndEnters)
{
    setValue(500);
    setValue(600);
    const QRect area = painted.region.boundingRect();
    EXPECT_FALSE(area.isEmpty());
    // Moving 100 values shifts the handle by about 50 rows, so the rows it leaves and enters stay
    // well under 200; a full repaint would cover all 1000.
    EXPECT_LT(area.height(), 200) << "a move repainted " << area.height() << " of 1000 rows";
    EXPECT_EQ(onScreen(), paintedWhole());
}

TEST_F(ShownSlider, AMoveThatLeavesTheHandleInPlacePaintsNothing)
{
    setValue(500);
    setValue(501); // half a pixel: the handle stays
    EXPECT_TRUE(painted.region.isEmpty());
    EXPECT_EQ(onScreen(), paintedWhole());
}

TEST_F(ShownSlider, ARangeOrSizeChangeRepaintsWhole)
{
    setValue(500);
    // Cleared so only the range change's paints are counted.
    painted.region = QRegion();
    slider->setRange(0, 800);
    QApplication::processEvents();
    // A range change moves every handle position, so the painted area must be the slider's whole
    // rectangle.
    EXPECT_EQ(painted.region.boundingRect(), slider->rect());
    EXPECT_EQ(onScreen(), paintedWhole());

    // After the resize, a move must still leave the screen matching a full paint at the new
    // height.
    slider->resize(17, 600);
    QApplication::processEvents();
    setValue(520);
    EXPECT_EQ(onScreen(), paintedWhole());
}

} // namespace
