/*
 * Paints the start screen's pictures once and composes its animation frame by frame onto the
 * canvas Picture6. StartAnimation::composeFrame clears the canvas, cuts two scrolling strip views
 * into circles with And and Or, from the 16th frame on grows the logo and banner, and last moves
 * the drifting points. runStartAnimation calls it at most 40 times a second, delivering events
 * between frames, until the shared start choice turns non-zero.
 */
#include "startup/start_screen.h"

#include "platform/numbers.h"
#include "platform/system/clock.h"
#include "platform/system/event_pump.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace orvello {

using platform::Color;
using platform::RasterOp;
using platform::Surface;

namespace {

// Floors rather than truncates: 2.9 -> 2, -0.5 -> -1.
int intOf(double x) { return int(std::floor(x)); }

void drawStrip(Surface& s, int hueShift)
{
    // Lines of "script" on a dark ground, in the colours a prompter shows.
    s.paint([&](QPainter& p) {
        p.fillRect(QRect(0, 0, s.width(), s.height()), QColor(8, 12, 40));
        p.setRenderHint(QPainter::Antialiasing, true);
        // Bars are spread by multiples taken modulo the size; the y range keeps 12 pixels clear at
        // top and bottom, so the surface must be taller than 24 pixels.
        for (int i = 0; i < 40; ++i) {
            const int x = (i * 97) % s.width();
            const int y = 12 + (i * 53) % (s.height() - 24);
            const int w = 60 + (i * 37) % 140;
            QColor c = QColor::fromHsv((hueShift + i * 23) % 360, 160, 230);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(x, y, w, 9), 4, 4);
        }
    });
}

// White inside a circle, black outside: ANDed, it cuts the circle out.
void drawCircleMask(Surface& s, int inset)
{
    s.paint([&](QPainter& p) {
        p.fillRect(QRect(0, 0, s.width(), s.height()), Qt::black);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(inset, inset, s.width() - 2 * inset, s.height() - 2 * inset));
    });
}

// Black inside the circle, a ring outside: ORed over the cut-out.
void drawRing(Surface& s, int inset, QColor ring)
{
    s.paint([&](QPainter& p) {
        p.fillRect(QRect(0, 0, s.width(), s.height()), Qt::black);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(ring, 6);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The 6-pixel pen centred 3 pixels outside the mask's circle covers the band from inset -
        // 6 to inset, just outside the cut-out; the inner disc is then drawn without antialiasing
        // so it stays exactly black and ORing leaves the cut-out untouched.
        p.drawEllipse(QRectF(inset - 3, inset - 3, s.width() - 2 * inset + 6, s.height() - 2 * inset + 6));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRect(inset, inset, s.width() - 2 * inset, s.height() - 2 * inset));
    });
}

void drawLogo(Surface& logo, Surface& mask)
{
    // A stylised prompter glass: a tilted pane over a screen, with a text line.
    logo.paint([&](QPainter& p) {
        p.fillRect(QRect(0, 0, logo.width(), logo.height()), Qt::black);
        p.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient g(0, 0, 0, logo.height());
        g.setColorAt(0, QColor(120, 200, 255));
        g.setColorAt(1, QColor(20, 80, 200));
        p.setBrush(g);
        p.setPen(QPen(QColor(230, 240, 255), 3));
        QPainterPath pane;
        pane.moveTo(30, 150);
        pane.lineTo(205, 150);
        pane.lineTo(175, 40);
        pane.lineTo(60, 40);
        pane.closeSubpath();
        p.drawPath(pane);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(78 + i * 6, 62 + i * 26, 80 - i * 12, 10), 5, 5);
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(105, 150, 25, 30));
        p.drawRoundedRect(QRectF(70, 178, 95, 10), 4, 4);
    });
    // The mask keeps the logo's ink and clears its corners to black.
    mask.paint([&](QPainter& p) {
        // ANDed after the logo is ORed, this white mask keeps the logo's box and blacks only its
        // top and bottom six rows.
        p.fillRect(QRect(0, 0, mask.width(), mask.height()), Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRect(0, 0, mask.width(), 6));
        p.drawRect(QRect(0, mask.height() - 6, mask.width(), 6));
    });
}

