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
// the naive editor in the same run (ratios `*_naive_over_ours`), and the
// whole script's layout on Qt's own document layout (`layout_ours_over_qt`,
// process CPU: every thread counts).
//
// Right after a fresh load, before the rest of the script is laid out: Ctrl+End,
// the scroll thumb dragged to the middle and to the end, Find of the last
// paragraph, and keys typed while the rest is laid out in the background (the
// time from the key's arrival to its repaint). The thumb's jump is how far it
// moves along the track when the real length replaces the estimate. The whole
// load is counted until the background work is done.
//
// Goals: keystroke < 5 ms, full repaint < 2 ms, load < 0.5 s, Replace All
// of 10,000 matches < 2 s and its undo and redo each < 2 s, 10 MB paste < 3 s
// and keys after it < 5 ms, the pause after typing (the undo snapshot)
// < 10 ms, whole layout at most Qt's (half of it the aim), Ctrl+End, a thumb
// drag and Find right after a load < 0.5 s, a key during the background work
// < 50 ms, the thumb's jump < 2 % of the track, the whole load with its
// background work < 3 s CPU, a click on the width slider's arrow < 1 s with
// the caret's paragraph where it was.
// BENCH_EDITOR_LOAD_ONLY=1 stops after the load (for profiling).
#include "bench/bench_clock.h"
#include "app/editor_prompter.h"
#include "app/program.h"
#include "app/editor_documents.h"
#include "documents/documents_session.h"
#include "editor/editor_command_table.h"
#include "editor/form1.h"
#include "editor/editor_commands.h"
#include "editor/find_commands.h"
#include "editor/undo_tracker.h"
#include "platform/richedit/paragraph_layout.h"
#include "platform/richedit/richedit.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/system/dialogs.h"
#include "platform/system/document_converter.h"
#include "platform/system/platform_services.h"
#include "platform/system/printer.h"
#include "platform/system/shell.h"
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
#include <QScrollBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kScriptLines = 32765;

using benchclock::threadSeconds;
using benchclock::wallSeconds;

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Took {
    double cpu = 0, wall = 0;
    double all = 0; // CPU of every thread of the program
};

template <class F>
Took timed(F&& f)
{
    const double c = threadSeconds(), w = wallSeconds(), a = processSeconds();
    f();
    return {threadSeconds() - c, wallSeconds() - w, processSeconds() - a};
}

