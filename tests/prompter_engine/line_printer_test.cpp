#include "prompter_engine/line_printer.h"

#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "prompter_engine/font_fitting.h"
#include "prompter_engine/measurement.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace prompter;
using platform::Color;
using platform::RichText;
using platform::Surface;

namespace {

const Color kBack = Color::fromRgb(0, 0, 64);

// One display line per paragraph: the line table follows the paragraphs.
ProcessingTables tablesFor(const RichText& doc)
{
    ProcessingTables t;
    const QStringList lines = doc.text().split(QLatin1Char('\n'));
    int start = 0;
    for (const QString& l : lines) {
        t.lineTable.push_back({start, std::int32_t(l.size())});
        start += int(l.size()) + 1;
    }
    return t;
}

struct Printed {
    std::optional<int> offset;
    QImage image;
};

Printed print(RichText& doc, int line, int height = 60, int screenWidth = 400, int displayWidth = 300)
{
    const ProcessingTables t = tablesFor(doc);
    RichTextLinePrinter p(doc, t, screenWidth, displayWidth);
    p.restart();
    Surface strip(screenWidth, height, kBack);
    strip.clear();
    Printed out;
    out.offset = p.printLine(line, strip);
    out.image = strip.toImage();
    return out;
}

int inkColumns(const QImage& img, Color back, int* first = nullptr)
{
    int count = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (Color::fromQRgb(img.pixel(x, y)) != back) {
                if (first && count == 0)
                    *first = x;
                ++count;
                break;
            }
    return count;
}

} // namespace

TEST(SeparatorBand, RampsUpToTheTextColourAndDownToBlack)
{
    Surface s(10, 40, kBack);
    s.clear();
    drawSeparatorBand(s, Color::fromRgb(255, 0, 0));
    const std::vector<int> want = {26, 51, 76, 102, 128, 153, 178, 204, 230, 255, 255,
                                   230, 204, 178, 153, 128, 102, 76, 51, 26, 0};
    for (int y = 0; y < 40; ++y) {
        const Color c = s.pixel(3, y);
        const Color expected = (y < 10 || y > 30) ? kBack : Color::fromRgb(want[std::size_t(y - 10)], 0, 0);
        EXPECT_EQ(c, expected) << y;
    }
    Surface one(4, 1, kBack);
    drawSeparatorBand(one, Color::fromRgb(40, 50, 60));
    EXPECT_EQ(one.pixel(0, 0), platform::colors::black);
    Surface two(4, 2, kBack);
    drawSeparatorBand(two, Color::fromRgb(40, 100, 200));
    EXPECT_EQ(two.pixel(0, 0), Color::fromRgb(80, 200, 255));
    EXPECT_EQ(two.pixel(0, 1), Color::fromRgb(80, 200, 255));
}

TEST(RichTextLinePrinter, SeparatorLineIsABandInItsFirstCharactersColour)
{
    RichText doc;
    doc.setText(QStringLiteral("text\n^---- part two\nmore ^---- here"));
    doc.select(5, 3);
    doc.setSelColor(Color::fromRgb(0, 255, 0));
    const Printed band = print(doc, 2, 40);
    EXPECT_EQ(band.offset, 0);
    EXPECT_EQ(Color::fromQRgb(band.image.pixel(200, 19)), Color::fromRgb(0, 255, 0));
    EXPECT_EQ(Color::fromQRgb(band.image.pixel(399, 5)), kBack);
    // Inside a line the marker is text, without its "^".
    RichText plain;
    plain.setText(QStringLiteral("more ---- here"));
    EXPECT_EQ(print(doc, 3).image, print(plain, 1).image);
}

