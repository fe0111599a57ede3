/*
 * Tests the print command end to end. Most tests use FakePrinter, which records each text and
 * picture with its page and place in twips. PrintCommandTest's answer() stands in for the options
 * window by writing the command and the font, placement and line-number settings into the shared
 * AppState before a fresh PrintCommand prints from the TestEditor. Other tests run
 * platform::QtPrinter into real PDF files and read them back with poppler's tools, skipping when
 * those tools are absent. Each test checks layout, page breaks or wrapping, or that a cancel or
 * printer error leaves no document and restores the editor's selection, redraw and event
 * suppression.
 */
#include "documents/print_command.h"

#include "platform/system/printer.h"
#include "tests/documents/test_editor.h"
#include "tests/support/failing_disk.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pdf_reader.h"

#include "documents/form31.h"
#include "documents/load_progress.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace documents;

namespace {

// A page of 12000 × 16000 twips; text 300 twips high, 100 twips per character.
class FakePrinter final : public platform::Printer {
public:
    // One recorded output: the page it fell on, its place, and its text; a picture has an empty
    // text and the size it was painted at.
    struct Out {
        int page;
        double x, y;
        QString text; // empty for a picture
        double width = 0, height = 0;
    };
    std::vector<Out> out;
    // 0 until a document's first output, a newPage included, makes it 1; newPage then adds one,
    // and endDoc and abortDoc set it back to 0, so every document counts its pages from 1.
    int pages = 0; // pages begun
    int docs = 0;
    // -1 never fails. From 0 up, any print, picture or new page throws a PrinterError once out
    // already holds that many records; for example, 2 lets the header and one line through and
    // fails the third.
    int failAfterOutputs = -1;
    // Passed as the PrinterError's reason; an empty one adds nothing to the operator's message,
    // and a non-empty one follows the message text.
    QString failReason; // what the failure tells the operator, if anything

    double pageWidth() override { return 12000; }
    double pageHeight() override { return 16000; }
    // Gives the 1 that the line-number test divides by in its 300 / 1.
    double twipsPerPixelY() override { return 1; }
    // Kept as name and size run together, so "Arial" at 14 gives "Arial14".
    void setFont(const QString& n, double p) override { font = n + QString::number(p); }
    double currentX() override { return x; }
    double currentY() override { return y; }
    void setCurrentX(double v) override { x = v; }
    void setCurrentY(double v) override { y = v; }
    // Records the text where the pen is, then moves the pen: a line end goes back to x 0 on the
    // row 300 twips lower, and any other print moves x on by the text's width, 100 twips a
    // character.
    void print(const QString& text, bool endLine) override
    {
        outputOnce();
        // An empty line is kept as "<empty>", so that an empty text marks pictures alone and
        // texts() still counts blank lines.
        out.push_back({pages, x, y, text.isEmpty() ? QStringLiteral("<empty>") : text});
        if (endLine) {
            x = 0;
            y += 300;
        } else {
            x += textWidth(text);
        }
    }
    double textWidth(const QString& t) override { return 100.0 * t.size(); }
    double textHeight(const QString&) override { return 300; }
    // Calls outputOnce first, so a newPage before any other output leaves what follows on page 2;
    // a script that starts with a separator prints its first line there.
    void newPage() override
    {
        outputOnce();
        ++pages;
    }
    // Counts a document handed on and restarts the page count for the next.
    void endDoc() override
    {
        ++docs;
        pages = 0;
    }
    void paintPicture(const QImage& image, double px, double py, double w, double h) override
    {
        outputOnce();
        out.push_back({pages, px, py, QString(), w, h});
        pictures.push_back(image);
    }
    platform::PrinterChoice choice() const override { return {}; }
    void setChoice(const platform::PrinterChoice&) override {}
    // Counts a dropped document and leaves docs alone, so a cancelled or failed print shows as
    // aborts 1 and docs 0.
    void abortDoc() override
    {
        ++aborts;
        pages = 0;
    }

    std::vector<QImage> pictures;
    int aborts = 0;
    QString font;
    double x = 0, y = 0;

    // Every text output except the page headers, which begin "Page: "; pictures have empty text
    // and are left out.
    std::vector<Out> texts() const
    {
        std::vector<Out> t;
        for (const Out& o : out)
            if (!o.text.isEmpty() && !o.text.startsWith(u"Page: "))
                t.push_back(o);
        return t;
    }
    std::vector<Out> headers() const
    {
        std::vector<Out> t;
        for (const Out& o : out)
            if (o.text.startsWith(u"Page: "))
                t.push_back(o);
        return t;
    }

private:
    // Runs before each output: starts page 1 of a fresh document and throws the set failure.
    void outputOnce()
    {
        if (pages == 0)
            pages = 1;
        if (failAfterOutputs >= 0 && int(out.size()) >= failAfterOutputs)
            throw platform::PrinterError("paper jam", failReason);
    }
};

class PrintCommandTest : public ::testing::Test {
protected:
    // The options window answers with answer and these options.
    void answer(std::int16_t command, std::int16_t font = 1, std::int16_t placement = 1, std::int16_t numbers = 0)
    {
        // The runner records the caption the command shows the window with, then writes what the
        // window would leave. Command 0 or 1 prints nothing, 2 prints all and kStoryRundown prints
        // the rundown. Font 1 prints text lines, and font 0 prints editor-font strips as pictures.
        options = [=, this](const QString& caption) {
            captions << caption;
            state.dialog.PrintCommand = command;
            state.settings.PrintFont = font;
            state.settings.PrintPlacement = placement;
            state.settings.PrintLineNumbers = numbers;
        };
    }
    void print()
    {
        // A fresh command for each print; the editor, printer, state and captions carry over
        // between prints within a test.
        PrintCommand command(fake.platform, printer, state, editor, options);
        command.PrintButton_Click();
    }

    fakes::FakePlatform fake;
    orvello::AppState state;
    TestEditor editor;
    FakePrinter printer;
    QStringList captions;
    PrintOptionsRunner options;
};

} // namespace

