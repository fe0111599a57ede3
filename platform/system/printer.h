#pragma once

// The printer as the print command uses it: a page in twips, a text cursor
// (CurrentX, CurrentY), fonts, text measures and pictures. The document opens
// with openDocument() or the first output and is sent with endDoc().

#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

class QPainter;
class QPdfWriter;
class QPrinter;

namespace platform {

// Any failure of the printer: it cannot open, a page cannot be added, ...
// reason, when there is one to tell the operator, says why in the system's
// words ("File too large").
struct PrinterError : std::runtime_error {
    explicit PrinterError(const std::string& what, QString why = {})
        : std::runtime_error(what)
        , reason(std::move(why))
    {
    }
    QString reason;
};

// The operator declined to name the file a document is printed to: nothing
// was printed, and there is nothing to report.
struct PrintCancelled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The PDF printer, listed beside the system's printers as desktops do: each
// document goes to a PDF file whose name is asked for when it is printed.
inline constexpr char kPdfPrinterName[] = "Print to PDF File";

class PdfFile;

// Which printer, and its paper and orientation. An empty name without
// pdfFile is the system's default printer.
struct PrinterChoice {
    QString printerName;
    bool pdfFile = false;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    friend bool operator==(const PrinterChoice& a, const PrinterChoice& b)
    {
        return a.printerName == b.printerName && a.pdfFile == b.pdfFile && a.pageSize.isEquivalentTo(b.pageSize) &&
               a.orientation == b.orientation;
    }
};

// The printers the system offers.
struct SystemPrinters {
    QStringList names;
    QString defaultName; // empty when the system names no default
};
SystemPrinters systemPrinters();

// The printer a choice prints on: the PDF printer or the named printer as
// chosen; for "the default", the system's default printer, else its first
// printer, else (a desktop with no printer installed) the PDF printer.
PrinterChoice effectiveChoice(const PrinterChoice& choice, const SystemPrinters& printers);

// Asks where a document printed to a file goes; nothing when the operator
// declines.
using OutputFileAsker = std::function<std::optional<QString>()>;

class Printer {
public:
    virtual ~Printer() = default;

    // The printable area, in twips.
    virtual double pageWidth() = 0;
    virtual double pageHeight() = 0;
    virtual double twipsPerPixelY() = 0;

    virtual void setFont(const QString& name, double points) = 0;
    virtual double currentX() = 0;
    virtual double currentY() = 0;
    virtual void setCurrentX(double x) = 0;
    virtual void setCurrentY(double y) = 0;
    // Prints text with its top at CurrentY. Ending the line moves CurrentY down
    // one text height and CurrentX back to 0; otherwise CurrentX stops after
    // the text.
    virtual void print(const QString& text, bool endLine) = 0;
    virtual double textWidth(const QString& text) = 0;
    virtual double textHeight(const QString& text) = 0;

    virtual void newPage() = 0;
    // Ends the document and sends it; the next output opens a new one.
    virtual void endDoc() = 0;
    // Draws image with its top left at (x, y), widthTwips × heightTwips.
    virtual void paintPicture(const QImage& image, double x, double y, double widthTwips, double heightTwips) = 0;
    // The same for a picture of `pixels` that draw paints in its own pixels
    // on a background of that colour. This printer draws it as an image;
    // one that can keep what is drawn (a PDF) keeps text as text, as sharp
    // as the printer and costing bytes by the glyph, not by the pixel.
    using Drawing = std::function<void(QPainter&)>;
    virtual void paintDrawing(const Drawing& draw, QSize pixels, QColor background, double x, double y,
                              double widthTwips, double heightTwips);
    // Drops the document being printed: nothing of it is left in a file
    // printed to; a printer is asked to drop what it holds of it.
    virtual void abortDoc() {}

    virtual PrinterChoice choice() const = 0;
    virtual void setChoice(const PrinterChoice& choice) = 0;

    // Opens the document now rather than at the first output, so that the
    // name of a file to print to is asked before printing starts. Throws
    // PrintCancelled when that name is declined.
    virtual void openDocument() {}
    virtual void setOutputFileAsker(OutputFileAsker) {}
};

// The system printer through QPrinter. With an output file set, documents go
// to that PDF file whatever the choice; otherwise the PDF printer asks for
// each document's file. A PDF file appears only whole: it is written beside
// its name and put in place by endDoc(); a failed write (a full disk, a file
// size limit) throws with the system's reason and leaves no file, and a file
// it would have replaced stays as it was.
class QtPrinter final : public Printer {
public:
    explicit QtPrinter(std::function<SystemPrinters()> listPrinters = systemPrinters);
    ~QtPrinter() override;
    QtPrinter(const QtPrinter&) = delete;
    QtPrinter& operator=(const QtPrinter&) = delete;

    void setOutputFile(const QString& pdfPath);

    double pageWidth() override;
    double pageHeight() override;
    double twipsPerPixelY() override;
    void setFont(const QString& name, double points) override;
    double currentX() override { return x_; }
    double currentY() override { return y_; }
    void setCurrentX(double x) override { x_ = x; }
    void setCurrentY(double y) override { y_ = y; }
    void print(const QString& text, bool endLine) override;
    double textWidth(const QString& text) override;
    double textHeight(const QString& text) override;
    void newPage() override;
    void endDoc() override;
    void paintPicture(const QImage& image, double x, double y, double widthTwips, double heightTwips) override;
    void paintDrawing(const Drawing& draw, QSize pixels, QColor background, double x, double y, double widthTwips,
                      double heightTwips) override;
    void abortDoc() override;
    PrinterChoice choice() const override { return choice_; }
    void setChoice(const PrinterChoice& choice) override;
    void openDocument() override { painter(); }
    void setOutputFileAsker(OutputFileAsker ask) override { askOutputFile_ = std::move(ask); }

private:
    QPrinter& printer(); // the page and the measures, and the device of a system printer
    QPainter& painter(); // opens the document on first use
    void beginPdf(const QString& path);
    // Throws when a write to the PDF file has failed.
    void checkPdf();
    void dropDocument();
    double toDevice(double twips);
    double resolution();

    std::function<SystemPrinters()> listPrinters_;
    OutputFileAsker askOutputFile_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<PdfFile> pdfFile_; // of the PDF document being printed
    std::unique_ptr<QPdfWriter> pdfWriter_;
    std::unique_ptr<QPainter> painter_;
    PrinterChoice choice_;
    bool toPdf_ = false; // of the printer_ made last
    QString outputFile_;
    QString fontName_ = QStringLiteral("Arial");
    double fontPoints_ = 10;
    double x_ = 0;
    double y_ = 0;
};

} // namespace platform
