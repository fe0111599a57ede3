/*
 * Checks platform::Surface pixel by pixel against Grid, a small reference grid that clips writes,
 * reads its background outside its bounds and snapshots its source before copying. Tests fill
 * surfaces with position-coded pixels, then copy, stretch, draw lines or text, resize or paint
 * through QPainter, and compare both pixel() and toImage() with the expected grid. The ring test
 * runs 400 seeded random row shifts to drive ring rotations. The parameterised suite checks which
 * bitBlt calls reach listeners as a move of a band and which as a drawn rectangle.
 */
#include "platform/surface/surface.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using platform::Color;
using platform::RasterOp;
using platform::Surface;

namespace {

// Takes v as the raw Color integer, so the low byte is red, the next green and the third blue.
Color px(int v) { return Color(std::uint32_t(v)); }

// Fills every pixel with a value unique to its position.
void paintCoordinates(Surface& s, int salt = 0)
{
    // Puts x in red, y in green and salt in blue: salt 3 at (2, 5) gives 0x030502. Values stay
    // unique only while width and height are at most 256.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            s.setPixel(x, y, px(salt * 65536 + y * 256 + x));
}

// A plain pixel grid with the same copy rules, as the reference the surface must match.
struct Grid {
    int w, h;
    Color bg;
    std::vector<Color> p;
    Grid(int w_, int h_, Color bg_) : w(w_), h(h_), bg(bg_), p(size_t(w_ * h_), bg_) {}
    // Reads outside the grid return the background, the same way a surface returns its background
    // for source pixels past its edge.
    Color at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? bg : p[size_t(y * w + x)]; }
    void set(int x, int y, Color c)
    {
        // Writes outside the grid are dropped, which models destination clipping.
        if (x >= 0 && y >= 0 && x < w && y < h)
            p[size_t(y * w + x)] = c;
    }
    void copyFrom(int dx, int dy, int cw, int ch, const Grid& src, int sx, int sy)
    {
        // Copying the source first makes an overlapping self-copy read every pixel before any
        // write. Without it, a copy onto itself would pick up rows it has just overwritten.
        const Grid snapshot = src;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                set(dx + x, dy + y, snapshot.at(sx + x, sy + y));
    }
    static Grid of(const Surface& s)
    {
        // Takes the surface's background so that out-of-range reads on the reference match reads
        // on the surface.
        Grid g(s.width(), s.height(), s.background());
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                g.set(x, y, s.pixel(x, y));
        return g;
    }
};

void expectSame(const Surface& s, const Grid& g, const char* what)
{
    // Both pixel() and toImage() are checked, so each read path has to undo the ring rotation.
    // ASSERT_EQ stops at the first wrong pixel.
    const QImage img = s.toImage();
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            ASSERT_EQ(s.pixel(x, y).value(), g.at(x, y).value()) << what << " at " << x << "," << y;
            ASSERT_EQ(Color::fromQRgb(img.pixel(x, y)).value(), g.at(x, y).value()) << what << " image at " << x << "," << y;
        }
}

} // namespace

TEST(Color, IntegerLayoutIsRedPlus256GreenPlus65536Blue)
{
    const Color c = Color::fromRgb(1, 2, 3);
    EXPECT_EQ(c.value(), 1u + 256u * 2 + 65536u * 3);
    EXPECT_EQ(c.red(), 1);
    EXPECT_EQ(c.green(), 2);
    EXPECT_EQ(c.blue(), 3);
    EXPECT_EQ(Color::fromQRgb(c.toQRgb()), c);
    // The top byte is blue here, the reverse of a QRgb, so toQRgb and fromQRgb have to swap red
    // and blue.
    EXPECT_EQ(Color(0xFF0000u).blue(), 255); // pure blue in the program's integers
    // Components are clamped to 0..255, not wrapped: 300 becomes 255 and -5 becomes 0.
    EXPECT_EQ(Color::fromRgb(300, -5, 128), Color::fromRgb(255, 0, 128));
}

