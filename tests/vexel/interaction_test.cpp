/*
 * Drives the control through mouse, keyboard, focus, hover and visibility sequences, and checks
 * the events it raises to its host, its PaintState, its hover flag and how often it paints. The
 * Shown fixture tests call the control's On* entry points directly, with a FakeHost whose cursor
 * field decides whether the control sees the cursor as over it. The WidgetFixture tests run the
 * same paths through a real VexelButton and Qt events, where the end of a hover depends on the
 * real cursor and on timers. Several tests delete the control or its window from inside an event
 * handler, so that any later touch of it shows up.
 */
#include "fake_host.h"

#include "tests/support/patience.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace vexel;
using vexel_test::FakeHost;

namespace {

// An 80×24 button captioned "Go", shown once, with the log cleared so that each test's expected
// list starts at its own first action.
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
    // Button code 1 with shift 0. PaintState 2 is the pressed picture and 0 the up picture.
    v.OnMouseDown(1, 0, 5, 6);
    EXPECT_EQ(v.PaintState(), 2);
    v.OnMouseUp(1, 0, 5, 6);
    EXPECT_EQ(v.PaintState(), 0);
    // OnClick shows the current image once before raising Click to the host.
    const int before = host.imagesShown;
    v.OnClick();
    EXPECT_EQ(host.log, (QStringList{"MouseDown 1 0 5 6", "MouseUp 1 0", "Click"}));
    EXPECT_EQ(host.imagesShown, before + 1); // the image is shown before Click
}

TEST_F(Shown, RightAndMiddleButtonsRaiseNoClick)
{
    // Button code 2 leaves the paint count unchanged through down, up and click, and no Click is
    // logged.
    const int paints = v.paintCount();
    v.OnMouseDown(2, 0, 1, 1);
    v.OnMouseUp(2, 0, 1, 1);
    v.OnClick();
    EXPECT_EQ(v.paintCount(), paints); // a right click paints nothing

    // Code 4 with shift 1 paints pressed and then up, like the left button, yet still raises no
    // Click.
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
    // OnDblClick stands for the second press of a double click. It raises MouseDown with zero
    // coordinates and captures the mouse, and the release that follows raises MouseUp but no
    // second Click.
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
    // The handler turns the left press into code 2, and the control then acts on 2: it stores it
    // and paints nothing, as for a right press.
    host.onMouseDown = [](short& b, short&, float&, float&) { b = 2; };
    const int paints = v.paintCount();
    v.OnMouseDown(1, 0, 3, 3);
    EXPECT_EQ(v.LastButton(), 2);
    EXPECT_EQ(v.paintCount(), paints);
    // A code beyond a byte stops the handling before anything is stored.
    host.onMouseDown = [](short& b, short&, float&, float&) { b = 300; };
    // After a code of 300, LastButton still reads the earlier 2.
    v.OnMouseDown(1, 0, 3, 3);
    EXPECT_EQ(v.LastButton(), 2);
}

