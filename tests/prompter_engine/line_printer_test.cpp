#include "prompter_engine/line_printer.h"

#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "platform/numbers.h"
#include "prompter_engine/font_fitting.h"
#include "prompter_engine/layout.h"
#include "prompter_engine/measurement.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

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

// Blanks carry a line's highlight on to the strip's end when its paragraph
// is left-aligned and its last character has a highlight, whatever the
// paragraphs before it (here a centred title).
TEST(RichTextLinePrinter, HighlightRunsOnOnlyOnALeftAlignedLineWhoseLastCharacterHasOne)
{
    struct Case {
        platform::Alignment alignment;
        Color highlight;
        bool runsOn;
    };
    const Color yellow = Color::fromRgb(255, 255, 0);
    for (const Case c : {Case{platform::Alignment::Left, yellow, true}, Case{platform::Alignment::Left, platform::colors::black, false},
                         Case{platform::Alignment::Center, yellow, false}, Case{platform::Alignment::Right, yellow, false}}) {
        SCOPED_TRACE(testing::Message() << "alignment " << int(c.alignment) << ", highlight " << c.highlight.value());
        RichText doc;
        doc.setText(QStringLiteral("Title\nHi there"));
        doc.select(0, 0);
        doc.setSelAlignment(platform::Alignment::Center);
        doc.select(6, 8);
        doc.setSelBackColor(c.highlight);
        doc.setSelAlignment(c.alignment);
        const Printed p = print(doc, 2);
        // Extra line height goes above the text: look at the strip's last row.
        int highlighted = 0;
        for (int x = 0; x < p.image.width(); ++x)
            highlighted += Color::fromQRgb(p.image.pixel(x, 59)) == c.highlight ? 1 : 0;
        if (c.runsOn) {
            EXPECT_GT(highlighted, 300);
        } else if (c.highlight.value() != 0) {
            EXPECT_LT(highlighted, 100); // under the text only
        }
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
// edge the alignment keeps on the wider strip: the whitespace where the
// editor wrapped a line (blanks, a tab, a blank and a tab) counts neither in
// its alignment nor under its lines, blanks typed at a paragraph's end count
// as they do there, tabs keep their stops. The editor is drawn by its own
// layout.
TEST(RichTextLinePrinter, RowsLieAsTheEditorShowsThem)
{
    const QString text = QStringLiteral("Sixty seconds of text roll by at a steady pace and then\n"
                                        "the speaker pauses for breath before the next      line comes along\n"
                                        "And a last one   \n"
                                        "x\t\ty\n"
                                        "Sixty\tseconds\tof\ttext\troll\tby\tat\ta\tsteady\tpace\n"
                                        "Sixty \tseconds \tof \ttext \troll \tby \tat \ta \tsteady");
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
            ASSERT_EQ(t.lineTable.size(), 10u);
            // Lines 1, 3, 7 and 9 end where the editor wrapped them: after one
            // blank, after six, after a tab and after a blank and a tab.
            const auto line = [&](int i) { return editor.text().mid(t.lineTable[i].start, t.lineTable[i].length); };
            EXPECT_TRUE(line(0).endsWith(QStringLiteral("pace ")));
            EXPECT_TRUE(line(2).endsWith(QStringLiteral("next      ")));
            EXPECT_TRUE(line(6).endsWith(QStringLiteral("steady\t")));
            EXPECT_TRUE(line(8).endsWith(QStringLiteral("a \t")));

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

// Tab stops grow as the text grows, which at whole pixel sizes is more than
// the magnification (13 points are 17 pixels in the editor, 78 points 104):
// in "x", twenty tabs and "y", wrapped by the editor, the "y" lands where the
// editor puts it, times that growth; and in a right-aligned paragraph of
// "bridge" and a tab, the word ending just short of a stop in the editor,
// every tab keeps to the editor's stop, so the line the editor wrapped after
// a tab is as wide as there and ends its tab's width from the right edge.
TEST(RichTextLinePrinter, TabStopsGrowWithTheText)
{
    for (const int halfPoints : {24, 26}) {
        SCOPED_TRACE(testing::Message() << halfPoints / 2.0 << " points");
        RichText editor(RichText::Layout::DisplayLines);
        editor.setDefaultFont(QStringLiteral("Arial"), halfPoints / 2.0);
        QString bridges;
        for (int i = 0; i < 14; ++i)
            bridges += QStringLiteral("bridge\t");
        editor.setText(QStringLiteral("x") + QString(20, QLatin1Char('\t')) + QStringLiteral("y\n") + bridges);
        editor.select(int(editor.text().indexOf(QLatin1Char('\n'))) + 1, 0);
        editor.setSelAlignment(platform::Alignment::Right);
        editor.setViewWidth(602);
        const ProcessingTables t = editorLines(editor);
        ASSERT_EQ(t.lineTable.size(), 4u);
        const int y = t.lineTable[1].start + t.lineTable[1].length - 1;
        const double editorX = editor.charPlace(y).x() - 1; // from the line's start
        ASSERT_GT(editorX, 200);
        const LineTableRow wrapped = t.lineTable[2];
        ASSERT_TRUE(editor.text().mid(wrapped.start, wrapped.length).endsWith(QStringLiteral("bridge\t")));

        // The magnified script as a run loads it, magnified 6 times (162 / 27).
        const FontFit fit = fitScript(editor.textRtf().toStdString(),
                                      [](const QString&, int size) { return 10 * size; }, 6.06, "Arial");
        ASSERT_DOUBLE_EQ(fit.magnification, 6.0);
        RichText script;
        script.setTextRtf(QByteArray::fromStdString(fit.rescaledRtf));
        script.setTabStopDistance(editor.tabStopDistance() * fit.textScale);
        constexpr int kScreen = 4000, kDisplay = 3943;
        RichTextLinePrinter printer(script, t, kScreen, kDisplay);
        Surface strip(stripWidth(kScreen, kDisplay), 120, platform::colors::white);
        strip.clear();
        printer.printLine(2, strip);
        // The "y" is the only ink of the row.
        EXPECT_NEAR(inkSpan(strip.toImage(), qRgb(255, 255, 255), 0, 120).first, editorX * fit.textScale, 3);

        QImage shown(602, int(editor.documentHeight()) + 1, QImage::Format_RGB32);
        shown.fill(Qt::white);
        {
            QPainter p(&shown);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.palette.setColor(QPalette::Text, Qt::black);
            editor.document()->documentLayout()->draw(&p, ctx);
        }
        const int top = editor.posFromChar(wrapped.start).y();
        const InkSpan inEditor = inkSpan(shown, qRgb(255, 255, 255), top, editor.posFromChar(t.lineTable[3].start).y());
        strip.clear();
        const int offset = printer.printLine(3, strip).value_or(0);
        const InkSpan printed = inkSpan(strip.toImage(), qRgb(255, 255, 255), 0, 120);
        EXPECT_NEAR(printed.last - printed.first, (inEditor.last - inEditor.first) * fit.textScale,
                    0.01 * (inEditor.last - inEditor.first) * fit.textScale);
        // From the last letter's ink to the line's end (the tab's stop), to a
        // few pixels: a stop further would be some 290.
        const double editorGap = 1 + editor.lineWidth() - (inEditor.last + 1);
        EXPECT_NEAR(printed.last + 1 - offset, textColumnWidth(kDisplay) - editorGap * fit.textScale, 8);
    }
}

namespace {

// Where a printed line's ink lies in the display: the strip's columns less the copy's offset.
struct PlacedInk {
    InkSpan ink;
    int offset = 0;
};

PlacedInk printPlaced(const RichText& script, const ProcessingTables& t, int line, int screenWidth, int displayWidth,
                      int height)
{
    RichTextLinePrinter printer(script, t, screenWidth, displayWidth);
    printer.restart();
    Surface strip(stripWidth(screenWidth, displayWidth), height, platform::colors::white);
    strip.clear();
    PlacedInk out;
    out.offset = printer.printLine(line, strip).value_or(-1);
    out.ink = inkSpan(strip.toImage(), qRgb(255, 255, 255), 0, height);
    out.ink.first -= out.offset;
    out.ink.last -= out.offset;
    return out;
}

} // namespace

// A loaded script keeps each paragraph's own alignment: every line lies
// where a script aligned as a whole that way puts it, and a justified line
// that does not end its paragraph (or a line break in it) starts where a
// left-aligned one starts and ends at the text column's edge, where a
// right-aligned one ends, tabs in it or not. So on a script whose first
// paragraph is left-aligned, on one led by a centred title and on one with tabs.
TEST(RichTextLinePrinter, EachLineLiesWhereItsOwnParagraphsAlignmentPutsIt)
{
    const char* scripts[] = {
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}}\f0\fs72 )"
        R"(\ql The council met at noon to hear the plans for the bridge\par)"
        R"(\qr The council met at noon to hear the plans for the bridge\par)"
        R"(\qc The council met at noon to hear the plans for the bridge\par)"
        R"(\qj The council met at noon to hear the plans for the new bridge over the river, and it )"
        R"(voted to build it before the winter comes\line and the spring\par})",
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}}\f0\fs72 )"
        R"(\qc A Title\par)"
        R"(\ql The council met at noon to hear the plans for the bridge\par)"
        R"(\qr The council met at noon to hear the plans for the bridge\par})",
        // Tabs inside the lines, and where the editor wraps them.
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}}\f0\fs72 )"
        R"(\qj The council\tab met at noon to hear\tab the plans for the new\tab bridge over the river,\tab and it )"
        R"(voted\tab to build it before\tab the winter comes and\tab the spring\tab arrives at last\par)"
        R"(\ql The end\par})",
    };
    constexpr int kEditorWidth = 1000, kScreenWidth = 1100, kDisplayWidth = 1043;
    for (const char* rtf : scripts) {
        RichText editor(RichText::Layout::DisplayLines);
        ASSERT_TRUE(editor.setTextRtf(QByteArray(rtf)));
        editor.setViewWidth(kEditorWidth + 2);
        const ProcessingTables t = editorLines(editor);
        ASSERT_GE(t.lineTable.size(), 5u); // every paragraph but the title and the end wraps
        // The script aligned as a whole, each way: its lines break alike.
        std::map<platform::Alignment, std::unique_ptr<RichText>> whole;
        for (const platform::Alignment a : {platform::Alignment::Left, platform::Alignment::Center, platform::Alignment::Right}) {
            whole[a] = std::make_unique<RichText>();
            whole[a]->setTextRtf(QByteArray(rtf));
            whole[a]->selectAll();
            whole[a]->setSelAlignment(a);
        }
        int justifiedSpread = 0;
        for (int i = 0; i < int(t.lineTable.size()); ++i) {
            const LineTableRow row = t.lineTable[std::size_t(i)];
            const QTextBlock block = editor.document()->findBlock(row.start);
            const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            // A line break inside a paragraph (the line's last character) ends
            // its line as the paragraph's end does.
            const bool endsParagraph = row.start + row.length == block.position() + block.length() - 1
                                       || editor.document()->characterAt(row.start + row.length - 1) == QChar::LineSeparator;
            SCOPED_TRACE(testing::Message() << "line " << i + 1 << ", alignment " << int(a));
            const PlacedInk shown = printPlaced(editor, t, i + 1, kScreenWidth, kDisplayWidth, 80);
            ASSERT_GE(shown.ink.first, 0);
            EXPECT_LT(shown.ink.last, kDisplayWidth);
            const auto asWhole = [&](platform::Alignment w) {
                return printPlaced(*whole[w], t, i + 1, kScreenWidth, kDisplayWidth, 80);
            };
            if (a & Qt::AlignJustify) {
                const PlacedInk left = asWhole(platform::Alignment::Left);
                EXPECT_EQ(shown.ink.first, left.ink.first);
                if (endsParagraph) {
                    EXPECT_EQ(shown.ink.last, left.ink.last);
                } else {
                    // Spread to the text column's edge, as the editor spreads it
                    // to its own: a tab where the editor wrapped it hangs past
                    // the edge there, as blanks do.
                    const int column = textColumnWidth(kDisplayWidth);
                    EXPECT_GE(shown.ink.last, column - 4);
                    EXPECT_LT(shown.ink.last, column);
                    if (!editor.text().mid(row.start, row.length).endsWith(u'\t')) {
                        EXPECT_NEAR(shown.ink.last, asWhole(platform::Alignment::Right).ink.last, 1);
                    }
                    EXPECT_GT(shown.ink.last, left.ink.last + 20);
                    ++justifiedSpread;
                }
            } else {
                const platform::Alignment own = (a & Qt::AlignHCenter) ? platform::Alignment::Center
                                                : (a & Qt::AlignRight) ? platform::Alignment::Right
                                                                       : platform::Alignment::Left;
                const PlacedInk want = asWhole(own);
                EXPECT_EQ(shown.offset, want.offset);
                EXPECT_EQ(shown.ink, want.ink);
            }
        }
        if (QByteArray(rtf).contains("\\qj")) {
            EXPECT_GE(justifiedSpread, 1);
        }
    }
}