TEST(Surface, OverlappingSelfCopyActsAsIfSourceReadFirst)
{
    struct Case {
        const char* name;
        int dx, dy, w, h, sx, sy;
    };
    const Case cases[] = {
        {"up", 1, 1, 5, 5, 2, 3},
        {"down", 2, 3, 5, 5, 1, 1},
        {"left in one row band", 0, 2, 6, 2, 2, 2},
        {"right in one row band", 2, 2, 6, 2, 0, 2},
        {"partly outside the source", 4, 0, 6, 6, 0, 5},
    };
    for (const Case& c : cases) {
        Surface s(9, 8, px(0x123456));
        paintCoordinates(s);
        Grid g = Grid::of(s);
        s.bitBlt(c.dx, c.dy, c.w, c.h, s, c.sx, c.sy);
        g.copyFrom(c.dx, c.dy, c.w, c.h, g, c.sx, c.sy);
        expectSame(s, g, c.name);
    }
}

TEST(Surface, RasterOperationsCombineBytes)
{
    struct Case {
        RasterOp op;
        std::uint32_t expected;
    };
    // Per byte, 0xF0 & 0x3C = 0x30, 0xF0 | 0x3C = 0xFC and 0xF0 ^ 0x3C = 0xCC, and the zero top
    // byte of dst keeps the And result at 0x00.
    const std::uint32_t dst = 0x00F0F0u, src = 0x3C3C3Cu;
    const Case cases[] = {
        {RasterOp::Copy, 0x3C3C3Cu},
        {RasterOp::And, 0x003030u},
        {RasterOp::Or, 0x3CFCFCu},
        {RasterOp::Xor, 0x3CCCCCu},
    };
    for (const Case& c : cases) {
        Surface d(2, 1, Color(dst)), s(2, 1, Color(src));
        d.bitBlt(0, 0, 2, 1, s, 0, 0, c.op);
        EXPECT_EQ(d.pixel(0, 0).value(), c.expected);
        EXPECT_EQ(d.pixel(1, 0).value(), c.expected);
    }
    EXPECT_EQ(platform::rasterOpFromCode(0xCC0020), RasterOp::Copy);
    EXPECT_EQ(platform::rasterOpFromCode(0x880066), RasterOp::And);
    // Two different codes both map to And.
    EXPECT_EQ(platform::rasterOpFromCode(0x8800C6), RasterOp::And);
    EXPECT_EQ(platform::rasterOpFromCode(0xEE0086), RasterOp::Or);
}

TEST(Surface, SourceOutsideReadsAsItsBackgroundAndDestinationIsClipped)
{
    Surface src(3, 3, px(7));
    paintCoordinates(src, 1);
    Surface dst(4, 4, px(9));
    // Destination columns -1..3 take source columns 1..5, so destination x 0 reads source x 2.
    // Source columns 3..5 lie outside the source and read as 7. Destination rows 0 and 1 are never
    // written.
    dst.bitBlt(-1, 2, 5, 5, src, 1, 1); // lands partly off the destination, reads past the source
    EXPECT_EQ(dst.pixel(0, 2), src.pixel(2, 1));
    EXPECT_EQ(dst.pixel(1, 2), px(7)); // source column 3 is outside
    EXPECT_EQ(dst.pixel(0, 3), src.pixel(2, 2));
    EXPECT_EQ(dst.pixel(0, 1), px(9));
    EXPECT_EQ(dst.pixel(3, 0), px(9));
}