TEST_F(PrintCommandTest, CancelPrintsNothingAndCollapsesTheSelection)
{
    editor.box.setText("one\ntwo");
    editor.box.select(1, 4);
    // 0 and 1 both print nothing; either way the selection collapses to its start, 1, and
    // SuppressEditorEvents is back at 0.
    for (std::int16_t answered : {0, 1}) {
        answer(answered);
        print();
        EXPECT_TRUE(printer.out.empty());
        EXPECT_EQ(state.dialog.PrintCommand, 0);
        EXPECT_EQ(editor.box.selStart(), 1);
        EXPECT_EQ(editor.box.selLength(), 0);
        EXPECT_EQ(state.editor.SuppressEditorEvents, 0);
        editor.box.select(1, 4);
    }
    // With a selection, the window is shown with the caption for printing the selection.
    EXPECT_EQ(captions.front(), print_texts::kPrintSelected);
    // With a null runner the command cannot ask, PrintCommand stays at the 1 it set, and nothing
    // prints.
    options = nullptr; // the window could not be shown: PrintCommand stays 1
    print();
    EXPECT_TRUE(printer.out.empty());
}

TEST_F(PrintCommandTest, ArialLinesWithHeaderInEveryLayout)
{
    editor.box.setText("alpha\nbeta");
    const struct {
        std::int16_t placement;
        // Placement 0 puts text at 6000 with the header at 1500, and placement 1 puts text at 1500
        // with the header at 8500. On the full page both start at 1500, so the text begins lower,
        // at 800, below the header row at 300.
        double margin, headerX, firstRow;
    } cases[] = {
        {0, 6000, 1500, 300},
        {1, 1500, 8500, 300},
        {kFullPage, 1500, 1500, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        printer.out.clear();
        answer(2, 1, c.placement);
        print();
        EXPECT_EQ(captions.back(), print_texts::kPrintAll);
        ASSERT_EQ(printer.headers().size(), 1u);
        EXPECT_EQ(printer.headers()[0].text, "Page: 1");
        EXPECT_EQ(printer.headers()[0].x, c.headerX);
        EXPECT_EQ(printer.headers()[0].y, 300);
        const auto texts = printer.texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "alpha");
        EXPECT_EQ(texts[0].x, c.margin);
        EXPECT_EQ(texts[0].y, c.firstRow);
        EXPECT_EQ(texts[1].y, c.firstRow + 300);
        // One more document per print: the case's index plus one.
        EXPECT_EQ(printer.docs, int(&c - cases) + 1);
    }
    // Each of the three prints switches the editor's redraw off once and back on once.
    EXPECT_EQ(editor.redrawOff, 3);
    EXPECT_EQ(editor.redrawOn, 3);
}

TEST_F(PrintCommandTest, SeparatorsBreakPagesAndNumbersRunOn)
{
    // Separator lines start a new page and are not printed themselves; two in a row give two
    // breaks, so the headers reach 4. Line numbers count printed lines only and run on across
    // pages.
    editor.box.setText("^----\none\n^----\n^----\ntwo\nthree");
    answer(2, 1, 1, 1);
    print();
    const auto headers = printer.headers();
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[3].text, "Page: 4");
    std::vector<std::pair<int, QString>> printed;
    for (const auto& t : printer.texts())
        printed.push_back({t.page, t.text});
    const std::vector<std::pair<int, QString>> expected = {
        {2, "1:  "}, {2, "one"}, {4, "2:  "}, {4, "two"}, {4, "3:  "}, {4, "three"}};
    EXPECT_EQ(printed, expected);
    // The number ends at the margin: 2000 with line numbers.
    const auto texts = printer.texts();
    // The 4-character "1:  " is 400 twips wide, so it starts at 1600.
    EXPECT_EQ(texts[0].x + 100 * 4, 2000);
    EXPECT_EQ(texts[1].x, 2000);
}

TEST_F(PrintCommandTest, OnlyTheFirstArialLineNumberMovesUp)
{
    editor.box.setText("one\ntwo");
    answer(2, 1, 1, 1);
    print();
    const auto texts = printer.texts();
    ASSERT_EQ(texts.size(), 4u);
    // Before the first Arial line its height is 0: the number goes up by 300 / 1.
    EXPECT_EQ(texts[0].y, 300 - 300);
    // The line follows its number at the same current y.
    EXPECT_EQ(texts[1].y, 0);
    EXPECT_EQ(texts[2].y, 300); // level with its line from then on
    EXPECT_EQ(texts[3].y, 300);
}

TEST_F(PrintCommandTest, ASelectionPrintsWholeLinesUpToTheLineOfItsEnd)
{
    editor.box.setText("one\ntwo\nthree\nfour");
    // Characters 5 to 7 are "wo\n"; the selection ends at 8, the first character of "three", so
    // that line is printed too.
    editor.box.select(5, 3); // "wo\n": ends at the start of "three"
    answer(2);
    print();
    std::vector<QString> printed;
    for (const auto& t : printer.texts())
        printed.push_back(t.text);
    EXPECT_EQ(printed, (std::vector<QString>{"two", "three"}));
    // Afterwards the selection collapses to its start.
    EXPECT_EQ(editor.box.selStart(), 5);
    EXPECT_EQ(editor.box.selLength(), 0);
}

TEST_F(PrintCommandTest, ArialPagesBreakAtTheStoredPrintBoxHeight)
{
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor.box.setText(lines.join(u'\n'));
    answer(2, 1, 1);
    print();
    // Rows from 300 by 300; the page breaks once RowY reaches 16000 - 765.
    double lastY = 0;
    int lastPage = 1;
    for (const auto& t : printer.texts()) {
        if (t.page == lastPage)
            EXPECT_LT(t.y, 16000 - 765) << t.text.toStdString();
        else
            EXPECT_EQ(t.y, 300);
        lastY = t.y;
        lastPage = t.page;
    }
    EXPECT_EQ(printer.headers().size(), 2u);
    // The last page holds more than its first row.
    EXPECT_GT(lastY, 300);
}