namespace {

// The first and last inked columns of a surface, read row by row from both ends.
InkSpan inkColumns(const Surface& s, QRgb back)
{
    InkSpan span;
    for (int y = 0; y < s.height(); ++y) {
        const QRgb* row = s.scanLine(y);
        int x = 0;
        while (x < s.width() && row[x] == back)
            ++x;
        if (x == s.width())
            continue;
        int last = s.width() - 1;
        while (row[last] == back)
            --last;
        span.first = span.first < 0 ? x : std::min(span.first, x);
        span.last = std::max(span.last, last);
    }
    return span;
}

// A paragraph per size that fills the editor's lines to its edge: short
// words, words longer than a line (broken anywhere), italics, tabs.
QByteArray fullLines(const std::vector<int>& halfPoints)
{
    QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}}\f0 )";
    for (const int n : halfPoints)
        rtf += "\\fs" + QByteArray::number(n)
               + R"( We go to the hall where the council meets, {\i fluff} and\tmore\ttabs )"
                 R"(WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW jjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjj )"
                 R"({\i fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff}\par )";
    rtf += "}";
    return rtf;
}

} // namespace

// The editor's fullest lines at its run zoom, magnified as a run magnifies
// the script, keep every glyph whole inside the text area: on every screen,
// with the widest and a narrower editor, at any size, on the layouts of the
// normal and the timed windows.
TEST(RichTextLinePrinter, TheEditorsFullestLinesStayWholeInsideTheTextArea)
{
    struct ScreenSize {
        int w, h;
    };
    const SurfaceTextWidth measure;
    const QRgb white = qRgb(255, 255, 255);
    for (const ScreenSize screen : {ScreenSize{1024, 768}, ScreenSize{1920, 1080}, ScreenSize{3840, 1080}, ScreenSize{1080, 1920}}) {
        for (const int setting : {12, 200}) { // the editor's width setting: its widest, and narrower
            for (const std::vector<int>& sizes : {std::vector<int>{26}, {32}, {44}, {18, 32, 44}}) {
                SCOPED_TRACE(testing::Message() << screen.w << "x" << screen.h << ", editor setting " << setting
                                                << ", first size " << sizes.front() / 2.0 << " pt");
                const QByteArray rtf = fullLines(sizes);
                const double scaleX = screen.w / 640.0;
                LayoutInput in;
                in.screenWidth = screen.w;
                in.screenHeight = screen.h;
                in.editorWidth = std::floor(scaleX * (640 - setting));
                in.display1 = QSize(screen.w, screen.h);
                // The editor at the run's zoom, beside its scroll bar.
                RichText editor(RichText::Layout::DisplayLines);
                ASSERT_TRUE(editor.setTextRtf(rtf));
                editor.setZoom(int(platform::nearestInt(20 * scaleX)), 10);
                editor.setViewWidth(int(in.editorWidth) - 17);
                const ProcessingTables t = editorLines(editor);

                const FontFit fit = fitScript(rtf.toStdString(), measure.function(), screenFitFactor(in), "Arial",
                                              columnLimit(in, editor.lineWidth(), 96));
                RichText script;
                ASSERT_TRUE(script.setTextRtf(QByteArray::fromStdString(fit.rescaledRtf)));
                script.setTabStopDistance(editor.tabStopDistance() * fit.textScale);
                const int height = int(std::ceil(sizes.back() / 2.0 * fit.magnification * 96 / 72 * 1.4));

                std::set<int> displayWidths;
                for (const TextAreaStyle& style : {normalTextArea(), timedMirroredTextArea()})
                    displayWidths.insert(prompterLayout(in, style).displayWidth);
                for (const int displayWidth : displayWidths) {
                    RichTextLinePrinter printer(script, t, screen.w, displayWidth);
                    Surface strip(stripWidth(screen.w, displayWidth), height, platform::colors::white);
                    Surface alone(displayWidth + 400, height, platform::colors::white);
                    int fullest = 0;
                    for (int i = 0; i < int(t.lineTable.size()); ++i) {
                        strip.clear();
                        const int offset = printer.printLine(i + 1, strip).value_or(0);
                        const InkSpan shown = inkColumns(strip, white);
                        if (shown.first < 0)
                            continue;
                        EXPECT_GE(shown.first, offset) << "line " << i + 1;
                        EXPECT_LT(shown.last, offset + displayWidth) << "line " << i + 1;
                        // Ink at an edge of the strip may have been cut there: the
                        // line printed with room to spare has the same ink.
                        if (shown.first == 0 || shown.last == strip.width() - 1) {
                            alone.clear();
                            const LineTableRow row = t.lineTable[std::size_t(i)];
                            script.printRange(row.start, row.length, alone, RichText::PrintWrap::None,
                                              platform::PrintPlace{0, 100, 0, false});
                            const InkSpan whole = inkColumns(alone, white);
                            EXPECT_NEAR(shown.last - shown.first, whole.last - whole.first, 1) << "line " << i + 1;
                        }
                        fullest = std::max(fullest, shown.last - offset + 1);
                    }
                    // The text is no smaller than the column allows: the fullest line nearly fills it.
                    if (fit.magnification < fit.fittedMagnification) {
                        EXPECT_GT(fullest, textColumnWidth(displayWidth) * 0.95);
                    }
                }
            }
        }
    }
}
