/*
 * Prints the editor's script, or the lines under its selection, through the printer service once
 * the options window has answered. PrintButton_Click runs run(), which sets margins from the
 * placement setting, prints a page header and walks the lines one by one. Each line is selected
 * with readLine, then printed as a picture strip of the rich text (printStrip) or as plain Arial
 * rows (printArial). Separators and the page foot start new pages. A cancel in the progress window
 * throws Stopped up to the click handler, and finish() gives the editor back.
 */
#include "documents/print_command.h"

#include "documents/form31.h"
#include "documents/load_progress.h"
#include "documents/script_files.h"
#include "platform/numbers.h"
#include "platform/richedit/richtext.h"
#include "platform/system/platform_services.h"
#include "platform/system/printer.h"

#include <QFileInfo>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace documents {

namespace {

const QString kArial = QStringLiteral("Arial");
constexpr double kArialSize = 14;
constexpr double kHeaderY = 300;

bool isSeparator(const QString& line)
{
    // A line starting with ^--- separates stories. A full print turns it into a page break and
    // does not print it; a rundown prints the first line after it.
    return line.startsWith(u"^---");
}

std::int32_t whole(double x)
{
    // Printer positions must fit 32 bits; one that does not stops the print with a printer error,
    // which the click handler reports.
    const auto v = platform::toInt32(x);
    if (!v)
        throw platform::PrinterError("position out of range");
    return *v;
}

bool hasBrush(const QTextCharFormat& f, QTextFormat::Property p)
{
    // A property that is set but holds NoBrush counts as no colour at all.
    return f.hasProperty(p) && f.brushProperty(p).style() != Qt::NoBrush;
}

bool isDark(const QColor& c)
{
    // Brightness weighted 299, 587 and 114 per thousand, dark below 128000. Pure blue gives 114 ×
    // 255 = 29070, dark; pure green gives 587 × 255 = 149685, not dark.
    return 299 * c.red() + 587 * c.green() + 114 * c.blue() < 128 * 1000;
}

} // namespace

// White text is inked black for paper, unless it sits on a dark background where it still shows. A
// fragment with no foreground of its own takes defaultColor. The ranges are gathered first and
// recoloured afterwards, so the fragments being walked are not changed under the loop.
void inkForPaper(QTextDocument& line, platform::Color defaultColor)
{
    const QColor white(Qt::white);
    std::vector<std::pair<int, int>> toInk;
    for (QTextBlock b = line.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat fmt = f.charFormat();
            const QColor ink = hasBrush(fmt, QTextFormat::ForegroundBrush) ? fmt.foreground().color()
                                                                            : defaultColor.toQColor();
            // Compared through rgb(), which ignores alpha, so a translucent white is inked too.
            if (ink.rgb() != white.rgb())
                continue;
            if (hasBrush(fmt, QTextFormat::BackgroundBrush) && isDark(fmt.background().color()))
                continue;
            toInk.emplace_back(f.position(), f.length());
        }
    }
    QTextCharFormat black;
    black.setForeground(QColor(Qt::black));
    QTextCursor c(&line);
    for (const auto& [from, length] : toInk) {
        c.setPosition(from);
        c.setPosition(from + length, QTextCursor::KeepAnchor);
        c.mergeCharFormat(black);
    }
}

