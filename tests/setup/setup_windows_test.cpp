/*
 * Drives the setup window (Form8) and the Form3, Form12 and Form30 windows opened from it through
 * a fake platform, and checks what they show and what they write into the shared AppState. Buttons
 * are pressed by emitting their Click signal and keys go through QTest. Windows that run modally
 * are operated from a ModalAnswers callback, which is set before the window runs and cleared after
 * it. Tests that cross windows cast the window the callback receives to the form they expect, so
 * the callback must match the window that actually opens. Leaving setup shows in DialogDone and in
 * the host's returnToEditor counter.
 */
#include "setup/form12.h"
#include "setup/form3.h"
#include "setup/form30.h"
#include "setup/form8.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "tests/support/scroll_bar_clicks.h"
#include "tests/support/window_manager_close.h"
#include "vexel/vexel_button.h"

#include <QComboBox>
#include <QImage>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvello {
namespace {

// Each test gets a fresh fake platform, AppState and host, so settings changed in one test do not
// reach the next.
class SetupWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts the pointer at a fixed screen point before any window is built, so every test
        // starts with the pointer in the same place.
        QCursor::setPos(1000, 1000);
        fake.eventPump.setPassLimit(2000);
        fake.eventPump.deliverQtEvents(true);
        // These values equal what the default settings file writes for the same fields: spacing
        // index 26, width 12, font size 26, speed factor 1 and shuttle actions 5, 4, 8, 2, 3.
        // Labels such as "1.0" and the "Exit changes nothing" checks therefore start from known
        // numbers.
        Settings& s = state.settings;
        s.LineSpacingIndex = 26;
        s.SpeedController = 0;
        s.MaxSpeedFactor = 1;
        s.ShuttleButton1Action = 5;
        s.ShuttleButton2Action = 4;
        s.ShuttleButton3Action = 8;
        s.ShuttleButton4Action = 2;
        s.ShuttleButton5Action = 3;
        s.ScreenColor = 0;
        s.TextColor = 0xFFFFFF;
        s.EditorFontName = "Arial";
        s.EditorFontSize = 26;
        s.PrompterWidth = 12;
        state.colorTable[0] = platform::Color::fromRgb(0, 0, 0);
        state.colorTable[9] = platform::Color::fromRgb(0, 0, 255);
        state.colorTable[13] = platform::Color::fromRgb(255, 0, 0);
        // Counts each hand-back to the editor; the exit tests expect exactly one per closing.
        host.returnToEditor = [this] { ++returns; };
        // Listed out of order, so the editor-defaults window is expected to sort them, which puts
        // the second entry first.
        host.editorFontNames = {"Liberation Serif", "Arial", "DejaVu Sans"};
        // Gives 41 sizes as text, 8 to 48. A stored size outside them, such as 72, leaves the size
        // list with nothing selected.
        for (int size = 8; size <= 48; ++size)
            host.editorFontSizes << QString::number(size);
    }

    // Emitting the signal directly skips mouse handling, so the press does not depend on the
    // pointer, focus or widget geometry.
    static void click(vexel::VexelButton* b) { emit b->Click(); }
    // Runs the window and plays `operate` on it once it is up.
    template <class Window>
    void runAnswered(Window& w, const std::function<void()>& operate)
    {
        // The callback captures operate by reference, which holds because operate outlives
        // w.run().
        modalAnswers.setAnswer([&](QWidget&) { operate(); });
        w.run();
        // Cleared so a later modal window in the same test is not operated by this callback.
        modalAnswers.setAnswer({});
    }

    fakes::FakePlatform fake;
    AppState state;
    SetupWindowHost host;
    // Tests that run several windows in a loop reset this before each run.
    int returns = 0;
    // setAnswer({}) removes the callback, and every test that sets one clears it again after its
    // run.
    testsupport::ModalAnswers modalAnswers;
};

