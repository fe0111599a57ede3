/*
 * Tests cursor confinement and shapes. clampToRect treats a ScreenRect's right and bottom as
 * exclusive and leaves points alone for an empty rect. QtCursorControl clamps the pointer at once
 * when confine() is called and again on every programmatic move. It also pulls the pointer back
 * when a widget receives a mouse move at a global position outside the area, until release().
 * setShape maps CursorShape values onto a widget's cursor.
 */
#include "platform/system/cursor_control.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

using platform::clampToRect;
using platform::CursorShape;
using platform::QtCursorControl;

TEST(CursorControl, ClampKeepsRightAndBottomEdgesOutside)
{
    // Admits x from 20 to 219 and y from 10 to 109.
    const platform::ScreenRect r{20, 10, 220, 110};
    EXPECT_EQ(clampToRect({50, 50}, r), QPoint(50, 50));
    EXPECT_EQ(clampToRect({0, 0}, r), QPoint(20, 10));
    EXPECT_EQ(clampToRect({220, 110}, r), QPoint(219, 109));
    EXPECT_EQ(clampToRect({5000, -5}, r), QPoint(219, 10));
    // An empty rect passes the point through unchanged.
    EXPECT_EQ(clampToRect({7, 8}, platform::ScreenRect{}), QPoint(7, 8));
}

// The offscreen platform keeps a virtual pointer; confinement holds it for
// programmatic moves.
TEST(CursorControl, ConfineMovesThePointerInAndHoldsItUntilReleased)
{
    QtCursorControl cursor;
    cursor.setPosition({1000, 1000});
    EXPECT_EQ(cursor.position(), QPoint(1000, 1000));

    cursor.confine({20, 10, 220, 110});
    // Confining moves the pointer straight away: (1000, 1000) clamps to (219, 109).
    EXPECT_EQ(cursor.position(), QPoint(219, 109));
    cursor.setPosition({120, 60});
    EXPECT_EQ(cursor.position(), QPoint(120, 60));
    cursor.setPosition({0, 500});
    // (0, 500) clamps to (20, 109).
    EXPECT_EQ(cursor.position(), QPoint(20, 109));

    cursor.release();
    cursor.setPosition({1000, 1000});
    EXPECT_EQ(cursor.position(), QPoint(1000, 1000));
}

// Should the pointer get past the confinement, the next move that one of the
// program's widgets sees puts it back.
TEST(CursorControl, PointerSeenOutsideIsPutBack)
{
    QtCursorControl cursor;
    QWidget surface;
    cursor.setPosition({120, 60});
    cursor.confine({20, 10, 220, 110});

    // The global position (500, 300) clamps to (219, 109). The local (5, 5) would give (20, 10),
    // so the result shows the global position is used.
    QMouseEvent escaped(QEvent::MouseMove, QPointF(5, 5), QPointF(500, 300), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&surface, &escaped);
    EXPECT_EQ(cursor.position(), QPoint(219, 109));

    cursor.release();
    cursor.setPosition({120, 60});
    QCoreApplication::sendEvent(&surface, &escaped);
    // After release the same escaped move leaves the pointer where it was set.
    EXPECT_EQ(cursor.position(), QPoint(120, 60));
}

TEST(CursorControl, Shapes)
{
    QtCursorControl cursor;
    QWidget parent;
    QWidget surface(&parent);
    cursor.setShape(surface, CursorShape::Hidden);
    EXPECT_EQ(surface.cursor().shape(), Qt::BlankCursor);
    cursor.setShape(surface, CursorShape::Arrow);
    EXPECT_EQ(surface.cursor().shape(), Qt::ArrowCursor);
    parent.setCursor(Qt::WaitCursor);
    cursor.setShape(surface, CursorShape::Default);
    // Default clears the widget's own cursor rather than setting an arrow, so it inherits the
    // parent's wait cursor.
    EXPECT_FALSE(surface.testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(surface.cursor().shape(), Qt::WaitCursor);
}
