#include "fake_host.h"

#include "vexel/vexel_button.h"

#include <QCursor>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vexel;
using vexel_test::FakeHost;

namespace {

struct Shown : ::testing::Test {
    FakeHost host;
    Vexel v{&host};
    void SetUp() override
    {
        v.InitProperties();
        v.setCaption("Go");
        v.OnResize(80, 24);
        v.OnShow();
        host.log.clear();
    }
};

} // namespace

TEST_F(Shown, LeftClickRaisesDownUpClickAndPaintsPressedThenUp)
{
    v.OnMouseDown(1, 0, 5, 6);
    EXPECT_EQ(v.PaintState(), 2);
    v.OnMouseUp(1, 0, 5, 6);
    EXPECT_EQ(v.PaintState(), 0);
    const int before = host.imagesShown;
    v.OnClick();
    EXPECT_EQ(host.log, (QStringList{"MouseDown 1 0 5 6", "MouseUp 1 0", "Click"}));
    EXPECT_EQ(host.imagesShown, before + 1); // the image is shown before Click
}

TEST_F(Shown, RightAndMiddleButtonsRaiseNoClick)
{
    const int paints = v.paintCount();
    v.OnMouseDown(2, 0, 1, 1);
    v.OnMouseUp(2, 0, 1, 1);
    v.OnClick();
    EXPECT_EQ(v.paintCount(), paints); // a right click paints nothing

    v.OnMouseDown(4, 1, 1, 1);
    EXPECT_EQ(v.PaintState(), 2);
    v.OnMouseUp(4, 1, 1, 1);
    EXPECT_EQ(v.PaintState(), 0);
    v.OnClick();
    EXPECT_EQ(host.log, (QStringList{"MouseDown 2 0 1 1", "MouseUp 2 0", "MouseDown 4 1 1 1", "MouseUp 4 1"}));
}

TEST_F(Shown, DoubleClickRaisesOneClick)
{
    v.OnMouseDown(1, 0, 3, 3);
    v.OnMouseUp(1, 0, 3, 3);
    v.OnClick();
    v.OnDblClick();
    v.OnMouseUp(1, 0, 3, 3);
    EXPECT_EQ(host.log, (QStringList{"MouseDown 1 0 3 3", "MouseUp 1 0", "Click", "MouseDown 1 0 0 0", "capture",
                                     "MouseUp 1 0"}));
}

TEST_F(Shown, DisabledButtonRaisesNoClick)
{
    v.setEnabled(false);
    v.OnMouseDown(1, 0, 3, 3);
    v.OnMouseUp(1, 0, 3, 3);
    v.OnClick();
    EXPECT_FALSE(host.log.contains("Click"));
}

TEST_F(Shown, MouseDownHandlerValuesAreWhatTheControlActsOn)
{
    host.onMouseDown = [](short& b, short&, float&, float&) { b = 2; };
    const int paints = v.paintCount();
    v.OnMouseDown(1, 0, 3, 3);
    EXPECT_EQ(v.LastButton(), 2);
    EXPECT_EQ(v.paintCount(), paints);
    // A code beyond a byte stops the handling before anything is stored.
    host.onMouseDown = [](short& b, short&, float&, float&) { b = 300; };
    v.OnMouseDown(1, 0, 3, 3);
    EXPECT_EQ(v.LastButton(), 2);
}

TEST_F(Shown, SpacePressAndReleaseClicks)
{
    v.OnKeyDown(32, 0);
    EXPECT_EQ(v.PaintState(), 2);
    v.OnKeyUp(32, 0);
    EXPECT_EQ(v.PaintState(), 0);
    EXPECT_EQ(host.log.last(), "Click");

    // Another key between press and release cancels the click.
    host.log.clear();
    v.OnKeyDown(32, 0);
    v.OnKeyDown(65, 0);
    v.OnKeyUp(32, 0);
    EXPECT_FALSE(host.log.contains("Click"));

    // A handler that consumes the key stops the control's own handling.
    host.log.clear();
    host.onKeyDown = [](short& k, short&) { k = 0; };
    v.OnKeyDown(32, 0);
    v.OnKeyUp(32, 0);
    EXPECT_FALSE(host.log.contains("Click"));
}

