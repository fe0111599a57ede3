// The prompter run: the cost of one scroll step at two screen sizes with one
// and two displays (against a naive whole-display move), printing one new
// line at the fitted size into the strip, the pacing error of the real clock
// and event pump (also with both displays shown in windows of their own), and
// the CPU a paused run burns.
#include "bench/bench_goals.h"
#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "platform/surface/surface_view.h"
#include "platform/system/clock.h"
#include "platform/system/event_pump.h"
#include "platform/system/joystick.h"
#include "prompter_engine/font_fitting.h"
#include "prompter_engine/layout.h"
#include "prompter_engine/line_printer.h"
#include "prompter_engine/prompter_run.h"
#include "prompter_engine/speaker_mirror.h"
#include "tests/support/fake_line_printer.h"
#include "bench_load.h"

#include <QCoreApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <tuple>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class NoJoystick final : public platform::Joystick {
public:
    std::optional<unsigned> read() override { return std::nullopt; }
};

// A clock that jumps a second on every read, so no deadline is ever ahead:
// the step's own cost is measured, not the delay it waits for.
class JumpingClock final : public platform::Clock {
public:
    std::int64_t counter() override { return now_ += kCounterFrequency; }
    double timeOfDay() override { return 0; }
    std::uint32_t milliseconds() override { return 0; }

private:
    std::int64_t now_ = 0;
};

// A pump that returns at once and lets the benchmark look in between steps.
class CallbackPump final : public platform::EventPump {
public:
    std::function<void()> onWait;
    void processPending() override {}
    bool waitUntil(std::int64_t) override
    {
        if (onWait)
            onWait();
        return true;
    }
};

// Wraps the real pump and notes how late each finished wait returned.
class MeasuringPump final : public platform::EventPump {
public:
    MeasuringPump(platform::EventPump& inner, platform::Clock& clock) : inner_(inner), clock_(clock) {}
    std::function<void()> onPass;
    std::vector<double> lateMs;
    std::int64_t waitCounts = 0; // time spent inside waitUntil
    void processPending() override
    {
        inner_.processPending();
        if (onPass)
            onPass();
    }
    bool waitUntil(std::int64_t deadline) override
    {
        const std::int64_t start = clock_.counter();
        const bool done = inner_.waitUntil(deadline);
        waitCounts += clock_.counter() - start;
        if (done)
            lateMs.push_back(double(clock_.counter() - deadline) / (clock_.frequency() / 1000.0));
        if (onPass)
            onPass();
        return done;
    }

private:
    platform::EventPump& inner_;
    platform::Clock& clock_;
};

// Strips of many lines, each 120 rows high (a fitted line at 1080 lines).
prompter::ProcessingTables longScript(int lines, int height = 120)
{
    return testsupport::tablesForHeights(std::vector<int>(std::size_t(lines), height));
}

struct RunRig {
    platform::Surface display, strip, speakerDisplay;
    std::unique_ptr<prompter::SpeakerMirror> speaker;
    orvello::Settings settings;
    orvello::RunVariables run;
    prompter::RunMemory memory;
    prompter::ProcessingTables tables;
    prompter::RunGeometry geo;

    RunRig(int screenW, int screenH, bool two, int lines)
        : display(screenW - 77, screenH - 36)
        , strip(screenW, 1)
        , speakerDisplay(screenW - 77, screenH - 36)
        , tables(longScript(lines))
    {
        if (two)
            speaker = std::make_unique<prompter::SpeakerMirror>(speakerDisplay, strip);
        settings.SpeedFullRange = 1;
        settings.MaxSpeedFactor = 1;
        settings.FullScreenMode = 0;
        run.ScrollStep = 1;
        geo = {display.width(), display.height(), screenW};
    }

    prompter::PrompterRun make(platform::Clock& clock, platform::EventPump& pump, platform::Joystick& joy,
                               prompter::LinePrinter& printer, prompter::RunView view = {})
    {
        prompter::PrompterRun r({clock, pump, joy}, {display, strip, speaker.get()}, printer, tables, settings, run,
                                memory, geo, std::move(view));
        r.lineCount = int(tables.lineTable.size());
        r.sliderMax = r.lineCount;
        return r;
    }
};

// Prints nothing: the step's own cost, without a new line's layout.
class BlankPrinter final : public prompter::LinePrinter {
public:
    std::optional<int> printLine(int, platform::Surface&) override { return 0; }
};