TEST_F(Shown, SpacePressAndReleaseClicks)
{
    // Key code 32 paints pressed on key down and raises Click on key up.
    v.OnKeyDown(32, 0);
    EXPECT_EQ(v.PaintState(), 2);
    v.OnKeyUp(32, 0);
    EXPECT_EQ(v.PaintState(), 0);
    EXPECT_EQ(host.log.last(), "Click");

    // Another key between press and release cancels the click.
    host.log.clear();
    v.OnKeyDown(32, 0);
    // Any other key down while 32 is held cancels the pending click.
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
    // Clearing changes after the setter leaves only notices raised by the toggles themselves.
    v.setCheckBoxBehaviour(true);
    host.changes.clear();
    v.OnMouseDown(1, 0, 1, 1);
    v.OnMouseUp(1, 0, 1, 1);
    v.OnClick();
    EXPECT_TRUE(v.Value());
    // A checked value keeps the pressed picture after release.
    EXPECT_EQ(v.PaintState(), 2);
    v.OnKeyDown(32, 0);
    v.OnKeyUp(32, 0);
    EXPECT_FALSE(v.Value());
    // The ampersand in the caption gives the control an access key, so OnAccessKeyPress toggles
    // like a click. changes is cleared again in case setCaption notified.
    v.setCaption("&Check");
    host.changes.clear();
    v.OnAccessKeyPress();
    EXPECT_TRUE(v.Value());
    // The mouse, the space key and the access key each raised one Click and flipped Value once:
    // false→true→false→true.
    EXPECT_EQ(host.log.count("Click"), 3);
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(Shown, HoverStartsTheTimerAndEndsWhenTheCursorLeaves)
{
    // The first move while the host reports the cursor over starts the over timer and then raises
    // MouseOver.
    host.cursor = QPoint(10, 10);
    v.OnMouseMove(0, 0, 10, 10);
    EXPECT_TRUE(v.Hovered());
    EXPECT_TRUE(host.overTimerRunning);
    // A second move and a tick while the cursor is still over add only the MouseMove entry.
    v.OnMouseMove(0, 0, 11, 10);
    v.OverTimerTick();
    EXPECT_TRUE(v.Hovered());
    host.cursor.reset();
    // Once the host cursor is reset, the tick stops the timer and then raises MouseOut.
    v.OverTimerTick();
    EXPECT_FALSE(v.Hovered());
    EXPECT_FALSE(host.overTimerRunning);
    EXPECT_EQ(host.log, (QStringList{"MouseMove 0 0", "timer on", "MouseOver", "MouseMove 0 0", "timer off",
                                     "MouseOut"}));
}

TEST_F(Shown, ClickHandlerMayDestroyTheControl)
{
    // Allocated on the heap so that the Click hook can delete it while the control is still inside
    // its own OnClick.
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
    // Here the MouseDown hook frees the control before OnMouseDown returns.
    host.onMouseDown = [&](short&, short&, float&, float&) { delete owned; };
    owned->OnMouseDown(1, 0, 1, 1);
    // Both hooks are cleared because the fixture's own control shares this host and could
    // otherwise reach a hook that deletes a freed pointer.
    host.onMouseDown = nullptr;
    host.onClick = nullptr;
}

// ---- The widget ----------------------------------------------------------------------

namespace {

struct WidgetFixture : ::testing::Test {
    // Parking the real cursor far away keeps it from starting a hover on a freshly shown button.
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
    // The QPointer becomes null when the window is deleted, which shows that the delete inside
    // Click really ran.
    QPointer<QWidget> guard(window);
    int clicks = 0;
    // Using window as the context object ties the connection's lifetime to the window the lambda
    // deletes.
    QObject::connect(button, &VexelButton::Click, window, [&] {
        ++clicks;
        delete window;
    });
    // A single mouse click must raise exactly one Click, even though the button and its window are
    // gone before the mouse handling returns.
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
    // Click comes from the release, so the window goes away while the release is being handled;
    // the count shows Click ran once.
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
    // The WindowsXP look's mask leaves out the corner pixel (0,0) but keeps (1,1).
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
    // The left button maps to code 1 and Shift to shift code 1; the right button maps to 2 and
    // raises no click.
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 5));
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(20, 5));
    EXPECT_EQ(events, (QStringList{"down 1 1 20 5", "up 1", "click", "down 2 0 20 5", "up 2"}));

    // The widget shows the control's image.
    const QImage shown = button->grab().toImage();
    // A pixel of the grabbed widget must match the control's surface at the same point.
    EXPECT_EQ(platform::Color::fromQRgb(shown.pixel(40, 12)), button->control().surface().pixel(40, 12));
}

// ---- Sequences of the state table ---------------------------------------------------

TEST_F(Shown, DragOutAndBackIn)
{
    // Each step acts, and then the paint state and hover flag are checked against its row.
    struct Step {
        const char* what;
        std::function<void()> act;
        int paintState;
        bool hovered;
    };
    // Dragging out keeps the hover until a tick sees the cursor gone. Dragging back in with the
    // button held repaints pressed without restarting the hover, and only a move with no button
    // starts it again.
    const std::vector<Step> steps = {
        {"move over", [&] { host.cursor = QPoint(10, 10); v.OnMouseMove(0, 0, 10, 10); }, 0, true},
        {"press", [&] { v.OnMouseDown(1, 0, 10, 10); }, 2, true},
        {"drag out", [&] { host.cursor.reset(); v.OnMouseMove(1, 0, 100, 10); }, 0, true},
        {"tick outside", [&] { v.OverTimerTick(); }, 0, false},
        {"drag back in", [&] { host.cursor = QPoint(10, 10); v.OnMouseMove(1, 0, 10, 10); }, 2, false},
        {"release", [&] { v.OnMouseUp(1, 0, 10, 10); v.OnClick(); }, 0, false},
        {"move without button", [&] { v.OnMouseMove(0, 0, 11, 10); }, 0, true},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(v.PaintState(), s.paintState) << s.what;
        EXPECT_EQ(v.Hovered(), s.hovered) << s.what;
    }
    EXPECT_EQ(host.log, (QStringList{"MouseMove 0 0", "timer on", "MouseOver", "MouseDown 1 0 10 10",
                                     "MouseMove 1 0", "timer off", "MouseOut", "MouseMove 1 0", "MouseUp 1 0",
                                     "Click", "MouseMove 0 0", "timer on", "MouseOver"}));
}