// Breaks text at spaces into rows no wider than width, as measure reports it. The spaces before a
// word travel with it, and spaces at a break are skipped. With measure counting characters and
// width 5, "aa bb cc" gives "aa bb" (5 fits, 8 does not), then "cc".
QStringList wrapRows(const QString& text, double width, const std::function<double(const QString&)>& measure)
{
    QStringList rows;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (measure(text.mid(pos)) <= width) {
            rows << text.mid(pos);
            break;
        }
        // The longest run of whole words that fits.
        qsizetype fit = -1;
        for (qsizetype end = pos; end < n;) {
            qsizetype wordEnd = end;
            while (wordEnd < n && text[wordEnd] == u' ')
                ++wordEnd;
            while (wordEnd < n && text[wordEnd] != u' ')
                ++wordEnd;
            // A row that cannot take even its first word leaves fit at -1 or at pos, which sends
            // it to the character split below.
            if (measure(text.mid(pos, wordEnd - pos)) > width)
                break;
            fit = wordEnd;
            end = wordEnd;
        }
        if (fit <= pos) {
            // A word wider than a row: as many of its characters as fit, one at least.
            fit = pos + 1;
            while (fit < n && measure(text.mid(pos, fit + 1 - pos)) <= width)
                ++fit;
        }
        rows << text.mid(pos, fit - pos);
        // fit is always past pos here, so each pass uses up at least one character and the loop
        // ends.
        pos = fit;
        while (pos < n && text[pos] == u' ')
            ++pos;
    }
    // An empty line still yields one empty row, so it takes up a row when printed.
    if (rows.isEmpty())
        rows << text;
    return rows;
}

// The four references are captured, so they must outlive the returned asker.
platform::OutputFileAsker pdfFileAsker(platform::Platform& platform, orvello::AppState& state,
                                       const DocumentState& documents, ScriptEditor& editor)
{
    // The save dialog opens in the script folder with the script's base name plus .pdf, or with
    // the untitled name when there is no script file.
    return [&platform, &state, &documents, &editor]() -> std::optional<QString> {
        platform::FileDialogRequest request;
        request.title = QString::fromUtf8(print_texts::kPdfTitle);
        request.filter = QString::fromUtf8(print_texts::kPdfFilter);
        request.defaultSuffix = QStringLiteral("pdf");
        request.folder = dialogFolder(state.settings.ScriptFolder);
        const QString script = QFileInfo(documents.ScriptFileName).completeBaseName();
        request.fileName = script.isEmpty() ? QString::fromUtf8(print_texts::kPdfUntitled) : script + QStringLiteral(".pdf");
        request.confirmOverwrite = true;
        request.parent = editor.window();
        const auto chosen = platform.dialogs.saveFile(request);
        // A cancelled dialog or an empty path means no file. A name typed without a suffix gets
        // .pdf.
        if (!chosen || chosen->path.isEmpty())
            return std::nullopt;
        QString path = chosen->path;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
        return path;
    };
}

PrintCommand::PrintCommand(platform::Platform& platform, platform::Printer& printer, orvello::AppState& state,
                           ScriptEditor& editor, PrintOptionsRunner options)
    : platform_(platform)
    , printer_(printer)
    , state_(state)
    , editor_(editor)
    , options_(std::move(options))
{
    // The starting box is 375 × 255 twips in pixels, by the vertical twips per pixel (15 when the
    // screen reports none): 25 × 17 at 15, and never below 1. bottomCheck uses it until the first
    // strip resizes it.
    const double tpp = state_.screen.TwipsPerPixelY > 0 ? state_.screen.TwipsPerPixelY : 15;
    box_.width = std::max(1, int(platform::nearestInt(375 / tpp)));
    box_.height = std::max(1, int(platform::nearestInt(255 / tpp)));
}

Form31& PrintCommand::progressWindow()
{
    // A window supplied through progressWindow_ wins. Otherwise one of its own is made on first
    // use and kept for later prints.
    if (progressWindow_)
        return progressWindow_();
    if (!ownWindow_)
        ownWindow_ = std::make_unique<Form31>(&platform_.screens);
    return *ownWindow_;
}

void PrintCommand::progressAt(int line)
{
    if (!progress_)
        return;
    const double lines = double(lastLine_) - firstLine_ + 1;
    if (!progress_->at(lines > 0 ? (double(line) - firstLine_ + 1) / lines : 1))
        throw Stopped{};
}

