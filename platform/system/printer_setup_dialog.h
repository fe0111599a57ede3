#pragma once

#include "platform/system/printer.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QRadioButton;

namespace platform {

// The printer set-up dialog: the system's printers and the PDF printer,
// the paper sizes of the selected printer, and the orientation.
class PrinterSetupDialog final : public QDialog {
public:
    PrinterSetupDialog(const PrinterChoice& start, const SystemPrinters& printers, QWidget* parent = nullptr);

    PrinterChoice chosen() const;

    QComboBox* printers = nullptr;
    QComboBox* paperSizes = nullptr;
    QRadioButton* portrait = nullptr;
    QRadioButton* landscape = nullptr;
    QLabel* pdfNote = nullptr;

private:
    void fillPaperSizes(const QPageSize& keep);
};

} // namespace platform
