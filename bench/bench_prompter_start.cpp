// F1 on a long script, as a user waits for it: the whole program on the real
// (offscreen) platform with its defaults (white Arial on black), the script
// opened through File > Open, then F1 at once, while the editor may still be
// laying out the rest of the script. The clock stops when the prompter's own
// display paints its first frame of the script (the display filled from the
// run's start point), not when the processing window paints its progress bar.
//
// Every window: normal (Form4), mirrored (Form20), timed (Form22), timed
// mirrored (Form25) and two displays (Form4 with the speaker's mirror on a
// second 1280 x 1024 screen). Every script: the one-font and the mixed
// 32,765-paragraph scripts and a 16 MB script whose 180,000 paragraphs each
// change the font size (bench_scripts.h). Each case is a fresh program.
//
// Figures: main-thread CPU (the program is single-threaded; on a shared
// machine wall time mostly measures the others) and wall time, in ms, beside
// their goals: < 1 s for the 32,765-paragraph scripts, < 3 s for the 16 MB
// one. processing_shown_ms is when the processing window first painted (-1
// when it never did): a start that takes long shows it within about a second.
#include "bench/bench_clock.h"
#include "bench/bench_goals.h"
#include "app/program_wiring.h"
#include "editor/editor_command_table.h"
#include "editor/form1.h"
#include "platform/richedit/richedit.h"
#include "platform/surface/surface_view.h"
#include "platform/system/dialogs.h"
#include "platform/system/platform_services.h"
#include "prompter/form23.h"
#include "prompter/form4.h"
#include "prompter/prompter_window.h"
#include "prompter_mirrored/form20.h"
#include "prompter_timed/timed_window.h"
#include "startup/form2.h"
#include "shared_state/settings_file.h"
#include "bench_scripts.h"
#include "bench_ui.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

// The two-display case needs a second screen beside the bench's 1920 x 1080 one.
const char* benchExtraScreens()
{
    return "{\"name\": \"speaker\", \"x\": 1920, \"y\": 0, \"width\": 1280, \"height\": 1024, "
           "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}";
}

namespace {

using benchclock::threadSeconds;
using benchclock::wallSeconds;

enum class Script { OneFont = 0, Mixed = 1, SizeChanges = 2 };
enum class Window { Normal = 0, Mirrored = 1, Timed = 2, TimedMirrored = 3, TwoDisplays = 4 };

const QByteArray& scriptRtf(Script s)
{
    static std::map<Script, QByteArray> made;
    QByteArray& rtf = made[s];
    if (rtf.isEmpty()) {
        switch (s) {
        case Script::OneFont:
            rtf = benchscripts::oneFontScript(32765);
            break;
        case Script::Mixed:
            rtf = benchscripts::mixedScript(32765);
            break;
        case Script::SizeChanges:
            rtf = benchscripts::sizeChangeScript(180000);
            break;
        }
    }
    return rtf;
}

// Watches every paint of the program: the processing window's first one, and
// the prompter display's first one after the run filled it from its start
// point; then asks the run to leave.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(orvello::RunVariables& run, double cpu0, double wall0) : run_(run), cpu0_(cpu0), wall0_(wall0) {}

    double frameCpu = -1, frameWall = -1, processingWall = -1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || frameWall >= 0)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            return false;
        if (processingWall < 0 && dynamic_cast<prompter::Form23*>(w->window()))
            processingWall = wallSeconds() - wall0_;
        auto* prompter = dynamic_cast<prompter::PrompterWindowBase*>(w->window());
        // The start point leaves the run at the display's height less 20
        // rows once every row of the display is drawn.
        if (prompter && w == prompter->displayView() && prompter->run() &&
            run_.CurrentRow == prompter->displayView()->height() - 20) {
            frameCpu = threadSeconds() - cpu0_;
            frameWall = wallSeconds() - wall0_;
            run_.ExitRequest = 1;
        }
        return false;
    }

private:
    orvello::RunVariables& run_;
    double cpu0_, wall0_;
};

void sendKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

using Figures = std::map<std::string, double>;

Figures measureStart(Script which, Window window)
{
    Figures out;
    QTemporaryDir dir;
    const QString script = dir.path() + "/script.rtf";
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        const QByteArray& rtf = scriptRtf(which);
        out["script_MB"] = rtf.size() / 1e6;
        f.write(rtf);
    }
    orvello::Settings s;
    orvello::setDefaultSettings(s, {768, dir.path() + "/"}, 26);
    s.IgnoreTwoDisplayNotice = 1;
    s.DisplayMode = window == Window::Mirrored || window == Window::TimedMirrored ? orvello::OneDisplayMirrored
                    : window == Window::TwoDisplays                               ? orvello::TwoDisplays
                                                                                  : orvello::OneDisplay;
    s.TimedDisplay = window == Window::Timed || window == Window::TimedMirrored ? 1 : 0;
    orvello::saveSettings(dir.path() + "/" + orvello::SettingsFileName, s);

    orvello::DesktopServices desktop(QStringLiteral("orvellolite-bench-prompter-start"));
    platform::Platform& real = desktop.system.platform();
    benchui::BenchDialogs dialogs;
    dialogs.openPath = script;
    platform::Platform platform{real.clock, real.eventPump, real.screens, real.cursor,
                                real.joystick, real.singleInstance, dialogs, real.clipboard};
    orvello::AppState state;
    orvello::ProgramWiring program({platform, desktop.printer, desktop.converter, &desktop.shell}, state);
    const orvello::PrompterSession& session = program.prompting();
    orvello::ProgramStart start;
    start.paths = {dir.path(), dir.path() + "/config"};

    QTimer startClicker;
    benchui::pressStartWhenShown(startClicker);

    start.runEditor = [&](orvello::Form1& e) {
        platform::RichEdit& box = *e.rtb1;
        QApplication::processEvents();
        e.commands().run(orvello::EditorCommand::LoadText);
        box.viewport()->repaint();
        QApplication::processEvents();
        out["paragraphs"] = box.doc().document()->blockCount();

        state.run.CurrentRow = 0;
        FirstFrameWatch watch(state.run, threadSeconds(), wallSeconds());
        qApp->installEventFilter(&watch);
        box.setFocus();
        sendKey(&box, Qt::Key_F1);
        qApp->removeEventFilter(&watch);
        out["f1_ms"] = watch.frameCpu * 1000;
        out["f1_wall_ms"] = watch.frameWall * 1000;
        out["processing_shown_ms"] = watch.processingWall < 0 ? -1 : watch.processingWall * 1000;
        const prompter::PrompterWindowBase* w = session.form4 ? static_cast<prompter::PrompterWindowBase*>(session.form4.get())
                                                : session.form20 ? static_cast<prompter::PrompterWindowBase*>(session.form20.get())
                                                                 : static_cast<prompter::PrompterWindowBase*>(session.timed.get());
        if (w)
            out["row_map_rows"] = double(w->tables().rowMap.size());
        state.editor.ScriptDirty = 0; // leave without the save question
        return 0;
    };
    program.run(std::move(start));
    return out;
}

void BM_PrompterStart(benchmark::State& st)
{
    Figures f;
    for (auto _ : st)
        f = measureStart(Script(st.range(0)), Window(st.range(1)));
    for (const auto& [name, value] : f)
        st.counters[name] = value;
    benchgoals::atMost(st, "f1_ms", Script(st.range(0)) == Script::SizeChanges ? 3000 : 1000);
    // A start that takes longer than about a second shows its progress.
    benchgoals::atMost(st, "processing_shown_ms", 1000);
}

} // namespace

// script: 0 one font, 1 mixed, 2 16 MB of size changes; window: 0 normal,
// 1 mirrored, 2 timed, 3 timed mirrored, 4 two displays.
BENCHMARK(BM_PrompterStart)
    ->ArgNames({"script", "window"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