void PrintCommand::PrintButton_Click()
{
    platform::RichText& text = editor_.text();
    auto& dialog = state_.dialog;
    savedSelStart_ = text.selStart();
    // The options window writes its answer here. An answer still at 1 counts as 0, cancelled, so
    // with no options runner nothing prints. Editor events stay suppressed while lines are
    // selected one by one; each handled ending below sets them back to 0.
    dialog.PrintCommand = 1;
    state_.editor.SuppressEditorEvents = 1;
    if (options_)
        options_(QString::fromUtf8(text.selLength() > 0 ? print_texts::kPrintSelected : print_texts::kPrintAll));
    if (dialog.PrintCommand == 1)
        dialog.PrintCommand = 0;
    if (dialog.PrintCommand == 0) {
        text.setSelStart(savedSelStart_);
        editor_.focusEditor();
        state_.editor.SuppressEditorEvents = 0;
        return;
    }
    try {
        // A printer to a file asks for the file here, before the editor stops drawing.
        printer_.openDocument();
        // Drawing stops only after openDocument, so a PrintCancelled from it needs no
        // setRedraw(true) in its catch.
        editor_.setRedraw(false);
        // A long print shows how far it is and can be cancelled.
        LoadProgress progress(platform_.clock, platform_.eventPump, progressWindow(),
                              QString::fromUtf8(print_texts::kPrinting));
        // Points at this stack object only while run() executes. It is cleared on both the normal
        // and the throwing path, before the object goes out of scope.
        progress_ = &progress;
        try {
            run(dialog.PrintCommand != 2);
        } catch (...) {
            progress_ = nullptr;
            if (progress.shown())
                progressWindow().hide();
            throw;
        }
        progress_ = nullptr;
        if (progress.shown())
            progressWindow().hide();
    } catch (const Stopped&) {
        // The operator's choice: nothing is sent and nothing is reported.
        try {
            // abortDoc drops what was sent. Its own failure is ignored, so finish() still gives
            // the editor back.
            printer_.abortDoc();
        } catch (const std::exception&) {
        }
        finish();
    } catch (const platform::PrintCancelled&) {
        // Nothing was printed: the command ends as when the options are cancelled.
        text.setSelStart(savedSelStart_);
        editor_.focusEditor();
        state_.editor.SuppressEditorEvents = 0;
    } catch (const std::exception& error) {
        // What was printed of it is no document: a file printed to goes, as
        // after a cancel, and a printer drops what it holds of it.
        try {
            printer_.abortDoc();
        } catch (const std::exception&) {
        }
        editor_.setRedraw(true);
        platform::MessageBoxRequest box;
        box.title = QString::fromUtf8(print_texts::kErrorTitle);
        box.text = QString::fromUtf8(print_texts::kErrorText);
        // Only a printer error with a reason adds that reason under the standard text.
        if (const auto* printerError = dynamic_cast<const platform::PrinterError*>(&error);
            printerError && !printerError->reason.isEmpty())
            box.text += QStringLiteral("\n\n") + printerError->reason;
        box.parent = editor_.window();
        dialog.MessageAnswer = std::int16_t(platform_.dialogs.messageBox(box));
        editor_.refresh();
        text.setSelStart(savedSelStart_);
        editor_.focusEditor();
        // Events queued during the print run while editor events are still suppressed, and only
        // then are they switched back on.
        platform_.eventPump.processPending();
        state_.editor.SuppressEditorEvents = 0;
    }
    // The font height cache lives for one print, so the next print measures afresh.
    heights_.clear();
}

