#include "prompter/line_slider.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace prompter {

namespace {
constexpr int OutlineRoom = 2;
}

LineSlider::LineSlider(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

QRect LineSlider::handleRect() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
}

QRect LineSlider::handleArea(const QRect& handle) const
{
    if (orientation() == Qt::Vertical)
        return QRect(0, handle.top() - OutlineRoom, width(), handle.height() + 2 * OutlineRoom) & rect();
    return QRect(handle.left() - OutlineRoom, 0, handle.width() + 2 * OutlineRoom, height()) & rect();
}

void LineSlider::sliderChange(SliderChange change)
{
    // Only a value change of a bar already on the screen is narrowed down;
    // at the ends a style may draw the arrows otherwise, so moves to or from
    // an end repaint whole.
    const int before = shownValue_;
    shownValue_ = value();
    const auto atEnd = [this](int v) { return v <= minimum() || v >= maximum(); };
    if (change != SliderValueChange || !shown_.isValid() || atEnd(before) || atEnd(value())) {
        shown_ = QRect();
        QScrollBar::sliderChange(change);
        return;
    }
    const QRect now = handleRect();
    if (now == shown_)
        return;
    update(handleArea(shown_) | handleArea(now));
    shown_ = now;
}

void LineSlider::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (event->region().contains(rect())) {
        shown_ = handleRect();
        shownValue_ = value();
    }
}

} // namespace prompter
