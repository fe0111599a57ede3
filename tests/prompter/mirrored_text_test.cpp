/*
 * Tests the mirrored text pictures. mirroredCaption renders one string into an image, mirrored
 * left to right. MirroredClockPicture prints its text onto a source surface and copies it,
 * mirrored, into a visible surface, notifying listeners of visible only when the output changes.
 * The caption test looks for mirroring by finding the column with the most ink and checking that
 * it lies right of the ink's middle, and it also checks the image's size, ground and centring. The
 * clock tests count change notifications across a sequence of show calls, and check the
 * column-by-column mapping from source to visible, including the untouched margin.
 */
#include "prompter/mirrored_caption.h"
#include "prompter/mirrored_clock_picture.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

using prompter::MirroredCaptionStyle;

namespace {

// Per column, how many pixels differ from the picture's top left corner.
std::vector<int> inkPerColumn(const QImage& img)
{
    // Any pixel that differs from the top-left corner counts as ink, so the corner must show the
    // ground.
    std::vector<int> ink(std::size_t(img.width()), 0);
    const QRgb ground = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ink[std::size_t(x)] += img.pixel(x, y) != ground;
    return ink;
}

} // namespace

// "L" shows whether the text was mirrored: its upright, the column with the
// most ink, stands right of its foot. The ground, the size and the centring
// follow the style.
TEST(MirroredCaption, WritesMirrorWiseOnTheStylesGroundAndSize)
{
    const platform::Color grey = platform::Color::fromRgb(90, 90, 90);
    struct Case {
        const char* name;
        MirroredCaptionStyle style;
    };
    const Case cases[] = {
        {"own size, transparent", {.pixelSize = 16, .ink = grey}},
        {"own size, white", {.pixelSize = 16, .ground = platform::colors::white}},
        {"centred, white on black, unhinted",
         {.pixelSize = 16,
          .ink = platform::colors::white,
          .ground = platform::colors::black,
          .size = QSize(60, 30),
          .hinting = QFont::PreferNoHinting}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = prompter::mirroredCaption(QStringLiteral("L"), c.style);
        // With no size in the style, the image takes the text's own size: the advance of "L" and
        // the line height of bold Arial at the style's pixel size.
        if (c.style.size.isEmpty()) {
            QFont f(QStringLiteral("Arial"));
            f.setBold(true);
            f.setPixelSize(c.style.pixelSize);
            const QFontMetrics fm(f);
            EXPECT_EQ(img.size(), QSize(fm.horizontalAdvance(QStringLiteral("L")), fm.height()));
        } else {
            EXPECT_EQ(img.size(), c.style.size);
        }
        // With a ground, the corner shows that colour; without one, the corner is fully
        // transparent.
        if (c.style.ground) {
            EXPECT_EQ(platform::Color::fromQColor(img.pixelColor(0, 0)), *c.style.ground);
        } else {
            EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
        }

        const std::vector<int> columns = inkPerColumn(img);
        // left and right bound the columns that hold any ink. Because the comparison uses >=, a
        // tie for the most ink goes to the rightmost column.
        int left = INT_MAX, right = -1, upright = 0;
        for (int x = 0; x < img.width(); ++x) {
            if (columns[std::size_t(x)] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            if (columns[std::size_t(x)] >= columns[std::size_t(upright)])
                upright = x;
        }
        ASSERT_GE(right, 0) << "no ink";
        // The upright lies right of the ink's middle when twice its column exceeds left + right.
        // Example: ink from column 2 to 10 has its middle at 6; an upright at 9 gives 18 > 12.
        EXPECT_GT(2 * upright, left + right) << "the upright is not at the right: not mirrored";
        if (!c.style.size.isEmpty()) {
            // Centred ink spans symmetrically about the middle: for the 60-pixel-wide case, left +
            // right should be within 3 of 59.
            EXPECT_NEAR(left + right, img.width() - 1, 3) << "not centred";
        }
        // Glyphs without hinting may cover no pixel whole: near the ink is enough.
        const QColor ink = c.style.ink.toQColor();
        bool inked = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = left; x <= right; ++x) {
                const QColor p = img.pixelColor(x, y);
                // off is the summed distance over red, green and blue. Up to 96 allows for
                // anti-aliased pixels. Only fully opaque pixels count, so transparent edges never
                // pass as ink.
                const int off = std::abs(p.red() - ink.red()) + std::abs(p.green() - ink.green()) +
                                std::abs(p.blue() - ink.blue());
                inked = inked || (p.alpha() == 255 && off <= 96);
            }
        EXPECT_TRUE(inked) << "no pixel in the ink's colour";
    }
}

// Visible column x shows source column w - 1 - margin - x; the margin's
// columns at the right keep the background.
// An idle run shows its clock on every pass; only a change reaches the view.
TEST(MirroredClockPicture, RedrawsOnlyWhatChanged)
{
    // A 57-pixel source, a 49-pixel visible surface and a 2-column margin.
    prompter::MirroredClockPicture clock(QSize(57, 15), QSize(49, 15), 2);
    clock.setBackground(platform::colors::white);
    int draws = 0;
    // Each change notification from the visible surface counts as one draw.
    clock.visible.addChangeListener([&](const QRect&) { ++draws; });
    struct Step {
        const char* what;
        std::function<void()> prepare;
        const char* text;
        bool redrawn;
    };
    const auto nothing = [] {};
    // In order: identical text must not redraw, and a change of text, ink, font or background must
    // redraw. After a new background, the same text must not redraw again.
    const std::vector<Step> steps = {
        {"first text", nothing, "00:01", true},
        {"same text", nothing, "00:01", false},
        {"same text again", nothing, "00:01", false},
        {"next second", nothing, "00:02", true},
        {"new ink", [&] { clock.ink = platform::Color::fromRgb(0, 0, 120); }, "00:02", true},
        {"new font", [&] {
             platform::FontSpec f = clock.source.font();
             f.pointSize += 2;
             clock.source.setFont(f);
         }, "00:02", true},
        {"cleared by a new background", [&] { clock.setBackground(platform::colors::black); }, "00:02", true},
        {"same text after that", nothing, "00:02", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The change is made before show, so that show is the first call to see it.
        s.prepare();
        const int before = draws;
        clock.show(QString::fromLatin1(s.text));
        // A step redrew exactly when the listener fired during its show call.
        EXPECT_EQ(draws > before, s.redrawn);
    }
    // What is shown after the skipped calls is still the last text.
    prompter::MirroredClockPicture fresh(QSize(57, 15), QSize(49, 15), 2);
    fresh.setBackground(platform::colors::black);
    fresh.ink = clock.ink;
    fresh.source.setFont(clock.source.font());
    fresh.show(QStringLiteral("00:02"));
    EXPECT_EQ(fresh.visible.toImage(), clock.visible.toImage());
}

TEST(MirroredClockPicture, CopiesTheSourceMirroredEndingTheMarginLeftOfTheRightEdge)
{
    struct Case {
        QSize source, visible;
        int margin;
    };
    // Covers a visible surface narrower than the source, one of equal width, and a margin of zero.
    for (const Case c : {Case{QSize(57, 15), QSize(49, 15), 2}, Case{QSize(65, 16), QSize(65, 16), 7},
                         Case{QSize(40, 15), QSize(40, 15), 0}}) {
        SCOPED_TRACE(c.margin);
        prompter::MirroredClockPicture clock(c.source, c.visible, c.margin);
        const platform::Color back = platform::Color::fromRgb(200, 200, 200);
        clock.setBackground(back);
        clock.ink = platform::Color::fromRgb(0, 0, 120);
        clock.show(QStringLiteral("12:34"));
        // Printed anew: earlier text does not show through.
        clock.show(QStringLiteral("1"));
        const platform::Surface& src = clock.source;
        const platform::Surface& vis = clock.visible;
        ASSERT_EQ(vis.width(), c.visible.width());
        const int w = vis.width();
        bool inked = false;
        for (int y = 0; y < vis.height(); ++y) {
            for (int x = 0; x < w - c.margin; ++x) {
                // Example: w 49 and margin 2 map visible column 0 to source column 46, and visible
                // column 46 to source column 0.
                ASSERT_EQ(vis.pixel(x, y), src.pixel(w - 1 - c.margin - x, y)) << x << "," << y;
                inked = inked || vis.pixel(x, y) == clock.ink;
            }
            // The last margin columns on the right get nothing from the source and keep the
            // background.
            for (int x = w - c.margin; x < w; ++x)
                ASSERT_EQ(vis.pixel(x, y), back) << x << "," << y;
        }
        EXPECT_TRUE(inked);
        int sourceInk = 0;
        // The test expects "1" to end before column 20. Any non-background pixel from there on
        // would be left over from "12:34".
        for (int y = 0; y < src.height(); ++y)
            for (int x = 20; x < src.width(); ++x)
                sourceInk += src.pixel(x, y) != back;
        EXPECT_EQ(sourceInk, 0) << "the earlier text shows";
    }
}