TEST_F(PrintCommandTest, EditorFontStripsAndAnEmptyEditor)
{
    answer(2, 0, 1);
    print();
    ASSERT_EQ(printer.headers().size(), 1u);
    // An empty editor still prints its header and one blank strip, 400 pixels wide at 15 twips a
    // pixel.
    ASSERT_EQ(printer.out.size(), 2u); // header and one blank strip
    EXPECT_TRUE(printer.out[1].text.isEmpty());
    EXPECT_EQ(printer.out[1].width, 400 * 15);

    printer.out.clear();
    printer.pictures.clear();
    editor.box.setText("big\nsmall");
    editor.box.select(0, 3);
    // The first line at 40 points and the second at 10 give strips of clearly different heights.
    editor.box.setSelFontSize(40);
    editor.box.select(4, 5);
    editor.box.setSelFontSize(10);
    editor.box.setSelStart(0);
    print();
    ASSERT_EQ(printer.pictures.size(), 2u);
    EXPECT_GT(printer.pictures[0].height(), 2 * printer.pictures[1].height());
    // out[2] is the second strip, which starts right under the first: the first row at 300 plus
    // the first strip's height in pixels times 15.
    EXPECT_EQ(printer.out[2].y, 300 + printer.pictures[0].height() * 15);
    // White script text is inked black on the white strip.
    bool ink = false;
    for (int y = 0; y < printer.pictures[0].height(); ++y)
        for (int x = 0; x < 100; ++x)
            ink = ink || qGray(printer.pictures[0].pixel(x, y)) < 100;
    EXPECT_TRUE(ink);
}

namespace {

// Counts pixels darker than mid grey, with qGray below 128.
int inkOf(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// Whether any pixel of column x is darker than mid grey.
bool inkInColumn(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(x, y)) < 128)
            return true;
    return false;
}

} // namespace

TEST_F(PrintCommandTest, EditorFontStripsKeepEveryWholeLineWithinTheColumn)
{
    // A 26-point paragraph, black on white so that its ink can be counted
    // on the editor's own print of each line.
    editor.box.setDefaultColor(platform::Color(0));
    editor.box.setBackColor(platform::Color(0xFFFFFF));
    editor.box.setText("The quick brown fox jumps over the lazy dog");
    editor.box.selectAll();
    editor.box.setSelFontSize(26);
    editor.box.setSelStart(0);
    const int lines = editor.box.lineCount();
    ASSERT_GE(lines, 2);
    std::vector<int> whole;
    // The editor prints each of its lines on a 2000 × 100 surface, wide enough for the whole line,
    // giving the ink to expect in that line's strip.
    for (int line = 0; line < lines; ++line) {
        const int start = editor.box.lineIndex(line);
        platform::Surface wide(2000, 100);
        wide.clear();
        editor.box.printRange(start, editor.box.lineLength(start), wide);
        whole.push_back(inkOf(wide.toImage()));
    }
    // The first line fills most of the 600-pixel editor: more than half a page.
    const double natural = editor.box.printedSize(0, editor.box.lineLength(0)).width();
    // At 15 twips a pixel, 466 pixels are about 7000 twips, the space from 1500 to 8500, and 700
    // pixels are 10500, from 1500 to 12000. So the line wraps in the left half and fits across the
    // full page, as the cases below expect.
    ASSERT_GT(natural, 466);
    ASSERT_LT(natural, 700);

    // Columns (page 12000 twips, 15 twips per pixel): left half up to the
    // header at 8500, right half and full page up to the page's edge.
    const struct {
        std::int16_t placement;
        double columnEnd;
        bool wraps;
    } cases[] = {{kFullPage, 12000, false}, {1, 8500, true}, {0, 12000, true}};
    int oneRow = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        printer.out.clear();
        printer.pictures.clear();
        answer(2, 0, c.placement);
        print();
        ASSERT_EQ(int(printer.pictures.size()), lines);
        std::vector<FakePrinter::Out> strips;
        for (const auto& o : printer.out)
            if (o.text.isEmpty())
                strips.push_back(o);
        for (int line = 0; line < lines; ++line) {
            SCOPED_TRACE(line);
            const QImage& strip = printer.pictures[line];
            EXPECT_LE(strips[line].x + strips[line].width, c.columnEnd);
            EXPECT_EQ(strips[line].width, strip.width() * 15);
            // Every glyph is there, and nothing runs into the strip's right edge.
            EXPECT_NEAR(inkOf(strip), whole[line], whole[line] / 20);
            EXPECT_FALSE(inkInColumn(strip, strip.width() - 1));
        }
        const int first = printer.pictures[0].height();
        if (!c.wraps)
            oneRow = first;
        // A strip more than 1.3 times one row's height holds a wrapped line.
        EXPECT_EQ(first > oneRow * 13 / 10, c.wraps) << first << " against " << oneRow;
    }
}

TEST_F(PrintCommandTest, AStripThatWouldRunOffThePageStartsTheNext)
{
    // Small lines fill a page; then tall wrapped lines must not run off its foot.
    QStringList lines;
    // Four stories of 25, 28, 31 and 34 small lines, each story followed by a "Tall" line.
    for (int story = 0; story < 4; ++story) {
        for (int i = 0; i < 25 + 3 * story; ++i)
            lines << QStringLiteral("line %1").arg(i);
        lines << QStringLiteral("Tall");
    }
    editor.box.setText(lines.join(u'\n'));
    for (int line = 0; line < editor.box.lineCount(); ++line) {
        const int start = editor.box.lineIndex(line);
        // Only the "Tall" lines are four characters long, since every "line N" has at least six.
        if (editor.box.lineLength(start) == 4) {
            editor.box.select(start, 4);
            editor.box.setSelFontSize(90);
        }
    }
    editor.box.setSelStart(0);
    answer(2, 0, 1);
    print();
    int tall = 0;
    for (const auto& o : printer.out) {
        if (!o.text.isEmpty())
            continue;
        // No strip may reach below the page's foot at 16000 twips.
        EXPECT_LE(o.y + o.height, 16000) << "page " << o.page;
        // Only strips taller than 1500 twips count, which here are those of the 90-point lines.
        tall += o.height > 1500;
    }
    EXPECT_EQ(tall, 4);
}

TEST_F(PrintCommandTest, StoryRundownPrintsTheFirstLineOfEachStory)
{
    // The text before the first separator is a story too, and separators in a row make no empty
    // stories.
    editor.box.setText("Intro\nmore\n^----\nStory A\nmore\n^----\n^----\n^----\nStory B\nend");
    answer(kStoryRundown, 1, 1, 1);
    print();
    std::vector<QString> printed;
    for (const auto& t : printer.texts())
        printed.push_back(t.text);
    EXPECT_EQ(printed, (std::vector<QString>{"Intro", "Story A", "Story B"}));
    EXPECT_EQ(printer.headers().size(), 1u); // separators never break pages here
}

