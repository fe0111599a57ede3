#pragma once

// The printer as the print command uses it: a page in twips, a text cursor
// (CurrentX, CurrentY), fonts, text measures and pictures. The document opens
// with the first output and is sent with endDoc().

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <memory>
#include <stdexcept>

class QPainter;
class QPrinter;

namespace platform {

// Any failure of the printer: it cannot open, a page cannot be added, ...
struct PrinterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Which printer, and its paper and orientation. An empty name is the
// system's default printer.
struct PrinterChoice {
    QString printerName;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    friend bool operator==(const PrinterChoice& a, const PrinterChoice& b)
    {
        return a.printerName == b.printerName && a.pageSize.isEquivalentTo(b.pageSize) &&
               a.orientation == b.orientation;
    }
};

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

    virtual PrinterChoice choice() const = 0;
    virtual void setChoice(const PrinterChoice& choice) = 0;
};

// The system printer through QPrinter. With an output file set, documents go
// to that PDF file instead.
class QtPrinter final : public Printer {
public:
    QtPrinter();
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
    PrinterChoice choice() const override { return choice_; }
    void setChoice(const PrinterChoice& choice) override;

private:
    QPrinter& printer();
    QPainter& painter(); // opens the document on first use
    double toDevice(double twips);
    double resolution();

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    PrinterChoice choice_;
    QString outputFile_;
    QString fontName_ = QStringLiteral("Arial");
    double fontPoints_ = 10;
    double x_ = 0;
    double y_ = 0;
};

} // namespace platform
