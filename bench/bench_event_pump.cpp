// The event pump's deadline wait: how late it wakes (median and 99th
// percentile) and how much CPU it burns per second of waiting, against the
// naive wait that spins on "process events, read the counter".
#include "platform/system/clock.h"
#include "platform/system/event_pump.h"
#include "bench_load.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Wait>
void measure(benchmark::State& state, Wait wait)
{
    platform::SystemClock clock;
    const std::int64_t waitCounts = state.range(0) * clock.frequency() / 10'000; // range in 0.1 ms
    std::vector<double> lateUs;
    std::int64_t waited = 0;
    const double cpuBefore = cpuSeconds();
    for (auto _ : state) {
        const std::int64_t start = clock.counter();
        const std::int64_t deadline = start + waitCounts;
        wait(clock, deadline);
        const std::int64_t end = clock.counter();
        lateUs.push_back((end - deadline) / 10.0);
        waited += end - start;
    }
    const double cpu = cpuSeconds() - cpuBefore;
    std::sort(lateUs.begin(), lateUs.end());
    state.counters["late_median_us"] = lateUs[lateUs.size() / 2];
    state.counters["late_p99_us"] = lateUs[std::min(lateUs.size() - 1, lateUs.size() * 99 / 100)];
    state.counters["late_max_us"] = lateUs.back();
    state.counters["cpu_s_per_s"] = cpu / (static_cast<double>(waited) / clock.frequency());
}

// Also with half the cores busy (second argument 1).
void BM_PumpWaitUntil(benchmark::State& state)
{
    benchload::BackgroundLoad load(state.range(1) != 0);
    state.SetLabel(state.range(1) != 0 ? "half the cores busy" : "quiet");
    platform::SystemClock pumpClock;
    platform::QtEventPump pump(pumpClock);
    measure(state, [&](platform::Clock&, std::int64_t deadline) {
        while (!pump.waitUntil(deadline)) {
        }
    });
}

// What a literal "repeat: process events; read the counter" loop costs.
void BM_NaiveSpinWait(benchmark::State& state)
{
    measure(state, [](platform::Clock& clock, std::int64_t deadline) {
        do {
            QCoreApplication::processEvents();
        } while (clock.counter() < deadline);
    });
}

} // namespace

// Wait lengths in tenths of a millisecond: the prompter's step delays run
// from 1 ms to about 23 ms; the dialogs' animation waits 40 ms.
BENCHMARK(BM_PumpWaitUntil)->ArgsProduct({{10, 25, 50, 200, 400}, {0, 1}})->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_NaiveSpinWait)->Arg(10)->Arg(50)->Arg(200)->UseRealTime()->MinTime(1.0);
