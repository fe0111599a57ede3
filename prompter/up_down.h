#pragma once

#include <QAbstractSlider>

namespace prompter {

// An up-down control: two arrow buttons, one above the other, and no number.
// The upper arrow moves the value a step toward the range's start, the lower
// one toward its end, and they repeat while held. It takes no keyboard focus:
// the keys stay with the prompter's display.
class UpDown : public QAbstractSlider {
public:
    explicit UpDown(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Arrow { None, Up, Down };
    QRect arrowRect(Arrow arrow) const;

    Arrow pressed_ = Arrow::None;
};

} // namespace prompter
