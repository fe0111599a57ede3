#pragma once

// The processor time the calling thread has used since the timer started:
// what a piece of work on this thread costs, however busy the machine is.
// Time on the wall clock also counts the time the thread waited for a
// processor, which on a loaded machine is most of it.

#include <cstdint>
#include <ctime>

namespace testsupport {

class ThreadCpuTimer {
public:
    ThreadCpuTimer() : start_(now()) {}

    std::int64_t elapsedMs() const { return (now() - start_) / 1'000'000; }

private:
    static std::int64_t now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    std::int64_t start_;
};

} // namespace testsupport
