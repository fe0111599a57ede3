#include "prompter_engine/line_printer.h"

#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "prompter_engine/measurement.h"

#include <gtest/gtest.h>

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