TEST_F(Shown, CheckBoxBehaviourTogglesOncePerClickWithoutNotice)
{
    v.setCheckBoxBehaviour(true);
    host.changes.clear();
    v.OnMouseDown(1, 0, 1, 1);
    v.OnMouseUp(1, 0, 1, 1);
    v.OnClick();
    EXPECT_TRUE(v.Value());
    EXPECT_EQ(v.PaintState(), 2);
    v.OnKeyDown(32, 0);
    v.OnKeyUp(32, 0);
    EXPECT_FALSE(v.Value());
    v.setCaption("&Check");
    host.changes.clear();
    v.OnAccessKeyPress();
    EXPECT_TRUE(v.Value());
    EXPECT_EQ(host.log.count("Click"), 3);
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(Shown, HoverStartsTheTimerAndEndsWhenTheCursorLeaves)
{
    host.cursor = QPoint(10, 10);
    v.OnMouseMove(0, 0, 10, 10);
    EXPECT_TRUE(v.Hovered());
    EXPECT_TRUE(host.overTimerRunning);
    v.OnMouseMove(0, 0, 11, 10);
    v.OverTimerTick();
    EXPECT_TRUE(v.Hovered());
    host.cursor.reset();
    v.OverTimerTick();
    EXPECT_FALSE(v.Hovered());
    EXPECT_FALSE(host.overTimerRunning);
    EXPECT_EQ(host.log, (QStringList{"MouseMove 0 0", "timer on", "MouseOver", "MouseMove 0 0", "timer off",
                                     "MouseOut"}));
}

TEST_F(Shown, ClickHandlerMayDestroyTheControl)
{
    auto* owned = new Vexel(&host);
    owned->InitProperties();
    owned->OnResize(40, 20);
    owned->OnShow();
    host.onClick = [&] { delete owned; };
    owned->OnMouseDown(1, 0, 1, 1);
    owned->OnMouseUp(1, 0, 1, 1);
    owned->OnClick(); // ASan reports any touch of the freed control
    EXPECT_EQ(host.log.last(), "Click");

    // The same from the keyboard and from MouseDown.
    owned = new Vexel(&host);
    owned->InitProperties();
    owned->OnResize(40, 20);
    owned->OnKeyDown(32, 0);
    owned->OnKeyUp(32, 0);
    owned = new Vexel(&host);
    owned->InitProperties();
    owned->OnResize(40, 20);
    host.onMouseDown = [&](short&, short&, float&, float&) { delete owned; };
    owned->OnMouseDown(1, 0, 1, 1);
    host.onMouseDown = nullptr;
    host.onClick = nullptr;
}

// ---- The widget ----------------------------------------------------------------------

namespace {

struct WidgetFixture : ::testing::Test {
    void SetUp() override { QCursor::setPos(1000, 1000); }
};

} // namespace

TEST_F(WidgetFixture, HostWindowDeletedFromInsideClick)
{
    auto* window = new QWidget;
    window->resize(200, 100);
    auto* button = new VexelButton(window);
    button->setGeometry(10, 10, 80, 24);
    window->show();
    QPointer<QWidget> guard(window);
    int clicks = 0;
    QObject::connect(button, &VexelButton::Click, window, [&] {
        ++clicks;
        delete window;
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(WidgetFixture, HostWindowDeletedFromInsideSpaceClick)
{
    auto* window = new QWidget;
    auto* button = new VexelButton(window);
    button->setGeometry(0, 0, 80, 24);
    window->show();
    button->setFocus();
    int clicks = 0;
    QObject::connect(button, &VexelButton::Click, window, [&] {
        ++clicks;
        delete window;
    });
    QTest::keyPress(button, Qt::Key_Space);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetFixture, WidgetForwardsMouseEventsAndAppliesTheMask)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new VexelButton(&window);
    button->control().setButtonType(ButtonTypes::WindowsXP);
    button->setGeometry(10, 10, 80, 24);
    window.show();
    EXPECT_FALSE(button->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(button->mask().contains(QPoint(1, 1)));

    QStringList events;
    QObject::connect(button, &VexelButton::MouseDown, [&](short& b, short& s, float& x, float& y) {
        events << QStringLiteral("down %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y);
    });
    QObject::connect(button, &VexelButton::MouseUp, [&](short& b, short&, float&, float&) {
        events << QStringLiteral("up %1").arg(b);
    });
    QObject::connect(button, &VexelButton::Click, [&] { events << "click"; });
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 5));
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(20, 5));
    EXPECT_EQ(events, (QStringList{"down 1 1 20 5", "up 1", "click", "down 2 0 20 5", "up 2"}));

    // The widget shows the control's image.
    const QImage shown = button->grab().toImage();
    EXPECT_EQ(platform::Color::fromQRgb(shown.pixel(40, 12)), button->control().surface().pixel(40, 12));
}
