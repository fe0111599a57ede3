#include "prompter_engine/line_printer.h"

#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "prompter_engine/measurement.h"

#include <gtest/gtest.h>

// Runs with the glyph cache raised (set in the test's environment, as
// platform::prepareEnvironment sets it): glyphs far above 64 pixels must still have ink.
TEST(LargeGlyphs, A200PointLineHasInk)
{
    ASSERT_EQ(qgetenv("QT_NO_FT_CACHE"), "1");
    platform::RichText doc;
    doc.setText(QStringLiteral("Wg"));
    doc.selectAll();
    doc.setSelFontSize(200);
    prompter::ProcessingTables t;
    t.lineTable.push_back({0, 2});
    prompter::RichTextLinePrinter p(doc, t, 1920, 1843);
    platform::Surface strip(1920, 300, platform::colors::white);
    strip.clear();
    p.printLine(1, strip);
    const QImage img = strip.toImage();
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ink += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(ink, 10000);
}