TEST_F(PrintCommandTest, APrinterErrorStopsTheRunDropsTheDocumentAndSaysSo)
{
    const struct {
        const char* name;
        QString reason;
        QString text;
    } cases[] = {
        {"nothing to add", QString(), print_texts::kErrorText},
        {"the system's reason",
         "I could not write /s/x.pdf: File too large.",
         QString(print_texts::kErrorText) + "\n\nI could not write /s/x.pdf: File too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh printer for each case, so the counts and the failure setting start over.
        printer = FakePrinter{};
        const auto asked = fake.dialogs.asked().size();
        editor.box.setText("one\ntwo\nthree");
        // The selection at 2 must collapse to 2 after the error.
        editor.box.select(2, 5);
        answer(2);
        printer.failAfterOutputs = 2; // the header and one line
        printer.failReason = c.reason;
        print();
        EXPECT_EQ(printer.texts().size(), 1u);
        ASSERT_EQ(fake.dialogs.asked().size(), asked + 1);
        const platform::MessageBoxRequest& box = fake.dialogs.asked().back();
        EXPECT_EQ(box.title, print_texts::kErrorTitle);
        // With no reason the message is the error text alone; a reason follows it after a blank
        // line.
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, platform::MessageIcon::None);
        // The message box's answer is recorded as OK.
        EXPECT_EQ(state.dialog.MessageAnswer, orvello::answer::OK);
        EXPECT_EQ(editor.box.selStart(), 2);
        EXPECT_EQ(editor.box.selLength(), 0);
        EXPECT_EQ(state.editor.SuppressEditorEvents, 0);
        EXPECT_EQ(printer.docs, 0) << "nothing is sent";
        EXPECT_EQ(printer.aborts, 1) << "what was printed of it is dropped, as after a cancel";
    }
    // After each failed print the redraw is turned back on as often as it was turned off.
    EXPECT_EQ(editor.redrawOn, editor.redrawOff);
}

namespace {

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a temporary file left beside the PDF would show.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The size of the file this process writes in folder; a file being written
// there may have no name yet, so it is found among the open files.
qint64 sizeBeingWrittenIn(const QString& folder)
{
    // Each entry of /proc/self/fd is a link to a file this process holds open, so this needs
    // /proc. The first entry inside folder gives the size, and -1 means no file is open there.
    const QDir open(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : open.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().startsWith(folder + u'/'))
            return fd.size();
    return -1;
}

// The reason a step of the printer gives when it throws.
template <class Step>
QString failureOf(Step step)
{
    // Runs step and returns the reason of the PrinterError it throws, or "<no failure>" when it
    // throws none, so that case fails the comparison visibly.
    try {
        step();
    } catch (const platform::PrinterError& e) {
        return e.reason;
    }
    return QStringLiteral("<no failure>");
}

} // namespace

TEST(PrintToPdf, TheRealPrinterWritesPagesThatReadBack)
{
    // pdftotext and pdfinfo come from poppler-utils; without them the test is skipped.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    fakes::FakePlatform fake;
    orvello::AppState state;
    TestEditor editor;
    editor.box.setText("First story line\n^----\nSecond page line");
    platform::QtPrinter printer;
    // With an output file set, the real printer writes its pages to that PDF.
    printer.setOutputFile(dir.filePath("out.pdf"));
    PrintCommand command(fake.platform, printer, state, editor, [&](const QString&) {
        state.dialog.PrintCommand = 2;
        state.settings.PrintFont = 1;
        state.settings.PrintPlacement = kFullPage;
        state.settings.PrintLineNumbers = 1;
    });
    command.PrintButton_Click();
    EXPECT_TRUE(fake.dialogs.asked().empty());

    QProcess info;
    info.start("pdfinfo", {dir.filePath("out.pdf")});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString pdfInfo = QString::fromUtf8(info.readAll());
    // The separator breaks the page, so the script makes exactly 2 pages.
    EXPECT_TRUE(pdfInfo.contains(QRegularExpression("Pages: +2\\n"))) << pdfInfo.toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", dir.filePath("out.pdf"), "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString out = QString::fromUtf8(text.readAll());
    EXPECT_TRUE(out.contains("Page: 1")) << out.toStdString();
    // pdftotext may render the number's two blanks as one.
    EXPECT_TRUE(out.contains("1:  First story line") || out.contains("1: First story line")) << out.toStdString();
    EXPECT_TRUE(out.contains("Page: 2"));
    EXPECT_TRUE(out.contains("Second page line"));
    // The separator line itself is never printed.
    EXPECT_FALSE(out.contains("^----"));
}

TEST(PrintToPdf, AFileThatCannotBeOpenedThrowsWithTheSystemsReason)
{
    QTemporaryDir dir;
    platform::QtPrinter printer;
    // The folder "missing" does not exist inside the temporary folder.
    printer.setOutputFile(dir.filePath("missing/out.pdf"));
    // The first output opens the file, so it throws a reason naming the path and the system's
    // message.
    EXPECT_EQ(failureOf([&] { printer.print("x", true); }),
              "I could not write " + dir.filePath("missing/out.pdf") + ": No such file or directory.");
}