// Building the window reads every setting into its value label without any click.
TEST_F(SetupWindows, LoadFillsEveryValueLabel)
{
    Settings& s = state.settings;
    s.DisplayMode = 3;
    s.SpeedController = 21;
    s.TurboScroll = 1;
    s.CCActive = 1;
    s.CCPort = 3;
    s.CCSpeed = 10;
    s.CCParity = 2;
    s.CCDataBits = 4;
    s.CCStopBits = 2;
    s.MaxSpeedFactor = 2.5;
    Form8 w(fake.platform, state, host);
    EXPECT_EQ(w.Label3->text(), "1.0");
    EXPECT_EQ(w.Label7->text(), "Auto Looping Off");
    EXPECT_EQ(w.Label11->text(), "Display With Controls");
    EXPECT_EQ(w.Label15->text(), "Start At First Line");
    EXPECT_EQ(w.Label19->text(), "Turbo On, Rougher Scroll");
    EXPECT_EQ(w.Label23->text(), "Split Range (Recommended)");
    EXPECT_EQ(w.Label27->text(), "RF Wireless Controller");
    EXPECT_EQ(w.Label31->text(), "Two Displays, Mirrored L-R");
    // Loading rewrites display mode 3 as 4, and the label shows the two-display mirrored mode.
    EXPECT_EQ(s.DisplayMode, 4);
    EXPECT_EQ(w.Label33->text(), "Timed Display Off");
    // The closed-caption label turns port 3, speed 10, parity 2, data bits 4 and stop bits 2 into
    // COM 3, 115200, e, 8 and 1.5.
    EXPECT_EQ(w.Label39->text(), "On: COM 3, 115200, e, 8, 1.5");
    EXPECT_EQ(w.Label43->text(), "2.5");
    EXPECT_EQ(w.captionLabels[2]->text(), " Current Setting: ");
    // The window keeps this pixel size whatever the screen density, as
    // FixedPixelPlacesAndScaledFonts also checks.
    EXPECT_EQ(w.size(), QSize(613, 550));
}

// Each click writes its setting at once, not at Exit, and refreshes its label.
TEST_F(SetupWindows, ClicksChangeSettingsAtOnce)
{
    Settings& s = state.settings;
    s.LineSpacingIndex = 25;
    Form8 w(fake.platform, state, host);
    // Spacing index 25 goes to 26 on one SetLineSpacing2 click. Two SetLineSpacing1 clicks then
    // take it to 24, shown as ".98": one index step is a hundredth in the label, and the label
    // drops the leading zero.
    click(w.SetLineSpacing2);
    EXPECT_EQ(s.LineSpacingIndex, 26);
    EXPECT_EQ(w.Label3->text(), "1.0");
    click(w.SetLineSpacing1);
    click(w.SetLineSpacing1);
    EXPECT_EQ(w.Label3->text(), ".98");
    click(w.Mirrordisplay);
    EXPECT_EQ(w.Label31->text(), "One Display, Mirrored L-R");
    click(w.FullScreenMode);
    EXPECT_EQ(s.FullScreenMode, 1);
    EXPECT_EQ(w.Label11->text(), "Display Full Screen");
    click(w.FirstDisplayLine);
    EXPECT_EQ(w.Label15->text(), "Start At Current Line");
    click(w.AutomaticLooping);
    EXPECT_EQ(s.AutoLoop, 1);
    click(w.ScrollSpeedControl);
    EXPECT_EQ(w.Label23->text(), "Full Range");
    click(w.TimedDisplay);
    EXPECT_EQ(w.Label33->text(), "Timed Display On");
    // The speed factor starts at the fixture's 1. One DelayMore gives 1.1, and two DelayLess then
    // give 0.9, a step of 0.1 each way.
    click(w.DelayMore);
    EXPECT_EQ(w.Label43->text(), "1.1");
    click(w.DelayLess);
    click(w.DelayLess);
    EXPECT_EQ(s.MaxSpeedFactor, 0.9);
}