TEST(RichTextLinePrinter, MarkersAreRemovedAndEmptyLinesPrintNothing)
{
    RichText doc;
    doc.setText(QStringLiteral("He^llo ~wor^ld\n\n^~^"));
    RichText plain;
    plain.setText(QStringLiteral("Hello world"));
    EXPECT_EQ(print(doc, 1).image, print(plain, 1).image);
    EXPECT_EQ(doc.text(), QStringLiteral("He^llo ~wor^ld\n\n^~^")); // the script keeps them
    const Printed empty = print(doc, 2);
    EXPECT_FALSE(empty.offset.has_value());
    EXPECT_EQ(inkColumns(empty.image, kBack), 0);
    EXPECT_EQ(inkColumns(print(doc, 3).image, kBack), 0);
}

TEST(RichTextLinePrinter, HighlightRunsOnOnlyWhenTheLastCharacterHasOne)
{
    for (const Color highlight : {Color::fromRgb(255, 255, 0), platform::colors::black}) {
        RichText doc;
        doc.setText(QStringLiteral("Hi there"));
        doc.select(0, 8);
        doc.setSelBackColor(highlight);
        const Printed p = print(doc, 1);
        // Extra line height goes above the text: look at the strip's last rows.
        const Color farRight = Color::fromQRgb(p.image.pixel(390, 55));
        EXPECT_EQ(farRight, highlight.value() != 0 ? highlight : kBack);
    }
}

TEST(RichTextLinePrinter, AlignmentPlacesTheLineAndChoosesTheCopyOffset)
{
    struct Case {
        platform::Alignment a;
        int offset;
    };
    // Screen 400, display 300: centre 50, right 112.
    for (const Case c : {Case{platform::Alignment::Left, 0}, Case{platform::Alignment::Center, 50},
                         Case{platform::Alignment::Right, 112}}) {
        RichText doc;
        doc.setText(QStringLiteral("Mid\nline two"));
        doc.selectAll();
        doc.setSelAlignment(c.a);
        doc.select(0, 0);
        const Printed p = print(doc, 1);
        EXPECT_EQ(p.offset, c.offset);
        int first = -1;
        inkColumns(p.image, kBack, &first);
        if (c.a == platform::Alignment::Left) {
            EXPECT_LT(first, 10);
        } else if (c.a == platform::Alignment::Center) {
            EXPECT_NEAR(first, 190, 20);
        } else {
            EXPECT_GT(first, 350);
        }
    }
}

TEST(RichTextLinePrinter, SmoothingOffPrintsTwoColours)
{
    RichText doc;
    doc.setText(QStringLiteral("Smooth"));
    const ProcessingTables t = tablesFor(doc);
    RichTextLinePrinter p(doc, t, 400, 300);
    p.setAntialias(false);
    Surface strip(400, 40, platform::colors::white);
    strip.clear();
    p.printLine(1, strip);
    const QImage img = strip.toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Color c = Color::fromQRgb(img.pixel(x, y));
            ASSERT_TRUE(c == platform::colors::white || c == platform::colors::black) << x << "," << y;
        }
}

TEST(StripOffsets, CentreAndRight)
{
    EXPECT_EQ(stripOffsets(1920, 1843).centre, 38); // 38.5 ties to even
    EXPECT_EQ(stripOffsets(1920, 1843).right, 89);
    EXPECT_EQ(stripOffsets(1024, 947).centre, 38);
}

namespace {

// The first and last columns with ink in rows top .. bottom - 1.
struct InkSpan {
    int first = -1;
    int last = -1;
    bool operator==(const InkSpan&) const = default;
};

InkSpan inkSpan(const QImage& img, QRgb back, int top, int bottom)
{
    InkSpan s;
    for (int x = 0; x < img.width(); ++x)
        for (int y = std::max(0, top); y < std::min(bottom, img.height()); ++y)
            if (img.pixel(x, y) != back) {
                if (s.first < 0)
                    s.first = x;
                s.last = x;
                break;
            }
    return s;
}

std::ostream& operator<<(std::ostream& os, const InkSpan& s)
{
    return os << s.first << ".." << s.last;
}

// The editor's display lines as the measurement takes them.
ProcessingTables editorLines(const RichText& editor)
{
    ProcessingTables t;
    for (int i = 0; i < editor.lineCount(); ++i) {
        const int start = editor.lineIndex(i);
        t.lineTable.push_back({start, editor.lineLength(start)});
    }
    return t;
}

} // namespace

