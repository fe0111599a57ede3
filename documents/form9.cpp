#include "documents/form9.h"

#include "platform/numbers.h"
#include "platform/system/platform_services.h"
#include "platform/system/printer.h"
#include "button_design/button_design.h"

#include <exception>

namespace documents {

Form9::Form9(platform::Platform& platform)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    resize(430, 319); // the stored 6450 × 4785 twips
    platform::centreOnDialogArea(*this, platform.screens);
}

PrinterChoiceCommand::PrinterChoiceCommand(platform::Platform& platform, orvello::AppState& state,
                                           platform::Printer& printer)
    : platform_(platform)
    , state_(state)
    , printer_(printer)
{
}

PrinterChoiceCommand::~PrinterChoiceCommand() = default;

void PrinterChoiceCommand::SelectPrinter_Click()
{
    if (!form9_)
        form9_ = std::make_unique<Form9>(platform_);
    // Sized by the horizontal twips per pixel for both sides, as the window
    // was designed, then centred again: the dialog opens over its middle.
    const double tppX = state_.screen.TwipsPerPixelX > 0 ? state_.screen.TwipsPerPixelX : 15;
    const double tppY = state_.screen.TwipsPerPixelY > 0 ? state_.screen.TwipsPerPixelY : 15;
    const double k = tppX / 15;
    form9_->resize(int(platform::nearestInt(k * 8192 / tppX)), int(platform::nearestInt(k * 6105 / tppY)));
    platform::centreOnDialogArea(*form9_, platform_.screens);
    try {
        platform::PrinterChoice choice = printer_.choice();
        if (platform_.dialogs.choosePrinter(choice, form9_.get()))
            printer_.setChoice(choice);
    } catch (const std::exception&) {
        // A failing dialog is ignored like a cancelled one.
    }
}

} // namespace documents
