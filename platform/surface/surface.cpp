#include "platform/surface/surface.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr QRgb opaque(QRgb p) { return p | 0xFF000000u; }

inline QRgb combine(QRgb dst, QRgb src, RasterOp op)
{
    switch (op) {
    case RasterOp::Copy: return src;
    case RasterOp::And: return opaque(dst & src);
    case RasterOp::Or: return opaque(dst | src);
    case RasterOp::Xor: return opaque(dst ^ src);
    }
    return src;
}

void combineRow(QRgb* dst, const QRgb* src, int n, RasterOp op)
{
    if (op == RasterOp::Copy) {
        std::memcpy(dst, src, size_t(n) * sizeof(QRgb));
        return;
    }
    for (int i = 0; i < n; ++i)
        dst[i] = combine(dst[i], src[i], op);
}

// Nearest-neighbour index map for one axis of a stretched copy: entry i is the
// source offset for the i-th destination step away from the anchor.
std::vector<int> stretchMap(int destCount, int sourceCount)
{
    std::vector<int> map(static_cast<size_t>(destCount));
    for (int i = 0; i < destCount; ++i)
        map[size_t(i)] = int((std::int64_t(i) * sourceCount) / destCount);
    return map;
}

} // namespace

RasterOp rasterOpFromCode(std::uint32_t code)
{
    switch ((code >> 16) & 0xFF) {
    case 0x88: return RasterOp::And;
    case 0xEE: return RasterOp::Or;
    case 0x66: return RasterOp::Xor;
    default: return RasterOp::Copy;
    }
}

QFont FontSpec::toQFont(int dpi) const
{
    QFont f(name);
    f.setPixelSize(std::max(1, qRound(pointSize * dpi / 72.0)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeout);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    return f;
}

Surface::Surface(int width, int height, Color background)
    : image_(std::max(0, width), std::max(0, height), QImage::Format_RGB32), background_(background)
{
    setDpi(96);
    image_.fill(background_.toQRgb());
    resetRing();
}

Surface::~Surface() = default;

void Surface::setDpi(int dpi)
{
    dpi_ = dpi > 0 ? dpi : 96;
    const int dpm = qRound(dpi_ / 0.0254);
    image_.setDotsPerMeterX(dpm);
    image_.setDotsPerMeterY(dpm);
}

void Surface::resize(int w, int h)
{
    w = std::max(0, w);
    h = std::max(0, h);
    if (w == width() && h == height())
        return;
    QImage next(w, h, QImage::Format_RGB32);
    next.fill(background_.toQRgb());
    const int cw = std::min(w, width());
    const int ch = std::min(h, height());
    for (int y = 0; y < ch; ++y)
        std::memcpy(next.scanLine(y), row(y), size_t(cw) * sizeof(QRgb));
    image_ = std::move(next);
    resetRing();
    setDpi(dpi_);
    changed(rect());
}

void Surface::clear()
{
    image_.fill(background_.toQRgb());
    resetRing();
    changed(rect());
}

Color Surface::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return background_;
    return Color::fromQRgb(row(y)[x]);
}

void Surface::setPixel(int x, int y, Color c)
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return;
    row(y)[x] = c.toQRgb();
    changed(QRect(x, y, 1, 1));
}

void Surface::fillRect(int x, int y, int w, int h, Color c)
{
    const QRect r = QRect(x, y, w, h).intersected(rect());
    if (r.isEmpty())
        return;
    const QRgb v = c.toQRgb();
    for (int yy = r.top(); yy <= r.bottom(); ++yy)
        std::fill_n(row(yy) + r.left(), r.width(), v);
    changed(r);
}