TEST_F(Shown, ReleaseOutsideRaisesNoClick)
{
    host.cursor = QPoint(10, 10);
    v.OnMouseMove(0, 0, 10, 10);
    v.OnMouseDown(1, 0, 10, 10);
    host.cursor.reset();
    v.OnMouseMove(1, 0, 100, 10);
    v.OnMouseUp(1, 0, 100, 10); // the window reports no click for a release outside
    // The release outside still returns the picture to up.
    EXPECT_EQ(v.PaintState(), 0);
    EXPECT_FALSE(host.log.contains("Click"));
}

TEST_F(Shown, ArrowKeysMoveTheFocusAndOtherKeysDoNothing)
{
    // Codes 37 and 38 move the focus back and 39 and 40 move it forward; 33 to 36 are only passed
    // on as KeyDown.
    const struct {
        short key;
        const char* result;
    } keys[] = {{37, "focus back"}, {38, "focus back"}, {39, "focus next"}, {40, "focus next"},
                {33, nullptr},      {34, nullptr},      {35, nullptr},      {36, nullptr}};
    for (const auto& k : keys) {
        host.log.clear();
        v.OnKeyDown(k.key, 0);
        const QStringList expected = k.result ? QStringList{QStringLiteral("KeyDown %1 0").arg(k.key), k.result}
                                              : QStringList{QStringLiteral("KeyDown %1 0").arg(k.key)};
        EXPECT_EQ(host.log, expected) << k.key;
    }
}

TEST_F(Shown, HiddenAndFlatButtonsPaintNothing)
{
    // While the control is hidden, caption changes and presses do not paint; OnShow then paints
    // once with the latest caption.
    v.OnHide();
    int paints = v.paintCount();
    v.setCaption("Hidden");
    v.OnMouseDown(1, 0, 1, 1);
    EXPECT_EQ(v.paintCount(), paints);
    v.OnShow();
    EXPECT_EQ(v.paintCount(), paints + 1);
    EXPECT_EQ(v.PaintedCaption(), "Hidden");

    // A height of 0 suppresses painting the same way until a resize gives the button its area
    // again.
    v.OnResize(80, 0);
    paints = v.paintCount();
    v.setCaption("Flat");
    v.OnGotFocus();
    EXPECT_EQ(v.paintCount(), paints);
    v.OnResize(80, 24);
    EXPECT_EQ(v.paintCount(), paints + 1);
}

TEST_F(Shown, AmbientChangeRepaintsAllButCustom)
{
    // Schemes 1, 3 and 4 repaint once on an ambient change; scheme 2 does not.
    for (int scheme : {1, 2, 3, 4}) {
        v.setColorScheme(scheme);
        const int paints = v.paintCount();
        v.OnAmbientChanged();
        EXPECT_EQ(v.paintCount(), paints + (scheme == 2 ? 0 : 1)) << scheme;
    }
}

TEST_F(Shown, FocusRepaintsInTheLastState)
{
    // The pressed state is set first so the focus repaints can be seen to keep it.
    v.OnMouseDown(1, 0, 1, 1);
    const int paints = v.paintCount();
    v.OnGotFocus();
    EXPECT_TRUE(v.HasFocus());
    EXPECT_EQ(v.PaintState(), 2);
    v.OnLostFocus();
    EXPECT_FALSE(v.HasFocus());
    // Gaining focus and losing focus each paint once.
    EXPECT_EQ(v.paintCount(), paints + 2);
}

TEST_F(Shown, DisablingAHoveredButtonEndsTheHoverAtTheNextTick)
{
    host.cursor = QPoint(10, 10);
    v.OnMouseMove(0, 0, 10, 10);
    // Disabling does not end the hover at once. The next tick ends it, stops the timer and raises
    // MouseOut.
    v.setEnabled(false);
    EXPECT_TRUE(v.Hovered());
    v.OverTimerTick();
    EXPECT_FALSE(v.Hovered());
    EXPECT_EQ(host.log.last(), "MouseOut");
    EXPECT_FALSE(host.overTimerRunning);
}

