#include "platform/system/event_pump.h"

#include "platform/system/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>
#include <sys/prctl.h>
#include <thread>

namespace platform {

namespace {
constexpr std::int64_t kCountsPerMs = Clock::kCounterFrequency / 1000;
// Below this much time left, the dispatcher's timers are too coarse to trust
// (a precise 1 ms timer fires after about 1.1 ms): finish with one sleep of our own.
constexpr std::int64_t kFinePhase = 2 * kCountsPerMs;
// That sleep ends this much before the deadline; the rest is waited out
// awake. A wake-up from a precise sleep takes some microseconds; a busy
// machine adds the time until the scheduler runs us, which is why the margin
// follows what the recent wake-ups took.
constexpr std::int64_t kMinMargin = kCountsPerMs / 50;  // 20 us
constexpr std::int64_t kMaxMargin = kCountsPerMs / 4;   // 250 us
// Far deadlines are approached in steps of at most this.
constexpr std::int64_t kLongestSleepMs = 60'000;

// Without this a thread's sleeps end up to 50 us late on purpose (the
// kernel's timer slack, for batching wake-ups), which is most of a 1 ms step's
// error budget. Per thread, set once.
void useExactSleeps()
{
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

// Sleeps for counts of the performance counter (100 ns each).
void sleepCounts(std::int64_t counts)
{
    if (counts <= 0)
        return;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    const std::int64_t ns = std::int64_t(until.tv_nsec) + counts * 100;
    until.tv_sec += time_t(ns / 1'000'000'000);
    until.tv_nsec = long(ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
} // namespace

QtEventPump::QtEventPump(Clock& clock)
    : clock_(clock)
    , margin_(kMinMargin)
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
    useExactSleeps();
    if (!wakeTimer_) {
        wakeTimer_ = std::make_unique<QTimer>();
        wakeTimer_->setSingleShot(true);
        wakeTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(wakeTimer_.get(), &QTimer::timeout, [this] { woken_ = true; });
    }

    for (;;) {
        const std::int64_t left = deadline - clock_.counter();
        if (left <= kFinePhase)
            break;
        // Sleep in the dispatcher until an event arrives or our timer fires
        // shortly before the fine phase has to begin.
        woken_ = false;
        const std::int64_t ms = std::min<std::int64_t>((left - kFinePhase) / kCountsPerMs + 1, kLongestSleepMs);
        wakeTimer_->start(static_cast<int>(ms));
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const bool ownTimer = woken_;
        wakeTimer_->stop();
        if (!ownTimer)
            return false;
    }

    // Fine phase: deliver what is pending, sleep once to shortly before the
    // deadline without the dispatcher (which could oversleep), deliver again,
    // and wait the last microseconds out awake.
    std::optional<std::int64_t> wokeFor; // the wake-up time of the sleep just ended
    for (;;) {
        const bool delivered = dispatcher->processEvents(QEventLoop::AllEvents);
        const std::int64_t now = clock_.counter();
        if (wokeFor) {
            // Learn how late wake-ups are: quickly upwards, slowly back down.
            const std::int64_t want = std::clamp<std::int64_t>(2 * (now - *wokeFor), kMinMargin, kMaxMargin);
            margin_ = want > margin_ ? want : margin_ - (margin_ - want) / 16;
            wokeFor.reset();
        }
        if (now >= deadline)
            return true;
        if (delivered)
            return false;
        if (deadline - now > margin_) {
            wokeFor = deadline - margin_;
            sleepCounts(*wokeFor - now);
            continue;
        }
        // Bounded, in case the clock stands still.
        for (int i = 0; i < 100000 && clock_.counter() < deadline; ++i) {
        }
    }
}

} // namespace platform