void sendKey(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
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
    benchui::BenchDialogs dialogs;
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
    platform::DesktopShell shell;
    start.prepareEditor = [&](orvello::Form1& e) {
        orvello::connectPrompter(e, platform, state, session);
        orvello::connectDocuments(e, platform, state, printer, converter, documents);
        // The editor's own commands, keys and menus, as the program has them: owned by the window.
        new orvello::EditorCommands(e, platform, state, &shell);
    };

    QTimer startClicker;
    benchui::pressStartWhenShown(startClicker);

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
        double pauseWorst = 0;
        for (int place : {0, 1, 2}) {
            const int at = place == 0 ? 0 : place == 1 ? doc.lineIndex(doc.lineCount() / 2) : doc.length();
            doc.setSelStart(at);
            settle();
            // The pause after a key: the undo tracker's snapshot when its idle
            // delay has run out. The first one follows the load.
            auto pause = [&](int key, const QString& text) {
                sendKey(&box, key, text);
                settle();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return timed([&] { settle(); }).cpu;
            };
            if (place == 0)
                out["pause_first_ms"] = pause(Qt::Key_B, QStringLiteral("b")) * 1000;
            else
                pause(Qt::Key_B, QStringLiteral("b"));
            pauseWorst = std::max(pauseWorst, pause(Qt::Key_Backspace, QString()));
            pauseWorst = std::max(pauseWorst, pause(Qt::Key_C, QStringLiteral("c")));
            pause(Qt::Key_Backspace, QString());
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
        out["pause_ms"] = pauseWorst * 1000;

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

        // Replace All: the replace window's action on the editor's text, the
        // undo step it becomes, then Undo and Redo, each with its repaint.
        const auto layout = [&] { return static_cast<const platform::ParagraphLayout*>(doc.document()->documentLayout()); };
        orvello::clsUndo& undo = *e.UndoRTB();
        // Until the background layout and the pending undo snapshot are done.
        const auto idleUntilDone = [&] {
            const Took t = timed([&] {
                while (!layout()->complete() || (undo.idleTimer() && undo.idleTimer()->isActive()))
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            });
            return t;
        };
        idleUntilDone();
        const int stepsBefore = undo.getUndoCount();
        int replaced = 0;
        const Took replace = timed([&] {
            replaced = orvello::replaceAll(doc, QStringLiteral("CUE"), QStringLiteral("Cue"));
            settle();
            box.viewport()->repaint();
        });
        out["replace_all_ms"] = replace.cpu * 1000;
        out["replace_all_wall_ms"] = replace.wall * 1000;
        out["replace_all_matches"] = replaced;
        out["replace_all_snapshot_ms"] = idleUntilDone().all * 1000;
        out["replace_all_undo_steps"] = undo.getUndoCount() - stepsBefore;
        const QByteArray replacedRtf = doc.textRtf();
        for (const auto& [name, command] : {std::pair{"replace_all_undo", orvello::EditorCommand::Undo},
                                            std::pair{"replace_all_redo", orvello::EditorCommand::Redo}}) {
            const Took t = timed([&] {
                e.commands().run(command);
                settle();
                box.viewport()->repaint();
            });
            out[std::string(name) + "_ms"] = t.cpu * 1000;
            out[std::string(name) + "_wall_ms"] = t.wall * 1000;
            out[std::string(name) + "_background_ms"] = idleUntilDone().all * 1000;
        }
        out["replace_all_redo_same"] = doc.textRtf() == replacedRtf;

        // Paste 10 MB of plain text with tabs at the end through the keys.
        QString big;
        const QString line = QStringLiteral("Pasted line\tof a long script,\tnumber %1, with some words.\n");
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
        out["paste_all_cpu_ms"] = paste.all * 1000;
        out["paste_MB"] = big.size() / 1e6;

        // Keys after the paste: in the pasted text and at the top.
        {
            double sum = 0;
            int n = 0;
            for (int at : {doc.length() - 100, 0}) {
                doc.setSelStart(at);
                settle();
                for (int k = 0; k < 2 * keys; ++k, ++n) {
                    sum += timed([&] {
                        if (k < keys)
                            sendKey(&box, Qt::Key_A, QStringLiteral("a"));
                        else
                            sendKey(&box, Qt::Key_Backspace, QString());
                        settle();
                    }).cpu;
                }
            }
            out["key_after_paste_ms"] = sum / n * 1000;
        }
        idleUntilDone();

        // Right after a load: the editor emptied, the script opened again, and
        // at once one action, before the rest is laid out.
        const auto reload = [&] {
            doc.clear();
            idleUntilDone();
            return timed([&] {
                e.commands().run(orvello::EditorCommand::LoadText);
                box.viewport()->repaint();
                // The view learns the script's estimated height on the load's way back to the event loop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            });
        };
        {
            // The whole load with its background work (the rest of the
            // layout, the undo snapshot), every thread counted.
            const Took load = reload();
            const Took rest = idleUntilDone();
            out["load_total_cpu_ms"] = (load.all + rest.all) * 1000;
            out["load_background_cpu_ms"] = rest.all * 1000;
        }
        {
            reload();
            const Took t = timed([&] {
                sendKey(&box, Qt::Key_End, QString(), Qt::ControlModifier);
                box.viewport()->repaint();
            });
            out["ctrl_end_wall_ms"] = t.wall * 1000;
            out["ctrl_end_cpu_ms"] = t.all * 1000;
        }
        QScrollBar* bar = box.verticalScrollBar();
        for (const auto& [name, part] : {std::pair{"thumb_middle", 0.5}, std::pair{"thumb_end", 1.0}}) {
            reload();
            const Took t = timed([&] {
                bar->setValue(int(bar->maximum() * part));
                box.viewport()->repaint();
            });
            out[std::string(name) + "_wall_ms"] = t.wall * 1000;
            const double before = double(bar->value()) / std::max(1, bar->maximum());
            idleUntilDone();
            settle();
            const double after = double(bar->value()) / std::max(1, bar->maximum());
            out[std::string(name) + "_jump_pct"] = std::abs(after - before) * 100;
        }
        {
            QTextBlock last = doc.document()->lastBlock();
            while (last.isValid() && last.text().size() < 20)
                last = last.previous();
            const QString phrase = last.text();
            const int where = last.position();
            reload();
            bool found = false;
            const Took t = timed([&] {
                found = orvello::findFirst(doc, phrase);
                box.viewport()->repaint();
            });
            out["find_last_wall_ms"] = t.wall * 1000;
            out["find_last_found"] = found && doc.selStart() == where;
        }
        {
            // Keys posted while the rest is laid out: from the key's arrival
            // to its repaint.
            reload();
            doc.setSelStart(0);
            std::vector<double> waits;
            int during = 0;
            for (int k = 0; k < 12; ++k) {
                during += !layout()->complete();
                const int before = doc.length();
                const double t0 = wallSeconds();
                QApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
                while (doc.length() == before)
                    QApplication::processEvents();
                box.viewport()->repaint();
                waits.push_back(wallSeconds() - t0);
                const double pause = wallSeconds();
                while (wallSeconds() - pause < 0.02)
                    QApplication::processEvents();
            }
            std::sort(waits.begin(), waits.end());
            out["key_background_worst_ms"] = waits.back() * 1000;
            out["key_background_median_ms"] = waits[waits.size() / 2] * 1000;
            out["key_background_keys_during"] = during;
            idleUntilDone();
        }
        {
            // A click on the width slider's arrow with the caret mid-script:
            // its re-wrap, and where the caret's paragraph stands after it.
            doc.setSelStart(doc.document()->findBlockByNumber(doc.document()->blockCount() / 2).position());
            settle();
            box.viewport()->repaint();
            const int y0 = box.posFromChar(doc.selStart()).y();
            const Took t = timed([&] {
                e.Hscroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                box.viewport()->repaint();
            });
            out["width_click_wall_ms"] = t.wall * 1000;
            out["width_click_cpu_ms"] = t.all * 1000;
            out["width_caret_moved_px"] = box.posFromChar(doc.selStart()).y() - y0;
            out["width_background_cpu_ms"] = idleUntilDone().all * 1000;

            // The whole script laid out again at another width, against Qt's
            // own document layout of the same document at that width.
            const Took ours = timed([&] {
                e.Hscroll1->triggerAction(QAbstractSlider::SliderSingleStepSub);
                doc.lineCount();
            });
            std::unique_ptr<QTextDocument> copy(doc.document()->clone());
            copy->setDocumentMargin(doc.document()->documentMargin());
            copy->setPageSize(doc.document()->pageSize());
            const Took qt = timed([&] { copy->documentLayout()->documentSize(); });
            out["layout_ours_cpu_ms"] = ours.all * 1000;
            out["layout_ours_wall_ms"] = ours.wall * 1000;
            out["layout_qt_cpu_ms"] = qt.all * 1000;
            out["layout_ours_over_qt"] = ours.all / qt.all;
            idleUntilDone();
        }
        state.editor.ScriptDirty = 0; // leave without the save question
        return 0;
    };
    orvello::runProgram(platform, state, start);
    return out;
}

// Runs the program with the script in a file the open dialog chooses and
// body in the editor window.
void withProgram(const QByteArray& rtf, const std::function<void(orvello::Form1&)>& body,
                 const QString& fileName = QStringLiteral("script.rtf"))
{
    QTemporaryDir dir;
    const QString script = dir.path() + "/" + fileName;
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(rtf);
    }
    orvello::Settings s;
    orvello::setDefaultSettings(s, {768, dir.path() + "/"}, 26);
    s.IgnoreTwoDisplayNotice = 1;
    orvello::saveSettings(dir.path() + "/" + orvello::SettingsFileName, s);

    platform::SystemPlatform system(QStringLiteral("orvellolite-bench-editor"));
    platform::Platform& real = system.platform();
    benchui::BenchDialogs dialogs;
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
    platform::DesktopShell shell;
    start.prepareEditor = [&](orvello::Form1& e) {
        orvello::connectPrompter(e, platform, state, session);
        orvello::connectDocuments(e, platform, state, printer, converter, documents);
        new orvello::EditorCommands(e, platform, state, &shell);
    };
    QTimer startClicker;
    benchui::pressStartWhenShown(startClicker);
    start.runEditor = [&](orvello::Form1& e) {
        settle();
        body(e);
        state.editor.ScriptDirty = 0; // leave without the save question
        return 0;
    };
    orvello::runProgram(platform, state, start);
}

// A script of about 50 MB in several fonts and sizes: keys typed at its top,
// while the rest is laid out right after the load and once it is, and the
// pause after them and after a new paragraph. Goal: a key < 20 ms.
void BM_EditorHugeScript(benchmark::State& st)
{
    Figures out;
    for (auto _ : st) {
        const QByteArray rtf = benchscripts::mixedScript(int(st.range(0)));
        out["script_MB"] = rtf.size() / 1e6;
        withProgram(rtf, [&](orvello::Form1& e) {
            platform::RichEdit& box = *e.rtb1;
            platform::RichText& doc = box.doc();
            const auto layout = [&] { return static_cast<const platform::ParagraphLayout*>(doc.document()->documentLayout()); };
            const Took load = timed([&] {
                e.commands().run(orvello::EditorCommand::LoadText);
                box.viewport()->repaint();
            });
            out["load_ms"] = load.cpu * 1000;
            out["load_wall_ms"] = load.wall * 1000;
            out["paragraphs"] = doc.paragraphCount();
            box.setFocus();
            doc.setSelStart(0);
            settle();
            auto keys = [&](const char* name) {
                const int n = 20;
                double sum = 0, worst = 0;
                for (int k = 0; k < 2 * n; ++k) {
                    const double t = timed([&] {
                        if (k < n)
                            sendKey(&box, Qt::Key_A, QStringLiteral("a"));
                        else
                            sendKey(&box, Qt::Key_Backspace, QString());
                        settle();
                    }).cpu;
                    sum += t;
                    worst = std::max(worst, t);
                }
                out[std::string(name) + "_ms"] = sum / (2 * n) * 1000;
                out[std::string(name) + "_worst_ms"] = worst * 1000;
            };
            keys("key_top_while_laid_out");
            const Took rest = timed([&] {
                while (!layout()->complete())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            });
            out["background_cpu_ms"] = rest.all * 1000;
            out["background_wall_ms"] = rest.wall * 1000;
            keys("key_top");
            sendKey(&box, Qt::Key_B, QStringLiteral("b"));
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            out["pause_ms"] = timed([&] { settle(); }).cpu * 1000;
            // A new paragraph at the top: its snapshot moves the record of every paragraph after it.
            sendKey(&box, Qt::Key_Return, QStringLiteral("\r"));
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            out["pause_enter_ms"] = timed([&] { settle(); }).cpu * 1000;
        });
    }
    for (const auto& [name, value] : out)
        st.counters[name] = value;
    st.counters["goal_key_top_ms"] = 20;
    st.counters["goal_pause_ms"] = 10;
}

// The resident set now and at its peak since resetPeak, in bytes.
struct Resident {
    double now = 0, peak = 0;
};

Resident resident()
{
    Resident r;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
                r.now = kb * 1024.0;
            else if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                r.peak = kb * 1024.0;
        }
        std::fclose(f);
    }
    return r;
}

void resetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// What a load costs in memory, as the user's machine holds it: the
// resident set before File > Open, its peak through the load, the layout of
// the rest in the background and the undo step of the load, and what stays
// once they are done, over the file's size; the heap each step kept beside
// them, what the undo tracker holds, and what Qt's own document of the
// script takes (a copy of it measured). Argument 0: the 32,765-paragraph script in several fonts (RTF);
// 1: plain text of BENCH_MEMORY_TEXT_MB megabytes (16 unless set), lines of
// 3 to 40 common words. Goal: a small multiple of the file (4x).
void BM_EditorLoadMemory(benchmark::State& st)
{
    Figures out;
    const bool plain = st.range(0) == 1;
    for (auto _ : st) {
        const int mb = qEnvironmentVariableIsSet("BENCH_MEMORY_TEXT_MB") ? qEnvironmentVariableIntValue("BENCH_MEMORY_TEXT_MB") : 16;
        const QByteArray file = plain ? benchscripts::plainScript(qint64(mb) * 1000 * 1000) : benchscripts::mixedScript(kScriptLines);
        const double size = double(file.size());
        out["file_MB"] = size / 1e6;
        withProgram(
            file,
            [&](orvello::Form1& e) {
                platform::RichEdit& box = *e.rtb1;
                platform::RichText& doc = box.doc();
                const auto layout = [&] { return static_cast<const platform::ParagraphLayout*>(doc.document()->documentLayout()); };
                settle();
                // What making the script freed goes back first: the figures are the load's.
                malloc_trim(0);
                const Resident before = resident();
                const double heap0 = heapBytes();
                resetPeak();
                e.commands().run(orvello::EditorCommand::LoadText);
                box.viewport()->repaint();
                const double heap1 = heapBytes();
                while (!layout()->complete())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                // The undo step of the load is taken once the editor has been idle a while.
                const std::int32_t steps = e.UndoRTB() ? e.UndoRTB()->getUndoCount() : 0;
                for (int k = 0; k < 100 && e.UndoRTB() && e.UndoRTB()->getUndoCount() == steps; ++k) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    settle();
                }
                settle();
                const double heap3 = heapBytes();
                const Resident after = resident();
                out["paragraphs"] = doc.paragraphCount();
                out["display_lines"] = doc.lineCount();
                out["rss_before_MB"] = before.now / 1e6;
                out["rss_peak_MB"] = after.peak / 1e6;
                out["rss_after_MB"] = after.now / 1e6;
                out["peak_over_file"] = (after.peak - before.now) / size;
                out["steady_over_file"] = (after.now - before.now) / size;
                out["heap_load_MB"] = (heap1 - heap0) / 1e6;
                // The undo step of the load is mostly taken while the rest is laid out.
                out["heap_layout_undo_MB"] = (heap3 - heap1) / 1e6;
                out["heap_bytes_per_paragraph"] = (heap3 - heap0) / std::max(1, doc.paragraphCount());
                out["heap_over_file"] = (heap3 - heap0) / size;
                // Of that, the undo tracker's record of the box and its steps (the load is one).
                if (const orvello::clsUndo* undo = e.UndoRTB()) {
                    const auto held = double(undo->heldBytes());
                    out["undo_bytes_per_paragraph"] = held / std::max(1, doc.paragraphCount());
                    out["undo_over_file"] = held / size;
                }
                if (!plain) {
                    // Every paragraph shown once, as scrolling through the script shows them.
                    const double shown = heapBytes();
                    QAbstractTextDocumentLayout* l = doc.document()->documentLayout();
                    for (QTextBlock b = doc.document()->begin(); b.isValid(); b = b.next())
                        l->blockBoundingRect(b);
                    out["heap_scrolled_through_MB"] = (heapBytes() - shown) / 1e6;
                }
                // Of that, Qt's own document (its blocks, fragments and text), measured on a copy of it.
                const double plainHeap = heapBytes();
                {
                    std::unique_ptr<QTextDocument> copy(doc.document()->clone());
                    out["qt_document_over_file"] = (heapBytes() - plainHeap) / size;
                }
            },
            plain ? QStringLiteral("script.txt") : QStringLiteral("script.rtf"));
    }
    for (const auto& [name, value] : out)
        st.counters[name] = value;
    st.counters["goal_peak_over_file"] = 4;
    st.counters["goal_steady_over_file"] = 4;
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
    st.counters["goal_replace_all_undo_ms"] = 2000;
    st.counters["goal_replace_all_redo_ms"] = 2000;
    st.counters["goal_paste_ms"] = 3000;
    st.counters["goal_key_after_paste_ms"] = 5;
    st.counters["goal_pause_ms"] = 10;
    st.counters["goal_layout_ours_over_qt"] = 0.5;
    st.counters["goal_ctrl_end_wall_ms"] = 500;
    st.counters["goal_thumb_wall_ms"] = 500;
    st.counters["goal_find_last_wall_ms"] = 500;
    st.counters["goal_key_background_worst_ms"] = 50;
    st.counters["goal_thumb_jump_pct"] = 2;
    st.counters["goal_load_total_cpu_ms"] = 3000;
    st.counters["goal_width_click_wall_ms"] = 1000;
    st.counters["goal_width_caret_moved_px"] = 0;
}

} // namespace

BENCHMARK(BM_EditorLoadMemory)->ArgName("plain")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorLongScript)->ArgName("mixed")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
// 490,000 paragraphs: about 50 MB of RTF.
BENCHMARK(BM_EditorHugeScript)->ArgName("paragraphs")->Arg(490000)->Iterations(1)->Unit(benchmark::kMillisecond);