void BM_Step(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    // 0 one display, 1 two displays, 2 one display mirrored.
    const int mode = int(state.range(2));
    const bool two = mode == 1;
    JumpingClock clock;
    CallbackPump pump;
    NoJoystick joy;
    BlankPrinter printer;
    const int lines = 2000;
    RunRig rig(w, h, two, lines);
    prompter::PrompterRun r = rig.make(clock, pump, joy, printer);
    r.mirrorCopies = mode == 2;
    // The loop may wait again before it sees the exit: the state must not be
    // asked again once it said stop.
    bool done = false;
    pump.onWait = [&] {
        if (done || !state.KeepRunning() || rig.run.CurrentRow >= rig.tables.lastRow - 2) {
            done = true;
            rig.run.ExitRequest = 1;
        }
    };
    r.run();
    state.SetLabel(mode == 1 ? "two displays" : mode == 2 ? "one display mirrored" : "one display");
}
BENCHMARK(BM_Step)->Args({1920, 1080, 0})->Args({1920, 1080, 1})->Args({1920, 1080, 2})->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})->Args({3840, 2160, 2})
    ->Iterations(100000)->Unit(benchmark::kMicrosecond);

// The naive step: the whole text area moved row by row and the new row copied.
void BM_StepNaiveWholeMove(benchmark::State& state)
{
    const int w = int(state.range(0)) - 77, h = int(state.range(1)) - 36;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (auto _ : state) {
        std::memmove(img.scanLine(10), img.scanLine(11), std::size_t(img.bytesPerLine()) * std::size_t(h - 15));
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_StepNaiveWholeMove)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// One new line at the size fitted to a 1920-pixel screen, printed into the strip.
void BM_PrintLine(benchmark::State& state)
{
    const double factor = prompter::fitFactor(1920, 40, 17, 1920 / 640.0);
    prompter::SurfaceTextWidth width(96);
    const int size = prompter::fittedFontSize(width.function(), QStringLiteral("Arial"), factor);
    platform::RichText doc;
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("Line %1: the quick brown fox jumps").arg(i);
    doc.setText(lines.join(QLatin1Char('\n')));
    doc.selectAll();
    doc.setSelFontSize(size);
    prompter::ProcessingTables t;
    int start = 0;
    for (const QString& l : lines) {
        t.lineTable.push_back({start, std::int32_t(l.size())});
        start += int(l.size()) + 1;
    }
    prompter::RichTextLinePrinter printer(doc, t, 1920, 1843);
    printer.restart();
    const int h = int(size * 96 / 72.0 * 1.2);
    platform::Surface strip(1920, h);
    int line = 0;
    for (auto _ : state) {
        strip.clear();
        printer.printLine(line % 50 + 1, strip);
        ++line;
    }
    state.SetLabel(QStringLiteral("%1 pt, strip %2 px").arg(size).arg(h).toStdString());
}
BENCHMARK(BM_PrintLine)->Unit(benchmark::kMillisecond);

// Where the timed steps started and ended, seen from the pump's passes: the
// first step's and the last step's clock counter and the pump's waiting then.
struct StepWatch {
    static constexpr std::int64_t kSteps = 2000;
    std::int64_t firstStep = -1, lastStep = 0, stepsSeen = 0, waitAtFirst = 0, waitAtLast = 0;

    // Called after every pass; true once the run has made its steps.
    bool see(std::int64_t steps, platform::Clock& clock, const MeasuringPump& pump)
    {
        if (steps != stepsSeen) {
            stepsSeen = steps;
            if (firstStep < 0) {
                firstStep = clock.counter();
                waitAtFirst = pump.waitCounts;
            }
            lastStep = clock.counter();
            waitAtLast = pump.waitCounts;
        }
        return steps >= kSteps + 1;
    }
    double periodMs(const platform::Clock& clock) const
    {
        return double(lastStep - firstStep) / double(kSteps) / (clock.frequency() / 1000.0);
    }
    // The step's own cost: drawing and pumping outside the timed wait.
    double costMs(const platform::Clock& clock) const
    {
        return periodMs(clock) - double(waitAtLast - waitAtFirst) / double(kSteps) / (clock.frequency() / 1000.0);
    }
};

// The pacing figures both pacing benchmarks print, with their goals.
void pacingCounters(benchmark::State& state, const StepWatch& watch, const MeasuringPump& pump,
                    const platform::Clock& clock, int speed)
{
    const double periodMs = watch.periodMs(clock);
    const double delay = prompter::buildDelayTable(1, true)[std::size_t(speed)];
    std::vector<double> late = pump.lateMs;
    std::sort(late.begin(), late.end());
    state.counters["period_ms"] = periodMs;
    state.counters["delay_ms"] = delay;
    state.counters["period_error_pct"] = (periodMs - delay) / delay * 100;
    state.counters["step_cost_ms"] = watch.costMs(clock);
    state.counters["late_p99_ms"] = late.empty() ? 0 : late[std::size_t(double(late.size() - 1) * 0.99)];
    double sum = 0;
    for (double l : late)
        sum += l;
    state.counters["late_mean_ms"] = late.empty() ? 0 : sum / double(late.size());
    benchgoals::within(state, "period_error_pct", 2);
    benchgoals::atMost(state, "late_p99_ms", 1);
}

// Pacing with the real clock and pump: 2,000 steps at a speed; the mean period
// against the table's delay (period_error_pct) and against the delay plus the
// step's cost outside the pump's waits, and how late the pump's waits return;
// on a quiet machine and with half the cores busy. Goal: the period within 2 %
// of the table and p99 lateness under 1 ms, under load too, with the pacing
// thread's CPU (cpu_pct_of_core) well short of a whole core.
void BM_Pacing(benchmark::State& state)
{
    const int speed = int(state.range(0));
    const bool loaded = state.range(1) != 0;
    benchload::BackgroundLoad load(loaded);
    platform::SystemClock clock;
    platform::QtEventPump real(clock);
    MeasuringPump pump(real, clock);
    NoJoystick joy;
    BlankPrinter printer;
    for (auto _ : state) {
        RunRig rig(1920, 1080, false, 100);
        rig.settings.ScrollSpeed = speed;
        prompter::PrompterRun r = rig.make(clock, pump, joy, printer);
        StepWatch watch;
        pump.lateMs.clear();
        pump.onPass = [&] {
            if (watch.see(r.steps(), clock, pump))
                rig.run.ExitRequest = 1;
        };
        const double cpuStart = cpuSeconds();
        const std::int64_t wallStart = clock.counter();
        r.run();
        state.counters["cpu_pct_of_core"] =
            (cpuSeconds() - cpuStart) / (double(clock.counter() - wallStart) / clock.frequency()) * 100;
        pacingCounters(state, watch, pump, clock, speed);
        const double delay = state.counters["delay_ms"], costMs = state.counters["step_cost_ms"];
        state.counters["error_vs_delay_plus_cost_pct"] = (watch.periodMs(clock) - delay - costMs) / (delay + costMs) * 100;
    }
    state.SetLabel(loaded ? "half the cores busy" : "quiet");
}
BENCHMARK(BM_Pacing)
    ->ArgsProduct({{0, 60, 120}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The operator's and the speaker's displays shown in top-level windows of
// their own, as in a two-display run.
struct ShownDisplays {
    QWidget operatorWindow, speakerWindow;
    platform::SurfaceView* operatorView = new platform::SurfaceView(&operatorWindow);
    platform::SurfaceView* speakerView = new platform::SurfaceView(&speakerWindow);
    platform::SurfacePresenter presenter;

    ShownDisplays(RunRig& rig, platform::Clock& clock, bool together)
    {
        presenter.setTimeSource([&clock] { return clock.counter() * (1'000'000'000 / clock.frequency()); });
        for (auto [view, surface, window] : {std::tuple{operatorView, &rig.display, &operatorWindow},
                                             std::tuple{speakerView, &rig.speakerDisplay, &speakerWindow}}) {
            if (together)
                presenter.add(view);
            view->resize(surface->size());
            view->setSurface(surface);
            window->resize(surface->size());
            window->show();
        }
        QCoreApplication::processEvents();
    }
    ~ShownDisplays()
    {
        operatorView->setSurface(nullptr);
        speakerView->setSurface(nullptr);
    }
};

// Pacing of a two-display run whose displays are presented: each view on its
// own timer (as before) or both together after the step. Besides the pacing
// figures of BM_Pacing: how many steps apart the two windows' pictures were
// (steps_apart_max, steps_apart_mean: sampled after every pump call; 0 means
// the screens always showed the same step), the presentations per second of
// each, and the time one presentation of both takes. Goal: steps apart 0 with
// no worse period error or lateness than each view on its own.
void BM_PacingShown(benchmark::State& state)
{
    const int speed = int(state.range(0));
    const bool loaded = state.range(1) != 0;
    const bool together = state.range(2) != 0;
    benchload::BackgroundLoad load(loaded);
    platform::SystemClock clock;
    platform::QtEventPump real(clock);
    MeasuringPump pump(real, clock);
    NoJoystick joy;
    BlankPrinter printer;
    for (auto _ : state) {
        RunRig rig(1920, 1080, true, 100);
        rig.settings.ScrollSpeed = speed;
        ShownDisplays shown(rig, clock, together);
        prompter::RunView view;
        std::int64_t presentCounts = 0;
        int presentations = 0;
        if (together)
            view.present = [&] {
                const std::int64_t t0 = clock.counter();
                if (shown.presenter.presentIfDue()) {
                    presentCounts += clock.counter() - t0;
                    ++presentations;
                }
            };
        prompter::PrompterRun r = rig.make(clock, pump, joy, printer, std::move(view));
        StepWatch watch;
        pump.lateMs.clear();
        int opCount = shown.operatorView->presentCount(), spCount = shown.speakerView->presentCount();
        const int opStart = opCount, spStart = spCount;
        std::int64_t opStep = 0, spStep = 0, apartMax = 0;
        double apartSum = 0;
        std::int64_t samples = 0;
        const auto sample = [&] {
            if (shown.operatorView->presentCount() != opCount) {
                opCount = shown.operatorView->presentCount();
                opStep = r.steps();
            }
            if (shown.speakerView->presentCount() != spCount) {
                spCount = shown.speakerView->presentCount();
                spStep = r.steps();
            }
            const std::int64_t apart = std::abs(opStep - spStep);
            apartMax = std::max(apartMax, apart);
            apartSum += double(apart);
            ++samples;
        };
        pump.onPass = [&] {
            const bool done = watch.see(r.steps(), clock, pump);
            sample();
            if (done)
                rig.run.ExitRequest = 1;
        };
        const double cpuStart = cpuSeconds();
        r.run();
        pump.onPass = nullptr;
        const double wallS = double(watch.lastStep - watch.firstStep) / clock.frequency();
        pacingCounters(state, watch, pump, clock, speed);
        state.counters["cpu_pct_of_core"] = (cpuSeconds() - cpuStart) / wallS * 100;
        state.counters["steps_apart_max"] = double(apartMax);
        state.counters["steps_apart_mean"] = samples ? apartSum / double(samples) : 0;
        state.counters["operator_presents_per_s"] = (opCount - opStart) / wallS;
        state.counters["speaker_presents_per_s"] = (spCount - spStart) / wallS;
        if (presentations > 0)
            state.counters["present_both_ms"] = double(presentCounts) / presentations / (clock.frequency() / 1000.0);
    }
    state.SetLabel(std::string(together ? "presented together" : "each view on its own") +
                   (loaded ? ", half the cores busy" : ", quiet"));
}
BENCHMARK(BM_PacingShown)
    ->ArgsProduct({{0, 60}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A paused run for two seconds, after half a second to settle (the run's
// start draws the display): CPU time per second of waiting, quiet and with
// half the cores busy. Goal: under 1 % of a core, 2 % under load.
void BM_PausedCpu(benchmark::State& state)
{
    const bool loaded = state.range(0) != 0;
    benchload::BackgroundLoad load(loaded);
    platform::SystemClock clock;
    platform::QtEventPump real(clock);
    MeasuringPump pump(real, clock);
    NoJoystick joy;
    BlankPrinter printer;
    for (auto _ : state) {
        RunRig rig(1920, 1080, false, 100);
        rig.run.RunState = 1;
        prompter::PrompterRun r = rig.make(clock, pump, joy, printer);
        std::int64_t first = -1, start = -1, end = -1;
        double cpuStart = 0, cpuEnd = 0;
        pump.onPass = [&] {
            const std::int64_t now = clock.counter();
            if (first < 0)
                first = now;
            if (start < 0 && now - first > clock.frequency() / 2) {
                start = now;
                cpuStart = cpuSeconds();
            }
            if (start >= 0 && end < 0 && now - start > 2 * clock.frequency()) {
                end = now;
                cpuEnd = cpuSeconds();
                rig.run.ExitRequest = 1;
            }
        };
        r.run();
        const double wall = double(end - start) / clock.frequency();
        state.counters["cpu_pct_of_core"] = (cpuEnd - cpuStart) / wall * 100;
        benchgoals::atMost(state, "cpu_pct_of_core", loaded ? 2 : 1);
    }
    state.SetLabel(loaded ? "half the cores busy" : "quiet");
}
BENCHMARK(BM_PausedCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