TEST(PrintToPdf, ThePdfPrinterAsksForTheFileOfEveryDocument)
{
    if (!testsupport::havePdfTools())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    platform::QtPrinter printer([] { return platform::SystemPrinters{}; }); // no printer installed
    EXPECT_THROW(printer.openDocument(), platform::PrinterError);           // nothing to ask with

    QStringList answers{dir.filePath("one.pdf"), dir.filePath("two.pdf"), QString()};
    int asked = 0;
    // The asker answers one.pdf, then two.pdf, then declines with nullopt; each document's first
    // output asks once.
    printer.setOutputFileAsker([&]() -> std::optional<QString> {
        const QString a = answers.value(asked++);
        return a.isEmpty() ? std::nullopt : std::optional(a);
    });
    for (const char* text : {"first document", "second document"}) {
        printer.print(text, true);
        printer.endDoc();
    }
    // The declined third file throws PrintCancelled, not a PrinterError, and writes nothing.
    EXPECT_THROW(printer.print("declined", true), platform::PrintCancelled);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(testsupport::pdfText(dir.filePath("one.pdf")).contains("first document"));
    EXPECT_TRUE(testsupport::pdfText(dir.filePath("two.pdf")).contains("second document"));
    // Only the two named files exist.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(PrintToPdf, DecliningTheFileNamePrintsNothingAndSaysNothing)
{
    QTemporaryDir dir;
    fakes::FakePlatform fake;
    orvello::AppState state;
    TestEditor editor;
    documents::DocumentState documents;
    documents.ScriptFileName = dir.filePath("news.rtf");
    state.settings.ScriptFolder = dir.path() + "/";
    editor.box.setText("one\ntwo");
    editor.box.select(1, 5);
    platform::QtPrinter printer([] { return platform::SystemPrinters{}; });
    // The asker proposes the script's name with .pdf, in ScriptFolder, and asks before
    // overwriting, as the checks below show.
    printer.setOutputFileAsker(pdfFileAsker(fake.platform, state, documents, editor));
    PrintCommand command(fake.platform, printer, state, editor, [&](const QString&) { state.dialog.PrintCommand = 2; });
    // The file dialog answers as cancelled.
    fake.dialogs.cancelFileDialog();
    command.PrintButton_Click();

    ASSERT_EQ(fake.dialogs.fileDialogs().size(), 1u);
    const platform::FileDialogRequest& asked = fake.dialogs.fileDialogs()[0];
    EXPECT_EQ(asked.title, print_texts::kPdfTitle);
    EXPECT_EQ(asked.fileName, "news.pdf");
    EXPECT_EQ(asked.folder, state.settings.ScriptFolder);
    EXPECT_TRUE(asked.confirmOverwrite);
    // Declining is not an error, so no message box appears.
    EXPECT_TRUE(fake.dialogs.asked().empty());
    EXPECT_EQ(editor.box.selStart(), 1);
    EXPECT_EQ(editor.box.selLength(), 0);
    EXPECT_EQ(editor.redrawOff, editor.redrawOn);
    // The editor gets the focus back.
    EXPECT_GT(editor.focus, 0);
    EXPECT_EQ(state.editor.SuppressEditorEvents, 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

namespace {

// Zero-padded to three digits, so every word is seven characters: 3 gives "word001 word002
// word003".
QString numberedWords(int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << QStringLiteral("word%1").arg(i, 3, 10, QLatin1Char('0'));
    return words.join(u' ');
}

} // namespace

TEST(PrintRows, WrapBetweenWordsAndInsideAWordWiderThanARow)
{
    // At 100 twips a character, each row width is a character count: 900 holds 9.
    const auto chars = [](const QString& t) { return 100.0 * t.size(); }; // 100 twips a character
    const struct {
        const char* text;
        double width;
        QStringList rows;
    } cases[] = {
        {"short", 1000, {"short"}},
        {"one two three four", 900, {"one two", "three", "four"}},
        {"one two three", 700, {"one two", "three"}},                 // exactly full
        {"a  b", 100, {"a", "b"}},                                    // blanks at a break go
        {"abcdefghij xy", 400, {"abcd", "efgh", "ij", "xy"}},         // inside a long word
        {"  lead", 400, {"  le", "ad"}},
        {"x", 10, {"x"}},                                             // never an empty row
        {"", 500, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // "one two three four" at 900: "one two" is 7 characters and fits, "one two three" is 13
        // and does not, nor is "three four" at 10, so there are three rows. "abcdefghij" has no
        // blank and breaks every 4 characters at 400. A word wider than the row, "x" at 10, still
        // gets a row of its own.
        EXPECT_EQ(documents::wrapRows(QString::fromUtf8(c.text), c.width, chars), c.rows);
    }
}

TEST_F(PrintCommandTest, ArialLinesWrapWithinTheirColumnAndKeepEveryWord)
{
    // 100 twips a character on a 12000-twip page: 84 characters are wider
    // than either half's column, not the full page's.
    const QString words = numberedWords(8) + QStringLiteral(" ") + QString(20, u'x');
    // A wide editor view keeps the 84 characters on one editor line, as the assertion checks.
    editor.box.setViewWidth(5000);
    editor.box.setText(words);
    ASSERT_EQ(editor.box.lineCount(), 1);
    // The right half runs from 6000 to 12000, 60 characters; the left half from 2000 to 8500, 65;
    // the full page from 2000 to 12000, 100, which holds all 84.
    const struct {
        std::int16_t placement;
        double margin, columnEnd;
        int rows;
    } cases[] = {
        {0, 6000, 12000, 2},         // right half: up to the page's edge
        {1, 2000, 8500, 2},          // left half: up to the header's column
        {kFullPage, 2000, 12000, 1}, // the whole line fits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        printer.out.clear();
        answer(2, 1, c.placement, 1);
        print();
        const auto texts = printer.texts();
        // The margins of 2000 come from the line numbers being on; the right half stays at 6000.
        ASSERT_EQ(int(texts.size()), 1 + c.rows); // the number, then the rows
        EXPECT_EQ(texts[0].text, "1:  ");
        QStringList printed;
        for (std::size_t i = 1; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].x, c.margin);
            EXPECT_LE(texts[i].x + 100.0 * texts[i].text.size(), c.columnEnd) << texts[i].text.toStdString();
            if (i > 1) {
                EXPECT_EQ(texts[i].y, texts[i - 1].y + 300);
            }
            printed << texts[i].text;
        }
        // Rows break at blanks, which are dropped, so joining the rows with one blank gives the
        // line back.
        EXPECT_EQ(printed.join(u' '), words);
    }
}

TEST_F(PrintCommandTest, WrappedArialRowsThatReachThePagesFootGoOnOnTheNextPage)
{
    // Each line wraps in four rows of the right half; the rows of one line
    // are never printed below the page's foot (16000 twips).
    QStringList lines;
    // 220 characters are 22000 twips; in the 6000-twip right half that is 60 characters a row, so
    // four rows of 60, 60, 60 and 40.
    for (int i = 0; i < 20; ++i)
        lines << QString(220, QChar(u'a' + i % 26));
    // Wide enough that each 220-character line stays one editor line.
    editor.box.setViewWidth(20000);
    editor.box.setText(lines.join(u'\n'));
    for (const bool rundown : {false, true}) {
        SCOPED_TRACE(rundown);
        printer.out.clear();
        answer(rundown ? kStoryRundown : 2, 1, 0);
        print();
        int characters = 0;
        for (const auto& t : printer.texts()) {
            EXPECT_LE(t.y + 300, 16000) << "page " << t.page;
            EXPECT_LE(t.x + 100.0 * t.text.size(), 12000);
            characters += int(t.text.size());
        }
        // With no separator the text is one story, so the rundown prints only its first line; the
        // full print has all 20 lines.
        EXPECT_EQ(characters, rundown ? 220 : 20 * 220);
        if (!rundown) {
            EXPECT_GE(printer.headers().size(), 2u);
        }
    }
}

TEST(InkForPaper, WhiteBecomesBlackExceptOnADarkBackgroundOfItsOwn)
{
    const QColor white(Qt::white), black(Qt::black);
    const struct {
        const char* name;
        std::optional<QColor> ink;        // none: the default colour
        std::optional<QColor> background; // none: the paper
        QColor printed;
    } cases[] = {
        {"default white on paper", {}, {}, black},
        {"white on paper", white, {}, black},
        {"white on black", white, black, white},
        {"white on dark blue", white, QColor(0, 0, 128), white},
        {"white on yellow", white, QColor(255, 255, 0), black},
        {"white on white", white, white, black},
        {"red on paper", QColor(255, 0, 0), {}, QColor(255, 0, 0)},
        {"black on black", black, black, black}, // unreadable on screen too: as it is
        {"yellow on paper", QColor(255, 255, 0), {}, QColor(255, 255, 0)},
    };
    // Only white changes: red and yellow on paper keep their colour, yellow counts as a light
    // background and dark blue as a dark one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextCharFormat f;
        // With no ink set, the text keeps the default colour.
        if (c.ink)
            f.setForeground(*c.ink);
        if (c.background)
            f.setBackground(*c.background);
        // "before " is 7 characters, so position 10 reads the format of "text" and position 3 that
        // of the plain text before it.
        cursor.insertText(QStringLiteral("before "));
        cursor.insertText(QStringLiteral("text"), f);
        documents::inkForPaper(doc, platform::Color(0xFFFFFF));
        QTextCursor probe(&doc);
        probe.setPosition(10);
        const QTextCharFormat printed = probe.charFormat();
        ASSERT_TRUE(printed.hasProperty(QTextFormat::ForegroundBrush) || !c.ink);
        // Text without a foreground of its own shows in the editor's default white.
        const QColor ink = printed.hasProperty(QTextFormat::ForegroundBrush) ? printed.foreground().color() : white;
        EXPECT_EQ(ink.rgb(), c.printed.rgb());
        if (c.background) {
            EXPECT_EQ(printed.background().color().rgb(), c.background->rgb()) << "the background stays";
        }
        probe.setPosition(3);
        EXPECT_EQ(probe.charFormat().foreground().color().rgb(), black.rgb()) << "default white text before it";
    }
}

TEST_F(PrintCommandTest, LightTextOnADarkBackgroundPrintsReadable)
{
    // White on a black background of its own keeps its white: the glyphs show
    // inside the dark box. White on the paper is inked black.
    editor.box.setText("MMMMMMMM\nMMMMMMMM");
    // The first line gets a black background of its own; both lines are 30 points and keep the
    // default white.
    editor.box.select(0, 8);
    editor.box.setSelBackColor(platform::Color(0));
    editor.box.setSelFontSize(30);
    editor.box.select(9, 8);
    editor.box.setSelFontSize(30);
    editor.box.setSelStart(0);
    answer(2, 0, kFullPage);
    print();
    ASSERT_EQ(printer.pictures.size(), 2u);
    auto count = [](const QImage& image, int minGray, int maxGray) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int g = qGray(image.pixel(x, y));
                n += g >= minGray && g <= maxGray;
            }
        return n;
    };
    const QImage& onDark = printer.pictures[0];
    const QImage& onPaper = printer.pictures[1];
    // Pixels with qGray up to 40 count as dark, from 215 as white.
    const int darkBox = count(onDark, 0, 40);
    ASSERT_GT(darkBox, 500) << "the background is printed";
    // Within the dark box's rows the letters stand out white.
    QRect box;
    // The bounding box of the dark pixels, that is, of the printed background.
    for (int y = 0; y < onDark.height(); ++y)
        for (int x = 0; x < onDark.width(); ++x)
            if (qGray(onDark.pixel(x, y)) <= 40)
                box |= QRect(x, y, 1, 1);
    int whiteInBox = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            whiteInBox += qGray(onDark.pixel(x, y)) >= 215;
    // White letters inside the box must make up more than a tenth of its dark pixels.
    EXPECT_GT(whiteInBox, darkBox / 10);
    EXPECT_GT(count(onPaper, 0, 40), 200) << "white text on the paper is inked black";
}

