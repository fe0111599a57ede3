#include "documents/print_command.h"

#include "platform/numbers.h"
#include "platform/richedit/richtext.h"
#include "platform/system/platform_services.h"
#include "platform/system/printer.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace documents {

namespace {

const QString kArial = QStringLiteral("Arial");
constexpr double kArialSize = 14;
constexpr double kHeaderY = 300;

bool isSeparator(const QString& line)
{
    return line.startsWith(u"^---");
}

std::int32_t whole(double x)
{
    const auto v = platform::toInt32(x);
    if (!v)
        throw platform::PrinterError("position out of range");
    return *v;
}

} // namespace

platform::OutputFileAsker pdfFileAsker(platform::Platform& platform, orvello::AppState& state,
                                       const DocumentState& documents, ScriptEditor& editor)
{
    return [&platform, &state, &documents, &editor]() -> std::optional<QString> {
        platform::FileDialogRequest request;
        request.title = QString::fromUtf8(print_texts::kPdfTitle);
        request.filter = QString::fromUtf8(print_texts::kPdfFilter);
        request.defaultSuffix = QStringLiteral("pdf");
        request.folder = state.settings.ScriptFolder;
        const QString script = QFileInfo(documents.ScriptFileName).completeBaseName();
        request.fileName = script.isEmpty() ? QString::fromUtf8(print_texts::kPdfUntitled) : script + QStringLiteral(".pdf");
        request.confirmOverwrite = true;
        request.parent = editor.window();
        const auto chosen = platform.dialogs.saveFile(request);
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
    const double tpp = state_.screen.TwipsPerPixelY > 0 ? state_.screen.TwipsPerPixelY : 15;
    box_.width = std::max(1, int(platform::nearestInt(375 / tpp)));
    box_.height = std::max(1, int(platform::nearestInt(255 / tpp)));
    box_.image.resize(box_.width, box_.height);
}

void PrintCommand::PrintButton_Click()
{
    platform::RichText& text = editor_.text();
    auto& dialog = state_.dialog;
    savedSelStart_ = text.selStart();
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
        editor_.setRedraw(false);
        run(dialog.PrintCommand != 2);
    } catch (const platform::PrintCancelled&) {
        // Nothing was printed: the command ends as when the options are cancelled.
        text.setSelStart(savedSelStart_);
        editor_.focusEditor();
        state_.editor.SuppressEditorEvents = 0;
    } catch (const std::exception&) {
        // The document is left as it is: the printer may hold part of it.
        editor_.setRedraw(true);
        platform::MessageBoxRequest box;
        box.title = QString::fromUtf8(print_texts::kErrorTitle);
        box.text = QString::fromUtf8(print_texts::kErrorText);
        box.parent = editor_.window();
        dialog.MessageAnswer = std::int16_t(platform_.dialogs.messageBox(box));
        editor_.refresh();
        text.setSelStart(savedSelStart_);
        editor_.focusEditor();
        platform_.eventPump.processPending();
        state_.editor.SuppressEditorEvents = 0;
    }
    inked_.reset();
}

