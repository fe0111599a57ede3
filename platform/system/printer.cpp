/*
 * Resolves a printer choice against the system's printers and prints through Qt. QtPrinter builds
 * its QPrinter lazily from the current choice and uses it for page size, resolution and text
 * measures. On the first output it opens a QPainter, either on that system printer or on a
 * QPdfWriter that writes into a PdfFile. Positions are kept in twips and turned into device pixels
 * at the printer's resolution. After each output a failed PDF write throws; endDoc() then sends
 * the document or commits the file, and dropDocument() throws it away.
 */
#include "platform/system/printer.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace platform {

SystemPrinters systemPrinters()
{
    return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

// The PDF printer wins over any name. A non-empty name is kept as it is. Otherwise, with names
// {"A", "B"} and no default, the choice becomes "A"; with no printers at all it becomes the PDF
// printer.
PrinterChoice effectiveChoice(const PrinterChoice& choice, const SystemPrinters& printers)
{
    PrinterChoice c = choice;
    if (c.pdfFile) {
        c.printerName.clear();
        return c;
    }
    if (!c.printerName.isEmpty())
        return c;
    if (!printers.defaultName.isEmpty())
        c.printerName = printers.defaultName;
    else if (!printers.names.isEmpty())
        c.printerName = printers.names.front();
    else
        c.pdfFile = true;
    return c;
}

// Renders the drawing into an RGB32 image filled with background, then hands that image to
// paintPicture().
void Printer::paintDrawing(const Drawing& draw, QSize pixels, QColor background, double x, double y,
                           double widthTwips, double heightTwips)
{
    // A 0×0 request still yields a 1×1 image, so the painter has a real device to begin on.
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        draw(p);
    }
    paintPicture(image, x, y, widthTwips, heightTwips);
}

QtPrinter::QtPrinter(std::function<SystemPrinters()> listPrinters)
    : listPrinters_(std::move(listPrinters))
{
}

QtPrinter::~QtPrinter()
{
    // An unfinished document is dropped, not sent.
    dropDocument();
}

namespace {
// Gives the operator's message: the path uses native separators, and "Unknown error" stands in
// when Qt gives no reason.
QString writeFailure(const QString& path, QString why)
{
    if (why.isEmpty())
        why = QStringLiteral("Unknown error");
    return QStringLiteral("I could not write %1: %2.").arg(QDir::toNativeSeparators(path), why);
}
} // namespace

