#pragma once

// Real mouse clicks on a scroll bar: the arrows, the track on both sides of
// the thumb and a drag of the thumb must each move the thumb the way the
// operator pointed, and the ends must hold the values the window lays out.

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace testsupport {

inline QRect scrollBarPart(const QScrollBar& bar, QStyle::SubControl part)
{
    QStyleOptionSlider o;
    o.initFrom(&bar);
    o.subControls = QStyle::SC_All;
    o.orientation = bar.orientation();
    o.minimum = bar.minimum();
    o.maximum = bar.maximum();
    o.sliderPosition = bar.sliderPosition();
    o.sliderValue = bar.value();
    o.singleStep = bar.singleStep();
    o.pageStep = bar.pageStep();
    o.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal)
        o.state |= QStyle::State_Horizontal;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &o, part, &bar);
}

// A horizontal bar, shown, whose left end holds `leftEnd` and right end `rightEnd`.
inline void expectClicksMoveTheThumbTheirWay(QScrollBar& bar, int leftEnd, int rightEnd)
{
    ASSERT_EQ(bar.orientation(), Qt::Horizontal);
    ASSERT_GT(bar.width(), 60);
    const int middle = (leftEnd + rightEnd) / 2;
    const int towardsRight = rightEnd > leftEnd ? 1 : -1;
    const int y = bar.height() / 2;
    auto thumbX = [&] { return scrollBarPart(bar, QStyle::SC_ScrollBarSlider).center().x(); };
    auto click = [&](int x) { QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(x, y)); };

    struct Case {
        const char* name;
        int x;
        int moves; // value change, in steps towards the right end
    };
    bar.setValue(middle);
    const int leftArrow = 3, rightArrow = bar.width() - 4;
    const int thumb = thumbX();
    const Case cases[] = {
        {"left arrow", leftArrow, -bar.singleStep()},
        {"right arrow", rightArrow, bar.singleStep()},
        {"track left of the thumb", (leftArrow + thumb) / 2 - 4, -bar.pageStep()},
        {"track right of the thumb", (thumb + rightArrow) / 2 + 4, bar.pageStep()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.setValue(middle);
        const int before = thumbX();
        // On a short bar over a long range one step may not move the thumb a
        // whole pixel: click on until it moves, each click one step further.
        int clicks = 0;
        do {
            click(c.x);
            ++clicks;
            ASSERT_EQ(bar.value(), middle + towardsRight * c.moves * clicks);
        } while (thumbX() == before && clicks < 500);
        if (c.moves < 0)
            EXPECT_LT(thumbX(), before);
        else
            EXPECT_GT(thumbX(), before);
    }

    // Dragging the thumb to the right moves it there.
    bar.setValue(middle);
    const QPoint from(thumbX(), y);
    QTest::mousePress(&bar, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(20, 0)), bar.mapToGlobal(QPointF(from + QPoint(20, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, from + QPoint(20, 0));
    EXPECT_GT(thumbX(), from.x()) << "drag";
    EXPECT_GT((bar.value() - middle) * towardsRight, 0) << "drag";

    // The ends hold the values the window lays out: the track, then the
    // arrow once the thumb reaches it, carry the thumb all the way.
    auto towards = [&](bool left) {
        const QRect arrow = scrollBarPart(bar, left ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine);
        const QRect knob = scrollBarPart(bar, QStyle::SC_ScrollBarSlider);
        const int gap = left ? knob.left() - arrow.right() : arrow.left() - knob.right();
        if (gap < 6)
            return click(arrow.center().x());
        click(left ? (arrow.right() + knob.left()) / 2 : (knob.right() + arrow.left()) / 2);
    };
    for (int i = 0; i < 2000 && bar.value() != leftEnd; ++i)
        towards(true);
    EXPECT_EQ(bar.value(), leftEnd);
    for (int i = 0; i < 2000 && bar.value() != rightEnd; ++i)
        towards(false);
    EXPECT_EQ(bar.value(), rightEnd);
}

} // namespace testsupport
