#pragma once

#include <QWidget>

class QToolButton;

namespace platform {

// An up-down control: two arrow buttons, one above the other, that step a
// whole number within a range and show nothing of it. It places something
// from top to bottom: the up arrow lowers the value, the down arrow raises
// it, one step a click, repeating while held, stopping at the range's ends.
class UpDown final : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setValue(int value);
    int value() const { return value_; }

    QToolButton* upArrow() const { return up_; }
    QToolButton* downArrow() const { return down_; }

signals:
    void valueChanged(int value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    int minimum_ = 0;
    int maximum_ = 0;
    int value_ = 0;
};

} // namespace platform
