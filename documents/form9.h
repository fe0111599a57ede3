#pragma once

// The printer choice of the File menu and of the printing options window.
// Form9 is the hidden holder of the printer set-up dialog: it is never shown
// and only places the dialog, centred on the screen.

#include "shared_state/shared_state.h"

#include <QWidget>

#include <memory>

namespace platform {
struct Platform;
class Printer;
} // namespace platform

namespace documents {

class Form9 : public QWidget {
public:
    // Loading centres it on the screen.
    explicit Form9(platform::Platform& platform);
};

// Both Select Printer commands run these steps: a confirmed choice is the
// printer every later print uses; a cancelled or failed dialog changes
// nothing and says nothing.
class PrinterChoiceCommand {
public:
    PrinterChoiceCommand(platform::Platform& platform, orvello::AppState& state, platform::Printer& printer);
    ~PrinterChoiceCommand();
    PrinterChoiceCommand(const PrinterChoiceCommand&) = delete;
    PrinterChoiceCommand& operator=(const PrinterChoiceCommand&) = delete;

    void SelectPrinter_Click();

    // Null until the first choice loads it; it stays loaded from then on.
    Form9* form9() const { return form9_.get(); }

private:
    platform::Platform& platform_;
    orvello::AppState& state_;
    platform::Printer& printer_;
    std::unique_ptr<Form9> form9_;
};

} // namespace documents