void PrintCommand::run(bool rundown)
{
    platform::RichText& text = editor_.text();
    const auto& s = state_.settings;
    const double pageWidth = printer_.pageWidth();
    const std::int16_t sideMargin = s.PrintLineNumbers != 0 ? 2000 : 1500;
    switch (s.PrintPlacement) {
    case 0: {
        const auto m = platform::toInt16(pageWidth * 0.5);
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
        first = text.lineFromChar(text.selStart());
        last = text.lineFromChar(text.selStart() + text.selLength());
    } else {
        first = text.lineFromChar(0);
        last = text.lineCount() - 1;
    }
    lineNumber_ = 0;
    arialLineHeight_ = 0;
    if (s.PrintFont == 0) {
        // White ink would not show on paper; strips are drawn from a copy in which it is black.
        inked_ = std::make_unique<platform::RichText>();
        inked_->setDefaultColor(text.defaultColor());
        inked_->setTextRtf(text.textRtf());
        blackWhiteFlip(*inked_, platform::Color(0xFFFFFF), platform::Color(0), 30);
    }

    printer_.setFont(kArial, kArialSize);
    printer_.setCurrentY(kHeaderY);
    printer_.setCurrentX(layout_.headerX);
    printer_.print(QStringLiteral("Page: 1"), true);
    printer_.setCurrentY(kHeaderY + layout_.topOffset);
    rowY_ = whole(printer_.currentY());
    page_ = 1;

    if (!rundown) {
        const bool numbered = s.PrintLineNumbers != 0;
        for (int i = first; i <= last; ++i) {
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
        int i = first;
        for (; i <= last; ++i) {
            readLine(i);
            if (!isSeparator(lineText_)) {
                printStoryLine();
                break;
            }
        }
        for (i = i + 1; i <= last; ++i) {
            readLine(i);
            if (isSeparator(lineText_)) {
                // The next story's first line; the scan goes on behind it, so
                // a run of separators prints it once.
                for (int k = i + 1; k <= last; ++k) {
                    readLine(k);
                    if (!isSeparator(lineText_)) {
                        printStoryLine();
                        i = k;
                        break;
                    }
                    i = k;
                }
            }
            bottomCheck();
        }
    }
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
    lineStart_ = text.lineIndex(line);
    lineLength_ = text.lineLength(lineStart_);
    text.select(lineStart_, lineLength_);
    lineText_ = text.selText();
    return lineText_;
}

void PrintCommand::pageBreak()
{
    printer_.newPage();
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
    if (printer_.pageHeight() - 3 * box_.height * state_.screen.TwipsPerPixelY <= rowY_)
        pageBreak();
}

void PrintCommand::printStrip(bool numbered)
{
    platform::RichText& text = editor_.text();
    int stripHeight = 0;
    auto measure = [&] {
        platform::Surface probe(1, 1);
        platform::FontSpec f = box_.font;
        if (auto name = text.selFontName())
            f.name = *name;
        if (auto size = text.selFontSize())
            f.pointSize = *size;
        box_.font = f;
        probe.setFont(f);
        stripHeight = std::max(stripHeight, probe.textHeight(QStringLiteral("Y")));
    };
    if (!lineText_.isEmpty()) {
        for (int pos = lineStart_; pos < lineStart_ + lineText_.size(); ++pos) {
            text.select(pos, 1);
            measure();
        }
        text.select(lineStart_, lineLength_);
    } else {
        text.select(0, 1);
        measure();
    }
    // The strip is at least the stored 400 pixels and as wide as its line,
    // within the column; a line wider than the column wraps in a taller
    // strip. No text is ever cut off.
    const platform::RichText& source = inked_ ? *inked_ : text;
    const double tppX = state_.screen.TwipsPerPixelX > 0 ? state_.screen.TwipsPerPixelX : 15;
    const int column = std::max(1, int(platform::floorInt(columnTwips() / tppX)));
    const double natural = lineText_.isEmpty() ? 0 : source.printedSize(lineStart_, lineLength_).width();
    const bool wrap = natural > column;
    box_.width = std::min(column, std::max(400, int(std::ceil(natural))));
    box_.height = std::max(1, int(platform::nearestInt(1.5 * stripHeight)));
    if (wrap) {
        const double wrapped = source.printedSize(lineStart_, lineLength_, box_.width).height();
        box_.height = std::max(box_.height, int(std::ceil(wrapped + 0.5 * stripHeight)));
    }
    box_.image.resize(box_.width, box_.height);
    box_.image.clear();
    if (!lineText_.isEmpty())
        source.printRange(lineStart_, lineLength_, box_.image,
                          wrap ? platform::RichText::PrintWrap::Wrap : platform::RichText::PrintWrap::None);
    const double tpp = state_.screen.TwipsPerPixelY;
    // A strip that would run off the page's foot starts the next page,
    // unless it is the page's first row.
    if (rowY_ > kHeaderY + layout_.topOffset && rowY_ + box_.height * tpp > printer_.pageHeight())
        pageBreak();

    if (numbered) {
        printer_.setFont(kArial, kArialSize);
        ++lineNumber_;
        const QString number = QStringLiteral("%1:  ").arg(lineNumber_);
        printer_.setCurrentX(layout_.margin - whole(printer_.textWidth(number)));
        printer_.setCurrentY(rowY_);
        printer_.print(number, true);
    }
    printer_.paintPicture(box_.image.toImage(), layout_.margin, rowY_, box_.width * tppX, box_.height * tpp);
    rowY_ = whole(rowY_ + box_.height * tpp);
}

double PrintCommand::columnTwips()
{
    // Left half: the text ends where the page header's column begins.
    if (state_.settings.PrintPlacement == 1)
        return layout_.headerX - layout_.margin;
    return printer_.pageWidth() - layout_.margin;
}

void PrintCommand::printArial(bool numbered)
{
    if (numbered) {
        printer_.setFont(kArial, kArialSize);
        ++lineNumber_;
        const QString number = QStringLiteral("%1:  ").arg(lineNumber_);
        printer_.setCurrentX(layout_.margin - whole(printer_.textWidth(number)));
        printer_.setCurrentY(printer_.currentY() +
                             (arialLineHeight_ - printer_.textHeight(QStringLiteral("Yy"))) / printer_.twipsPerPixelY());
        printer_.print(number, false);
    }
    printer_.setFont(kArial, kArialSize);
    const auto h = platform::toInt16(printer_.textHeight(QStringLiteral("Yy")));
    if (!h)
        throw platform::PrinterError("text height out of range");
    arialLineHeight_ = *h;
    printer_.print(lineText_, true);
    rowY_ = whole(printer_.currentY());
}

void PrintCommand::printStoryLine()
{
    if (state_.settings.PrintFont == 0) {
        printStrip(false);
        return;
    }
    printer_.setCurrentX(layout_.margin);
    printer_.setFont(kArial, kArialSize);
    printer_.print(lineText_, true);
    rowY_ = whole(printer_.currentY());
}

} // namespace documents
