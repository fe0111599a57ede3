#pragma once

// Keys typed at a window the operator has just left reach the window that
// takes its place. The desktop moves the keyboard focus only once the new
// window is shown and active: keys typed in between are addressed to the old
// window, which would drop them. They are held, and go to the new window's
// focus widget, in the order typed, as soon as it is active with no modal
// window above it; keys typed at it meanwhile queue behind them.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

class QKeyEvent;

namespace platform {

class KeyHandOff final : public QObject {
public:
    KeyHandOff();
    ~KeyHandOff() override;
    KeyHandOff(const KeyHandOff&) = delete;
    KeyHandOff& operator=(const KeyHandOff&) = delete;

    // From now on keys addressed to `window` (or a widget in it) are taken
    // from it and held for the target.
    void leave(QWidget& window);
    // The window the held keys are for.
    void setTarget(QWidget& target);

    // Keys held and not yet delivered.
    std::size_t held() const { return held_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool targetReady() const;
    void deliver();

    std::vector<QPointer<QWidget>> left_;
    QPointer<QWidget> target_;
    std::deque<std::unique_ptr<QKeyEvent>> held_;
    bool delivering_ = false;
};

} // namespace platform