void PrintCommand::run(bool rundown)
{
    platform::RichText& text = editor_.text();
    const auto& s = state_.settings;
    const double pageWidth = printer_.pageWidth();
    // Line numbers print to the left of the margin, so numbered text starts 500 twips further in.
    const std::int16_t sideMargin = s.PrintLineNumbers != 0 ? 2000 : 1500;
    // Placement 0 puts the text in the right half from mid-page. Placement 1 keeps the text left
    // and moves the header to mid-page + 2500 twips. Other values start the rows 500 twips below
    // the header. On a 12240-twip page, placement 0 gives a 6120 margin and placement 1 a header
    // at 8620.
    switch (s.PrintPlacement) {
    case 0: {
        const auto m = platform::toInt16(pageWidth * 0.5);
        // Half the page width must fit 16 bits as a margin; otherwise the print stops with a
        // printer error.
        if (!m)
            throw platform::PrinterError("margin out of range");
        layout_ = {*m, 1500, 0};
        break;
    }
    case 1: layout_ = {sideMargin, pageWidth * 0.5 + 2500, 0}; break;
    default: layout_ = {sideMargin, 1500, 500}; break;
    }
    printer_.setCurrentX(layout_.margin);

    int first = 0;
    int last = 0;
    if (text.selLength() > 0) {
        // From the line holding the selection's start to the line holding the position just after
        // its end.
        first = text.lineFromChar(text.selStart());
        last = text.lineFromChar(text.selStart() + text.selLength());
    } else {
        first = text.lineFromChar(0);
        last = text.lineCount() - 1;
    }
    lineNumber_ = 0;
    arialLineHeight_ = 0;
    firstLine_ = first;
    lastLine_ = last;

    printer_.setFont(kArial, kArialSize);
    printer_.setCurrentY(kHeaderY);
    printer_.setCurrentX(layout_.headerX);
    printer_.print(QStringLiteral("Page: 1"), true);
    printer_.setCurrentY(kHeaderY + layout_.topOffset);
    // rowY_ is the top of the next row in twips, kept as a 32-bit whole number.
    rowY_ = whole(printer_.currentY());
    page_ = 1;

    if (!rundown) {
        const bool numbered = s.PrintLineNumbers != 0;
        for (int i = first; i <= last; ++i) {
            progressAt(i);
            readLine(i);
            if (isSeparator(lineText_)) {
                pageBreak();
                continue;
            }
            printer_.setCurrentX(layout_.margin);
            if (s.PrintFont == 0)
                printStrip(numbered);
            else
                printArial(numbered);
            bottomCheck();
        }
    } else {
        // Skips leading separators to print the first story's first line; i then rests on it for
        // the scan below.
        int i = first;
        for (; i <= last; ++i) {
            progressAt(i);
            readLine(i);
            if (!isSeparator(lineText_)) {
                printStoryLine();
                break;
            }
        }
        // If every line was a separator, i is already past last and nothing more prints.
        for (i = i + 1; i <= last; ++i) {
            progressAt(i);
            readLine(i);
            if (isSeparator(lineText_)) {
                // The next story's first line; the scan goes on behind it, so
                // a run of separators prints it once.
                for (int k = i + 1; k <= last; ++k) {
                    progressAt(k);
                    readLine(k);
                    if (!isSeparator(lineText_)) {
                        printStoryLine();
                        i = k;
                        break;
                    }
                    i = k;
                }
            }
            // Runs for every line scanned, printed or not, with the last strip's height.
            bottomCheck();
        }
    }
    // On success finish() runs here, while a Stopped gets it from the click handler.
    printer_.endDoc();
    finish();
}

void PrintCommand::finish()
{
    platform::RichText& text = editor_.text();
    editor_.setRedraw(true);
    editor_.refresh();
    text.setSelStart(savedSelStart_);
    editor_.focusEditor();
    state_.editor.SuppressEditorEvents = 0;
}

QString PrintCommand::readLine(int line)
{
    platform::RichText& text = editor_.text();
    // The line stays selected in the editor, and the font queries in tallestLineHeight read that
    // selection.
    lineStart_ = text.lineIndex(line);
    lineLength_ = text.lineLength(lineStart_);
    text.select(lineStart_, lineLength_);
    lineText_ = text.selText();
    return lineText_;
}

