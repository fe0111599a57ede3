/*
 * Tests the printing options window as the print command uses it: each test sets PrintCommand to
 * 1, opens the window, plays a script on it inside its modal loop, and then reads what the window
 * left behind. That is the command chosen and the font, placement and line-number settings in the
 * shared AppState, and the printer's choice. The fake platform stands in for the desktop and its
 * dialogs, and its pump's pass limit makes a window that no script closes fail instead of
 * blocking.
 */
#include "documents/form13.h"

#include "documents/form9.h"
#include "documents/print_command.h"
#include "platform/system/printer.h"
#include "tests/support/fake_platform.h"
#include "tests/support/modal_answers.h"
#include "tests/support/window_manager_close.h"
#include "vexel/vexel_button.h"

#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace documents;

namespace {

class Form13Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCursor::setPos(3000, 3000);
        fake.eventPump.setPassLimit(1000); // an unanswered window fails, not hangs
        // Passes of the fake pump also deliver Qt's own events, so the clicks and keys a script
        // sends reach the window's widgets.
        fake.eventPump.deliverQtEvents(true);
    }
    // Opens the window as the print command does and plays `operate` on it.
    void open(const std::function<void(Form13&)>& operate)
    {
        // The window starts from the 1 the print command leaves there; closing or cancelling turns
        // it to 0, PrintAll to 2 and StoryRundown to kStoryRundown.
        state.dialog.PrintCommand = 1;
        Form13 w(fake.platform, state, printerChoice);
        // The answer plays the script on w once the window shows; it lives across run(), so the
        // script acts inside the window's own loop.
        const testsupport::ModalAnswers answers([&](QWidget&) { operate(w); });
        // Returns only when the window has closed, so every script ends by closing it, with a
        // button, Esc or close().
        w.run();
        EXPECT_FALSE(w.isVisible());
    }
    // A real left click at (20, 10), inside the button, goes through the button's own mouse
    // handling.
    static void click(vexel::VexelButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10)); }

    fakes::FakePlatform fake;
    orvello::AppState state;
    platform::QtPrinter printer;
    PrinterChoiceCommand printerChoice{fake.platform, state, printer};
};

} // namespace

TEST_F(Form13Test, ButtonsStackFromThePanelsTop)
{
    open([](Form13& w) {
        EXPECT_EQ(w.windowTitle(), "Printing Options");
        EXPECT_EQ(w.StoryRundown->y(), w.Frame1->y());
        EXPECT_EQ(w.PrintAll->y(), w.StoryRundown->y() + w.StoryRundown->height());
        EXPECT_EQ(w.SelectPrinter->y(), w.PrintAll->y() + w.PrintAll->height());
        EXPECT_EQ(w.Cancel->y(), w.SelectPrinter->y() + w.SelectPrinter->height());
        EXPECT_EQ(w.size(), QSize(512, 236));
        w.close();
    });
    EXPECT_EQ(state.dialog.PrintCommand, 0); // closed: counts as cancel
}

TEST_F(Form13Test, EveryOpeningStartsFromArialLeftHalfNoNumbers)
{
    open([&](Form13& w) {
        // An option writes its setting at once, before any button is pressed: Option1 gives
        // PrintFont 0, Option3 PrintPlacement 0 and Check1 a non-zero PrintLineNumbers.
        w.Option1->click();
        w.Option3->click();
        w.Check1->click();
        EXPECT_EQ(state.settings.PrintFont, 0);
        EXPECT_EQ(state.settings.PrintPlacement, 0);
        EXPECT_NE(state.settings.PrintLineNumbers, 0);
        click(w.PrintAll);
    });
    EXPECT_EQ(state.dialog.PrintCommand, 2);
    EXPECT_EQ(state.settings.PrintFont, 0);
    // Whatever the last opening chose, the window opens on Option2, Option4 and no line numbers,
    // writes 1, 1 and 0 to the settings, and turns PrintCommand from 1 to 0 while it shows.
    open([&](Form13& w) {
        EXPECT_TRUE(w.Option2->isChecked());
        EXPECT_TRUE(w.Option4->isChecked());
        EXPECT_FALSE(w.Check1->isChecked());
        EXPECT_EQ(state.settings.PrintFont, 1);
        EXPECT_EQ(state.settings.PrintPlacement, 1);
        EXPECT_EQ(state.settings.PrintLineNumbers, 0);
        EXPECT_EQ(state.dialog.PrintCommand, 0);
        w.Option5->click();
        click(w.StoryRundown);
    });
    EXPECT_EQ(state.dialog.PrintCommand, kStoryRundown);
    EXPECT_EQ(state.settings.PrintPlacement, kFullPage);
}