// Sizes and places are in pixels and do not change with TwipsPerPixelX; only the fonts scale. From
// 15 to 12 twips the label font goes from 12 to 9.6, which is 12 × 12/15. The whole-point button
// font goes from 11 to 9, the nearest whole number to 8.8.
TEST_F(SetupWindows, FixedPixelPlacesAndScaledFonts)
{
    for (auto [tpp, buttonPoints, labelPoints] : {std::tuple{15.0, 11, 12.0}, std::tuple{12.0, 9, 9.6}}) {
        state.screen.TwipsPerPixelX = tpp;
        Form8 w(fake.platform, state, host);
        EXPECT_EQ(w.size(), QSize(613, 550));
        EXPECT_EQ(w.SetDisplayDefaults->geometry(), QRect(15, 68, 201, 36));
        EXPECT_EQ(w.DelayLess->geometry(), QRect(15, 464, 100, 36));
        EXPECT_EQ(w.DelayMore->geometry(), QRect(115, 464, 101, 36));
        EXPECT_EQ(w.ExitButton->geometry(), QRect(15, 500, 201, 36));
        EXPECT_EQ(w.Label43->geometry(), QRect(364, 474, 261, 25));
        for (vexel::VexelButton* b : w.buttons())
            EXPECT_EQ(b->control().FontSize(), buttonPoints);
        EXPECT_DOUBLE_EQ(w.Label3->font().pointSizeF(), labelPoints);
    }
}

// An 8-bit colour depth gives every setup button the soft bevel, and 24 bits gives none of them.
TEST_F(SetupWindows, LowColourScreensGetTheFlatLook)
{
    state.screen.ColorDepth = 8;
    Form8 low(fake.platform, state, host);
    for (vexel::VexelButton* b : low.buttons())
        EXPECT_TRUE(b->control().SoftBevel());
    state.screen.ColorDepth = 24;
    Form8 high(fake.platform, state, host);
    for (vexel::VexelButton* b : high.buttons())
        EXPECT_FALSE(b->control().SoftBevel());
}

TEST_F(SetupWindows, LowColourLookInTheOtherWindows)
{
    state.screen.ColorDepth = 8;
    Form3 f3(fake.platform, state);
    for (vexel::VexelButton* b : f3.leftColumn())
        EXPECT_TRUE(b->control().SoftBevel());
    EXPECT_TRUE(f3.Vexel2->control().SoftBevel());
    Form12 f12(fake.platform, state, host.editorFontNames, host.editorFontSizes);
    EXPECT_TRUE(f12.Save->control().SoftBevel());
    EXPECT_TRUE(f12.ExitButton->control().SoftBevel());
    EXPECT_FALSE(f12.SC1->control().SoftBevel()) << "colour buttons keep their look";
    EXPECT_FALSE(f12.TC[7]->control().SoftBevel());
    Form30 f30(fake.platform, state);
    EXPECT_TRUE(f30.CCActiveButton->control().SoftBevel());
    EXPECT_TRUE(f30.codeButtons[4]->control().SoftBevel());
    EXPECT_TRUE(f30.ExitButton->control().SoftBevel());
    EXPECT_FALSE(f30.SaveCode[0]->control().SoftBevel()) << "the Save buttons keep their look";
}

// Runs setup through showSetupWindow twice: once closed with Exit and once with Esc sent to the
// TimedDisplay button.
TEST_F(SetupWindows, ExitAndEscEndTheSetupCommandsWait)
{
    for (bool escape : {false, true}) {
        // Starting from 5 shows that opening resets DialogDone to 0 and closing sets it to 1.
        state.dialog.DialogDone = 5;
        returns = 0;
        bool openedWithZero = false;
        modalAnswers.setAnswer([&](QWidget& window) {
            auto& w = static_cast<Form8&>(window);
            openedWithZero = state.dialog.DialogDone == 0;
            // Esc reaches the focused button but must close the window without pressing it, which
            // the TimedDisplay check after the run confirms.
            if (escape)
                QTest::keyClick(w.TimedDisplay, Qt::Key_Escape);
            else
                click(w.ExitButton);
            // The close has already happened while the callback is still running, before the modal
            // run returns.
            EXPECT_TRUE(w.closed());
            EXPECT_FALSE(w.isVisible());
        });
        showSetupWindow(fake.platform, state, host);
        EXPECT_TRUE(openedWithZero);
        EXPECT_EQ(state.dialog.DialogDone, 1);
        EXPECT_EQ(returns, 1);
        EXPECT_EQ(state.settings.TimedDisplay, 0) << "Esc reached the window, not the button";
    }
}