void drawBanner(Surface& s)
{
    s.paint([&](QPainter& p) {
        QLinearGradient g(0, 0, 0, s.height());
        g.setColorAt(0, QColor(250, 210, 90));
        g.setColorAt(1, QColor(200, 120, 20));
        p.fillRect(QRect(0, 0, s.width(), s.height()), g);
        QFont f("Arial");
        f.setPixelSize(22);
        f.setBold(true);
        f.setHintingPreference(QFont::PreferNoHinting);
        p.setFont(f);
        p.setPen(QColor(40, 20, 0));
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.drawText(QRect(0, 0, s.width(), s.height()), Qt::AlignCenter, QStringLiteral("OrvelloLite Teleprompter"));
    });
}

} // namespace

StartPictures::StartPictures()
{
    drawStrip(Picture1, 180);
    drawCircleMask(Picture2, 10);
    drawRing(Picture3, 10, QColor(200, 200, 220));
    drawStrip(Picture8, 20);
    drawCircleMask(Picture12, 40);
    drawRing(Picture13, 40, QColor(255, 200, 60));
    drawRing(Picture7, 40, QColor(60, 255, 160));
    drawLogo(Picture10, Picture11);
    drawBanner(Picture15);
}

StartAnimation::StartAnimation(std::function<double()> random) : random_(std::move(random))
{
    const Surface& c = pictures_.Picture6;
    for (int k = 0; k < kPoints; ++k) {
        // For a random value r in [0, 1) the speed 4 - floor(r × 3) is 2, 3 or 4 pixels per frame;
        // r = 0.9 gives 2.
        PointX[size_t(k)] = intOf(random_() * c.width());
        PointY[size_t(k)] = intOf(random_() * c.height());
        PointSpeed[size_t(k)] = 4 - intOf(random_() * 3);
    }
}

void StartAnimation::composeFrame()
{
    StartPictures& p = pictures_;
    Surface& canvas = p.Picture6;
    // The canvas is rebuilt each frame, so every layer, the finished logo included, is drawn again
    // every time.
    canvas.clear();

    // Copy, then And with the circle mask, then Or with the ring: ORing before ANDing would cut
    // the ring away with the outside.
    canvas.bitBlt(92, 20, 289, 289, p.Picture1, StripX, 0, RasterOp::Copy);
    canvas.bitBlt(92, 20, 289, 289, p.Picture2, 0, 0, RasterOp::And);
    canvas.bitBlt(92, 20, 289, 289, p.Picture3, 0, 0, RasterOp::Or);

    // Picture4 and Picture5 hold the same small circle of the strip, 30 pixels further on, with
    // different rings; 122, 50 is 30 pixels in from 92, 20, about (289 - 230) / 2.
    p.Picture4.bitBlt(0, 0, 230, 230, p.Picture8, StripX + 30, 0, RasterOp::Copy);
    p.Picture4.bitBlt(0, 0, 230, 230, p.Picture12, 0, 0, RasterOp::And);
    p.Picture4.bitBlt(0, 0, 230, 230, p.Picture13, 0, 0, RasterOp::Or);
    p.Picture5.bitBlt(0, 0, 230, 230, p.Picture8, StripX + 30, 0, RasterOp::Copy);
    p.Picture5.bitBlt(0, 0, 230, 230, p.Picture12, 0, 0, RasterOp::And);
    p.Picture5.bitBlt(0, 0, 230, 230, p.Picture7, 0, 0, RasterOp::Or);
    canvas.bitBlt(122, 50, 230, 230, p.Picture5, 0, 0, RasterOp::And);
    canvas.bitBlt(122, 50, 230, 230, p.Picture4, 0, 0, RasterOp::Or);

    // FrameCount reaches 16 and is pinned back to 15, so logoAndBanner runs on the 16th frame and
    // on every frame after.
    ++FrameCount;
    if (FrameCount > 15) {
        FrameCount = 15;
        logoAndBanner();
    }
    points();

    // Scrolls one pixel per frame and wraps from 0 to 660, where the sources reach 660 + 289 = 949
    // on Picture1 and 660 + 30 + 230 = 920 on Picture8.
    StripX = StripX > 0 ? StripX - 1 : 660;
}

