#pragma once

// The print command: the options window, then the editor's lines (or the
// first line of every story) on the printer, in twips, with a page header,
// in Arial 14 or as strips rendered in the script's own fonts.

#include "documents/file_commands.h"
#include "platform/surface/surface.h"
#include "platform/system/printer.h"
#include "startup/shared_state.h"

#include <functional>

namespace platform {
struct Platform;
} // namespace platform

namespace documents {

// The hidden picture box the strips are rendered on; it keeps its size from
// one run to the next.
struct PrintBox {
    int width = 25;  // pixels; the stored 375 × 255 twips, then the last strip's
    int height = 17;
    platform::Surface image{25, 17};
    platform::FontSpec font;
};

// Shows the options window modally with the caption of its print button.
using PrintOptionsRunner = std::function<void(const QString& printAllCaption)>;

class PrintCommand {
public:
    PrintCommand(platform::Platform& platform, platform::Printer& printer, orvello::AppState& state,
                 ScriptEditor& editor, PrintOptionsRunner options);

    void PrintButton_Click();

    const PrintBox& printBox() const { return box_; }
    int pagesStarted() const { return page_; }

private:
    struct Layout {
        std::int16_t margin = 0;
        double headerX = 0;
        double topOffset = 0;
    };
    void run(bool rundown);
    void pageBreak();
    QString readLine(int line);
    void printStrip(bool numbered);
    // Width in twips from the margin to the end of the text column.
    double columnTwips();
    void printArial(bool numbered);
    void printStoryLine();
    void bottomCheck();
    void finish();

    platform::Platform& platform_;
    platform::Printer& printer_;
    orvello::AppState& state_;
    ScriptEditor& editor_;
    PrintOptionsRunner options_;
    PrintBox box_;
    // One run's values.
    Layout layout_;
    int page_ = 0;
    int lineStart_ = 0;
    int lineLength_ = 0;
    QString lineText_;
    int savedSelStart_ = 0;
    std::int32_t rowY_ = 0;
    std::int32_t lineNumber_ = 0;
    std::int16_t arialLineHeight_ = 0;
    std::unique_ptr<platform::RichText> inked_; // the script with white ink made black
};

// Asks where a document printed to PDF goes: a save dialog in the script
// folder offering the script's name with ".pdf", asking before it replaces a
// file. A name typed without an extension gets ".pdf".
platform::OutputFileAsker pdfFileAsker(platform::Platform& platform, orvello::AppState& state,
                                       const DocumentState& documents, ScriptEditor& editor);

namespace print_texts {
inline constexpr char kPrintAll[] = "Print All Text";
inline constexpr char kPrintSelected[] = "Print Selected Text";
inline constexpr char kErrorTitle[] = "Printer Error";
inline constexpr char kErrorText[] = "There Has Been A Printer Error.  Correct The Error And Try Printing Again.";
inline constexpr char kPdfTitle[] = "Print to PDF File";
inline constexpr char kPdfFilter[] = "PDF Files (*.PDF)|*.PDF";
inline constexpr char kPdfUntitled[] = "Script.pdf";
} // namespace print_texts

// Answers of the options window beyond 0 (cancel) and 2 (print).
inline constexpr std::int16_t kStoryRundown = 3;
inline constexpr std::int16_t kFullPage = 2;

} // namespace documents