// Each printed row lies as the editor shows that line, moved only to the
// edge the alignment keeps on the wider strip: the blanks where the editor
// wrapped a line count neither in its alignment nor under its lines, blanks
// typed at a paragraph's end count as they do there, tabs keep their stops.
// The editor is drawn by its own layout.
TEST(RichTextLinePrinter, RowsLieAsTheEditorShowsThem)
{
    const QString text = QStringLiteral("Sixty seconds of text roll by at a steady pace and then\n"
                                        "the speaker pauses for breath before the next      line comes along\n"
                                        "And a last one   \n"
                                        "x\t\ty");
    constexpr int kEditorWidth = 1000, kScreenWidth = 1100, kDisplayWidth = 1043;
    struct Case {
        platform::Alignment alignment;
        double edge; // of the room the strip has beyond the editor's width, what lies left of the line
    };
    for (const Case c : {Case{platform::Alignment::Left, 0}, Case{platform::Alignment::Center, 0.5},
                         Case{platform::Alignment::Right, 1}}) {
        for (const bool lined : {false, true}) {
            SCOPED_TRACE(testing::Message() << "alignment " << int(c.alignment)
                                            << (lined ? ", underlined and struck through" : ""));
            RichText editor(RichText::Layout::DisplayLines);
            editor.setDefaultFont(QStringLiteral("Arial"), 36);
            editor.setText(text);
            editor.selectAll();
            editor.setSelAlignment(c.alignment);
            editor.setSelUnderline(lined);
            editor.setSelStrikeThru(lined);
            editor.setSelStart(0);
            // The document's margin of 1 on either side.
            editor.setViewWidth(kEditorWidth + 2);
            const ProcessingTables t = editorLines(editor);
            ASSERT_EQ(t.lineTable.size(), 6u);
            // Lines 1 and 3 end where the editor wrapped them, after one blank and after six.
            EXPECT_TRUE(editor.text().mid(t.lineTable[0].start, t.lineTable[0].length).endsWith(QStringLiteral("pace ")));
            EXPECT_TRUE(editor.text().mid(t.lineTable[2].start, t.lineTable[2].length).endsWith(QStringLiteral("next      ")));

            QImage shown(kEditorWidth + 2, int(editor.documentHeight()) + 1, QImage::Format_RGB32);
            shown.fill(Qt::white);
            {
                QPainter p(&shown);
                QAbstractTextDocumentLayout::PaintContext ctx;
                ctx.palette.setColor(QPalette::Text, Qt::black);
                editor.document()->documentLayout()->draw(&p, ctx);
            }
            RichTextLinePrinter printer(editor, t, kScreenWidth, kDisplayWidth);
            printer.restart();
            const int shift = int((kScreenWidth - kEditorWidth) * c.edge) - 1;
            for (int i = 0; i < int(t.lineTable.size()); ++i) {
                const int top = editor.posFromChar(t.lineTable[std::size_t(i)].start).y();
                const int bottom = i + 1 < int(t.lineTable.size())
                                       ? editor.posFromChar(t.lineTable[std::size_t(i + 1)].start).y()
                                       : int(editor.documentHeight());
                InkSpan want = inkSpan(shown, qRgb(255, 255, 255), top, bottom);
                ASSERT_GE(want.first, 0) << "row " << i;
                want.first += shift;
                want.last += shift;
                Surface strip(stripWidth(kScreenWidth, kDisplayWidth), bottom - top, platform::colors::white);
                strip.clear();
                printer.printLine(i + 1, strip);
                EXPECT_EQ(inkSpan(strip.toImage(), qRgb(255, 255, 255), 0, strip.height()), want) << "row " << i;
            }
        }
    }
}

