#include "platform/system/printer.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

SystemPrinters systemPrinters()
{
    return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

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

void Printer::paintDrawing(const Drawing& draw, QSize pixels, QColor background, double x, double y,
                           double widthTwips, double heightTwips)
{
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
    if (painter_ && painter_->isActive()) {
        printer_->abort();
        painter_->end();
    }
}

void QtPrinter::setOutputFile(const QString& pdfPath)
{
    outputFile_ = pdfPath;
    printer_.reset();
}

void QtPrinter::setChoice(const PrinterChoice& choice)
{
    choice_ = choice;
    if (!painter_ || !painter_->isActive())
        printer_.reset();
}

QPrinter& QtPrinter::printer()
{
    if (!printer_) {
        const PrinterChoice c = effectiveChoice(choice_, listPrinters_ ? listPrinters_() : SystemPrinters{});
        toPdf_ = c.pdfFile || !outputFile_.isEmpty();
        if (toPdf_) {
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(outputFile_);
        } else {
            const QPrinterInfo info = QPrinterInfo::printerInfo(c.printerName);
            // A printer removed since it was chosen: never print elsewhere unasked.
            if (info.isNull())
                throw PrinterError("the chosen printer is not installed");
            printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        }
        printer_->setPageSize(choice_.pageSize);
        printer_->setPageOrientation(choice_.orientation);
        printer_->setFullPage(false);
    }
    return *printer_;
}

double QtPrinter::resolution()
{
    const int dpi = printer().resolution();
    return dpi > 0 ? dpi : 1200;
}

double QtPrinter::toDevice(double twips)
{
    return twips * resolution() / 1440.0;
}

QPainter& QtPrinter::painter()
{
    if (!painter_)
        painter_ = std::make_unique<QPainter>();
    if (!painter_->isActive()) {
        QPrinter& device = printer();
        if (toPdf_ && outputFile_.isEmpty()) {
            // Each document asks anew; the path is the one the operator chose.
            if (!askOutputFile_)
                throw PrinterError("nothing asks for the file to print to");
            const std::optional<QString> path = askOutputFile_();
            if (!path || path->isEmpty())
                throw PrintCancelled("no file to print to");
            device.setOutputFileName(*path);
        }
        if (!painter_->begin(&device))
            throw PrinterError("the printer could not be opened");
        printingTo_ = device.outputFileName();
    }
    return *painter_;
}

double QtPrinter::pageWidth()
{
    return printer().pageLayout().paintRectPixels(int(resolution())).width() * 1440.0 / resolution();
}

double QtPrinter::pageHeight()
{
    return printer().pageLayout().paintRectPixels(int(resolution())).height() * 1440.0 / resolution();
}

double QtPrinter::twipsPerPixelY()
{
    return 1440.0 / resolution();
}

void QtPrinter::setFont(const QString& name, double points)
{
    fontName_ = name;
    fontPoints_ = points;
}

namespace {
QFont printerFont(const QString& name, double points)
{
    QFont f(name);
    f.setPointSizeF(points > 0 ? points : 1);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
} // namespace

double QtPrinter::textWidth(const QString& text)
{
    const QFontMetricsF m(printerFont(fontName_, fontPoints_), &printer());
    return m.horizontalAdvance(text) * 1440.0 / resolution();
}

double QtPrinter::textHeight(const QString&)
{
    const QFontMetricsF m(printerFont(fontName_, fontPoints_), &printer());
    return m.height() * 1440.0 / resolution();
}

void QtPrinter::print(const QString& text, bool endLine)
{
    QPainter& p = painter();
    const QFont font = printerFont(fontName_, fontPoints_);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetricsF m(font, p.device());
    p.drawText(QPointF(toDevice(x_), toDevice(y_) + m.ascent()), text);
    if (endLine) {
        x_ = 0;
        y_ += m.height() * 1440.0 / resolution();
    } else {
        x_ += m.horizontalAdvance(text) * 1440.0 / resolution();
    }
}

void QtPrinter::newPage()
{
    painter();
    if (!printer().newPage())
        throw PrinterError("no new page");
}

void QtPrinter::endDoc()
{
    printingTo_.clear();
    if (painter_ && painter_->isActive()) {
        if (!painter_->end())
            throw PrinterError("the document could not be sent");
    }
    x_ = 0;
    y_ = 0;
}

void QtPrinter::paintPicture(const QImage& image, double x, double y, double widthTwips, double heightTwips)
{
    QPainter& p = painter();
    p.drawImage(QRectF(toDevice(x), toDevice(y), toDevice(widthTwips), toDevice(heightTwips)), image);
}

void QtPrinter::paintDrawing(const Drawing& draw, QSize pixels, QColor background, double x, double y,
                             double widthTwips, double heightTwips)
{
    if (pixels.isEmpty())
        return;
    QPainter& p = painter();
    const QRectF target(toDevice(x), toDevice(y), toDevice(widthTwips), toDevice(heightTwips));
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / pixels.width(), target.height() / pixels.height());
    const QRectF area(QPointF(0, 0), QSizeF(pixels));
    p.setClipRect(area);
    p.fillRect(area, background);
    draw(p);
    p.restore();
}

void QtPrinter::abortDoc()
{
    if (!painter_ || !painter_->isActive())
        return;
    printer_->abort();
    painter_->end();
    // What a file holds of a dropped document is no document.
    if (toPdf_ && !printingTo_.isEmpty())
        QFile::remove(printingTo_);
    printingTo_.clear();
    printer_.reset(); // the next document starts afresh
    x_ = 0;
    y_ = 0;
}

} // namespace platform
