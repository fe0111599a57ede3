#pragma once

#include "platform/surface/color.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QPainter;

namespace platform {

// How a block transfer combines source and destination pixels.
enum class RasterOp {
    Copy, // source
    And,  // destination AND source
    Or,   // destination OR source
    Xor,  // destination XOR source
};

// Maps a device-context raster-operation code (0xCC0020 copy, 0x8800C6 and,
// 0xEE0086 or, 0x660046 xor) to its operation by the code's operation byte.
// Unknown codes copy.
RasterOp rasterOpFromCode(std::uint32_t code);

struct FontSpec {
    QString name = QStringLiteral("Arial");
    double pointSize = 12.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool antialias = true;

    // The QFont for drawing at the given DPI (pixel size from points; no hinting,
    // so layout does not depend on the machine's font configuration).
    QFont toQFont(int dpi) const;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// What one drawing call did to a surface, for whoever shows it.
struct SurfaceChange {
    QRect rect; // logical rows and columns touched
    // Non-zero: the rows of rect moved by this many (down when positive),
    // clipped to rect, as QWidget::scroll moves them; the rows nothing moved
    // into keep their pixels. Zero: rect was drawn over.
    int scrolledBy = 0;
};

// A pixel surface with device-context rules: block transfers with raster
// operations, stretched and mirrored copies, fills, lines, pixels and text.
//
// Coordinates are logical rows and columns. A full-width vertical self-copy
// of a tall band of rows (the prompter's scroll step) rotates a ring made of
// that band instead of moving pixels; every read, copy and presentation hides
// the ring.
class Surface {
public:
    explicit Surface(int width = 0, int height = 0, Color background = colors::white);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    QSize size() const { return image_.size(); }
    QRect rect() const { return QRect(0, 0, width(), height()); }

    // Content is kept where old and new sizes overlap; new pixels take the background.
    void resize(int width, int height);

    int dpi() const { return dpi_; }
    void setDpi(int dpi);

    // The background colour fills cleared and new areas and is what pixels
    // outside the surface read as when it is the source of a transfer.
    Color background() const { return background_; }
    void setBackground(Color c) { background_ = c; }
    void clear();

    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    void fillRect(int x, int y, int w, int h, Color c);
    // A one-pixel line from (x1, y1) towards (x2, y2); the end point is not drawn.
    void drawLine(int x1, int y1, int x2, int y2, Color c);

    // Copies a w × h block from src at (sx, sy) to (dx, dy). A copy onto
    // itself behaves as if the source were read whole before writing.
    void bitBlt(int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
                RasterOp op = RasterOp::Copy);
    // Copies the source rectangle onto the destination rectangle, duplicating or
    // dropping rows and columns by nearest neighbour (no smoothing). A negative
    // destination width mirrors left to right: the copy covers columns
    // dx + dw .. dx - 1 and the source's left column lands at dx - 1. A negative
    // height mirrors top to bottom the same way.
    void stretchBlt(int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
                    RasterOp op = RasterOp::Copy);

    const FontSpec& font() const { return font_; }
    void setFont(const FontSpec& f) { font_ = f; }
    int textWidth(const QString& text) const;
    int textHeight(const QString& text = QString()) const;
    // Draws text with its top-left corner at (x, y); the background shows through.
    void drawText(int x, int y, const QString& text, Color c);

    // Arbitrary drawing in logical coordinates (QPainter, antialiasing off
    // unless the caller turns it on). Rotated storage is painted in two
    // translated passes, so results do not depend on the ring.
    void paint(const std::function<void(QPainter&)>& draw);

    // A plain image of the logical content.
    QImage toImage() const;
    // Replaces the content from an image drawn at (x, y), clipped.
    void drawImage(int x, int y, const QImage& image);

    // Presents the part `source` of the logical content with its top-left corner at `at`.
    void presentTo(QPainter& painter, const QPoint& at, const QRect& source) const;
    // Logical row y's pixels, and how many logical rows from y on follow it
    // in memory one bytesPerLine() apart (the ring wraps once).
    const QRgb* scanLine(int y) const { return row(y); }
    int rowsInOnePiece(int y) const;
    qsizetype bytesPerLine() const { return image_.bytesPerLine(); }

    // Change notification for views, in logical coordinates. A vertical
    // self-copy arrives as a scroll, so a view can move its picture instead
    // of painting it again.
    using ChangeListener = std::function<void(const SurfaceChange&)>;
    int addChangeListener(ChangeListener listener);
    // For listeners that only need what was touched (a scroll's whole band).
    int addChangeListener(std::function<void(const QRect&)> listener);
    void removeChangeListener(int id);

    // Number of row moves done by ring rotation rather than copying (for tests and benchmarks).
    int ringRotationCount() const { return ringRotations_; }

private:
    // Rows ringTop_ .. ringTop_ + ringRows_ - 1 form the ring; the others
    // stay where they are.
    int physicalRow(int y) const
    {
        const int k = y - ringTop_;
        if (ringOffset_ == 0 || k < 0 || k >= ringRows_)
            return y;
        const int r = k + ringOffset_;
        return ringTop_ + (r >= ringRows_ ? r - ringRows_ : r);
    }
    // The ring's rows put back in logical order, so that it can become
    // another band.
    void unrotate();
    void resetRing()
    {
        ringTop_ = 0;
        ringRows_ = height();
        ringOffset_ = 0;
    }
    QRgb* row(int y) { return reinterpret_cast<QRgb*>(image_.scanLine(physicalRow(y))); }
    const QRgb* row(int y) const { return reinterpret_cast<const QRgb*>(image_.constScanLine(physicalRow(y))); }
    void readSourceRow(int sy, int sx, int n, QRgb* out) const;
    bool tryRingShift(int dy, int h, int sy);
    void changed(const QRect& r, int scrolledBy = 0);

    QImage image_;
    int ringTop_ = 0;
    int ringRows_ = 0;
    int ringOffset_ = 0; // how far the ring's logical rows sit below their physical rows
    int ringRotations_ = 0;
    int dpi_ = 96;
    Color background_;
    FontSpec font_;
    std::map<int, ChangeListener> listeners_;
    int nextListener_ = 1;
};

} // namespace platform
