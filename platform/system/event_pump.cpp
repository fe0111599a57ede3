#include "platform/system/event_pump.h"

#include "platform/system/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <thread>

namespace platform {

namespace {
constexpr std::int64_t kCountsPerMs = Clock::kCounterFrequency / 1000;
// Sleeps end at the deadline itself. Waking early to wait the rest out awake
// bought a few tens of microseconds on most steps at the price of a percent
// or two of a core at 1 ms steps, while the late outliers (a busy machine, a
// virtual machine's host) stay as late either way, and a paced caller makes
// up a late step in the next. A last stretch this short is not worth a sleep:
constexpr std::int64_t kFinalSpin = kCountsPerMs / 50; // 20 us
// A wait this short sleeps outside the dispatcher, after delivering what is
// pending: input that arrives meanwhile waits at most this long, and a fast
// run's every step saves arming and reading the timer file and one of the
// dispatcher's rounds (system calls are dear in a virtual machine).
constexpr std::int64_t kShortWait = 5 * kCountsPerMs;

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
    // A short time slice lets a wake-up preempt a busy core sooner (kernels
    // from 6.12 honour it for ordinary threads; older ones ignore it).
    struct {
        std::uint32_t size, policy;
        std::uint64_t flags;
        std::int32_t nice;
        std::uint32_t priority;
        std::uint64_t runtime, deadline, period;
    } attr{sizeof attr, 0, 0, 0, 0, 100'000, 0, 0};
    syscall(SYS_sched_setattr, 0, &attr, 0);
}

// The monotonic clock's time counts of the performance counter (100 ns each) from now.
timespec monotonicIn(std::int64_t counts)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const std::int64_t ns = std::int64_t(t.tv_nsec) + std::max<std::int64_t>(counts, 0) * 100;
    t.tv_sec += time_t(ns / 1'000'000'000);
    t.tv_nsec = long(ns % 1'000'000'000);
    return t;
}
} // namespace

QtEventPump::QtEventPump(Clock& clock)
    : clock_(clock)
{
}

QtEventPump::~QtEventPump()
{
    wakeNotifier_.reset();
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void QtEventPump::processPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtEventPump::waitUntil(std::int64_t deadline)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    std::int64_t now = clock_.counter();
    if (!dispatcher) {
        // No event loop in this thread: nothing to deliver, only wait.
        if (deadline > now)
            std::this_thread::sleep_for(std::chrono::nanoseconds((deadline - now) * 100));
        return true;
    }
    useExactSleeps();
    if (!wakeNotifier_ && wakeFd_ < 0) {
        // A timer file wakes the dispatcher's own sleep at the exact time,
        // where its timers count whole milliseconds: one sleep serves the
        // whole wait, and input is delivered as it arrives.
        wakeFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (wakeFd_ >= 0) {
            wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
            QObject::connect(wakeNotifier_.get(), &QSocketNotifier::activated, [this] {
                std::uint64_t expirations = 0;
                [[maybe_unused]] const ssize_t n = read(wakeFd_, &expirations, sizeof expirations);
                woken_ = true;
            });
        }
    }

    bool delivered = false; // events were delivered in this call
    for (;;) {
        const std::int64_t rest = deadline - now;
        if (rest <= kFinalSpin) {
            // Bounded, in case the clock stands still.
            for (int i = 0; i < 100000 && clock_.counter() < deadline; ++i) {
            }
            // What is pending is delivered at least once: by the sleep that
            // just ended, or now.
            if (!delivered)
                dispatcher->processEvents(QEventLoop::AllEvents);
            return true;
        }
        if (!wakeNotifier_ || rest <= kShortWait) {
            if (!delivered) {
                if (dispatcher->processEvents(QEventLoop::AllEvents))
                    return false;
                delivered = true;
                // What the delivery took comes off the sleep.
                now = clock_.counter();
                continue;
            }
            const timespec until = monotonicIn(rest);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
        } else {
            itimerspec spec{};
            spec.it_value = monotonicIn(rest);
            timerfd_settime(wakeFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
            woken_ = false;
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            delivered = true;
            if (!woken_) {
                const itimerspec off{};
                timerfd_settime(wakeFd_, 0, &off, nullptr);
                return false; // input arrived: the caller looks before waiting on
            }
        }
        now = clock_.counter();
    }
}

void waitPastSeconds(Clock& clock, EventPump& pump, double deadline)
{
    // One count past the deadline: a pump that lands exactly on it still ends the wait.
    const auto counts = std::int64_t(std::ceil(deadline * double(clock.frequency()))) + 1;
    pump.processPending();
    while (clock.counter() < counts)
        pump.waitUntil(counts);
}

} // namespace platform