void Surface::drawLine(int x1, int y1, int x2, int y2, Color c)
{
    // Bresenham, stopping before the end point.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    const QRgb v = c.toQRgb();
    while (!(x == x2 && y == y2)) {
        if (x >= 0 && y >= 0 && x < width() && y < height())
            row(y)[x] = v;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    changed(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                .intersected(rect()));
}

void Surface::readSourceRow(int sy, int sx, int n, QRgb* out) const
{
    const QRgb bg = background_.toQRgb();
    if (sy < 0 || sy >= height() || sx >= width() || sx + n <= 0) {
        std::fill_n(out, n, bg);
        return;
    }
    const QRgb* src = row(sy);
    int i = 0;
    for (; i < n && sx + i < 0; ++i)
        out[i] = bg;
    const int inside = std::min(n, width() - sx) - i;
    if (inside > 0) {
        std::memcpy(out + i, src + sx + i, size_t(inside) * sizeof(QRgb));
        i += inside;
    }
    for (; i < n; ++i)
        out[i] = bg;
}

int Surface::rowsInOnePiece(int y) const
{
    const int k = y - ringTop_;
    if (ringOffset_ == 0 || k >= ringRows_)
        return height() - y;
    if (k < 0)
        return ringTop_ - y;
    const int wrap = ringRows_ - ringOffset_;
    return k < wrap ? wrap - k : ringRows_ - k;
}

void Surface::unrotate()
{
    if (ringOffset_ == 0)
        return;
    const std::size_t rowBytes = std::size_t(width()) * sizeof(QRgb);
    std::vector<QRgb> logical(std::size_t(ringRows_) * std::size_t(width()));
    for (int k = 0; k < ringRows_; ++k)
        std::memcpy(logical.data() + std::size_t(k) * std::size_t(width()), row(ringTop_ + k), rowBytes);
    for (int k = 0; k < ringRows_; ++k)
        std::memcpy(image_.scanLine(ringTop_ + k), logical.data() + std::size_t(k) * std::size_t(width()), rowBytes);
    ringOffset_ = 0;
}

bool Surface::tryRingShift(int dy, int h, int sy)
{
    const int H = height();
    const int d = sy - dy;
    // A short band is copied row by row.
    if (h < 8 || d == 0 || dy < 0 || sy < 0 || dy + h > H || sy + h > H || std::abs(d) >= h)
        return false;
    // The ring becomes the band the rows move in (the whole of it, source and
    // destination), so nothing outside it is touched. Another band first
    // puts the old ring's rows back in order, once.
    const int top = std::min(dy, sy), rows = h + std::abs(d);
    if (top != ringTop_ || rows != ringRows_) {
        unrotate();
        ringTop_ = top;
        ringRows_ = rows;
    }
    const int W = width();
    const int oldOffset = ringOffset_;
    // Logical row r now shows what was row r + d.
    ringOffset_ = ((ringOffset_ + d) % rows + rows) % rows;
    // The band's rows that nothing moved into (its |d| source rows at one
    // end) keep their pixels: those are still at their old physical rows.
    // Writing row r destroys the old pixels of row r + d, so rows are put
    // back in the order that reads each one before it is overwritten.
    auto restore = [&](int r) {
        const int k = r - top;
        const int from = top + (k + oldOffset) % rows;
        std::memcpy(image_.scanLine(physicalRow(r)), image_.constScanLine(from), size_t(W) * sizeof(QRgb));
    };
    if (d > 0) {
        for (int r = top + rows - 1; r >= dy + h; --r)
            restore(r);
    } else {
        for (int r = top; r < dy; ++r)
            restore(r);
    }
    ++ringRotations_;
    return true;
}

void Surface::bitBlt(int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op)
{
    if (w <= 0 || h <= 0)
        return;
    // Clip the destination; the source follows it.
    const QRect d = QRect(dx, dy, w, h).intersected(rect());
    if (d.isEmpty())
        return;
    sx += d.left() - dx;
    sy += d.top() - dy;
    dx = d.left();
    dy = d.top();
    w = d.width();
    h = d.height();

    // A copy of rows onto themselves, moved up or down only: views can move
    // their picture the same way. Rows read from outside the surface arrive
    // as background, which no move reproduces.
    const bool scroll = &src == this && op == RasterOp::Copy && dx == sx && sy != dy && std::abs(dy - sy) < h
                        && sy >= 0 && sy + h <= height();
    const QRect band = scroll ? QRect(dx, std::min(dy, sy), w, h + std::abs(dy - sy)) : d;
    const int scrolledBy = scroll ? dy - sy : 0;

    if (&src == this && op == RasterOp::Copy && dx == 0 && sx == 0 && w == width() && sy != dy
        && tryRingShift(dy, h, sy)) {
        changed(band, scrolledBy);
        return;
    }

    std::vector<QRgb> buffer(static_cast<size_t>(w));
    // On a self copy, walk the rows away from the side being overwritten so each
    // source row is read before it is written.
    const bool bottomUp = (&src == this) && dy > sy;
    for (int i = 0; i < h; ++i) {
        const int r = bottomUp ? h - 1 - i : i;
        src.readSourceRow(sy + r, sx, w, buffer.data());
        combineRow(row(dy + r) + dx, buffer.data(), w, op);
    }
    changed(band, scrolledBy);
}

void Surface::stretchBlt(int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
                         RasterOp op)
{
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
        return;
    // Destination steps go away from the anchor; a negative extent mirrors, so
    // the first source column (row) lands at anchor - 1.
    const int dcols = std::abs(dw), drows = std::abs(dh);
    const int scols = std::abs(sw), srows = std::abs(sh);
    const int colStart = dw > 0 ? dx : dx - 1;
    const int colStep = dw > 0 ? 1 : -1;
    const int rowStart = dh > 0 ? dy : dy - 1;
    const int rowStep = dh > 0 ? 1 : -1;
    const int srcColStart = sw > 0 ? sx : sx - 1;
    const int srcColStep = sw > 0 ? 1 : -1;
    const int srcRowStart = sh > 0 ? sy : sy - 1;
    const int srcRowStep = sh > 0 ? 1 : -1;

    // The column map only serves stretched or clipped rows: a scroll step's
    // mirrored new row is a straight reversed copy.
    std::vector<int> colMap;
    const std::vector<int> rowMap = stretchMap(drows, srows);

    // Source columns in the order the destination walks them, read once per source row.
    const int srcLeft = sw > 0 ? sx : sx - scols;
    std::vector<QRgb> srcRow(static_cast<size_t>(scols));

    // A self copy reads from a snapshot of the source rows it needs.
    QImage snapshot;
    const bool self = &src == this;
    const int srcTop = sh > 0 ? sy : sy - srows;
    if (self) {
        snapshot = QImage(scols, srows, QImage::Format_RGB32);
        for (int r = 0; r < srows; ++r)
            readSourceRow(srcTop + r, srcLeft, scols, reinterpret_cast<QRgb*>(snapshot.scanLine(r)));
    }

    QRect touched;
    int lastSourceRow = INT32_MIN;
    for (int i = 0; i < drows; ++i) {
        const int y = rowStart + rowStep * i;
        if (y < 0 || y >= height())
            continue;
        const int srcY = srcRowStart + srcRowStep * rowMap[size_t(i)];
        if (srcY != lastSourceRow) {
            if (self)
                std::memcpy(srcRow.data(), snapshot.constScanLine(srcY - srcTop), size_t(scols) * sizeof(QRgb));
            else
                src.readSourceRow(srcY, srcLeft, scols, srcRow.data());
            lastSourceRow = srcY;
        }
        QRgb* out = row(y);
        if (dcols == scols && op == RasterOp::Copy && colStart >= 0 && colStart < width()
            && colStart + colStep * (dcols - 1) >= 0 && colStart + colStep * (dcols - 1) < width()) {
            // Unstretched and inside: a straight or reversed row copy.
            const QRgb* in = srcRow.data() + (srcColStep > 0 ? 0 : scols - 1);
            const int inStep = srcColStep;
            QRgb* o = out + colStart;
            if (colStep > 0 && inStep > 0) {
                std::memcpy(o, in, size_t(dcols) * sizeof(QRgb));
            } else {
                for (int j = 0; j < dcols; ++j, o += colStep, in += inStep)
                    *o = *in;
            }
            continue;
        }
        if (colMap.empty())
            colMap = stretchMap(dcols, scols);
        for (int j = 0; j < dcols; ++j) {
            const int x = colStart + colStep * j;
            if (x < 0 || x >= width())
                continue;
            const int srcX = srcColStart + srcColStep * colMap[size_t(j)];
            out[x] = combine(out[x], srcRow[size_t(srcX - srcLeft)], op);
        }
    }
    const int left = dw > 0 ? dx : dx + dw;
    const int top = dh > 0 ? dy : dy + dh;
    touched = QRect(left, top, dcols, drows).intersected(rect());
    if (!touched.isEmpty())
        changed(touched);
}

int Surface::textWidth(const QString& text) const
{
    QFontMetrics m(font_.toQFont(dpi_), &image_);
    return m.horizontalAdvance(text);
}

int Surface::textHeight(const QString&) const
{
    QFontMetrics m(font_.toQFont(dpi_), &image_);
    return m.height();
}

void Surface::drawText(int x, int y, const QString& text, Color c)
{
    const QFont f = font_.toQFont(dpi_);
    paint([&](QPainter& p) {
        p.setFont(f);
        p.setPen(c.toQColor());
        p.drawText(QPoint(x, y + QFontMetrics(f, &image_).ascent()), text);
    });
}

void Surface::paint(const std::function<void(QPainter&)>& draw)
{
    if (image_.isNull())
        return;
    if (ringOffset_ == 0) {
        QPainter p(&image_);
        draw(p);
    } else {
        // Rows outside the ring are where they show; the ring's logical rows
        // top .. top + R - off - 1 live at physical top + off .. top + R - 1,
        // the rest at top .. top + off - 1.
        const int W = width(), top = ringTop_, R = ringRows_, off = ringOffset_;
        const QRegion outside = QRegion(rect()) - QRegion(0, top, W, R);
        const struct {
            QRegion clip;
            int shift;
        } passes[] = {{outside, 0}, {QRegion(0, top + off, W, R - off), off}, {QRegion(0, top, W, off), off - R}};
        for (const auto& pass : passes) {
            if (pass.clip.isEmpty())
                continue;
            QPainter p(&image_);
            p.setClipRegion(pass.clip);
            p.translate(0, pass.shift);
            draw(p);
        }
    }
    changed(rect());
}

QImage Surface::toImage() const
{
    QImage out(size(), QImage::Format_RGB32);
    const int dpm = qRound(dpi_ / 0.0254);
    out.setDotsPerMeterX(dpm);
    out.setDotsPerMeterY(dpm);
    for (int y = 0; y < height(); ++y)
        std::memcpy(out.scanLine(y), row(y), size_t(width()) * sizeof(QRgb));
    return out;
}

void Surface::drawImage(int x, int y, const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRect r = QRect(x, y, img.width(), img.height()).intersected(rect());
    if (r.isEmpty())
        return;
    for (int yy = r.top(); yy <= r.bottom(); ++yy) {
        const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(yy - y)) + (r.left() - x);
        std::memcpy(row(yy) + r.left(), s, size_t(r.width()) * sizeof(QRgb));
    }
    changed(r);
}

void Surface::presentTo(QPainter& painter, const QPoint& at, const QRect& source) const
{
    const QRect s = source.intersected(rect());
    if (s.isEmpty())
        return;
    // The logical rows in pieces that lie together in memory (the ring splits
    // them at most three times).
    for (int top = s.top(), bottom = s.bottom() + 1; top < bottom;) {
        const int rows = std::min(rowsInOnePiece(top), bottom - top);
        painter.drawImage(QPoint(at.x(), at.y() + top - s.top()), image_,
                          QRect(s.left(), physicalRow(top), s.width(), rows));
        top += rows;
    }
}

int Surface::addChangeListener(ChangeListener listener)
{
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

int Surface::addChangeListener(std::function<void(const QRect&)> listener)
{
    return addChangeListener(ChangeListener([l = std::move(listener)](const SurfaceChange& c) { l(c.rect); }));
}

void Surface::removeChangeListener(int id) { listeners_.erase(id); }

void Surface::changed(const QRect& r, int scrolledBy)
{
    const SurfaceChange c{r, scrolledBy};
    for (auto& [id, l] : listeners_)
        l(c);
}

} // namespace platform
