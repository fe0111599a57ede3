/*
 * Tests the speed-controller setup window: while active it holds SpeedController at 0, and exit, a
 * choice or the jog panel decides what is left there afterwards. Load also replaces out-of-range
 * jog button actions with defaults.
 */
#include "setup/controller_setup.h"

#include <gtest/gtest.h>

namespace orvello::setup {
namespace {

// Jog actions 5, 4, 8, 2 and 3; for buttons 1, 2, 3 and 5 these are the values load puts in when
// the stored ones are out of range.
Settings jogDefaults()
{
    Settings s;
    s.ShuttleButton1Action = 5;
    s.ShuttleButton2Action = 4;
    s.ShuttleButton3Action = 8;
    s.ShuttleButton4Action = 2;
    s.ShuttleButton5Action = 3;
    return s;
}

TEST(ControllerSetup, ExitKeepsTheTypeAndReadsZeroWhileOpen)
{
    for (double before : {0.0, 11.0, 20.0}) {
        Settings s = jogDefaults();
        s.SpeedController = before;
        ControllerSetup w(s);
        w.load();
        w.activate();
        // Activating makes it read zero, and exit restores whatever it held before, 0 included.
        EXPECT_EQ(s.SpeedController, 0);
        EXPECT_FALSE(w.finished());
        w.exit();
        EXPECT_TRUE(w.finished());
        EXPECT_EQ(s.SpeedController, before);
    }
}

TEST(ControllerSetup, ChoiceEndsTheWait)
{
    for (std::int16_t type : {20, 21, 10, 11}) {
        Settings s = jogDefaults();
        s.SpeedController = 10;
        ControllerSetup w(s);
        w.load();
        w.activate();
        w.choose(type);
        EXPECT_TRUE(w.finished());
        EXPECT_EQ(s.SpeedController, type);
    }
}

// Choosing 10 and then exiting leaves the 21 from before activation, so the choice is dropped.
TEST(ControllerSetup, ExitWinsOverAnAnswer)
{
    Settings s = jogDefaults();
    s.SpeedController = 21;
    ControllerSetup w(s);
    w.activate();
    w.choose(10);
    w.exit();
    EXPECT_TRUE(w.finished());
    EXPECT_EQ(s.SpeedController, 21);
}

TEST(ControllerSetup, OutOfRangeJogSettingsTakeDefaultsAtLoadAndKeepThemOnExit)
{
    Settings s;
    s.ShuttleButton1Action = 0;
    s.ShuttleButton2Action = 9;
    s.ShuttleButton3Action = -1;
    s.ShuttleButton4Action = 7;
    s.ShuttleButton5Action = 0;
    ControllerSetup w(s);
    // Load replaces 0, -1 and 9 but keeps 7; each list row is the action minus one, so action 5
    // selects row 4 and action 7 selects row 6.
    w.load();
    EXPECT_EQ(s.ShuttleButton1Action, 5);
    EXPECT_EQ(s.ShuttleButton2Action, 4);
    EXPECT_EQ(s.ShuttleButton3Action, 8);
    EXPECT_EQ(s.ShuttleButton4Action, 7);
    EXPECT_EQ(s.ShuttleButton5Action, 3);
    EXPECT_EQ(w.listSelection(0), 4);
    EXPECT_EQ(w.listSelection(3), 6);
    w.activate();
    w.exit();
    w.finished();
    EXPECT_EQ(s.ShuttleButton1Action, 5);
}

TEST(ControllerSetup, PanelSaveStoresPicksAndAnswersNoController)
{
    Settings s = jogDefaults();
    s.SpeedController = 20;
    ControllerSetup w(s);
    w.load();
    w.activate();
    w.openPanel();
    w.selectInList(0, 0);  // Exit To Editor
    w.selectInList(4, 7);  // Toggle Full Screen
    w.selectInList(2, -1); // nothing picked: default
    // This change is overwritten by save, because list 2's empty pick saves its default 8; save
    // also stores picks 1 and 8, finishes the window and leaves SpeedController at 11.
    s.ShuttleButton3Action = 1;
    w.savePanel();
    EXPECT_FALSE(w.panelOpen());
    EXPECT_TRUE(w.finished());
    EXPECT_EQ(s.SpeedController, 11);
    EXPECT_EQ(s.ShuttleButton1Action, 1);
    EXPECT_EQ(s.ShuttleButton2Action, 4);
    EXPECT_EQ(s.ShuttleButton3Action, 8);
    EXPECT_EQ(s.ShuttleButton5Action, 8);
}

TEST(ControllerSetup, PanelCancelRestoresSettingsButListsKeepPicks)
{
    Settings s = jogDefaults();
    ControllerSetup w(s);
    w.load();
    w.activate();
    w.openPanel();
    // Cancel restores the settings, but list 1 keeps row 6, and the next save stores it as action
    // 7.
    w.selectInList(1, 6);
    w.cancelPanel();
    EXPECT_FALSE(w.finished());
    EXPECT_EQ(s.ShuttleButton2Action, 4);
    EXPECT_EQ(w.listSelection(1), 6);
    w.openPanel();
    EXPECT_EQ(w.listSelection(1), 6) << "not selected again from the settings";
    w.savePanel();
    EXPECT_EQ(s.ShuttleButton2Action, 7);
}

} // namespace
} // namespace orvello::setup
