#pragma once

// "Printing Options": the modal window the print command opens. Its answer
// goes to PrintCommand, its options to PrintFont, PrintPlacement and
// PrintLineNumbers; every opening starts from Arial 14, left half, no line
// numbers. "Select Printer" opens the printer set-up and keeps it open.

#include "shared_state/shared_state.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QRadioButton;

namespace platform {
struct Platform;
class BlockedCloseRequests;
} // namespace platform

namespace vexel {
class VexelButton;
}

namespace documents {

class PrinterChoiceCommand;

class Form13 : public QWidget {
    Q_OBJECT
public:
    // Loading the window resets the options (and PrintCommand to 0).
    Form13(platform::Platform& platform, orvello::AppState& state, PrinterChoiceCommand& printerChoice,
           QWidget* owner = nullptr);
    ~Form13() override;

    // Shows the window modally until one answer unloads it.
    void run();

    vexel::VexelButton* StoryRundown = nullptr;
    vexel::VexelButton* PrintAll = nullptr;
    vexel::VexelButton* SelectPrinter = nullptr;
    vexel::VexelButton* Cancel = nullptr;
    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QFrame* Frame3 = nullptr;
    QRadioButton *Option1 = nullptr, *Option2 = nullptr, *Option3 = nullptr, *Option4 = nullptr,
                 *Option5 = nullptr;
    QCheckBox* Check1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void unload();
    void selectPrinter();

    platform::Platform& platform_;
    orvello::AppState& state_;
    PrinterChoiceCommand& printerChoice_;
    bool unloaded_ = false;
    std::unique_ptr<platform::BlockedCloseRequests> blockedCloses_;
    bool closeWaiting_ = false; // closed from outside while the printer choice was open
};

} // namespace documents