void PrintCommand::pageBreak()
{
    printer_.newPage();
    // The header is always in Arial 14, whatever the rows use. rowY_ goes back to the top of the
    // rows.
    printer_.setFont(kArial, kArialSize);
    printer_.setCurrentY(kHeaderY);
    printer_.setCurrentX(layout_.headerX);
    ++page_;
    printer_.print(QStringLiteral("Page: %1").arg(page_), true);
    printer_.setCurrentY(kHeaderY + layout_.topOffset);
    rowY_ = whole(printer_.currentY());
}

void PrintCommand::bottomCheck()
{
    // Breaks when fewer than three current box heights remain above the foot. With a 17-pixel box
    // at 15 twips per pixel, a row top at pageHeight − 765 twips or lower starts a new page.
    if (printer_.pageHeight() - 3 * box_.height * state_.screen.TwipsPerPixelY <= rowY_)
        pageBreak();
}

int PrintCommand::heightOfY(const QString& name, double points)
{
    // Cached per font name and size. Other attributes come from box_.font but are not part of the
    // key.
    const auto key = std::make_pair(name, points);
    if (const auto it = heights_.find(key); it != heights_.end())
        return it->second;
    platform::FontSpec f = box_.font;
    f.name = name;
    f.pointSize = points;
    platform::Surface probe(1, 1);
    probe.setFont(f);
    return heights_[key] = probe.textHeight(QStringLiteral("Y"));
}

// The height of a capital Y in the tallest font on the current line. box_.font keeps the last name
// and size read, so a query that returns nothing leaves the previous value in place.
int PrintCommand::tallestLineHeight()
{
    platform::RichText& text = editor_.text();
    int tallest = 0;
    // The selection's font and size are what PrintBox takes; one measure
    // per run of one font rather than per character gives the same height.
    auto measure = [&] {
        if (auto name = text.selFontName())
            box_.font.name = *name;
        if (auto size = text.selFontSize())
            box_.font.pointSize = *size;
        tallest = std::max(tallest, heightOfY(box_.font.name, box_.font.pointSize));
    };
    // An empty line is measured by the document's first character.
    if (lineText_.isEmpty()) {
        text.select(0, 1);
        measure();
        return tallest;
    }
    const int end = lineStart_ + int(lineText_.size());
    text.select(lineStart_, end - lineStart_);
    // Both queries return a value only when the whole line shares one font and size; otherwise
    // each fragment within the line is measured separately.
    if (text.selFontName() && text.selFontSize()) {
        measure();
    } else {
        const QTextDocument& doc = *text.document();
        for (QTextBlock b = doc.findBlock(lineStart_); b.isValid() && b.position() < end; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const int from = std::max(lineStart_, f.position());
                const int to = std::min(end, f.position() + f.length());
                if (from >= to)
                    continue;
                text.select(from, to - from);
                measure();
            }
        }
    }
    // Puts back the whole-line selection that readLine made.
    text.select(lineStart_, lineLength_);
    return tallest;
}

