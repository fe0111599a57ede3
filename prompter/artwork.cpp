/*
 * Paints the prompter's control-strip images into opaque RGB32 images: two direction triangles,
 * the speed bar with bevelled buttons, symbols and a ticked scale, and the plain knob. Each call
 * draws a new image, and no state is shared between calls.
 */
#include "prompter/artwork.h"

#include <QPainter>
#include <QPolygon>

namespace prompter {

namespace {

QImage canvas(int w, int h, QColor fill)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Bevels a button as raised: light top and left edges and dark bottom and right edges around a
// mid-grey face.
void button(QPainter& p, const QRect& r)
{
    p.fillRect(r, QColor(200, 200, 200));
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(90, 90, 90));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Both triangles share the same dark 39 x 33 tile, so either can stand in the other's place. Up
// gives a green triangle pointing up; otherwise it is orange and points down.
QImage triangle(bool up)
{
    QImage img = canvas(39, 33, QColor(40, 40, 40));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(up ? QColor(80, 200, 80) : QColor(230, 160, 40));
    const QPolygon t = up ? QPolygon({QPoint(19, 4), QPoint(34, 28), QPoint(4, 28)})
                          : QPolygon({QPoint(4, 5), QPoint(34, 5), QPoint(19, 29)});
    p.drawPolygon(t);
    return img;
}

} // namespace

QImage forwardIcon() { return triangle(true); }
QImage reverseIcon() { return triangle(false); }

QImage speedBarSkin(bool fullRange)
{
    QImage img = canvas(347, 34, QColor(60, 60, 60));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    button(p, QRect(0, 0, 35, 33));
    button(p, QRect(36, 0, 35, 33));
    button(p, QRect(72, 0, 19, 33));
    button(p, QRect(325, 0, 21, 33));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(11, 8), QPoint(26, 16), QPoint(11, 25)}));  // run
    p.drawRect(48, 9, 4, 15);                                                   // pause
    p.drawRect(56, 9, 4, 15);
    p.drawPolygon(QPolygon({QPoint(75, 12), QPoint(88, 12), QPoint(81, 22)}));  // slower
    p.drawPolygon(QPolygon({QPoint(329, 22), QPoint(342, 22), QPoint(335, 12)})); // faster
    // The scale.
    p.fillRect(92, 0, 233, 34, QColor(30, 30, 30));
    p.setPen(QColor(220, 220, 220));
    // Ticks every 19 pixels from x 94 give 13 marks, the last at 94 + 12 × 19 = 322.
    for (int x = 94; x <= 322; x += 19)
        p.drawLine(x, 0, x, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 140, 220));
    // The full-range wedge starts thin at the left and reaches its full height at x 320. The
    // split-range shape is thinnest at x 208, the middle, and deep at both ends.
    if (fullRange)
        p.drawPolygon(QPolygon({QPoint(96, 28), QPoint(320, 28), QPoint(320, 10)}));
    else
        p.drawPolygon(QPolygon({QPoint(96, 10), QPoint(208, 27), QPoint(320, 10), QPoint(320, 28), QPoint(96, 28)}));
    return img;
}

// The fill alone makes the knob, a solid black 9 x 28 bar.
QImage speedKnob() { return canvas(9, 28, Qt::black); }

} // namespace prompter
