/*
 * Makes a scroll bar drawn backwards act the way it looks. A proxy style swaps the arrow parts and
 * the track halves on either side of the thumb whenever a scroll bar's option is upside down. Hit
 * tests then report the mirrored part, so a click steps the value towards the end it shows.
 * Drawing maps the pressed parts back. reverseScrollBar installs the style and turns on the
 * inverted appearance that marks the option upside down.
 */
#include "platform/scroll_bars.h"

#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace platform {

namespace {

// The arrow and track parts exchange roles on a bar drawn backwards: the
// left arrow and the track left of the thumb step towards the maximum.
QStyle::SubControl mirroredPart(QStyle::SubControl part)
{
    switch (part) {
    case QStyle::SC_ScrollBarAddLine: return QStyle::SC_ScrollBarSubLine;
    case QStyle::SC_ScrollBarSubLine: return QStyle::SC_ScrollBarAddLine;
    case QStyle::SC_ScrollBarAddPage: return QStyle::SC_ScrollBarSubPage;
    case QStyle::SC_ScrollBarSubPage: return QStyle::SC_ScrollBarAddPage;
    default: return part;
    }
}

QStyle::SubControls mirroredParts(QStyle::SubControls parts)
{
    // Other parts pass through unchanged, and each of the four present is swapped, so a set
    // holding both arrows keeps both.
    QStyle::SubControls out = parts & ~(QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine |
                                        QStyle::SC_ScrollBarAddPage | QStyle::SC_ScrollBarSubPage);
    for (QStyle::SubControl p : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                 QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSubPage})
        if (parts & p)
            out |= mirroredPart(p);
    return out;
}

class ReversedScrollStyle final : public QProxyStyle {
public:
    SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, const QPoint& pos,
                                     const QWidget* w) const override
    {
        const SubControl part = QProxyStyle::hitTestComplexControl(cc, opt, pos, w);
        // The base style names the part drawn at pos, so on a backwards bar the left arrow's
        // SubLine becomes AddLine and steps towards the maximum shown at the left.
        return backwards(cc, opt) ? mirroredPart(part) : part;
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override
    {
        if (!backwards(cc, opt)) {
            QProxyStyle::drawComplexControl(cc, opt, p, w);
            return;
        }
        // The part pressed is drawn where the operator pressed it.
        QStyleOptionSlider o(*static_cast<const QStyleOptionSlider*>(opt));
        // activeSubControls holds the swapped part from hit testing, so swapping it back
        // highlights the part at the pressed place.
        o.activeSubControls = mirroredParts(o.activeSubControls);
        QProxyStyle::drawComplexControl(cc, &o, p, w);
    }

private:
    static bool backwards(ComplexControl cc, const QStyleOptionComplex* opt)
    {
        const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(opt);
        return cc == CC_ScrollBar && s && s->upsideDown;
    }
};

} // namespace

void reverseScrollBar(QScrollBar& bar)
{
    // The bar as parent deletes the style with the bar, since QWidget::setStyle does not take
    // ownership.
    auto* style = new ReversedScrollStyle;
    style->setParent(&bar);
    bar.setStyle(style);
    bar.setInvertedAppearance(true);
    // Wheel and keys follow the screen as well.
    bar.setInvertedControls(false);
}

} // namespace platform
