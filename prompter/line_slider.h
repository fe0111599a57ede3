#pragma once

#include <QScrollBar>

namespace prompter {

// The line slider runs the height of the display and follows the run many
// times a second. A value change repaints only the rows the handle leaves and
// enters, and nothing when the handle stays on the same pixels: a whole bar
// that tall costs over a millisecond to paint, more than a step's wait at the
// fastest speeds. Everything else repaints as a scroll bar does.
class LineSlider : public QScrollBar {
public:
    explicit LineSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect handleRect() const;
    // The handle's rows across the whole bar, with a little room for its
    // outline.
    QRect handleArea(const QRect& handle) const;

    // Where the screen has the handle (or will at the next paint), and for
    // which value; invalid until the bar was painted whole.
    QRect shown_;
    int shownValue_ = 0;
};

} // namespace prompter