TEST(InnerRect, InsetByLook)
{
    const struct {
        int look;
        QRect inner;
    } cases[] = {{1, QRect(4, 4, 72, 16)},  {6, QRect(4, 4, 72, 16)},  {7, QRect(3, 3, 74, 18)},
                 {11, QRect(3, 3, 74, 18)}, {13, QRect(3, 3, 74, 18)}, {14, QRect(6, 6, 70, 14)},
                 {10, QRect(3, 3, 74, 18)}, {0, QRect(4, 4, 72, 16)},  {99, QRect(4, 4, 72, 16)}};
    // At 80×24, looks 1, 6, 0 and 99 inset 4 on each side (72×16), and looks 7, 10, 11 and 13
    // inset 3 (74×18). Look 14 insets 6 at left and top and 4 at right and bottom (6+70=76,
    // 6+14=20).
    for (const auto& c : cases) {
        // Each case gets a fresh control without a host, set to the case's look and size.
        Vexel v;
        v.InitProperties();
        v.setButtonType(c.look);
        v.OnResize(80, 24);
        EXPECT_EQ(v.InnerRect(), c.inner) << c.look;
    }
}

TEST_F(WidgetFixture, HeldSpaceClicksOnceAndArrowsMoveTheFocus)
{
    QWidget window;
    auto* first = new VexelButton(&window);
    auto* second = new VexelButton(&window);
    first->setGeometry(0, 0, 80, 24);
    second->setGeometry(0, 30, 80, 24);
    window.show();
    window.activateWindow();
    // The focus moves checked below need the window to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    int clicks = 0, downs = 0;
    QObject::connect(first, &VexelButton::Click, [&] { ++clicks; });
    QObject::connect(first, &VexelButton::KeyDown, [&](short& k, short&) { downs += k == 32; });
    QTest::keyPress(first, Qt::Key_Space);
    // Auto-repeat events between the real press and release must neither raise KeyDown again nor
    // click; downs counts only key code 32.
    for (int i = 0; i < 3; ++i) {
        // What a held key delivers: repeated presses and releases marked as repeats.
        QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
        QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
        QApplication::sendEvent(first, &repeatRelease);
        QApplication::sendEvent(first, &repeatPress);
    }
    EXPECT_EQ(first->control().PaintState(), 2);
    // Only the final release, which is not marked as a repeat, raises Click.
    QTest::keyRelease(first, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 1);

    // Down moves the focus to the next button, and that button's control learns of it; Up moves it
    // back.
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(second->control().HasFocus());
    QTest::keyClick(second, Qt::Key_Up);
    EXPECT_TRUE(first->hasFocus());

    // The access key clicks the button whose caption underlines it.
    int secondClicks = 0;
    QObject::connect(second, &VexelButton::Click, [&] { ++secondClicks; });
    second->control().setCaption("&Go");
    // Alt+G sent to the first button clicks the second, whose caption underlines G, and not the
    // first.
    QTest::keyClick(first, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(secondClicks, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetFixture, HoverFollowsTheCursorAndTheMask)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new VexelButton(&window);
    button->control().setButtonType(ButtonTypes::OvalFlat);
    button->setGeometry(10, 10, 80, 24);
    window.show();
    EXPECT_EQ(button->overTimerInterval(), 3);
    int overs = 0, outs = 0;
    QObject::connect(button, &VexelButton::MouseOver, [&] { ++overs; });
    QObject::connect(button, &VexelButton::MouseOut, [&] { ++outs; });

    // Placing the real cursor over the button and sending a move starts the hover at once.
    QCursor::setPos(button->mapToGlobal(QPoint(40, 12)));
    QTest::mouseMove(button, QPoint(40, 12));
    EXPECT_TRUE(button->control().Hovered());
    EXPECT_EQ(overs, 1);

    QCursor::setPos(button->mapToGlobal(QPoint(1, 1))); // a corner outside the oval
    // IsCursorOver checks the cursor against the oval at once, while Hovered drops only when the
    // timer next looks.
    EXPECT_FALSE(button->control().IsCursorOver());
    EXPECT_TRUE(QTest::qWaitFor([&] { return outs == 1; }, testsupport::kPatienceMs));
    EXPECT_FALSE(button->control().Hovered());
}

// The hover ends however the cursor stops being over the button, and a
// cursor resting on it keeps no timer polling the window system.
TEST_F(WidgetFixture, HoverEndsHoweverTheCursorGoesAndARestingCursorIsNotPolled)
{
    struct Case {
        const char* how;
        std::function<void(QWidget& window, VexelButton& button)> end;
    };
    const std::vector<Case> cases = {
        {"the cursor moves onto the window", [](QWidget& window, VexelButton&) {
             QCursor::setPos(window.mapToGlobal(QPoint(150, 80)));
         }},
        {"the cursor leaves the program", [](QWidget&, VexelButton&) { QCursor::setPos(1000, 1000); }},
        {"the button is hidden", [](QWidget&, VexelButton& button) { button.hide(); }},
        {"the button is disabled", [](QWidget&, VexelButton& button) { button.control().setEnabled(false); }},
        {"the button moves away", [](QWidget&, VexelButton& button) { button.move(100, 60); }},
    };
    // Each case builds its own window and button, starting with the cursor parked away, so one
    // case cannot leave a hover behind for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QCursor::setPos(1000, 1000);
        QWidget window;
        window.resize(200, 100);
        auto* button = new VexelButton(&window);
        button->setGeometry(10, 10, 80, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        int overs = 0, outs = 0;
        QObject::connect(button, &VexelButton::MouseOver, [&] { ++overs; });
        QObject::connect(button, &VexelButton::MouseOut, [&] { ++outs; });

        QCursor::setPos(button->mapToGlobal(QPoint(40, 12)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return overs == 1; }, testsupport::kPatienceMs));
        // A check may follow the hover's start; after it no timer runs. A
        // timer that polled would be running whenever this looks.
        const auto polling = [&] {
            // Any active QTimer child of the button counts as polling.
            const QList<QTimer*> timers = button->findChildren<QTimer*>();
            return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return !polling(); }, testsupport::kPatienceMs));
        EXPECT_TRUE(button->control().Hovered());
        EXPECT_EQ(outs, 0);

        // Each way of ending must lead to exactly one MouseOut and no second MouseOver.
        c.end(window, *button);
        EXPECT_TRUE(QTest::qWaitFor([&] { return outs == 1; }, testsupport::kPatienceMs));
        EXPECT_FALSE(button->control().Hovered());
        EXPECT_EQ(overs, 1);
    }
}

