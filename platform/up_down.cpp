/*
 * Builds the up-down control from two auto-repeating arrow buttons that split its height. Each
 * click moves value_ one step through setValue, which clamps to the range and signals only on a
 * real change.
 */
#include "platform/up_down.h"

#include <QToolButton>

#include <algorithm>

namespace platform {

namespace {

QToolButton* arrowButton(Qt::ArrowType arrow, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRepeat(true);
    // The keys belong to the window it sits on, as the scroll bars' do.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent)
    , up_(arrowButton(Qt::UpArrow, this))
    , down_(arrowButton(Qt::DownArrow, this))
{
    setFocusPolicy(Qt::NoFocus);
    // Up lowers the value and down raises it, as the control counts from top to bottom; at either
    // end the clamp leaves value_ as it is and nothing is emitted.
    connect(up_, &QToolButton::clicked, this, [this] { setValue(value_ - 1); });
    connect(down_, &QToolButton::clicked, this, [this] { setValue(value_ + 1); });
    resize(18, 32);
}

void UpDown::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    // A maximum below the minimum collapses the range to one value: setRange(5, 2) gives 5 to 5,
    // and setValue then pulls the current value inside it.
    maximum_ = std::max(minimum, maximum);
    setValue(value_);
}

void UpDown::setValue(int value)
{
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged(value_);
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An odd height gives the extra row to the down arrow: 33 splits into 16 and 17.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

} // namespace platform
