// The editor on a long script, as a user waits for it: the whole program on
// the real (offscreen) platform with its defaults (white Arial on black), a
// 32,765-line RTF script (one font, and several fonts and sizes: see
// bench_scripts.h) opened through File > Open, keys typed into the
// visible box with its repaint, a full repaint, Replace All and a 10 MB
// paste (F1 has a benchmark of its own, bench_prompter_start). Figures are
// thread CPU (the program is single-threaded; on a shared machine wall time
// mostly measures the others) with wall time beside them.
//
// Keystrokes at the top, the full repaint and the layout are also timed on
// the naive editor in the same run (ratios `*_naive_over_ours`).
//
// Goals: keystroke < 5 ms, full repaint < 2 ms, load < 0.5 s, Replace All of
// 10,000 matches < 2 s, 10 MB paste < 3 s.
// BENCH_EDITOR_LOAD_ONLY=1 stops after the load (for profiling).
#include "app/editor_prompter.h"
#include "app/program.h"
#include "documents/documents_session.h"
#include "editor/editor_command_table.h"
#include "editor/form1.h"
#include "platform/richedit/richedit.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/system/dialogs.h"
#include "platform/system/document_converter.h"
#include "platform/system/platform_services.h"
#include "platform/system/printer.h"
#include "startup/form2.h"
#include "startup/settings_file.h"
#include "bench_scripts.h"
#include "bench_ui.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kScriptLines = 32765;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Took {
    double cpu = 0, wall = 0;
};

template <class F>
Took timed(F&& f)
{
    const double c = threadSeconds(), w = wallSeconds();
    f();
    return {threadSeconds() - c, wallSeconds() - w};
}

// Opens the chosen file and says yes to every question.
class BenchDialogs final : public platform::Dialogs {
public:
    QString openPath;
    int messageBox(const platform::MessageBoxRequest&) override { return 6; }
    std::optional<platform::FileDialogResult> openFile(const platform::FileDialogRequest&) override
    {
        platform::FileDialogResult r;
        r.path = openPath;
        r.filterIndex = 2;
        return r;
    }
};