TEST_F(PrintCommandTest, ALongPrintShowsProgressAndCancelDropsTheDocument)
{
    QStringList lines;
    // 400 lines give the print enough clock reads to run past a second.
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor.box.setText(lines.join(u'\n'));
    editor.box.setSelStart(3);
    // Every clock read takes 10 ms: the window shows after a second of printing.
    fake.clock.setAdvancePerRead(fakes::FakeClock::kCounterFrequency / 100);
    documents::Form31 window;
    QStringList shown;
    // Each pass records the progress text; the third pass clicks Cancel.
    fake.eventPump.onEveryPass([&](int pass) {
        shown << window.Label1->text();
        if (pass == 3)
            window.CancelButton->click();
    });
    answer(2, 1, kFullPage);
    PrintCommand command(fake.platform, printer, state, editor, options);
    // The command shows this window for its progress.
    command.setProgressWindow([&window]() -> documents::Form31& { return window; });
    command.PrintButton_Click();

    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.front().startsWith(print_texts::kPrinting)) << shown.front().toStdString();
    EXPECT_TRUE(shown.front().endsWith(u'%'));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(printer.aborts, 1);
    EXPECT_EQ(printer.docs, 0) << "nothing is sent";
    const int printed = int(printer.texts().size());
    // The cancel came part way, so some lines were printed but not all 400.
    EXPECT_GT(printed, 0);
    EXPECT_LT(printed, 400);
    EXPECT_TRUE(fake.dialogs.asked().empty()) << "a cancel is no printer error";
    // The selection collapses to its start, 3.
    EXPECT_EQ(editor.box.selStart(), 3);
    EXPECT_EQ(editor.box.selLength(), 0);
    EXPECT_EQ(editor.redrawOn, editor.redrawOff);
    EXPECT_EQ(state.editor.SuppressEditorEvents, 0);

    // A quick print shows nothing.
    fake.clock.setAdvancePerRead(0);
    shown.clear();
    printer.out.clear();
    PrintCommand quick(fake.platform, printer, state, editor, options);
    quick.setProgressWindow([&window]() -> documents::Form31& { return window; });
    quick.PrintButton_Click();
    EXPECT_TRUE(shown.isEmpty());
    // The same printer: the cancelled print added no document, so this one makes it 1.
    EXPECT_EQ(printer.docs, 1);
    EXPECT_EQ(int(printer.texts().size()), 400);
}

