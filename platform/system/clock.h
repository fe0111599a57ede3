#pragma once

#include <cstdint>

namespace platform {

// The three time sources the prompter paces itself by. Methods are not const:
// a fake clock may move on every read.
class Clock {
public:
    // The performance counter ticks at this fixed rate (100 ns per count).
    static constexpr std::int64_t kCounterFrequency = 10'000'000;

    virtual ~Clock() = default;

    // Performance counter in counts; monotonic.
    virtual std::int64_t counter() = 0;
    std::int64_t frequency() const { return kCounterFrequency; }

    // Local time of day in seconds since midnight, with its fraction; restarts
    // at 0 at midnight.
    virtual double timeOfDay() = 0;

    // Millisecond clock; wraps around after 2^32 ms (about 49.7 days).
    virtual std::uint32_t milliseconds() = 0;
};

// Seconds on the performance counter.
double counterSeconds(Clock& clock);

// Counter and millisecond clock on std::chrono::steady_clock, time of day from
// the local wall clock.
class SystemClock final : public Clock {
public:
    std::int64_t counter() override;
    double timeOfDay() override;
    std::uint32_t milliseconds() override;
};

} // namespace platform
