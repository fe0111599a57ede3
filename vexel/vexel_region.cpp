/*
 * Builds the window shape for a button type from its width and height: OvalFlat gets an ellipse
 * filling the rectangle, and every other type gets the full rectangle with single pixels cut from
 * its corners, or nothing cut for types not listed.
 */
#include "vexel/vexel_p.h"

#include <initializer_list>

namespace vexel {

QRegion Vexel::BuildWindowRegion(int buttonType, int width, int height)
{
    const int w = width;
    const int h = height;
    if (buttonType == ButtonTypes::OvalFlat)
        return QRegion(QRect(0, 0, w, h), QRegion::Ellipse);

    QRegion region(0, 0, w, h);
    auto cut = [&region](std::initializer_list<QPoint> pixels) {
        for (const QPoint& p : pixels)
            region -= QRegion(p.x(), p.y(), 1, 1);
    };
    switch (buttonType) {
    case ButtonTypes::Windows16bit:
    case ButtonTypes::KDE2:
        // One pixel is cut from each of the four corners.
        cut({{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}});
        break;
    case ButtonTypes::JavaMetal:
        // Only the bottom-left and top-right corners lose a pixel.
        cut({{0, h - 1}, {w - 1, 0}});
        break;
    case ButtonTypes::WindowsXP:
    case ButtonTypes::Mac:
        // Three pixels in an L shape go from each corner, rounding all four.
        cut({{0, 0}, {1, 0}, {0, 1}});
        cut({{w - 2, 0}, {w - 1, 0}, {w - 1, 1}});
        cut({{0, h - 1}, {1, h - 1}, {0, h - 2}});
        cut({{w - 2, h - 1}, {w - 1, h - 1}, {w - 1, h - 2}});
        break;
    default:
        break;
    }
    return region;
}

} // namespace vexel