// While the controller window is up, SpeedController reads 0. The pick, or Exit, then sets the
// controller type and HandControllerInUse, and the setup label follows them.
TEST_F(SetupWindows, ControllerChoiceShowsInTheSetupWindow)
{
    // Each case gives the answer, the label words, SpeedController and HandControllerInUse. Exit
    // puts back the 10 held before opening.
    const std::tuple<const char*, const char*, int, int> cases[] = {
        {"rf", "RF Wireless Controller", 21, 1},
        {"none", "No Speed Controller", 11, 0},
        {"exit", "Foot Controller", 10, 0},
    };
    for (auto [answer, words, type, hand] : cases) {
        state.settings.SpeedController = 10;
        Form8 w(fake.platform, state, host);
        // Stays -1 if the callback never ran.
        double whileOpen = -1;
        // The answer is copied into a std::string so the comparisons below compare text, not
        // pointers.
        modalAnswers.setAnswer([&, answer = std::string(answer)](QWidget& window) {
            auto& f3 = static_cast<Form3&>(window);
            whileOpen = state.settings.SpeedController;
            if (answer == "rf")
                click(f3.UseRFController);
            else if (answer == "none")
                click(f3.NoHandController);
            else
                click(f3.ExitButton);
        });
        click(w.ConfigureController);
        EXPECT_EQ(whileOpen, 0);
        EXPECT_EQ(state.settings.SpeedController, type) << answer;
        EXPECT_EQ(w.Label27->text(), QString::fromLatin1(words));
        EXPECT_EQ(state.settings.HandControllerInUse, hand);
    }
}

// Qt drops a window manager's close of the setup window while a window opened
// from it is up: the close waits for that window, then ends the setup window
// as Exit does, after the child's own answer took effect.
TEST_F(SetupWindows, AnOutsideCloseIsAnsweredWhenTheWindowOpenedFromSetupCloses)
{
    // Each entry names a window reached from setup, a member pointer to the Form8 button that
    // opens it, and how that window is left.
    const struct {
        const char* name;
        vexel::VexelButton* Form8::*opener;
        std::function<void(QWidget&)> leave;
    } children[] = {
        {"controller", &Form8::ConfigureController, [](QWidget& c) { click(static_cast<Form3&>(c).UseRFController); }},
        {"editor defaults", &Form8::SetDisplayDefaults, [](QWidget& c) { click(static_cast<Form12&>(c).ExitButton); }},
        {"closed captions", &Form8::CCSetup, [](QWidget& c) { click(static_cast<Form30&>(c).ExitButton); }},
    };
    // Set once for the whole loop: only the controller entry changes it, to 21, and the checks
    // after the loop expect that to survive the two later entries.
    state.settings.SpeedController = 10;
    for (const auto& child : children) {
        SCOPED_TRACE(child.name);
        state.dialog.DialogDone = 0;
        returns = 0;
        Form8 w(fake.platform, state, host);
        // showModal does not block, so the code below can open a child by clicking while setup is
        // up.
        w.showModal();
        bool taken = false;
        bool setupStayed = false;
        // The callback also fires for the setup window itself, which is let through. For the
        // child, a window-manager close is offered to setup and posted events are delivered. Setup
        // must still be up with DialogDone 0 before the child is left.
        modalAnswers.setAnswer([&](QWidget& window) {
            if (&window == &w)
                return;
            taken = testsupport::offerWindowManagerClose(w);
            QCoreApplication::sendPostedEvents(); // the request is heard while the child is up
            setupStayed = w.isVisible() && state.dialog.DialogDone == 0;
            child.leave(window);
        });
        // Dereferences the member pointer to press this entry's opener.
        click(w.*child.opener);
        modalAnswers.setAnswer({});
        EXPECT_TRUE(taken);
        EXPECT_TRUE(setupStayed) << "not closed under its child";
        // Once the child is gone, the waiting close ends setup as Exit does: closed, hidden,
        // DialogDone 1 and one return.
        EXPECT_TRUE(w.closed());
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(state.dialog.DialogDone, 1);
        EXPECT_EQ(returns, 1);
    }
    EXPECT_EQ(state.settings.SpeedController, 21);
    EXPECT_EQ(state.settings.HandControllerInUse, 1);
}

