/*
 * Reads the steady clock as 100 ns counts and as wrapping milliseconds, and the local wall clock
 * as seconds since midnight.
 */
#include "platform/system/clock.h"

#include <QTime>

#include <chrono>
#include <ratio>

namespace platform {

namespace {
using Counts = std::chrono::duration<std::int64_t, std::ratio<1, Clock::kCounterFrequency>>;
}

std::int64_t SystemClock::counter()
{
    return std::chrono::duration_cast<Counts>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::timeOfDay()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

std::uint32_t SystemClock::milliseconds()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits of the count, so the value wraps to 0 after 2^32 ms.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

double counterSeconds(Clock& clock)
{
    // For example, 25,000,000 counts give 2.5 seconds.
    return double(clock.counter()) / double(clock.frequency());
}

} // namespace platform