TEST(Surface, MirroredRowStretchedCopy)
{
    Surface src(4, 2, px(0));
    paintCoordinates(src, 2);
    Surface dst(6, 6, px(1));
    // Destination x 5 with width -4 covers columns 1..4; source column 0 lands at 4.
    dst.stretchBlt(5, 1, -4, 4, src, 0, 0, 4, 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            const Color want = inside ? src.pixel(4 - x, (y - 1) / 2) : px(1);
            EXPECT_EQ(dst.pixel(x, y), want) << x << "," << y;
        }

    // The mirrored clock copy: anchored two pixels left of the right edge.
    Surface clock(5, 1, px(0));
    // Width -5 from x 3 covers columns -2..2. Source column 0 lands at 2 and column 2 at 0. Source
    // column 4 is past the 4-wide source, lands at -2 and is clipped, and column 3 stays as it
    // was.
    clock.stretchBlt(3, 0, -5, 1, src, 0, 0, 5, 1);
    EXPECT_EQ(clock.pixel(2, 0), src.pixel(0, 0));
    EXPECT_EQ(clock.pixel(0, 0), src.pixel(2, 0));
    EXPECT_EQ(clock.pixel(3, 0), px(0));
}

TEST(Surface, StretchShrinksByNearestNeighbourAndMirrorsOntoItself)
{
    Surface s(4, 1, px(0));
    paintCoordinates(s);
    Surface half(2, 1, px(0));
    // Halving by nearest neighbour keeps source columns 0 and 2.
    half.stretchBlt(0, 0, 2, 1, s, 0, 0, 4, 1);
    EXPECT_EQ(half.pixel(0, 0), s.pixel(0, 0));
    EXPECT_EQ(half.pixel(1, 0), s.pixel(2, 0));

    Grid g = Grid::of(s);
    // Mirroring the surface onto itself must read all four pixels before writing any, or the right
    // half would come back as a copy of the left.
    s.stretchBlt(4, 0, -4, 1, s, 0, 0, 4, 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(s.pixel(x, 0), g.at(3 - x, 0));
}

TEST(Surface, LineLeavesItsEndPointUntouched)
{
    struct Case {
        int x1, y1, x2, y2, count;
    };
    const Case cases[] = {{0, 0, 5, 0, 5}, {2, 5, 2, 0, 5}, {0, 0, 4, 4, 4}, {5, 1, 0, 3, 5}, {3, 3, 3, 3, 0}};
    for (const Case& c : cases) {
        Surface s(7, 7, px(0));
        s.drawLine(c.x1, c.y1, c.x2, c.y2, px(5));
        int inked = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                inked += s.pixel(x, y) == px(5);
        EXPECT_EQ(inked, c.count) << c.x1 << "," << c.y1 << "->" << c.x2 << "," << c.y2;
        EXPECT_EQ(s.pixel(c.x2, c.y2), px(0));
        // A zero-length line's start is also its excluded end, so the start is checked only when
        // something is inked.
        if (c.count) {
            EXPECT_EQ(s.pixel(c.x1, c.y1), px(5));
        }
    }
}

// The prompter's scroll steps, mixed with row copies in and out and with
// drawing, must read back exactly as a plain pixel grid doing the same.
TEST(Surface, RingShiftsStayPixelExactThroughMixedOperations)
{
    const int W = 16, H = 40;
    Surface display(W, H, px(0x010101));
    Surface strip(W, 6, px(0x020202));
    Surface out(W, H, px(0x030303));
    paintCoordinates(display, 3);
    paintCoordinates(strip, 4);
    Grid g = Grid::of(display);
    Grid gs = Grid::of(strip);
    Grid go = Grid::of(out);

    // The fixed seed makes every run replay the same 400 steps.
    std::mt19937 rng(12345);
    for (int step = 0; step < 400; ++step) {
        const int s = 1 + int(rng() % 2);
        switch (rng() % 6) {
        case 0: // forward step: the picture moves up
            // Rows s+10..s+34 move to 10..34, the band a forward step scrolls.
            display.bitBlt(0, 10, W, H - 15, display, 0, s + 10);
            g.copyFrom(0, 10, W, H - 15, g, 0, s + 10);
            break;
        case 1: // reverse step: the picture moves down
            display.bitBlt(0, s + 10, W, H - 18, display, 0, 10);
            g.copyFrom(0, s + 10, W, H - 18, g, 0, 10);
            break;
        case 2: { // new rows from the strip
            const int y = int(rng() % H), sy = int(rng() % 6);
            // y can be as large as H-1, so the second row of a 2-row copy may fall past the bottom
            // and be clipped.
            display.bitBlt(0, y, W, s, strip, 0, sy);
            g.copyFrom(0, y, W, s, gs, 0, sy);
            break;
        }
        case 3: { // copy out of the display, mirrored
            const int y = int(rng() % H);
            out.stretchBlt(W, y, -W, s, display, 0, y, W, s);
            const Grid snap = g;
            for (int r = 0; r < s; ++r)
                for (int x = 0; x < W; ++x)
                    go.set(W - 1 - x, y + r, snap.at(x, y + r));
            break;
        }
        case 4: { // whole-surface shift
            // The last s rows read past the bottom and take the display background.
            display.bitBlt(0, 0, W, H, display, 0, s);
            g.copyFrom(0, 0, W, H, g, 0, s);
            break;
        }
        case 5: { // a narrow partial copy and a pixel
            const int y = int(rng() % H);
            display.bitBlt(3, y, 5, 2, display, 6, (y + 7) % H);
            g.copyFrom(3, y, 5, 2, g, 6, (y + 7) % H);
            display.setPixel(step % W, y, px(step));
            g.set(step % W, y, px(step));
            break;
        }
        }
        if (step % 10 == 0)
            expectSame(display, g, "mid-run");
    }
    // More than 100 rotations proves the shifts went through the ring rather than through plain
    // row copies.
    EXPECT_GT(display.ringRotationCount(), 100);
    expectSame(display, g, "display");
    expectSame(out, go, "mirrored copies");

    // Painting through QPainter lands at logical coordinates despite the ring.
    display.fillRect(0, 0, W, H, px(0));
    display.paint([&](QPainter& p) { p.fillRect(QRect(2, 30, 3, 4), QColor(255, 0, 0)); });
    // The background plays no part here, because every pixel is set in bounds before the
    // comparison.
    Grid painted(W, H, px(0x010101));
    std::fill(painted.p.begin(), painted.p.end(), px(0));
    for (int y = 30; y < 34; ++y)
        for (int x = 2; x < 5; ++x)
            painted.set(x, y, Color::fromRgb(255, 0, 0));
    expectSame(display, painted, "painted");
}

TEST(Surface, TextHasInkAtLargeSizesAndMeasuresAtTheSurfaceDpi)
{
    Surface s(1900, 400, platform::colors::black);
    platform::FontSpec f;
    f.name = "Arial";
    f.pointSize = 200;
    s.setFont(f);
    const int w = s.textWidth("Hello");
    EXPECT_GT(w, 600);
    EXPECT_GT(s.textHeight(), 250);
    s.drawText(0, 0, "Hello", platform::colors::white);
    int ink = 0;
    // Only every second pixel in each direction is sampled, so the 1000-pixel threshold counts
    // about a quarter of the real ink.
    for (int y = 0; y < s.height(); y += 2)
        for (int x = 0; x < s.width(); x += 2)
            ink += s.pixel(x, y).value() != 0;
    EXPECT_GT(ink, 1000); // large glyphs must not vanish from the glyph cache

    f.pointSize = 12;
    s.setFont(f);
    const int w96 = s.textWidth("Hello");
    s.setDpi(192);
    // Doubling the dpi must double the measured width, allowing 2 pixels for rounding.
    EXPECT_NEAR(s.textWidth("Hello"), 2 * w96, 2);
}

TEST(Surface, ResizeKeepsOverlapAndFillsNewAreaWithBackground)
{
    Surface s(3, 3, px(1));
    paintCoordinates(s);
    // Shifting the whole 3x3 surface up one row rotates the ring, so resize has to keep logical
    // positions rather than storage order.
    s.bitBlt(0, 0, 3, 3, s, 0, 1); // leave the ring rotated
    const Color kept = s.pixel(1, 1);
    s.resize(5, 2);
    EXPECT_EQ(s.pixel(1, 1), kept);
    EXPECT_EQ(s.pixel(4, 0), px(1));
    EXPECT_EQ(s.height(), 2);
}

namespace {

struct NotifyCase {
    const char* what;
    bool self;
    int dx, dy, w, h, sx, sy;
    RasterOp op;
    // scrolledBy is destination y minus source y, so a negative value moves rows up. It is 0 when
    // the change is heard as drawing.
    QRect rect;   // what listeners hear
    int scrolledBy;
};

class SurfaceNotifies : public ::testing::TestWithParam<NotifyCase> {};

} // namespace

// A copy of rows onto themselves, moved up or down only, reaches views as a
// move of its band; everything else as the rectangle drawn over.
TEST_P(SurfaceNotifies, VerticalSelfCopiesAsMovesEverythingElseAsDrawing)
{
    const NotifyCase c = GetParam();
    Surface s(20, 50, px(0)), other(20, 50, px(1));
    std::vector<platform::SurfaceChange> heard;
    s.addChangeListener([&](const platform::SurfaceChange& ch) { heard.push_back(ch); });
    int plain = 0;
    // This second listener takes only a QRect. Each bitBlt must reach it exactly once, the same as
    // the SurfaceChange listener.
    s.addChangeListener([&](const QRect&) { ++plain; });
    s.bitBlt(c.dx, c.dy, c.w, c.h, c.self ? s : other, c.sx, c.sy, c.op);
    ASSERT_EQ(heard.size(), 1u) << c.what;
    EXPECT_EQ(heard[0].rect, c.rect) << c.what;
    EXPECT_EQ(heard[0].scrolledBy, c.scrolledBy) << c.what;
    EXPECT_EQ(plain, 1) << c.what;
}

// For a move, rect is the union of the clipped source and destination bands. Forward by 1 moves
// rows 11..45 to 10..44, giving y 10 with height 36 and scrolledBy -1. Clipped at the bottom keeps
// destination 45..49 and source 44..48, giving y 44 with height 6. When the x positions differ,
// the source runs past the bottom, the bands don't overlap, the op combines rather than copies, or
// the source is another surface, only the destination rectangle is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceNotifies,
    ::testing::Values(
        NotifyCase{"forward step by 1 (ring)", true, 0, 10, 20, 35, 0, 11, RasterOp::Copy, QRect(0, 10, 20, 36), -1},
        NotifyCase{"forward step by 2 (ring)", true, 0, 10, 20, 35, 0, 12, RasterOp::Copy, QRect(0, 10, 20, 37), -2},
        NotifyCase{"reverse step by 2 (ring)", true, 0, 12, 20, 32, 0, 10, RasterOp::Copy, QRect(0, 10, 20, 34), 2},
        NotifyCase{"short band (row copies)", true, 0, 5, 20, 10, 0, 8, RasterOp::Copy, QRect(0, 5, 20, 13), -3},
        NotifyCase{"part of the width", true, 4, 20, 6, 10, 4, 21, RasterOp::Copy, QRect(4, 20, 6, 11), -1},
        NotifyCase{"clipped at the bottom", true, 0, 45, 20, 10, 0, 44, RasterOp::Copy, QRect(0, 44, 20, 6), 1},
        NotifyCase{"sideways too", true, 1, 10, 19, 35, 0, 11, RasterOp::Copy, QRect(1, 10, 19, 35), 0},
        NotifyCase{"source past the bottom", true, 0, 30, 20, 15, 0, 40, RasterOp::Copy, QRect(0, 30, 20, 15), 0},
        NotifyCase{"moved further than its height", true, 0, 0, 20, 10, 0, 20, RasterOp::Copy, QRect(0, 0, 20, 10), 0},
        NotifyCase{"combined, not copied", true, 0, 10, 20, 35, 0, 11, RasterOp::Xor, QRect(0, 10, 20, 35), 0},
        NotifyCase{"from another surface", false, 0, 10, 20, 35, 0, 11, RasterOp::Copy, QRect(0, 10, 20, 35), 0}));
