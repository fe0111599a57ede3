#pragma once

// The print command: the options window, then the editor's lines (or the
// first line of every story) on the printer, in twips, with a page header,
// in Arial 14 or as strips rendered in the script's own fonts.

#include "documents/file_commands.h"
#include "platform/surface/surface.h"
#include "platform/system/printer.h"
#include "shared_state/shared_state.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class QTextDocument;

namespace platform {
struct Platform;
} // namespace platform

namespace documents {

// The hidden picture box the strips are rendered on; it keeps its size from
// one run to the next. What it draws goes to the printer as a drawing.
struct PrintBox {
    int width = 25;  // pixels; the stored 375 × 255 twips, then the last strip's
    int height = 17;
    platform::FontSpec font;
};

class Form31;
class LoadProgress;

// Shows the options window modally with the caption of its print button.
using PrintOptionsRunner = std::function<void(const QString& printAllCaption)>;

class PrintCommand {
public:
    PrintCommand(platform::Platform& platform, platform::Printer& printer, orvello::AppState& state,
                 ScriptEditor& editor, PrintOptionsRunner options);

    void PrintButton_Click();

    // The progress window a long print shows, with its Cancel: the file
    // commands' own. Without one the command makes its own.
    void setProgressWindow(std::function<Form31&()> window) { progressWindow_ = std::move(window); }

private:
    struct Stopped {}; // the operator cancelled the print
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
    // Prints lineText_ in Arial 14 from CurrentX, wrapped within the column:
    // a row that would run off the page's foot starts the next page.
    void printArialRows();
    // The tallest "Y" of the fonts of the line being printed, in pixels.
    int tallestLineHeight();
    int heightOfY(const QString& name, double points);
    void printStoryLine();
    Form31& progressWindow();
    void progressAt(int line);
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
    // Heights of "Y" by font name and size, for one run.
    std::map<std::pair<QString, double>, int> heights_;
    std::function<Form31&()> progressWindow_;
    std::unique_ptr<Form31> ownWindow_;
    LoadProgress* progress_ = nullptr; // while a run prints
    int firstLine_ = 0;
    int lastLine_ = 0;
};

// White ink would not show on paper: characters printed white (in a colour of
// their own, or the default colour when they have none) become black, except
// on a dark background of their own, on which white is what reads.
void inkForPaper(QTextDocument& line, platform::Color defaultColor);

// Splits text into rows no wider than width by measure, between words where
// it can and inside a word wider than a row; blanks at a row's break go.
QStringList wrapRows(const QString& text, double width, const std::function<double(const QString&)>& measure);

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
inline constexpr char kPrinting[] = "Printing Document";
} // namespace print_texts

// Answers of the options window beyond 0 (cancel) and 2 (print).
inline constexpr std::int16_t kStoryRundown = 3;
inline constexpr std::int16_t kFullPage = 2;

} // namespace documents