// A title as wide as the display keeps all its ink within the part of the
// strip the display shows, right-aligned as well as centred, whether the
// screen leaves an even or an odd margin; a narrower line keeps its place
// against the screen's right edge.
TEST(RichTextLinePrinter, ALineAsWideAsTheDisplayKeepsAllItsInk)
{
    RichText doc;
    doc.setDefaultFont(QStringLiteral("Arial"), 48);
    doc.setText(QStringLiteral("Wide Title\nshort"));
    const int titleWidth = int(std::ceil(doc.printedSize(0, 10).width()));
    const ProcessingTables t = tablesFor(doc);
    const QRgb white = qRgb(255, 255, 255);
    // The title's ink on a surface of its own.
    Surface alone(titleWidth, 80, platform::colors::white);
    alone.clear();
    RichTextLinePrinter(doc, t, titleWidth, titleWidth).printLine(1, alone);
    const InkSpan own = inkSpan(alone.toImage(), white, 0, 80);
    ASSERT_GE(own.first, 0);

    for (const platform::Alignment a : {platform::Alignment::Right, platform::Alignment::Center}) {
        for (const int displayWidth : {titleWidth, titleWidth + 5}) {
            for (const int margin : {57, 58}) {
                SCOPED_TRACE(testing::Message() << "alignment " << int(a) << ", display " << displayWidth
                                                << ", screen " << displayWidth + margin);
                doc.selectAll();
                doc.setSelAlignment(a);
                const int screenWidth = displayWidth + margin;
                RichTextLinePrinter printer(doc, t, screenWidth, displayWidth);
                printer.restart();
                Surface strip(stripWidth(screenWidth, displayWidth), 80, platform::colors::white);
                strip.clear();
                const std::optional<int> offset = printer.printLine(1, strip);
                ASSERT_TRUE(offset.has_value());
                const InkSpan title = inkSpan(strip.toImage(), white, 0, 80);
                EXPECT_GE(title.first, *offset);
                EXPECT_LT(title.last, *offset + displayWidth);
                EXPECT_NEAR(title.last - title.first, own.last - own.first, 1);
                if (a == platform::Alignment::Right) {
                    strip.clear();
                    printer.printLine(2, strip);
                    const int end = inkSpan(strip.toImage(), white, 0, 80).last;
                    EXPECT_LT(end, screenWidth);
                    EXPECT_GT(end, screenWidth - 5);
                }
            }
        }
    }
}

// Tabs are magnified with the fonts: in "x", twenty tabs and "y", wrapped by
// the editor, the "y" lands where the editor puts it, times the magnification.
TEST(RichTextLinePrinter, TabStopsAreMagnifiedWithTheFonts)
{
    RichText editor(RichText::Layout::DisplayLines);
    editor.setDefaultFont(QStringLiteral("Arial"), 12);
    editor.setText(QStringLiteral("x") + QString(20, QLatin1Char('\t')) + QStringLiteral("y"));
    editor.setViewWidth(602);
    const ProcessingTables t = editorLines(editor);
    ASSERT_EQ(t.lineTable.size(), 2u);
    const int y = editor.length() - 1;
    const double editorX = editor.charPlace(y).x() - 1; // from the line's start
    ASSERT_GT(editorX, 200);

    // The magnified script as a run loads it.
    constexpr double kMagnification = 3.5;
    RichText script;
    script.setTextRtf(QByteArray::fromStdString(rescaleFontSizes(editor.textRtf().toStdString(), kMagnification)));
    script.setTabStopDistance(editor.tabStopDistance() * kMagnification);
    RichTextLinePrinter printer(script, t, 3000, 2943);
    printer.restart();
    Surface strip(stripWidth(3000, 2943), 80, platform::colors::white);
    strip.clear();
    printer.printLine(2, strip);
    // The "y" is the only ink of the row.
    const InkSpan ink = inkSpan(strip.toImage(), qRgb(255, 255, 255), 0, 80);
    EXPECT_NEAR(ink.first, editorX * kMagnification, 3);
}
