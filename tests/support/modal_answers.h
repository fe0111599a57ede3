#pragma once

// Answers modal windows as a user would, once they are up: while a modal wait
// runs, a zero-time timer looks at QApplication::activeModalWidget() and hands
// each newly shown modal window to the answer, once per showing. The wait must
// deliver Qt's timers: the real pump and QEventLoop do; the fake pump only
// after deliverQtEvents(true).

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class ModalAnswers : public QObject {
public:
    explicit ModalAnswers(std::function<void(QWidget&)> answer = {})
        : answer_(std::move(answer))
    {
        startLooking();
    }

    void setAnswer(std::function<void(QWidget&)> answer) { answer_ = std::move(answer); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window hidden since its answer is answered again when it comes
        // back, however soon that is.
        if (event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            std::erase_if(answered_, [watched](const QPointer<QWidget>& w) { return !w || w == watched; });
        }
        return false;
    }

private:
    void startLooking()
    {
        auto* timer = new QTimer(this);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, this, [this, timer] { look(*timer); });
        timer->start();
    }

    void look(QTimer& timer)
    {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !answer_ || std::find(answered_.begin(), answered_.end(), window) != answered_.end())
            return;
        answered_.emplace_back(window);
        window->installEventFilter(this);
        // The answer may open another modal window and wait on it: Qt fires no
        // timer again while its own call runs, so a new one looks meanwhile.
        timer.stop();
        startLooking();
        const auto answer = answer_; // the answer may replace itself
        answer(*window);
    }

    std::function<void(QWidget&)> answer_;
    std::vector<QPointer<QWidget>> answered_;
};

} // namespace testsupport