TEST_F(Form13Test, CancelClearsLineNumbersEscKeepsThem)
{
    open([&](Form13& w) {
        w.Check1->click();
        // Cancel clears the line numbers set just before it.
        click(w.Cancel);
    });
    EXPECT_EQ(state.dialog.PrintCommand, 0);
    EXPECT_EQ(state.settings.PrintLineNumbers, 0);
    open([&](Form13& w) {
        w.Check1->click();
        // Esc sent to an option button also closes the window as a cancel, but keeps the line
        // numbers.
        QTest::keyClick(w.Option1, Qt::Key_Escape);
    });
    EXPECT_EQ(state.dialog.PrintCommand, 0);
    EXPECT_NE(state.settings.PrintLineNumbers, 0);
}

TEST_F(Form13Test, SelectPrinterKeepsTheWindowAndItsOptions)
{
    fake.dialogs.choosePrinterAs([](platform::PrinterChoice& c) {
        c.printerName = "Office";
        c.orientation = QPageLayout::Landscape;
    });
    open([&](Form13& w) {
        w.Option1->click();
        click(w.SelectPrinter); // confirmed
        click(w.SelectPrinter); // cancelled
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.Option1->isChecked());
        EXPECT_EQ(state.settings.PrintFont, 0);
        click(w.PrintAll);
    });
    // Both clicks open the printer dialog; only the confirmed one changes the printer's choice,
    // and neither shows a message.
    EXPECT_EQ(fake.dialogs.printerDialogs(), 2);
    EXPECT_EQ(printer.choice().printerName, "Office");
    EXPECT_EQ(printer.choice().orientation, QPageLayout::Landscape);
    EXPECT_TRUE(fake.dialogs.asked().empty());
}

// Qt drops a window manager's close of the window while the printer choice is
// open over it: the close waits for the choice, which is kept, and then
// counts as cancel, as the close of a free window does.
TEST_F(Form13Test, AnOutsideCloseIsAnsweredWhenThePrinterChoiceCloses)
{
    Form13* form = nullptr;
    bool taken = false;
    bool stayed = false;
    fake.dialogs.choosePrinterAs([&](platform::PrinterChoice& c) {
        QWidget dialog; // the printer dialog, modal over the window
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        // Offered while the application-modal widget blocks the form; taken says whether the form
        // accepted the close, stayed whether the form was still visible once the posted events
        // were delivered.
        taken = testsupport::offerWindowManagerClose(*form);
        QCoreApplication::sendPostedEvents();
        stayed = form->isVisible();
        c.printerName = "Office";
    });
    open([&](Form13& w) {
        form = &w;
        w.Option1->click();
        click(w.SelectPrinter);
        EXPECT_FALSE(w.isVisible()) << "closed once the choice closed";
    });
    EXPECT_TRUE(taken);
    EXPECT_TRUE(stayed) << "not closed under the printer choice";
    EXPECT_EQ(printer.choice().printerName, "Office");
    EXPECT_EQ(state.dialog.PrintCommand, 0);
}

TEST_F(Form13Test, Form9IsLoadedOnceStaysHiddenAndCentresTheDialog)
{
    fake.screens.setMonitors({{0, 0, 1920, 1080}});
    EXPECT_EQ(printerChoice.form9(), nullptr);
    const platform::PrinterChoice before = printer.choice();
    printerChoice.SelectPrinter_Click(); // cancelled: nothing changes, nothing is said
    Form9* form9 = printerChoice.form9();
    ASSERT_NE(form9, nullptr);
    EXPECT_EQ(fake.dialogs.printerDialogParent(), form9);
    EXPECT_FALSE(form9->isVisible());
    EXPECT_EQ(form9->size(), QSize(546, 407));
    EXPECT_EQ(form9->geometry().center(), QRect(0, 0, 1920, 1080).center());
    EXPECT_TRUE(printer.choice() == before);
    EXPECT_TRUE(fake.dialogs.asked().empty());

    // Moved off centre, so that the check below shows the next printer choice centres it again.
    form9->move(0, 0);
    fake.dialogs.choosePrinterAs([](platform::PrinterChoice& c) { c.pdfFile = true; });
    open([&](Form13& w) {
        click(w.SelectPrinter);
        click(w.Cancel);
    });
    EXPECT_EQ(printerChoice.form9(), form9);
    EXPECT_EQ(form9->geometry().center(), QRect(0, 0, 1920, 1080).center());
    EXPECT_FALSE(form9->isVisible());
    EXPECT_TRUE(printer.choice().pdfFile);
}