namespace {

struct PdfWord {
    QString text;
    double xMin, xMax;
};

struct PdfWords {
    double pageWidth = 0;
    std::vector<PdfWord> words;
};

// Every word of the PDF with its place, as pdftotext -bbox reads it.
PdfWords pdfWords(const QString& path)
{
    // pdftotext -bbox writes XHTML with a page element carrying its width and a word element for
    // each word with its xMin and xMax. Words are kept in reading order across pages, and
    // pageWidth ends as the last page's width.
    PdfWords out;
    QXmlStreamReader xml(testsupport::runTool("pdftotext", {"-bbox", path, "-"}));
    while (!xml.atEnd()) {
        // Only start elements matter; text and end elements are skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            out.pageWidth = xml.attributes().value("width").toDouble();
        } else if (xml.name() == u"word") {
            const double xMin = xml.attributes().value("xMin").toDouble();
            const double xMax = xml.attributes().value("xMax").toDouble();
            out.words.push_back({xml.readElementText(), xMin, xMax});
        }
    }
    return out;
}

} // namespace

// The real printer, read back from its PDF: every word of a line wider than
// its column is on the page, in Arial 14 and in the script's own font (whose
// strips keep their text as text).
TEST(PrintToPdf, EveryWordOfAWideLineIsOnThePage)
{
    if (!testsupport::havePdfTools())
        GTEST_SKIP() << "poppler-utils missing";
    const struct {
        const char* name;
        QPageSize::PageSizeId paper;
        double points;
        int words;
        std::int16_t placement;
        std::int16_t font;
    } cases[] = {
        {"A4, 8 pt, right half, Arial", QPageSize::A4, 8, 60, 0, 1},
        {"A5, 12 pt, right half, Arial", QPageSize::A5, 12, 200, 0, 1},
        {"A5, 12 pt, left half, Arial", QPageSize::A5, 12, 200, 1, 1},
        {"A4, 8 pt, right half, editor font", QPageSize::A4, 8, 60, 0, 0},
        {"A5, 12 pt, right half, editor font", QPageSize::A5, 12, 200, 0, 0},
        {"A5, 12 pt, full page, editor font", QPageSize::A5, 12, 200, kFullPage, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        fakes::FakePlatform fake;
        orvello::AppState state;
        TestEditor editor;
        editor.box.setViewWidth(1500);
        editor.box.setText(numberedWords(c.words));
        editor.box.selectAll();
        editor.box.setSelFontName(QStringLiteral("Arial"));
        editor.box.setSelFontSize(c.points);
        editor.box.setSelStart(0);
        platform::QtPrinter printer;
        platform::PrinterChoice paper;
        paper.pageSize = QPageSize(c.paper);
        // The paper size is set through the printer choice.
        printer.setChoice(paper);
        printer.setOutputFile(dir.filePath("out.pdf"));
        PrintCommand command(fake.platform, printer, state, editor, [&](const QString&) {
            state.dialog.PrintCommand = 2;
            state.settings.PrintFont = c.font;
            state.settings.PrintPlacement = c.placement;
        });
        command.PrintButton_Click();
        ASSERT_TRUE(fake.dialogs.asked().empty());

        const PdfWords read = pdfWords(dir.filePath("out.pdf"));
        ASSERT_GT(read.pageWidth, 0);
        QStringList found;
        // Only the numbered words count; headers and any other text are passed over.
        for (const PdfWord& w : read.words) {
            if (!w.text.startsWith(u"word"))
                continue;
            found << w.text;
            // Each word lies between 0 and the page's width.
            EXPECT_LE(w.xMax, read.pageWidth) << w.text.toStdString();
            EXPECT_GE(w.xMin, 0) << w.text.toStdString();
        }
        // Joined in reading order, the words must come back complete and in order.
        EXPECT_EQ(found.join(u' '), numberedWords(c.words));
    }
}

TEST(PrintToPdf, EditorFontStripsAreTextNotPictures)
{
    if (!testsupport::havePdfTools() || QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    fakes::FakePlatform fake;
    orvello::AppState state;
    TestEditor editor;
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("Line %1 of the script, in the editor's own font.").arg(i);
    editor.box.setText(lines.join(u'\n'));
    // The first 40 characters get Times New Roman at 26 points; the rest keep the default.
    editor.box.select(0, 40);
    editor.box.setSelFontName(QStringLiteral("Times New Roman"));
    editor.box.setSelFontSize(26);
    editor.box.setSelStart(0);
    platform::QtPrinter printer;
    printer.setOutputFile(dir.filePath("out.pdf"));
    PrintCommand command(fake.platform, printer, state, editor, [&](const QString&) {
        state.dialog.PrintCommand = 2;
        state.settings.PrintFont = 0;
        state.settings.PrintPlacement = kFullPage;
    });
    command.PrintButton_Click();
    const QString text = testsupport::pdfText(dir.filePath("out.pdf"));
    EXPECT_TRUE(text.contains("Line 0 of the script")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains("Line 299 of the script"));
    // No picture at all: "pdfimages -list" prints only its two heading lines.
    const QStringList images =
        testsupport::runTool("pdfimages", {"-list", dir.filePath("out.pdf")}).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << images.join(u'\n').toStdString();
    // A few hundred bytes a line, not tens of kilobytes.
    EXPECT_LT(QFileInfo(dir.filePath("out.pdf")).size(), 300 * 1000);
}

TEST(PrintToPdf, ACancelledPrintLeavesNoFile)
{
    QTemporaryDir dir;
    platform::QtPrinter printer;
    printer.setOutputFile(dir.filePath("out.pdf"));
    printer.print("first page", true);
    printer.newPage();
    // abortDoc after a page drops the file begun for the document.
    printer.abortDoc();
    EXPECT_FALSE(QFile::exists(dir.filePath("out.pdf")));
    // The next document prints as usual.
    printer.print("again", true);
    printer.endDoc();
    EXPECT_TRUE(QFile::exists(dir.filePath("out.pdf")));
}


// A write to the PDF file that fails, when the document opens, at a page or
// at its end, throws with the system's reason and leaves no file behind, not
// even a temporary one; a file it would have replaced keeps its bytes. The
// next document prints as usual.
TEST(PrintToPdf, AFailedWriteAnywhereThrowsWithTheSystemsReasonAndLeavesNoFile)
{
    // The write fails when the document opens, at newPage, or at endDoc, each with and without an
    // older file at the path.
    enum class At { Opening, Page, End };
    const QByteArray older = "an older document";
    for (const At at : {At::Opening, At::Page, At::End}) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "at " << int(at) << (replacing ? ", replacing a file" : ""));
            QTemporaryDir dir;
            const QString path = dir.filePath("out.pdf");
            if (replacing) {
                QFile f(path);
                // The older file that the print would replace.
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(older) == older.size());
            }
            platform::QtPrinter printer;
            printer.setOutputFile(path);
            QString reason;
            if (at == At::Opening) {
                // A size limit of 0 bytes while the first output opens the file.
                testsupport::FileSizeLimit limit(0);
                reason = failureOf([&] { printer.print("first page", true); });
            } else {
                printer.print("first page", true);
                // Room for what is written so far (the opening of the PDF), not a byte more.
                const qint64 written = sizeBeingWrittenIn(dir.path());
                ASSERT_GT(written, 0);
                // Room for one byte more than is written so far.
                testsupport::FileSizeLimit limit(rlim_t(written + 1));
                reason = failureOf([&] { at == At::Page ? printer.newPage() : printer.endDoc(); });
            }
            EXPECT_EQ(reason, "I could not write " + path + ": File too large.");
            // A failed write leaves no file of its own, and an older file stays.
            EXPECT_EQ(filesIn(dir.path()), replacing ? QStringList{"out.pdf"} : QStringList{});
            if (replacing) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), older);
            }

            // The limit ended with its block, so this print has room again.
            printer.print("printed again", true);
            printer.endDoc();
            EXPECT_EQ(filesIn(dir.path()), QStringList{"out.pdf"});
            if (testsupport::havePdfTools()) {
                EXPECT_TRUE(testsupport::pdfText(path).contains("printed again"));
            }
        }
    }
}