// List picks in Form3's jog panel reach the settings only through Save; Esc and Cancel leave them
// as they were.
TEST_F(SetupWindows, JogPanelSaveEscAndCancel)
{
    Settings& s = state.settings;
    s.ShuttleButton2Action = 0;
    s.SpeedController = 20;
    {
        Form3 w(fake.platform, state);
        // A ShuttleButton2Action of 0 becomes 4 at load, and its list shows row 3, so a row is one
        // less than its action.
        EXPECT_EQ(s.ShuttleButton2Action, 4) << "default at load";
        EXPECT_EQ(w.Button[1]->currentRow(), 3);
        runAnswered(w, [&] {
            click(w.ShuttleXpress);
            for (vexel::VexelButton* b : w.leftColumn())
                EXPECT_FALSE(b->isVisibleTo(&w));
            EXPECT_EQ(w.Picture3->y(), 93);
            w.Button[0]->setCurrentRow(0);
            // Esc with the panel open leaves the whole window.
            QTest::keyClick(w.Button[0], Qt::Key_Escape);
        });
        EXPECT_EQ(s.SpeedController, 20);
        EXPECT_EQ(s.ShuttleButton1Action, 5);
        EXPECT_EQ(s.ShuttleButton2Action, 4) << "the default stays after Exit";
    }
    {
        Form3 w(fake.platform, state);
        runAnswered(w, [&] {
            click(w.ShuttleXpress);
            w.Button[0]->setCurrentRow(6);
            click(w.Vexel1); // Cancel: settings back, the list keeps its pick
            EXPECT_EQ(s.ShuttleButton1Action, 5);
            EXPECT_TRUE(w.ShuttleXpress->isVisibleTo(&w));
            click(w.ShuttleXpress);
            EXPECT_EQ(w.Button[0]->currentRow(), 6);
            click(w.Vexel2); // Save ends the window as "no controller"
        });
        // Row 6, kept through Cancel and reopening, is saved as action 7, row plus one as at load.
        // The same Save sets SpeedController to 11 and ControllerButton1Action to 0.
        EXPECT_EQ(s.ShuttleButton1Action, 7);
        EXPECT_EQ(s.SpeedController, 11);
        EXPECT_EQ(s.ControllerButton1Action, 0);
    }
}

// The open jog panel covers the instructions of the window's right half:
// nothing of them shows in the strip beside it.
TEST_F(SetupWindows, TheOpenJogPanelLeavesNoInstructionTextBesideIt)
{
    Form3 w(fake.platform, state);
    // Counts the pixels of a fresh grab that differ from the (224, 224, 224) background, within
    // the inclusive rectangle.
    auto inkIn = [&](const QRect& area) {
        const QImage image = w.grab().toImage();
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += QColor(image.pixel(x, y)) != QColor(224, 224, 224);
        return ink;
    };
    // The region holds text before the panel opens, so the zero count afterwards does not come
    // from an empty area.
    EXPECT_GT(inkIn(QRect(290, 140, 299, 300)), 1000) << "the instructions beside the closed panel's buttons";
    click(w.ShuttleXpress);
    // The panel ends at x 588, so the strip starts at x 589 and is 634 − 588 − 1 = 45 wide,
    // running through x 633 over the panel's 345 rows.
    const QRect panel = w.Picture3->geometry();
    ASSERT_EQ(panel, QRect(32, 93, 557, 345));
    // From the panel's right edge to the end of the background artwork.
    EXPECT_EQ(inkIn(QRect(panel.right() + 1, panel.top(), 634 - panel.right() - 1, panel.height())), 0);
}

