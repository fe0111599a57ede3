/*
 * Tests that real Qt events, sent to plain widgets, reach an InputAdapter and change the shared
 * fixture state as expected: settings, run variables, input state and the fake operations.
 * AdapterRig lays out a window with a display, a control bar holding a knob, an Exit button and a
 * label, then registers each widget with an adapter built on the untimed input map. Its static
 * helpers deliver mouse and wheel events synchronously, so each assertion sees the effect straight
 * away. The last test swaps in a hand-built map and records what the adapter lets through to the
 * widget.
 */
#include "prompter_engine/input_adapter.h"
#include "prompter_engine/input_mouse.h"

#include "tests/prompter_engine/input_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace prompter;

namespace {

// An untimed prompter window's widgets as the adapter sees them, without the window.
struct AdapterRig : inputtest::InputFixture {
    AdapterRig()
    {
        window.resize(640, 480);
        display.setGeometry(0, 0, 600, 400);
        bar.setGeometry(74, 445, 347, 34);
        // The knob starts at the left edge the input state holds, so drags on it move from where
        // the map believes it is.
        knob.setGeometry(int(state.KnobLeft), 3, 9, 28);
        exitButton.setGeometry(500, 445, 60, 30);
        clockLabel.setGeometry(10, 445, 50, 20);
        adapter.watchWindow(&window);
        adapter.watchDisplay(&display);
        adapter.watchControlBar(&bar);
        adapter.watchKnob(&knob);
        adapter.watchExitButton(&exitButton);
        adapter.watchFocusControl(&clockLabel);
    }

    static void mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // The local point is mapped to a global one so that handlers reading either coordinate see
        // the same spot; sendEvent runs the adapter's filter before returning.
        QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    static void press(QWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(w, QEvent::MouseButtonPress, at, button, button);
    }
    static void release(QWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        // After a release no button is held any more, hence NoButton as the held set.
        mouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    static void move(QWidget& w, QPoint at, Qt::MouseButtons held)
    {
        mouse(w, QEvent::MouseMove, at, Qt::NoButton, held);
    }
    static void wheel(QWidget& w, int amount, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The vertical angle delta carries the amount, with 120 being one notch; the pixel delta
        // is left empty.
        QWheelEvent e(QPointF(10, 10), QPointF(w.mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, amount),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w, &e);
    }

    bool runActive = true;
    QWidget window;
    QWidget display{&window};
    QWidget bar{&window};
    // The knob is a child of the bar, so its geometry and event positions are relative to the bar.
    QWidget knob{&bar};
    QPushButton exitButton{QStringLiteral("Exit"), &window};
    QLabel clockLabel{QStringLiteral("00:00"), &window};
    // The lambda reads runActive at call time, so a test can flip it to decide whether clicks
    // count as happening during a run.
    InputAdapter adapter{untimedInputMap(context, [this] { return runActive; })};
};

} // namespace

TEST_F(AdapterRig, KeysReachTheKeyMap)
{
    // The rig starts with RunState 3, waiting for the first start, so this Space gives 0 and the
    // later one gives 1.
    QTest::keyClick(&display, Qt::Key_Space);
    EXPECT_EQ(run.RunState, 0);
    QTest::keyClick(&display, Qt::Key_Up);
    EXPECT_EQ(settings.ScrollSpeed, 40);
    QTest::keyClick(&display, Qt::Key_F13);
    EXPECT_EQ(settings.ScrollSpeed, 42);
    QTest::keyClick(&display, Qt::Key_F24);
    EXPECT_EQ(run.ReverseRequest, 1);
    QTest::keyClick(&display, Qt::Key_F24, Qt::ShiftModifier);
    EXPECT_EQ(settings.FullScreenMode, 1);
    QTest::keyClick(&display, Qt::Key_Space);
    EXPECT_EQ(run.RunState, 1);
    EXPECT_EQ(run.ExitRequest, 0);
    QTest::keyClick(&display, Qt::Key_Escape);
    EXPECT_EQ(run.ExitRequest, 1);
}

TEST_F(AdapterRig, ShortcutsDoNotTakeKeysFromTheDisplay)
{
    // The override starts ignored; the adapter accepting it keeps application shortcuts from
    // taking F3 away from the display.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F3, Qt::NoModifier);
    override.ignore();
    QApplication::sendEvent(&display, &override);
    EXPECT_TRUE(override.isAccepted());
}

TEST_F(AdapterRig, MouseOnTheDisplay)
{
    press(display, {300, 200}, Qt::RightButton);
    EXPECT_EQ(run.RunState, 0); // started
    release(display, {300, 200}, Qt::RightButton);

    press(display, {300, 200});
    move(display, {300, 200}, Qt::LeftButton);
    // A 10 pixel drag right and 5 up from the press point sets the speed to 45.
    move(display, {310, 195}, Qt::LeftButton);
    EXPECT_EQ(settings.ScrollSpeed, 45);
    release(display, {310, 195});
    EXPECT_EQ(state.MouseAnchorX, 0);

    // A second quick press counts: pause, then resume.
    press(display, {300, 200}, Qt::RightButton);
    // The double click arrives as a second press, which pauses the run and then resumes it, so
    // RunState is back at 0.
    mouse(display, QEvent::MouseButtonDblClick, {300, 200}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(run.RunState, 0);
    EXPECT_TRUE(display.hasMouseTracking());
}

TEST_F(AdapterRig, HandControllerMovesWithoutButtons)
{
    settings.SpeedController = 20;
    ops.display = {0, 0, 600, 400};
    // The pointer starts at the centre of the 600 by 400 display rect; moving 6 pixels right gives
    // 57, and the cursor is put back at the centre.
    cursor.userMove({300, 200});
    move(display, {300, 200}, Qt::NoButton); // anchor at the centre already
    cursor.userMove({306, 200});
    move(display, {306, 200}, Qt::NoButton);
    EXPECT_EQ(settings.ScrollSpeed, 57);
    EXPECT_EQ(cursor.moves().back(), QPoint(300, 200));
}

TEST_F(AdapterRig, ControlBarKnobWheelAndExit)
{
    press(bar, {200, 10});
    EXPECT_EQ(settings.ScrollSpeed, 136);
    move(bar, {400, 10}, Qt::LeftButton);
    EXPECT_EQ(settings.ScrollSpeed, 0);

    ASSERT_EQ(state.KnobLeft, 315);
    press(knob, {4, 10});
    // Dragging 221 pixels left takes the knob from 315 to 94.
    move(knob, {4 - 221, 10}, Qt::LeftButton);
    EXPECT_EQ(state.KnobLeft, 94);
    EXPECT_EQ(settings.ScrollSpeed, 255);

    settings.ScrollSpeed = 60;
    // A notch up lowers the speed by 2, and with Control a notch down raises it by 24. A 7-unit
    // delta moves it by 7/60, so partial notches count in proportion.
    wheel(display, 120);
    EXPECT_EQ(settings.ScrollSpeed, 58);
    wheel(window, -120, Qt::ControlModifier);
    EXPECT_EQ(settings.ScrollSpeed, 82);
    wheel(display, 7);
    EXPECT_DOUBLE_EQ(settings.ScrollSpeed, 82 - 7 / 60.0);

    press(exitButton, {5, 5}, Qt::MiddleButton);
    EXPECT_EQ(run.ExitRequest, 1);
}

TEST_F(AdapterRig, ClicksGiveTheDisplayTheFocus)
{
    release(clockLabel, {5, 5});
    EXPECT_GE(ops.focusCount, 1);
    const int focus = ops.focusCount;
    // With no active run, a release on the window gives the display no focus.
    runActive = false;
    release(window, {630, 470});
    EXPECT_EQ(ops.focusCount, focus);
    runActive = true;
    release(window, {630, 470});
    EXPECT_EQ(ops.focusCount, focus + 1);
}

namespace {

// What of an event the adapter let through to the widget.
struct PassedOn : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        types.push_back(event->type());
        // Returning false lets the event go on to the widget, so only the recording happens here.
        return false;
    }
    std::vector<QEvent::Type> types;
};

} // namespace

