// What the program costs while nobody works it: the whole program on the real
// platform, CPU time of the process as a share of a core over a wall interval,
// in each state a user leaves it in: the editor with the pointer resting on a
// toolbar button, each prompter window waiting for its start and paused, and
// the timed windows ended (the script has scrolled in and the run waits).
// Each state also runs with half the cores kept busy by other processes.
// Goal: under 1 % of a core on a quiet machine, under 2 % under that load.
#include "bench/bench_clock.h"
#include "bench/bench_goals.h"
#include "app/editor_prompter.h"
#include "app/program.h"
#include "bench_load.h"
#include "editor/form1.h"
#include "platform/richedit/richedit.h"
#include "platform/system/platform_services.h"
#include "prompter_timed/timed_window.h"
#include "startup/form2.h"
#include "shared_state/settings_file.h"
#include "bench_ui.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

using benchclock::wallSeconds;

enum class Idle { EditorHover, Waiting, Paused, Ended };

struct Window {
    const char* name;
    int displayMode, timedDisplay;
};
constexpr Window kWindows[] = {{"editor", 0, 0}, {"Form4", 0, 0}, {"Form20", 1, 0}, {"Form22", 0, 1}, {"Form25", 1, 1}};

constexpr double kSettleS = 0.7;
constexpr double kMeasureS = 2.0;

// Runs the program to the state, measures, and leaves it; the CPU share.
double measureIdle(const Window& window, Idle idle)
{
    QTemporaryDir dir;
    orvello::Settings s;
    orvello::setDefaultSettings(s, {768, dir.path() + "/"}, 26);
    s.IgnoreTwoDisplayNotice = 1;
    s.DisplayMode = std::int16_t(window.displayMode);
    s.TimedDisplay = std::int16_t(window.timedDisplay);
    s.TimedDisplaySeconds = 10; // the shortest a timed run takes to end
    orvello::saveSettings(dir.path() + "/" + orvello::SettingsFileName, s);

    platform::SystemPlatform system(QStringLiteral("orvellolite-bench-idle"));
    orvello::AppState state;
    orvello::PrompterSession session;
    orvello::ProgramStart start;
    start.paths = {dir.path(), dir.path() + "/config"};
    start.prepareEditor = [&](orvello::Form1& e) { orvello::connectPrompter(e, system.platform(), state, session); };

    // Clicks Start on the start window, answers any message box, and later
    // drives the run; runs inside whatever loop is pumping.
    double share = -1, cpuAt = 0, wallAt = 0;
    QElapsedTimer sinceRun;
    enum class Phase { Start, Editor, RunWaiting, Scrolling, Settling, Measuring, Done } phase = Phase::Start;
    bool scrolled = false;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && phase != Phase::Start)
            modal->close();
        switch (phase) {
        case Phase::Start:
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<orvello::Form2*>(w); f && f->isVisible()) {
                    phase = Phase::Editor;
                    benchui::click(f->StartButton);
                    return;
                }
            break;
        case Phase::RunWaiting:
            if (state.run.RunState == 3 && sinceRun.elapsed() > 300) {
                if (idle == Idle::Ended) {
                    // Start, as the operator does, and let the script scroll in.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* timed = dynamic_cast<prompter_timed::TimedWindow*>(w); timed && timed->isVisible())
                            benchui::click(timed->startButton());
                    phase = Phase::Scrolling;
                    sinceRun.restart();
                    return;
                }
                if (idle == Idle::Paused)
                    state.run.RunState = 0; // started, paused below
                phase = Phase::Settling;
                sinceRun.restart();
            }
            break;
        case Phase::Scrolling:
            scrolled = scrolled || state.run.RunState == 0;
            if (scrolled && state.run.RunState == 3) {
                phase = Phase::Settling;
                sinceRun.restart();
            } else if (sinceRun.elapsed() > 60'000) {
                phase = Phase::Done; // never ended: no figure
                state.run.ExitRequest = 1;
            }
            break;
        case Phase::Settling:
            if (idle == Idle::Paused && state.run.RunState == 0 && sinceRun.elapsed() > 200)
                state.run.RunState = 1;
            if (sinceRun.elapsed() > kSettleS * 1000) {
                phase = Phase::Measuring;
                cpuAt = processCpuSeconds();
                wallAt = wallSeconds();
                driver.setInterval(int(kMeasureS * 1000));
            }
            break;
        case Phase::Measuring:
            share = (processCpuSeconds() - cpuAt) / (wallSeconds() - wallAt);
            phase = Phase::Done;
            driver.setInterval(50);
            state.run.ExitRequest = 1;
            break;
        default:
            break;
        }
    });
    driver.start();

    start.runEditor = [&](orvello::Form1& e) {
        QWidget* button = e.StartButton;
        if (idle == Idle::EditorHover) {
            // The pointer rests on a toolbar button.
            QCursor::setPos(button->mapToGlobal(button->rect().center()));
            QEventLoop settle;
            QTimer::singleShot(int(kSettleS * 1000), &settle, &QEventLoop::quit);
            settle.exec();
            const double cpu = processCpuSeconds(), wall = wallSeconds();
            QEventLoop measure;
            QTimer::singleShot(int(kMeasureS * 1000), &measure, &QEventLoop::quit);
            measure.exec();
            share = (processCpuSeconds() - cpu) / (wallSeconds() - wall);
            QCursor::setPos(5000, 5000);
            return 0;
        }
        e.rtb1->doc().replaceSelection(QStringLiteral("The script line one.\nLine two.\nLine three.\n").repeated(40));
        state.editor.ScriptDirty = 0;
        QCursor::setPos(5000, 5000);
        phase = Phase::RunWaiting;
        sinceRun.start();
        benchui::click(button); // returns when the run has left
        return 0;
    };
    orvello::runProgram(system.platform(), state, start);
    return share;
}

void BM_IdleCpu(benchmark::State& st)
{
    const Window& window = kWindows[st.range(0)];
    const Idle idle = Idle(st.range(1));
    const bool loaded = st.range(2) != 0;
    for (auto _ : st) {
        benchload::BackgroundLoad load(loaded);
        const double share = measureIdle(window, idle);
        st.counters["cpu_pct_of_core"] = share * 100;
        benchgoals::atMost(st, "cpu_pct_of_core", loaded ? 2 : 1);
    }
    const char* what = idle == Idle::EditorHover ? "pointer on a button"
                       : idle == Idle::Waiting   ? "waiting"
                       : idle == Idle::Paused    ? "paused"
                                                 : "ended";
    st.SetLabel(std::string(window.name) + " " + what + (loaded ? ", half the cores busy" : ", quiet"));
}

void idleStates(benchmark::internal::Benchmark* b)
{
    for (int loaded : {0, 1}) {
        b->Args({0, int(Idle::EditorHover), loaded});
        for (int w = 1; w < 5; ++w)
            for (Idle idle : {Idle::Waiting, Idle::Paused, Idle::Ended})
                if (idle != Idle::Ended || kWindows[w].timedDisplay == 1)
                    b->Args({w, int(idle), loaded});
    }
}

} // namespace

BENCHMARK(BM_IdleCpu)->Apply(idleStates)->Iterations(1)->Unit(benchmark::kMillisecond);