// The option widgets sit at y 480 or below, out of view, yet clicks still store actions: option 8
// of the first list gives 10, and option 3 of the second gives 3.
TEST_F(SetupWindows, HiddenPanelOptionsWriteTheGenericButtonCodes)
{
    Form3 w(fake.platform, state);
    EXPECT_GE(w.button1Options[0]->parentWidget()->y(), 480) << "below the visible area";
    w.button1Options[8]->click();
    w.button2Options[3]->click();
    EXPECT_EQ(state.settings.ControllerButton1Action, 10);
    EXPECT_EQ(state.settings.ControllerButton2Action, 3);
}

// At 12 twips per pixel, checks fractional and whole-point font sizes together with pixel places.
TEST_F(SetupWindows, ControllerFontsOnATwelveTwipScreen)
{
    state.screen.TwipsPerPixelX = 12;
    Form3 w(fake.platform, state);
    EXPECT_EQ(w.ShuttleXpress->control().FontSize(), 10);
    EXPECT_EQ(w.SaveSettings->control().FontSize(), 11);
    EXPECT_DOUBLE_EQ(w.button1Options[0]->font().pointSizeF(), 8);
    EXPECT_DOUBLE_EQ(w.Button[0]->font().pointSizeF(), 6.4);
    EXPECT_EQ(w.NoHandController->geometry(), QRect(24, 309, 245, 41));
    EXPECT_EQ(w.ExitButton->y(), 350);
}

// Form12 changes only its preview until Save; Exit or Esc leave every setting equal to the copy
// taken first.
TEST_F(SetupWindows, EditorDefaultsStoredOnlyBySave)
{
    const Settings before = state.settings;
    auto tryAll = [&](Form12& w) {
        EXPECT_EQ(w.Combo1->currentText(), "Arial");
        EXPECT_EQ(w.Combo2->currentText(), "26");
        EXPECT_EQ(w.Combo1->itemText(0), "Arial") << "sorted";
        // At PrompterWidth 12 the preview is 321 pixels wide.
        EXPECT_DOUBLE_EQ(w.previewGeometry().width(), 321) << "width 12: as wide as the slider";
        EXPECT_EQ(w.Text1->palette().color(QPalette::Base), QColor(Qt::black));
        EXPECT_EQ(w.Text1->palette().color(QPalette::Text), QColor(Qt::white));
        click(w.TC[1]);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is emitted here to run the window's handler.
        w.Combo1->setCurrentIndex(2);
        emit w.Combo1->activated(2);
        // Moving the slider from 12 to 320 narrows the preview by 138.6, which is (320 − 12) ×
        // 0.45.
        w.HScroll1->setValue(320);
        EXPECT_DOUBLE_EQ(w.previewGeometry().width(), 321 - 138.6);
        EXPECT_EQ(w.Text1->palette().color(QPalette::Text), QColor(0, 0, 255));
    };
    for (bool escape : {false, true}) {
        Form12 w(fake.platform, state, host.editorFontNames, host.editorFontSizes);
        runAnswered(w, [&] {
            tryAll(w);
            if (escape)
                QTest::keyClick(w.Combo2, Qt::Key_Escape);
            else
                click(w.ExitButton);
        });
        EXPECT_EQ(state.settings, before);
    }
    // After Save the stored values are the colour, index 2 of the sorted font list and width 320,
    // while the size and screen colour keep their values.
    Form12 w(fake.platform, state, host.editorFontNames, host.editorFontSizes);
    runAnswered(w, [&] {
        tryAll(w);
        click(w.Save);
    });
    // 0xFF0000 is the stored form expected for the colour the preview shows as (0, 0, 255).
    EXPECT_EQ(state.settings.TextColor, 0xFF0000);
    EXPECT_EQ(state.settings.EditorFontName, "Liberation Serif");
    EXPECT_EQ(state.settings.EditorFontSize, 26);
    EXPECT_EQ(state.settings.PrompterWidth, 320);
    EXPECT_EQ(state.settings.ScreenColor, 0);
}

TEST_F(SetupWindows, EditorDefaultsWidthSliderFollowsTheMouse)
{
    Form12 w(fake.platform, state, host.editorFontNames, host.editorFontSizes);
    runAnswered(w, [&] {
        testsupport::expectClicksMoveTheThumbTheirWay(*w.HScroll1, 320, 12);
        // Esc leaves after the slider check, so nothing is stored.
        QTest::keyClick(w.Combo2, Qt::Key_Escape);
    });
}

