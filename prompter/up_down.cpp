#include "prompter/up_down.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace prompter {

UpDown::UpDown(QWidget* parent)
    : QAbstractSlider(parent)
{
    setOrientation(Qt::Vertical);
    setFocusPolicy(Qt::NoFocus);
    // The wheel turned up moves the value as the upper arrow does.
    setInvertedControls(true);
}

QSize UpDown::sizeHint() const { return {18, 32}; }

QRect UpDown::arrowRect(Arrow arrow) const
{
    const int half = height() / 2;
    return arrow == Arrow::Up ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
}

void UpDown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (const Arrow arrow : {Arrow::Up, Arrow::Down}) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = arrowRect(arrow);
        button.state |= pressed_ == arrow ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &p, this);
        QStyleOption glyph;
        glyph.initFrom(this);
        glyph.rect = button.rect.adjusted(3, 2, -3, -2);
        style()->drawPrimitive(arrow == Arrow::Up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &glyph, &p, this);
    }
}

void UpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = event->position().y() < height() / 2 ? Arrow::Up : Arrow::Down;
    const SliderAction step = pressed_ == Arrow::Up ? SliderSingleStepSub : SliderSingleStepAdd;
    triggerAction(step);
    setRepeatAction(step);
    update();
}

void UpDown::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressed_ == Arrow::None) {
        event->ignore();
        return;
    }
    pressed_ = Arrow::None;
    setRepeatAction(SliderNoAction);
    update();
}

} // namespace prompter