TEST_F(WidgetFixture, DoubleClickRaisesOneMouseDownForTheSecondPress)
{
    QWidget window;
    auto* button = new VexelButton(&window);
    button->setGeometry(0, 0, 80, 24);
    window.show();
    QStringList events;
    QObject::connect(button, &VexelButton::MouseDown, [&](short& b, short&, float& x, float& y) {
        events << QStringLiteral("down %1 %2 %3").arg(b).arg(x).arg(y);
    });
    QObject::connect(button, &VexelButton::MouseUp, [&](short&, short&, float&, float&) { events << "up"; });
    QObject::connect(button, &VexelButton::Click, [&] { events << "click"; });
    // The events are built by hand so that their timestamps decide what counts as a double click;
    // a release carries no held buttons.
    auto send = [&](QEvent::Type type, ulong time) {
        const QPointF at(30, 10);
        QMouseEvent e(type, at, button->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(time);
        QApplication::sendEvent(button, &e);
    };
    // As the window system delivers it: the second press comes as a press and a double click.
    send(QEvent::MouseButtonPress, 10000);
    send(QEvent::MouseButtonRelease, 10050);
    send(QEvent::MouseButtonPress, 10100);
    send(QEvent::MouseButtonDblClick, 10100);
    send(QEvent::MouseButtonRelease, 10150);
    // The press at 10100 raises nothing itself. The double-click event raises the second MouseDown
    // with zero coordinates, and its release raises MouseUp without a Click.
    EXPECT_EQ(events, (QStringList{"down 1 30 10", "up", "click", "down 1 0 0", "up"}));

    // A third press soon after is a new first press.
    events.clear();
    // 100 ms after the double click's press, this press is handled as a first press again, with
    // its coordinates and a Click.
    send(QEvent::MouseButtonPress, 10200);
    send(QEvent::MouseButtonRelease, 10250);
    EXPECT_EQ(events, (QStringList{"down 1 30 10", "up", "click"}));
}