void sendKey(QWidget* w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Paints what is pending, as the event loop does after an input event.
void settle()
{
    QApplication::processEvents();
}

using Figures = std::map<std::string, double>;

// The naive editor, for the ratios: Qt's own text item and document layout
// on a copy of the loaded script, in a view of the same size and zoom. It
// lays out the whole document before its first paint and every paragraph
// after an edit again.
void measureNaive(const platform::RichEdit& box, const QTextDocument& loaded, Figures& out)
{
    std::unique_ptr<QTextDocument> copy(loaded.clone());
    copy->setDocumentMargin(loaded.documentMargin());
    copy->setUndoRedoEnabled(false);
    const double zoom = box.zoom();
    QGraphicsScene scene;
    scene.setBackgroundBrush(Qt::black);
    QGraphicsView view(&scene);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(box.size());
    view.setTransform(QTransform::fromScale(zoom, zoom));
    view.show();
    settle();

    auto* item = new QGraphicsTextItem;
    item->setDefaultTextColor(Qt::white);
    item->setTextInteractionFlags(Qt::TextEditorInteraction);
    scene.addItem(item);
    const Took load = timed([&] {
        item->setDocument(copy.get());
        item->setTextWidth(view.viewport()->width() / zoom);
        view.viewport()->repaint();
    });
    out["naive_layout_ms"] = load.cpu * 1000;
    scene.setFocusItem(item);
    view.setFocus();
    QTextCursor top(copy.get());
    item->setTextCursor(top);
    settle();

    const int keys = 8;
    double sum = 0;
    for (int k = 0; k < 2 * keys; ++k) {
        const Took t = timed([&] {
            if (k < keys)
                sendKey(&view, Qt::Key_A, QStringLiteral("a"));
            else
                sendKey(&view, Qt::Key_Backspace, QString());
            settle();
        });
        sum += t.cpu;
    }
    out["naive_key_top_ms"] = sum / (2 * keys) * 1000;

    const int paints = 10;
    const Took paint = timed([&] {
        for (int i = 0; i < paints; ++i)
            view.viewport()->repaint();
    });
    out["naive_repaint_ms"] = paint.cpu / paints * 1000;
    delete item; // before the document it shows
}

// Runs the program once and measures every path; figures in milliseconds.
Figures measureEditor(bool mixed)
{
    Figures out;
    QTemporaryDir dir;
    const QString script = dir.path() + "/script.rtf";
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        // BENCH_EDITOR_LINES tries other lengths.
        const int lines = qEnvironmentVariableIsSet("BENCH_EDITOR_LINES") ? qEnvironmentVariableIntValue("BENCH_EDITOR_LINES") : kScriptLines;
        const QByteArray rtf = mixed ? benchscripts::mixedScript(lines) : benchscripts::oneFontScript(lines);
        out["script_MB"] = rtf.size() / 1e6;
        f.write(rtf);
    }
    orvello::Settings s;
    orvello::setDefaultSettings(s, {768, dir.path() + "/"}, 26);
    s.IgnoreTwoDisplayNotice = 1;
    orvello::saveSettings(dir.path() + "/" + orvello::SettingsFileName, s);

    platform::SystemPlatform system(QStringLiteral("orvellolite-bench-editor"));
    platform::Platform& real = system.platform();
    BenchDialogs dialogs;
    dialogs.openPath = script;
    platform::Platform platform{real.clock, real.eventPump, real.screens, real.cursor,
                                real.joystick, real.singleInstance, dialogs, real.clipboard};
    orvello::AppState state;
    orvello::PrompterSession session;
    platform::QtPrinter printer;
    platform::OfficeConverter converter;
    documents::DocumentSession documents;
    orvello::ProgramStart start;
    start.paths = {dir.path(), dir.path() + "/config"};
    start.prepareEditor = [&](orvello::Form1& e) {
        orvello::connectPrompter(e, platform, state, session);
        documents::connectDocuments(e, platform, state, printer, converter, documents);
    };

    QTimer startClicker;
    startClicker.setInterval(20);
    QObject::connect(&startClicker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<orvello::Form2*>(w); f && f->isVisible()) {
                startClicker.stop();
                benchui::click(f->StartButton);
                return;
            }
    });
    startClicker.start();

    start.runEditor = [&](orvello::Form1& e) {
        platform::RichEdit& box = *e.rtb1;
        platform::RichText& doc = box.doc();
        settle();

        // Open: read, colours, into the editor, and its first paint.
        const Took load = timed([&] {
            e.commands().run(orvello::EditorCommand::LoadText);
            box.viewport()->repaint();
        });
        out["load_ms"] = load.cpu * 1000;
        out["load_wall_ms"] = load.wall * 1000;
        out["lines"] = doc.lineCount();
        out["characters"] = doc.length();
        settle();
        std::unique_ptr<QTextDocument> loaded(doc.document()->clone());
        loaded->setDocumentMargin(doc.document()->documentMargin());

        if (qEnvironmentVariableIsSet("BENCH_EDITOR_LOAD_ONLY")) {
            state.editor.ScriptDirty = 0;
            return 0;
        }

        // Keys typed at the top, the middle and the end, each with its repaint.
        box.setFocus();
        const int keys = 40;
        double worst = 0, sum = 0, topSum = 0;
        int count = 0;
        for (int place : {0, 1, 2}) {
            const int at = place == 0 ? 0 : place == 1 ? doc.lineIndex(doc.lineCount() / 2) : doc.length();
            doc.setSelStart(at);
            settle();
            for (int k = 0; k < 2 * keys; ++k) {
                const bool typing = k < keys;
                const Took t = timed([&] {
                    if (typing)
                        sendKey(&box, Qt::Key_A, QStringLiteral("a"));
                    else
                        sendKey(&box, Qt::Key_Backspace, QString());
                    settle();
                });
                worst = std::max(worst, t.cpu);
                sum += t.cpu;
                if (place == 0)
                    topSum += t.cpu;
                ++count;
            }
        }
        out["key_ms"] = sum / count * 1000;
        out["key_worst_ms"] = worst * 1000;
        out["key_top_ms"] = topSum / (2 * keys) * 1000;

        // The whole visible box repainted.
        doc.setSelStart(doc.lineIndex(doc.lineCount() / 3));
        settle();
        const int paints = 20;
        const Took paint = timed([&] {
            for (int i = 0; i < paints; ++i)
                box.viewport()->repaint();
        });
        out["repaint_ms"] = paint.cpu / paints * 1000;

        measureNaive(box, *loaded, out);
        loaded.reset();
        out["key_top_naive_over_ours"] = out["naive_key_top_ms"] / out["key_top_ms"];
        out["repaint_naive_over_ours"] = out["naive_repaint_ms"] / out["repaint_ms"];
        out["layout_naive_over_load"] = out["naive_layout_ms"] / out["load_ms"];

        // Replace All: the replace window's action on the editor's text.
        int replaced = 0;
        const Took replace = timed([&] {
            replaced = doc.replaceAll(QStringLiteral("CUE"), QStringLiteral("Cue"));
            settle();
        });
        out["replace_all_ms"] = replace.cpu * 1000;
        out["replace_all_matches"] = replaced;

        // Paste 10 MB of plain text at the end through the keys.
        QString big;
        const QString line = QStringLiteral("Pasted line of a long script, number %1, with some words.\n");
        for (int i = 0; big.size() < 10 * 1000 * 1000; ++i)
            big += line.arg(i);
        platform.clipboard.setText(big);
        doc.setSelStart(doc.length());
        settle();
        const Took paste = timed([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString());
            QApplication::sendEvent(&box, &press);
            settle();
        });
        out["paste_ms"] = paste.cpu * 1000;
        out["paste_wall_ms"] = paste.wall * 1000;
        out["paste_MB"] = big.size() / 1e6;
        state.editor.ScriptDirty = 0; // leave without the save question
        return 0;
    };
    orvello::runProgram(platform, state, start);
    return out;
}

// Argument 0: the one-font script; 1: the script in several fonts and sizes.
void BM_EditorLongScript(benchmark::State& st)
{
    Figures f;
    for (auto _ : st)
        f = measureEditor(st.range(0) == 1);
    for (const auto& [name, value] : f)
        st.counters[name] = value;
    st.counters["goal_key_ms"] = 5;
    st.counters["goal_repaint_ms"] = 2;
    st.counters["goal_load_ms"] = 500;
    st.counters["goal_replace_all_ms"] = 2000;
    st.counters["goal_paste_ms"] = 3000;
}

} // namespace

BENCHMARK(BM_EditorLongScript)->ArgName("mixed")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