// The PDF file, put in place only when whole. A write that stores part of
// its bytes (the disk fills up, the size limit is reached) is tried on for
// the rest, so that it fails with the system's reason: the PDF writer stops
// at a short write without a word.
class PdfFile final : public QSaveFile {
public:
    using QSaveFile::QSaveFile;
    // A write failed either through this class's own loop or by an error Qt recorded on the
    // device.
    bool failed() const { return failed_ || error() != QFileDevice::NoError; }

protected:
    // Keeps writing the rest until all length bytes are taken. E.g. with length 1000, a first call
    // storing 600 and a second storing 0, the result is -1 and the file is marked failed, so the
    // whole write fails.
    qint64 writeData(const char* data, qint64 length) override
    {
        qint64 done = 0;
        while (done < length) {
            const qint64 n = QSaveFile::writeData(data + done, length - done);
            if (n <= 0) {
                failed_ = true;
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    bool failed_ = false;
};

// The writer refers to pdfFile_, so it is destroyed before the file. cancelWriting() makes the
// QSaveFile discard its temporary file instead of replacing the target.
void QtPrinter::dropDocument()
{
    if (painter_ && painter_->isActive()) {
        // For a system printer the print run is aborted before the painter ends, because ending
        // the painter is what finishes a document.
        if (!pdfWriter_)
            printer_->abort();
        painter_->end();
    }
    pdfWriter_.reset();
    if (pdfFile_)
        pdfFile_->cancelWriting();
    pdfFile_.reset();
}

// The reason is read before dropDocument() destroys the file. The cursor returns to 0, 0 as for a
// new document.
void QtPrinter::checkPdf()
{
    if (!pdfFile_ || !pdfFile_->failed())
        return;
    const QString why = writeFailure(pdfFile_->fileName(), pdfFile_->errorString());
    dropDocument();
    x_ = 0;
    y_ = 0;
    throw PrinterError("the PDF file could not be written", why);
}

// Dropping printer_ makes the next printer() call decide again whether output goes to PDF.
void QtPrinter::setOutputFile(const QString& pdfPath)
{
    outputFile_ = pdfPath;
    printer_.reset();
}

// During an open document the current printer stays; the new choice applies from the next
// document.
void QtPrinter::setChoice(const PrinterChoice& choice)
{
    choice_ = choice;
    if (!painter_ || !painter_->isActive())
        printer_.reset();
}

// Built once per choice; toPdf_ records which kind of printer was built. Without full-page mode
// the page layout's paint rect excludes the margins, and pageWidth() and pageHeight() rely on
// that.
QPrinter& QtPrinter::printer()
{
    if (!printer_) {
        // With no list function the list is empty, so a choice naming no printer goes to the PDF
        // printer.
        const PrinterChoice c = effectiveChoice(choice_, listPrinters_ ? listPrinters_() : SystemPrinters{});
        toPdf_ = c.pdfFile || !outputFile_.isEmpty();
        if (toPdf_) {
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer_->setOutputFormat(QPrinter::PdfFormat);
        } else {
            // The throw comes before printer_ is set, so the next call looks the printer up again.
            const QPrinterInfo info = QPrinterInfo::printerInfo(c.printerName);
            // A printer removed since it was chosen: never print elsewhere unasked.
            if (info.isNull())
                throw PrinterError("the chosen printer is not installed",
                                   QStringLiteral("The printer %1 is not installed.").arg(c.printerName));
            printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        }
        printer_->setPageSize(choice_.pageSize);
        printer_->setPageOrientation(choice_.orientation);
        printer_->setFullPage(false);
    }
    return *printer_;
}

// A printer reporting no resolution is treated as 1200 dpi.
double QtPrinter::resolution()
{
    const int dpi = printer().resolution();
    return dpi > 0 ? dpi : 1200;
}

// E.g. 720 twips at 1200 dpi gives 720 × 1200 / 1440 = 600 device pixels.
double QtPrinter::toDevice(double twips)
{
    return twips * resolution() / 1440.0;
}

// An open painter is returned as it is. Otherwise the document opens here: on the QPrinter for a
// system printer, or on a PDF file whose path is the set output file or else the operator's
// answer.
QPainter& QtPrinter::painter()
{
    if (!painter_)
        painter_ = std::make_unique<QPainter>();
    if (painter_->isActive())
        return *painter_;
    QPrinter& device = printer();
    if (!toPdf_) {
        if (!painter_->begin(&device))
            throw PrinterError("the printer could not be opened");
        return *painter_;
    }
    QString path = outputFile_;
    if (path.isEmpty()) {
        // Each document asks anew; the path is the one the operator chose.
        if (!askOutputFile_)
            throw PrinterError("nothing asks for the file to print to");
        // An unset asker is a PrinterError. A declined or empty answer is PrintCancelled, and
        // nothing is opened.
        const std::optional<QString> chosen = askOutputFile_();
        if (!chosen || chosen->isEmpty())
            throw PrintCancelled("no file to print to");
        path = *chosen;
    }
    beginPdf(path);
    return *painter_;
}

void QtPrinter::beginPdf(const QString& path)
{
    // The writer draws on the page the PDF printer lays out, at its
    // resolution, and names the document as that printer would.
    const QPageLayout layout = printer().pageLayout();
    const int dpi = int(resolution());
    const QString creator = printer().creator(), title = printer().docName();
    auto file = std::make_unique<PdfFile>(path);
    // Unbuffered, every write reaches the system at once, and one that fails
    // is seen with the system's reason.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw PrinterError("the PDF file could not be opened", writeFailure(path, file->errorString()));
    // pdfFile_ is set only once the file is open, so a failed open leaves no document behind.
    pdfFile_ = std::move(file);
    pdfWriter_ = std::make_unique<QPdfWriter>(pdfFile_.get());
    pdfWriter_->setResolution(dpi);
    pdfWriter_->setPageLayout(layout);
    pdfWriter_->setCreator(creator);
    pdfWriter_->setTitle(title);
    // The reason is taken before dropDocument() destroys the file.
    if (!painter_->begin(pdfWriter_.get())) {
        const QString why = writeFailure(path, pdfFile_->errorString());
        dropDocument();
        throw PrinterError("the PDF could not be begun", why);
    }
    // A write that failed while begin() reported success is caught here.
    checkPdf();
}

// The paint rect in device pixels is converted to twips. E.g. 9000 pixels at 1200 dpi gives 10800
// twips.
double QtPrinter::pageWidth()
{
    return printer().pageLayout().paintRectPixels(int(resolution())).width() * 1440.0 / resolution();
}

double QtPrinter::pageHeight()
{
    return printer().pageLayout().paintRectPixels(int(resolution())).height() * 1440.0 / resolution();
}

// At 1200 dpi this is 1.2 twips per device pixel.
double QtPrinter::twipsPerPixelY()
{
    return 1440.0 / resolution();
}

// Only stored here; the font is built anew for each print and measure.
void QtPrinter::setFont(const QString& name, double points)
{
    fontName_ = name;
    fontPoints_ = points;
}

namespace {
// Sizes of zero or less become 1 point. Hinting is off, so glyph advances are not snapped to the
// pixel grid.
QFont printerFont(const QString& name, double points)
{
    QFont f(name);
    f.setPointSizeF(points > 0 ? points : 1);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
} // namespace

// Measured on the printer device, so the width matches what print() advances CurrentX by.
double QtPrinter::textWidth(const QString& text)
{
    const QFontMetricsF m(printerFont(fontName_, fontPoints_), &printer());
    return m.horizontalAdvance(text) * 1440.0 / resolution();
}

// The font's line height in twips: the same step print() moves CurrentY by when it ends a line.
double QtPrinter::textHeight(const QString&)
{
    const QFontMetricsF m(printerFont(fontName_, fontPoints_), &printer());
    return m.height() * 1440.0 / resolution();
}

// The baseline goes one ascent below y_, which puts the text's top at CurrentY. checkPdf() runs
// before the cursor moves, so a failed write leaves the cursor as checkPdf() reset it. E.g. a text
// 600 pixels wide at 1200 dpi moves x_ by 720 twips.
void QtPrinter::print(const QString& text, bool endLine)
{
    QPainter& p = painter();
    const QFont font = printerFont(fontName_, fontPoints_);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetricsF m(font, p.device());
    p.drawText(QPointF(toDevice(x_), toDevice(y_) + m.ascent()), text);
    checkPdf();
    if (endLine) {
        x_ = 0;
        y_ += m.height() * 1440.0 / resolution();
    } else {
        x_ += m.horizontalAdvance(text) * 1440.0 / resolution();
    }
}

void QtPrinter::newPage()
{
    // Opens the document first, so a new page is never requested of an unopened device.
    painter();
    // The page before is written out here.
    const bool added = pdfWriter_ ? pdfWriter_->newPage() : printer().newPage();
    // A write failure is reported before the refusal, so the system's reason wins.
    checkPdf();
    if (!added)
        throw PrinterError("no new page");
}

// The cursor resets even when no document is open. A system printer sends the document when the
// painter ends. A PDF is ended, checked, synced and only then committed.
void QtPrinter::endDoc()
{
    x_ = 0;
    y_ = 0;
    if (!painter_ || !painter_->isActive())
        return;
    if (!pdfWriter_) {
        if (!painter_->end())
            throw PrinterError("the document could not be sent");
        return;
    }
    painter_->end();
    checkPdf();
    // Space the file system promised at write time may still be missing
    // when the data goes to disk (delayed allocation, network file systems).
    if (::fsync(pdfFile_->handle()) != 0 && errno != EINVAL && errno != EROFS) {
        const QString why = writeFailure(pdfFile_->fileName(), QString::fromLocal8Bit(std::strerror(errno)));
        dropDocument();
        throw PrinterError("the PDF file could not be written", why);
    }
    pdfWriter_.reset();
    // Moved out first, so pdfFile_ is empty whether or not the commit succeeds.
    const std::unique_ptr<PdfFile> file = std::move(pdfFile_);
    if (!file->commit())
        throw PrinterError("the PDF file could not be put in place",
                           writeFailure(file->fileName(), file->errorString()));
}

void QtPrinter::paintPicture(const QImage& image, double x, double y, double widthTwips, double heightTwips)
{
    QPainter& p = painter();
    // The image is scaled into the rectangle converted to device pixels.
    p.drawImage(QRectF(toDevice(x), toDevice(y), toDevice(widthTwips), toDevice(heightTwips)), image);
    checkPdf();
}

// Draws directly on the printer's painter, scaled so that the drawing's pixels fill the target.
// E.g. 400×300 pixels into 2880×2160 twips at 1200 dpi: the target is 2400×1800 device pixels, a
// scale of 6. An empty size draws nothing and opens no document.
void QtPrinter::paintDrawing(const Drawing& draw, QSize pixels, QColor background, double x, double y,
                             double widthTwips, double heightTwips)
{
    if (pixels.isEmpty())
        return;
    QPainter& p = painter();
    const QRectF target(toDevice(x), toDevice(y), toDevice(widthTwips), toDevice(heightTwips));
    // save() and restore() keep the transform and clip from reaching later output; the clip keeps
    // the drawing inside its picture.
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / pixels.width(), target.height() / pixels.height());
    const QRectF area(QPointF(0, 0), QSizeF(pixels));
    p.setClipRect(area);
    p.fillRect(area, background);
    draw(p);
    p.restore();
    checkPdf();
}

void QtPrinter::abortDoc()
{
    // Does nothing when no document is open.
    if (!painter_ || !painter_->isActive())
        return;
    // What is written of a dropped document is no document.
    dropDocument();
    printer_.reset(); // the next document starts afresh
    x_ = 0;
    y_ = 0;
}

} // namespace platform