// Values that the lists and the slider cannot show leave nothing selected. The slider sits at its
// 320 end, and Save keeps the stored values rather than the shown ones.
TEST_F(SetupWindows, EditorDefaultsKeepAFontTheListsDoNotOffer)
{
    state.settings.EditorFontName = "No Such Font";
    state.settings.EditorFontSize = 72;
    state.settings.PrompterWidth = 500;
    Form12 w(fake.platform, state, host.editorFontNames, host.editorFontSizes);
    runAnswered(w, [&] {
        EXPECT_EQ(w.Combo1->currentIndex(), -1);
        EXPECT_EQ(w.Combo2->currentIndex(), -1);
        EXPECT_EQ(w.HScroll1->value(), 320) << "the slider shows its nearest end";
        EXPECT_EQ(w.focusWidget(), w.Save);
        click(w.Save);
    });
    EXPECT_EQ(state.settings.EditorFontName, "No Such Font");
    EXPECT_EQ(state.settings.EditorFontSize, 72);
    EXPECT_EQ(state.settings.PrompterWidth, 500) << "a width the slider cannot show is kept";
}

TEST_F(SetupWindows, EditorDefaultsFromTheSetupWindow)
{
    Form8 w(fake.platform, state, host);
    modalAnswers.setAnswer([&](QWidget& window) { click(static_cast<Form12&>(window).Save); });
    // Changed after setup is built but before the click, so the editor-defaults window reads the
    // settings when it opens.
    state.settings.PrompterWidth = 100;
    click(w.SetDisplayDefaults);
    EXPECT_EQ(state.settings.PrompterWidth, 100) << "Save without changes stores the same width";
}

// Form30 turns CCFlow 7 into 4 when it opens, and it shows a stored code exactly as stored.
TEST_F(SetupWindows, ClosedCaptionWindowFromTheSetupWindow)
{
    Settings& s = state.settings;
    s.CCFlow = 7;
    s.CCStartCode = "^B";
    Form8 w(fake.platform, state, host);
    EXPECT_EQ(w.Label39->text(), "Off");
    modalAnswers.setAnswer([&](QWidget& window) {
        auto& f = static_cast<Form30&>(window);
        EXPECT_EQ(f.height(), 550);
        EXPECT_EQ(f.Label3->text(), "Off");
        EXPECT_EQ(f.listLabels[0]->text(), "COM 1:");
        EXPECT_EQ(f.listLabels[5]->text(), "RTS + Xon/Xoff");
        EXPECT_EQ(s.CCFlow, 4);
        EXPECT_EQ(f.codeLabels[0]->text(), "^B");
        // An unsaved edit is dropped by another button.
        click(f.codeButtons[0]);
        EXPECT_TRUE(f.Text[0]->isVisibleTo(&f));
        f.Text[0]->setText("typed");
        click(f.listButtons[1]);
        EXPECT_FALSE(f.Text[0]->isVisibleTo(&f));
        EXPECT_EQ(s.CCStartCode, "^B");
        // The listButtons[1] click that dropped the edit also set the speed to the one labelled
        // 300.
        EXPECT_EQ(f.listLabels[1]->text(), "300");
        // A saved one is stored as typed.
        click(f.codeButtons[4]);
        f.Text[4]->setText("^M");
        click(f.SaveCode[4]);
        EXPECT_EQ(f.codeLabels[4]->text(), "^M");
        // Turning captions on and stepping the port with listButtons[0] gives the setup label "On:
        // COM 2, 300, n, 5, 1" once Exit returns.
        click(f.CCActiveButton);
        click(f.listButtons[0]);
        click(f.ExitButton);
    });
    click(w.CCSetup);
    EXPECT_EQ(s.CCResetCode, "^M");
    EXPECT_EQ(w.Label39->text(), "On: COM 2, 300, n, 5, 1");
}

} // namespace
} // namespace orvello
