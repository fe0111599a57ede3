// Renders the manual from its Markdown source into the PDF that Help opens.
// The build runs it, so the file beside the program always says what the
// source says.
//
//   manual_pdf <source.md> <output.pdf>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTextTableCell>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Laid out at 96 dots per inch, where Qt's own measures (indents, table
// padding) are the sizes they are meant to be; the PDF itself is vector.
constexpr int kDpi = 96;
constexpr double kMm = kDpi / 25.4;
constexpr double kPt = kDpi / 72.0;

constexpr double kLeft = 22 * kMm;
constexpr double kRight = 22 * kMm;
constexpr double kTop = 20 * kMm;
constexpr double kBottom = 24 * kMm;
// The footer's baseline, up from the page's lower edge.
constexpr double kFooterBaseline = 12 * kMm;

const QColor kHeadingColor(20, 40, 110);
const QColor kRuleColor(170, 178, 196);
const QColor kHeaderCellColor(228, 233, 242);
const QColor kFooterColor(110, 110, 110);
const QColor kCodeGround(240, 242, 246);

int fail(const QString& message)
{
    std::fprintf(stderr, "manual_pdf: %s\n", qPrintable(message));
    return 1;
}

// The program's own face; without hinting, so lines break the same on every machine.
QFont sansFont(double points)
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSizeF(points);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

bool inTable(const QTextBlock& block)
{
    return qobject_cast<QTextTable*>(QTextCursor(block).currentFrame()) != nullptr;
}

void setFragmentFormats(const QTextBlock& block, const std::function<void(QTextCharFormat&)>& change)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QTextCharFormat format = fragment.charFormat();
        change(format);
        QTextCursor c(const_cast<QTextDocument*>(block.document()));
        c.setPosition(fragment.position());
        c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        c.setCharFormat(format);
    }
}

// Sizes and spacing of a printed page for what the Markdown reader makes.
// The space between blocks lies above them, so that the last block on a
// page ends with its last line.
void styleDocument(QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setBottomMargin(0);
        const int level = format.headingLevel();
        if (level > 0) {
            const double size = level == 1 ? 22 : level == 2 ? 14.5 : 11.5;
            format.setTopMargin((level == 1 ? 0 : level == 2 ? 16 : 10) * kPt);
            QTextCursor(block).setBlockFormat(format);
            setFragmentFormats(block, [&](QTextCharFormat& f) {
                f.clearProperty(QTextFormat::FontSizeAdjustment);
                f.setFontPointSize(size);
                f.setFontWeight(QFont::Bold);
                f.setForeground(kHeadingColor);
            });
            continue;
        }
        if (format.hasProperty(QTextFormat::BlockCodeLanguage)) {
            // A command to type: indented on a light ground, in the fixed face.
            format.setLeftMargin(4 * kMm);
            format.setTopMargin(5 * kPt);
            format.setBackground(kCodeGround);
            QTextCursor(block).setBlockFormat(format);
            setFragmentFormats(block, [](QTextCharFormat& f) {
                f.setFontFamilies(QStringList{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
                f.setFontPointSize(9);
            });
            continue;
        }
        if (inTable(block)) {
            format.setTopMargin(0);
        } else if (QTextList* list = block.textList()) {
            format.setTopMargin((list->itemNumber(block) == 0 ? 4 : 2.5) * kPt);
        } else if (block.text().isEmpty()) {
            // The reader's empty paragraph behind a table takes no room.
            format.setTopMargin(0);
            format.setLineHeight(0, QTextBlockFormat::FixedHeight);
        } else {
            format.setTopMargin(7 * kPt);
        }
        QTextCursor(block).setBlockFormat(format);
    }

    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        // Rules between the rows, none between the columns.
        QTextTableFormat format = table->format();
        format.setBorderCollapse(true);
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(3.5 * kPt);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setTopMargin(5 * kPt);
        format.setBottomMargin(0);
        format.setHeaderRowCount(1);
        table->setFormat(format);
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                cellFormat.setBottomBorder(0.75 * kPt);
                cellFormat.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cellFormat.setBottomBorderBrush(kRuleColor);
                if (row == 0)
                    cellFormat.setBackground(kHeaderCellColor);
                cell.setFormat(cellFormat);
            }
        }
    }
}

// What a page break must not cut, one move at a time, each over a whole new
// layout, as every move shifts what follows.
class KeepTogether {
public:
    KeepTogether(QTextDocument& doc, double pageHeight)
        : doc_(doc)
        , layout_(*doc.documentLayout())
        , pageHeight_(pageHeight)
    {
    }

    void run()
    {
        // Each pass moves something to a page of its own; the bound only
        // guards against a layout that never settles.
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            // Formats changed in the middle of a lazy layout are not laid out
            // again on their own: the whole document is.
            doc_.markContentsDirty(0, doc_.characterCount());
            layout_.documentSize();
            if (!keepRowsWhole() && !keepParagraphsWhole() && !keepHeadingsWithText())
                return;
        }
    }

