/*
 * Builds a modal set-up dialog. The printer list shows each system printer with its name as item
 * data, then the PDF printer with empty data, and empty data means the PDF printer everywhere.
 * Selecting another printer refills the paper sizes with that printer's own, keeping the current
 * size where it is offered. chosen() reads the printer, paper size and orientation back into a
 * PrinterChoice.
 */
#include "platform/system/printer_setup_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {

// Paper sizes offered where a printer names none (the PDF printer).
const QPageSize::PageSizeId kCommonSizes[] = {QPageSize::A4,     QPageSize::A5,    QPageSize::A3,
                                              QPageSize::Letter, QPageSize::Legal, QPageSize::Executive};

} // namespace

PrinterSetupDialog::PrinterSetupDialog(const PrinterChoice& start, const SystemPrinters& list, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print Setup"));
    setModal(true);
    printers = new QComboBox(this);
    for (const QString& name : list.names)
        printers->addItem(name, name);
    printers->addItem(QString::fromUtf8(kPdfPrinterName), QString());
    // A printer removed since it was chosen shows the default one.
    PrinterChoice current = effectiveChoice(start, list);
    // A start naming a printer no longer in the list falls back to the default choice. E.g. start
    // "Old" with list {"A"} and default "A" shows "A".
    if (!current.pdfFile && !list.names.contains(current.printerName))
        current = effectiveChoice({}, list);
    // The PDF printer, and any name not found, selects the last item, which is the PDF entry.
    const int index = current.pdfFile ? -1 : int(list.names.indexOf(current.printerName));
    printers->setCurrentIndex(index >= 0 ? index : printers->count() - 1);
    pdfNote = new QLabel(QStringLiteral("Asks for the file name when printing."), this);

    paperSizes = new QComboBox(this);
    portrait = new QRadioButton(QStringLiteral("Portrait"), this);
    landscape = new QRadioButton(QStringLiteral("Landscape"), this);
    auto* orientation = new QButtonGroup(this);
    orientation->addButton(portrait);
    orientation->addButton(landscape);
    (start.orientation == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
    // Filled once for the start size. Each later printer change keeps the size currently shown.
    fillPaperSizes(start.pageSize);
    connect(printers, &QComboBox::currentIndexChanged, this, [this] {
        fillPaperSizes(QPageSize(QPageSize::PageSizeId(paperSizes->currentData().toInt())));
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Printer:"), printers);
    form->addRow(QString(), pdfNote);
    form->addRow(QStringLiteral("Paper size:"), paperSizes);
    auto* orientationRow = new QHBoxLayout;
    orientationRow->addWidget(portrait);
    orientationRow->addWidget(landscape);
    orientationRow->addStretch();
    form->addRow(QStringLiteral("Orientation:"), orientationRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The PDF printer, or a printer listing no sizes, offers the common sizes. Custom sizes are
// skipped because only the size id is stored and chosen() rebuilds the size from it. Without a
// match to keep, the first size is selected: e.g. keep Legal with A4 and Letter offered selects
// A4.
void PrinterSetupDialog::fillPaperSizes(const QPageSize& keep)
{
    const QString name = printers->currentData().toString();
    const bool pdf = name.isEmpty();
    pdfNote->setVisible(pdf);
    QList<QPageSize> sizes;
    if (!pdf)
        sizes = QPrinterInfo::printerInfo(name).supportedPageSizes();
    if (sizes.isEmpty())
        for (QPageSize::PageSizeId id : kCommonSizes)
            sizes << QPageSize(id);
    paperSizes->clear();
    int selected = -1;
    for (const QPageSize& size : sizes) {
        if (size.id() == QPageSize::Custom)
            continue;
        if (selected < 0 && size.id() == keep.id())
            selected = paperSizes->count();
        paperSizes->addItem(size.name(), int(size.id()));
    }
    paperSizes->setCurrentIndex(std::max(selected, 0));
}

// An empty printer name in the item data marks the PDF printer.
PrinterChoice PrinterSetupDialog::chosen() const
{
    PrinterChoice c;
    c.printerName = printers->currentData().toString();
    c.pdfFile = c.printerName.isEmpty();
    c.pageSize = QPageSize(QPageSize::PageSizeId(paperSizes->currentData().toInt()));
    c.orientation = landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return c;
}

} // namespace platform