void StartAnimation::logoAndBanner()
{
    StartPictures& p = pictures_;
    Surface& canvas = p.Picture6;
    LogoWidth += 20;
    if (LogoWidth <= 235) {
        // 5 × 3.38723404255319 ≈ 16.94 = 20 × 199 / 235, so the growing box keeps the logo's
        // 235:199 shape.
        LogoHeight += 5 * 3.38723404255319;
        const int h = intOf(LogoHeight);
        // The whole box is cleared first so a smaller earlier stretch leaves no trace when ORed.
        p.Picture19.fillRect(0, 0, 235, 199, platform::colors::black);
        p.Picture19.stretchBlt(intOf((235 - LogoWidth) / 2.0), intOf((199 - h) / 2.0), LogoWidth, h, p.Picture10, 0,
                               0, 235, 199);
        canvas.bitBlt(119, 65, 235, 199, p.Picture19, 0, 0, RasterOp::Or);
        return;
    }
    LogoWidth = 235;
    canvas.bitBlt(119, 65, 235, 199, p.Picture10, 0, 0, RasterOp::Or);
    canvas.bitBlt(119, 65, 235, 199, p.Picture11, 0, 0, RasterOp::And);

    BannerWidth += 5;
    if (BannerWidth > 354) {
        BannerWidth = 354;
        canvas.bitBlt(60, 324, 354, 32, p.Picture15, 0, 0);
        return;
    }
    const int bannerX = intOf((canvas.width() - BannerWidth) / 2.0);
    // The four width bands shrink, grow, shrink and grow the height; the y of 341 - height / 2
    // keeps the banner centred on row 341.
    if (BannerWidth <= 88)
        BannerHeight -= 0.451977401129944;
    else if (BannerWidth <= 176)
        BannerHeight += 1.35593220338983;
    else if (BannerWidth <= 263)
        BannerHeight -= 2.25988700564971;
    else
        BannerHeight += 2.985;
    canvas.stretchBlt(bannerX, intOf(16 - BannerHeight / 2 + 325), BannerWidth, intOf(BannerHeight), p.Picture15, 0,
                      0, 354, 32);
}

void StartAnimation::points()
{
    Surface& canvas = pictures_.Picture6;
    auto read = [&](int x, int y) -> std::int64_t {
        if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height())
            return -1;
        return canvas.pixel(x, y).value();
    };
    for (int k = 0; k < kPoints; ++k) {
        const int x = int(PointX[size_t(k)]);
        const int y = int(PointY[size_t(k)]);
        // A point is set only where it and three diagonal neighbours sum to zero, which for
        // in-canvas pixels means all four are black, so points pass behind the drawn shapes.
        if (read(x, y) + read(x - 1, y - 1) + read(x + 1, y + 1) + read(x - 1, y + 1) == 0)
            canvas.setPixel(x, y, kFaceColor);
        PointX[size_t(k)] = x - PointSpeed[size_t(k)];
        if (PointX[size_t(k)] <= 0) {
            PointX[size_t(k)] = canvas.width();
            PointY[size_t(k)] = intOf(random_() * canvas.height());
        }
    }
}

int runStartAnimation(StartAnimation& animation, platform::Clock& clock, platform::EventPump& pump,
                      const std::int16_t& startChoice)
{
    // Counter ticks per 1/40 s: a 10,000,000 Hz counter gives 250,000.
    const std::int64_t frameCounts = clock.frequency() / 40; // 0.025 s
    pump.processPending();
    int frames = 0;
    for (;;) {
        const std::int64_t frameStart = clock.counter();
        animation.composeFrame();
        ++frames;
        // Events are delivered at least once per frame, also when composing took too long.
        pump.processPending();
        // Waits until more than frameCounts ticks have passed; a frame that took longer goes on at
        // once, so the rate drops instead of catching up.
        while (clock.counter() - frameStart <= frameCounts)
            pump.waitUntil(frameStart + frameCounts + 1);
        // Read by reference after events were delivered: Form2's Start click and its close set it.
        if (startChoice != 0)
            return frames;
    }
}

void paintStartGradient(Surface& surface)
{
    const int width = surface.width();
    const int height = surface.height();
    float c = 32.0f;
    const float step = 198.0f / float(height);
    // Grey starts at 32 and rises by 198 / height per row toward 230; each 3-row fill is
    // overwritten by the next rows, so every row keeps its own shade.
    for (int i = 0; i <= height; ++i) {
        const int g = int(platform::nearest(c));
        surface.fillRect(0, i, width, 3, Color::fromRgb(g, g, g));
        c += step;
    }
}

} // namespace orvello