// A window whose map leaves the pointer, the wheel and the Exit button out (the
// timed windows): those events go on to the widgets, the keys never do.
TEST(InputAdapter, WhatAMapLeavesOutGoesOnToTheWidget)
{
    QWidget window;
    window.resize(640, 480);
    QWidget display{&window};
    display.setGeometry(0, 0, 600, 400);
    QLabel caption{QStringLiteral("Elapsed:"), &window};
    PassedOn passed;
    display.installEventFilter(&passed); // runs after the adapter's filter

    std::vector<int> keys, presses;
    int controlClicks = 0, windowClicks = 0;
    InputMap map;
    map.keyDown = [&](int code, int) { keys.push_back(code); };
    map.displayMouseDown = [&](int button) { presses.push_back(button); };
    map.controlClick = [&] { ++controlClicks; };
    map.windowClick = [&] { ++windowClicks; };
    InputAdapter adapter{std::move(map)};
    // The adapter watches the display after passed is installed because Qt calls the newest filter
    // first; this order makes passed record only what the adapter lets through.
    adapter.watchDisplay(&display);
    adapter.watchFocusControl(&caption);
    adapter.watchWindow(&window);
    EXPECT_FALSE(display.hasMouseTracking()) << "no pointer moves wanted without a button";
    EXPECT_EQ(display.focusPolicy(), Qt::StrongFocus);

    QTest::keyPress(&display, Qt::Key_Space);
    QTest::keyPress(&display, Qt::Key_Tab);
    // Tab reaches the map as code 0x09 instead of moving the focus.
    EXPECT_EQ(keys, (std::vector<int>{0x20, 0x09}));
    AdapterRig::press(display, {5, 5}, Qt::RightButton);
    EXPECT_EQ(presses, std::vector<int>{RightButton});
    EXPECT_TRUE(passed.types.empty()) << "keys and presses are the map's";

    AdapterRig::move(display, {6, 6}, Qt::RightButton);
    AdapterRig::release(display, {6, 6}, Qt::RightButton);
    AdapterRig::wheel(display, 120);
    EXPECT_EQ(passed.types,
              (std::vector<QEvent::Type>{QEvent::MouseMove, QEvent::MouseButtonRelease, QEvent::Wheel}));
    // The display's release was not consumed, so the window's click handler counted it.
    EXPECT_EQ(windowClicks, 1) << "the display left the release to the window";

    AdapterRig::release(caption, {5, 5});
    EXPECT_EQ(controlClicks, 1);
    EXPECT_EQ(windowClicks, 2) << "a label leaves the release to the window too";
    AdapterRig::release(window, {630, 470});
    EXPECT_EQ(windowClicks, 3);
}