private:
    static constexpr int kMaxPasses = 1000;

    int pageOf(double y) const { return int(y / pageHeight_); }

    static bool breaksBefore(const QTextFormat& format)
    {
        return (format.intProperty(QTextFormat::PageBreakPolicy) & QTextFormat::PageBreak_AlwaysBefore) != 0;
    }

    // Moves a block to the next page together with the headings right
    // above it; false when they stand at a page's top already.
    bool moveToNextPage(QTextBlock block)
    {
        for (QTextBlock before = block.previous(); before.isValid() && !inTable(before)
                                                   && before.blockFormat().headingLevel() > 0;
             before = before.previous())
            block = before;
        if (auto* table = qobject_cast<QTextTable*>(QTextCursor(block).currentFrame())) {
            QTextTableFormat format = table->format();
            if (breaksBefore(format))
                return false;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            table->setFormat(format);
            return true;
        }
        QTextBlockFormat format = block.blockFormat();
        if (breaksBefore(format))
            return false;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
        return true;
    }

    // Qt breaks a table row between its lines of text. A row the break would
    // cut goes to the next page whole: the row above it grows down to the
    // page's foot, and Qt moves a row that starts there. A break in the
    // first rows moves the table, with its heading.
    bool keepRowsWhole()
    {
        for (QTextFrame* frame : doc_.rootFrame()->childFrames()) {
            auto* table = qobject_cast<QTextTable*>(frame);
            if (!table)
                continue;
            for (int row = 0; row < table->rows(); ++row) {
                double top = 0, bottom = 0;
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    const QRectF first = layout_.blockBoundingRect(cell.firstCursorPosition().block());
                    const QRectF last = layout_.blockBoundingRect(cell.lastCursorPosition().block());
                    top = column == 0 ? first.top() : std::min(top, first.top());
                    bottom = column == 0 ? last.bottom() : std::max(bottom, last.bottom());
                }
                if (pageOf(top) == pageOf(bottom - 1) || bottom - top > pageHeight_ / 2)
                    continue;
                if (row <= table->format().headerRowCount()) {
                    if (moveToNextPage(table->cellAt(0, 0).firstCursorPosition().block()))
                        return true;
                    continue;
                }
                const double drop = (pageOf(top) + 1) * pageHeight_ - top + 1;
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell above = table->cellAt(row - 1, column);
                    QTextTableCellFormat format = above.format().toTableCellFormat();
                    const double padding = format.hasProperty(QTextFormat::TableCellBottomPadding)
                                               ? format.bottomPadding()
                                               : table->format().cellPadding();
                    format.setBottomPadding(padding + drop);
                    above.setFormat(format);
                }
                return true;
            }
        }
        return false;
    }

    // A paragraph goes to the next page whole: Qt draws a block that a page
    // break cuts on both pages, and what the clip hides on each is still in
    // the PDF's text.
    bool keepParagraphsWhole()
    {
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            if (inTable(block))
                continue;
            const QRectF lines = layout_.blockBoundingRect(block);
            if (pageOf(lines.top()) != pageOf(lines.bottom() - 1) && lines.height() < pageHeight_ / 2
                && moveToNextPage(block))
                return true;
        }
        return false;
    }

    // A heading is never the last thing on a page: it moves to the next
    // page with the text it heads.
    bool keepHeadingsWithText()
    {
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            const QTextBlock next = block.next();
            if (format.headingLevel() == 0 || !next.isValid())
                continue;
            const QTextLayout* nextLayout = next.layout();
            const double firstLine = nextLayout->lineCount() > 0 ? nextLayout->lineAt(0).height() : 0;
            const double firstLineBottom = layout_.blockBoundingRect(next).top() + firstLine;
            if (pageOf(layout_.blockBoundingRect(block).top()) != pageOf(firstLineBottom) && moveToNextPage(block))
                return true;
        }
        return false;
    }

    QTextDocument& doc_;
    QAbstractTextDocumentLayout& layout_;
    double pageHeight_;
};

void drawFooter(QPainter& p, const QSizeF& page, int number, int count)
{
    p.save();
    p.setFont(sansFont(8.5));
    p.setPen(kFooterColor);
    const double y = page.height() - kFooterBaseline;
    p.drawLine(QPointF(kLeft, y - 12 * kPt), QPointF(page.width() - kRight, y - 12 * kPt));
    const QRectF line(kLeft, y - 10 * kPt, page.width() - kLeft - kRight, 12 * kPt);
    p.drawText(line, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("OrvelloLite Manual"));
    p.drawText(line, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Page %1 of %2").arg(number).arg(count));
    p.restore();
}

std::optional<QString> readSource(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (text.trimmed().isEmpty()) {
        error = QStringLiteral("%1 holds no text").arg(path);
        return std::nullopt;
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail(QStringLiteral("usage: manual_pdf <source.md> <output.pdf>"));
    const QString sourcePath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);
    QString error;
    const std::optional<QString> source = readSource(sourcePath, error);
    if (!source)
        return fail(error);

    // Fonts need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(QStringLiteral("OrvelloLite Manual"));
        writer.setCreator(QStringLiteral("OrvelloLite"));
        const QSizeF page = writer.pageLayout().fullRectPixels(kDpi).size();
        const QSizeF body(page.width() - kLeft - kRight, page.height() - kTop - kBottom);

        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        doc.setDefaultFont(sansFont(10.5));
        doc.setUseDesignMetrics(true);
        doc.setIndentWidth(7 * kMm);
        doc.setDocumentMargin(0);
        // Filled and styled before it has a layout, which would follow every change.
        doc.setMarkdown(*source);
        styleDocument(doc);
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setPageSize(body);
        KeepTogether(doc, body.height()).run();
        const int pages = doc.pageCount();
        QPainter p;
        if (!p.begin(&writer))
            return fail(QStringLiteral("cannot write %1").arg(outputPath));
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            p.save();
            const QRectF onPage(0, i * body.height(), body.width(), body.height());
            p.translate(kLeft, kTop - onPage.top());
            p.setClipRect(onPage);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = onPage;
            context.palette.setColor(QPalette::Text, Qt::black);
            doc.documentLayout()->draw(&p, context);
            p.restore();
            drawFooter(p, page, i + 1, pages);
        }
        if (!p.end())
            return fail(QStringLiteral("cannot write %1").arg(outputPath));
    }
    // The PDF writer does not report a short write: the file does.
    if (file.error() != QFileDevice::NoError || file.size() == 0) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, reason));
    }
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));
    return 0;
}
