#include "platform/system/event_pump.h"

#include "platform/system/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

namespace {
constexpr std::int64_t kCountsPerMs = Clock::kCounterFrequency / 1000;
// Below this much time left, the dispatcher's timers are too coarse to trust
// (a precise 1 ms timer fires after about 1.1 ms): finish with short sleeps.
constexpr std::int64_t kFinePhase = 2 * kCountsPerMs;
// A sleep overshoots by the kernel's timer slack (50 us by default): sleep
// to this much before the deadline at once, then in short naps.
constexpr std::int64_t kSleepMargin = kCountsPerMs * 3 / 20;
constexpr std::int64_t kNap = kCountsPerMs / 50;
// Far deadlines are approached in steps of at most this.
constexpr std::int64_t kLongestSleepMs = 60'000;
} // namespace

QtEventPump::QtEventPump(Clock& clock)
    : clock_(clock)
{
}

QtEventPump::~QtEventPump() = default;

void QtEventPump::processPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtEventPump::waitUntil(std::int64_t deadline)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        // No event loop in this thread: nothing to deliver, only wait.
        const std::int64_t left = deadline - clock_.counter();
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::nanoseconds(left * 100));
        return true;
    }
    if (!wakeTimer_) {
        wakeTimer_ = std::make_unique<QTimer>();
        wakeTimer_->setSingleShot(true);
        wakeTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(wakeTimer_.get(), &QTimer::timeout, [this] { woken_ = true; });
    }

    for (;;) {
        const std::int64_t left = deadline - clock_.counter();
        if (left > kFinePhase) {
            // Sleep in the dispatcher until an event arrives or our timer
            // fires shortly before the fine phase has to begin.
            woken_ = false;
            const std::int64_t ms = std::min<std::int64_t>((left - kFinePhase) / kCountsPerMs + 1, kLongestSleepMs);
            wakeTimer_->start(static_cast<int>(ms));
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            const bool ownTimer = woken_;
            wakeTimer_->stop();
            if (!ownTimer)
                return false;
            continue;
        }

        // Fine phase: deliver what is pending, then sleep without giving the
        // dispatcher a chance to oversleep.
        const bool delivered = dispatcher->processEvents(QEventLoop::AllEvents);
        const std::int64_t rest = deadline - clock_.counter();
        if (rest <= 0)
            return true;
        if (delivered)
            return false;
        const std::int64_t nap = rest > 2 * kSleepMargin ? rest - kSleepMargin : std::min(rest, kNap);
        std::this_thread::sleep_for(std::chrono::nanoseconds(nap * 100));
    }
}

} // namespace platform