// The whole command on the real printer, as an operator meets a full disk or
// a file size limit: the printer error with the reason after it, no file,
// and the editor as it was; with room again the same print is whole. A
// cancelled print leaves no file either.
TEST(PrintToPdf, APrintThatFailsSaysWhyAndLeavesNoFileAsACancelDoes)
{
    QTemporaryDir dir;
    fakes::FakePlatform fake;
    orvello::AppState state;
    TestEditor editor;
    // Lines in several fonts: pages and embedded fonts far beyond the limit.
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("Line %1 of a script in several fonts.").arg(i);
    editor.box.setText(lines.join(u'\n'));
    // Each line's first 10 characters get one of three fonts in turn, at 12, 18, 24 or 30 points
    // (12 + i % 4 × 6).
    const char* fonts[] = {"Arial", "Times New Roman", "Courier New"};
    for (int i = 0; i < 300; ++i) {
        editor.box.select(editor.box.lineIndex(i), 10);
        editor.box.setSelFontName(QString::fromLatin1(fonts[i % 3]));
        editor.box.setSelFontSize(12 + i % 4 * 6);
    }
    editor.box.setSelStart(5);
    platform::QtPrinter printer;
    const QString path = dir.filePath("script.pdf");
    printer.setOutputFile(path);
    documents::Form31 window;
    std::function<void(int)> duringPrint;
    // The hook stays empty until the cancel part below sets it.
    fake.eventPump.onEveryPass([&](int pass) {
        if (duringPrint)
            duringPrint(pass);
    });
    PrintCommand command(fake.platform, printer, state, editor, [&](const QString&) {
        state.dialog.PrintCommand = 2;
        state.settings.PrintFont = 0;
        state.settings.PrintPlacement = kFullPage;
    });
    command.setProgressWindow([&window]() -> documents::Form31& { return window; });
    {
        // 16 KiB, far less than the whole script needs; the limit ends with the block.
        testsupport::FileSizeLimit limit(16 * 1024);
        command.PrintButton_Click();
    }
    ASSERT_EQ(fake.dialogs.asked().size(), 1u);
    EXPECT_EQ(fake.dialogs.asked()[0].title, print_texts::kErrorTitle);
    EXPECT_EQ(fake.dialogs.asked()[0].text,
              QString(print_texts::kErrorText) + "\n\nI could not write " + path + ": File too large.");
    EXPECT_EQ(filesIn(dir.path()), QStringList{});
    EXPECT_EQ(editor.box.selStart(), 5);
    EXPECT_EQ(editor.box.selLength(), 0);
    EXPECT_EQ(editor.redrawOn, editor.redrawOff);
    EXPECT_EQ(state.editor.SuppressEditorEvents, 0);

    // Without the limit the same command prints the whole script and shows no further message.
    command.PrintButton_Click();
    EXPECT_EQ(fake.dialogs.asked().size(), 1u);
    EXPECT_EQ(filesIn(dir.path()), QStringList{"script.pdf"});
    if (testsupport::havePdfTools()) {
        EXPECT_TRUE(testsupport::pdfText(path).contains("Line 299")) << "the whole script";
    }

    // Cancelled part way: no file, no message.
    ASSERT_TRUE(QFile::remove(path));
    // At 10 ms a clock read, the progress window shows and its passes let the hook click Cancel on
    // the third.
    fake.clock.setAdvancePerRead(fakes::FakeClock::kCounterFrequency / 100);
    duringPrint = [&](int pass) {
        if (pass == 3)
            window.CancelButton->click();
    };
    command.PrintButton_Click();
    EXPECT_EQ(fake.dialogs.asked().size(), 1u);
    // The cancel leaves no file and adds no message.
    EXPECT_EQ(filesIn(dir.path()), QStringList{});
}