void PrintCommand::printStrip(bool numbered)
{
    platform::RichText& text = editor_.text();
    const int stripHeight = tallestLineHeight();
    // The strip is at least the stored 400 pixels and as wide as its line,
    // within the column; a line wider than the column wraps in a taller
    // strip. No text is ever cut off.
    platform::RichText::PrintedRange range(text, lineStart_, lineText_.isEmpty() ? 0 : lineLength_);
    inkForPaper(range.document(), range.defaultColor());
    const double tppX = state_.screen.TwipsPerPixelX > 0 ? state_.screen.TwipsPerPixelX : 15;
    // The column in pixels is floor(columnTwips / tppX), at least 1. When it is under 400, the
    // strip takes the column's width.
    const int column = std::max(1, int(platform::floorInt(columnTwips() / tppX)));
    const double natural = range.naturalWidth();
    const bool wrap = natural > column;
    box_.width = std::min(column, std::max(400, int(std::ceil(natural))));
    box_.height = std::max(1, int(platform::nearestInt(1.5 * stripHeight)));
    if (wrap)
        box_.height = std::max(box_.height, int(std::ceil(range.wrapTo(box_.width) + 0.5 * stripHeight)));
    const double tpp = state_.screen.TwipsPerPixelY;
    // A strip that would run off the page's foot starts the next page,
    // unless it is the page's first row.
    if (rowY_ > kHeaderY + layout_.topOffset && rowY_ + box_.height * tpp > printer_.pageHeight())
        pageBreak();

    if (numbered) {
        printer_.setFont(kArial, kArialSize);
        ++lineNumber_;
        const QString number = QStringLiteral("%1:  ").arg(lineNumber_);
        // The number ends at the margin, its width measured in Arial 14.
        printer_.setCurrentX(layout_.margin - whole(printer_.textWidth(number)));
        printer_.setCurrentY(rowY_);
        printer_.print(number, true);
    }
    const QSize pixels(box_.width, box_.height);
    // Painted on a white picture of box_ pixels, then placed at the margin and rowY_ with its size
    // scaled to twips.
    printer_.paintDrawing([&](QPainter& p) { range.draw(p, QSizeF(pixels)); }, pixels, QColor(Qt::white),
                          layout_.margin, rowY_, box_.width * tppX, box_.height * tpp);
    rowY_ = whole(rowY_ + box_.height * tpp);
}

double PrintCommand::columnTwips()
{
    // Left half: the text ends where the page header's column begins.
    if (state_.settings.PrintPlacement == 1)
        return layout_.headerX - layout_.margin;
    // Otherwise the text runs from the margin to the page's right edge.
    return printer_.pageWidth() - layout_.margin;
}

void PrintCommand::printArial(bool numbered)
{
    if (numbered) {
        printer_.setFont(kArial, kArialSize);
        ++lineNumber_;
        const QString number = QStringLiteral("%1:  ").arg(lineNumber_);
        printer_.setCurrentX(layout_.margin - whole(printer_.textWidth(number)));
        // arialLineHeight_ is the height measured on the previous Arial line, and 0 on the first
        // line of a print.
        printer_.setCurrentY(printer_.currentY() +
                             (arialLineHeight_ - printer_.textHeight(QStringLiteral("Yy"))) / printer_.twipsPerPixelY());
        printer_.print(number, false);
    }
    printer_.setFont(kArial, kArialSize);
    // The height must fit 16 bits; otherwise the print stops with a printer error.
    const auto h = platform::toInt16(printer_.textHeight(QStringLiteral("Yy")));
    if (!h)
        throw platform::PrinterError("text height out of range");
    arialLineHeight_ = *h;
    printArialRows();
}

void PrintCommand::printArialRows()
{
    // Wrapped to the column in twips, measured by the printer in its current font.
    const QStringList rows =
        wrapRows(lineText_, columnTwips(), [this](const QString& t) { return printer_.textWidth(t); });
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0) {
            // Rows after the first check the foot themselves; the first row prints where the
            // caller left the position.
            if (printer_.currentY() + printer_.textHeight(QStringLiteral("Yy")) > printer_.pageHeight())
                pageBreak();
            printer_.setCurrentX(layout_.margin);
        }
        printer_.print(rows[r], true);
    }
    // The next row starts wherever the printer's position ended up after these rows.
    rowY_ = whole(printer_.currentY());
}

void PrintCommand::printStoryLine()
{
    // Rundown lines never carry numbers. The Arial branch sets position and font itself, because
    // printArial is bypassed.
    if (state_.settings.PrintFont == 0) {
        printStrip(false);
        return;
    }
    printer_.setCurrentX(layout_.margin);
    printer_.setFont(kArial, kArialSize);
    printArialRows();
}

} // namespace documents
