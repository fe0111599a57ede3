// The editor on a long script, as a user waits for it: the whole program on
// the real (offscreen) platform with its defaults (white Arial on black), a
// 32,765-line RTF script (one font, and several fonts and sizes: see
// bench_scripts.h) opened through File > Open, keys typed into the
// visible box with its repaint, a full repaint, Replace All and a 10 MB
// paste (F1 has a benchmark of its own, bench_prompter_start). Figures are
// thread CPU (the window's thread does the work the user waits for; on a
// shared machine wall time mostly measures the others) with wall time beside
// them, and process CPU (every thread) where other threads work too.
//
// Keystrokes at the top, the full repaint and the layout are also timed on
// the naive editor in the same run (ratios `*_naive_over_ours`), and the
// whole script's layout on Qt's own document layout (`layout_ours_over_qt`,
// process CPU: every thread counts).
//
// What happens right after a load (BM_EditorAfterLoad) is measured in fresh
// processes, as a user meets it, with no font of the script made yet on any
// thread: see "Right after a load" below.
//
// Goals: keystroke < 5 ms, full repaint < 2 ms, load < 0.5 s, Replace All
// of 10,000 matches < 2 s and its undo and redo each < 2 s, 10 MB paste < 3 s
// and keys after it < 5 ms, the pause after typing (the undo snapshot)
// < 10 ms, whole layout at most Qt's (half of it the aim).
// BENCH_EDITOR_LOAD_ONLY=1 stops after the load (for profiling).
#include "bench/bench_clock.h"
#include "bench/bench_goals.h"
#include "bench/bench_load.h"
#include "app/program_wiring.h"
#include "editor/editor_command_table.h"
#include "editor/form1.h"
#include "editor/editor_commands.h"
#include "editor/find_commands.h"
#include "editor/undo_tracker.h"
#include "platform/richedit/paragraph_layout.h"
#include "platform/richedit/richedit.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/system/dialogs.h"
#include "platform/system/platform_services.h"
#include "startup/form2.h"
#include "shared_state/settings_file.h"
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
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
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

// Whether the undo tracker has a snapshot still to take: its idle countdown
// runs, or (where the tracker copies a big change between events) that copy.
// Built against an older tree too, for BENCH_EDITOR_BASELINE.
template <class Undo>
bool snapshotPending(const Undo& undo)
{
    if constexpr (requires { undo.snapshotPending(); })
        return undo.snapshotPending();
    else
        return undo.idleTimer() && undo.idleTimer()->isActive();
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

    orvello::DesktopServices desktop(QStringLiteral("orvellolite-bench-editor"));
    platform::Platform& real = desktop.system.platform();
    benchui::BenchDialogs dialogs;
    dialogs.openPath = script;
    platform::Platform platform{real.clock, real.eventPump, real.screens, real.cursor,
                                real.joystick, real.singleInstance, dialogs, real.clipboard};
    orvello::AppState state;
    // The editor with its own commands, keys and menus, as the program has them.
    orvello::ProgramWiring program({platform, desktop.printer, desktop.converter, &desktop.shell}, state);
    orvello::ProgramStart start;
    start.paths = {dir.path(), dir.path() + "/config"};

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
                while (!layout()->complete() || snapshotPending(undo))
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

        {
            // The whole script (without the paste) laid out again at another
            // width, against Qt's own document layout of the same document at
            // that width.
            doc.clear();
            e.commands().run(orvello::EditorCommand::LoadText);
            idleUntilDone();
            const Took ours = timed([&] {
                e.Hscroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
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
    program.run(std::move(start));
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

    orvello::DesktopServices desktop(QStringLiteral("orvellolite-bench-editor"));
    platform::Platform& real = desktop.system.platform();
    benchui::BenchDialogs dialogs;
    dialogs.openPath = script;
    platform::Platform platform{real.clock, real.eventPump, real.screens, real.cursor,
                                real.joystick, real.singleInstance, dialogs, real.clipboard};
    orvello::AppState state;
    orvello::ProgramWiring program({platform, desktop.printer, desktop.converter, &desktop.shell}, state);
    orvello::ProgramStart start;
    start.paths = {dir.path(), dir.path() + "/config"};
    QTimer startClicker;
    benchui::pressStartWhenShown(startClicker);
    start.runEditor = [&](orvello::Form1& e) {
        settle();
        body(e);
        state.editor.ScriptDirty = 0; // leave without the save question
        return 0;
    };
    program.run(std::move(start));
}

// --- Right after a load, in a fresh process ---------------------------------
//
// What a user meets on opening a script: a program just started, none of the
// script's fonts made yet on any thread. Each case runs in a process of its
// own: this benchmark started again with BENCH_EDITOR_CASE naming the case,
// the script in BENCH_EDITOR_SCRIPT and a file for its figures in
// BENCH_EDITOR_CASE_OUT. With BENCH_EDITOR_BASELINE naming another build's
// bench_editor (this benchmark built in another tree, the previous round's
// say), every case runs in both, in turns, and the figures come side by side
// with their ratio old / new.

constexpr const char* kCaseVariable = "BENCH_EDITOR_CASE";

// The cases, each measured in a process of its own. The width clicks happen
// once the load is done, with the caret at the top, the middle or the end,
// quiet and with half the cores busy, and with the caret in a long paragraph
// in the middle, once the load is done and during its background layout;
// Page Up with the caret there too. Cases named huge_ run on a
// 327,650-paragraph script of the same kind: the first key 100, 400 or
// 800 ms after the text shows (pressed on another thread, as a user presses
// it), keys during its background layout, a narrowing click on the width
// track after Ctrl+End and then Page Up, Page Up a few seconds after a drag
// of the thumb, and Page Down after Ctrl+End while the rest is laid out.
const char* const kFreshCases[] = {"open",
                                   "ctrl_end",
                                   "thumb_middle",
                                   "thumb_end",
                                   "find_last",
                                   "keys",
                                   "width_top",
                                   "width_middle",
                                   "width_end",
                                   "width_top_busy",
                                   "width_middle_busy",
                                   "width_end_busy",
                                   "width_long_middle",
                                   "width_long_middle_during",
                                   "page_up_long_middle",
                                   "page_up_long_middle_during",
                                   "huge_first_key_100",
                                   "huge_first_key_400",
                                   "huge_first_key_800",
                                   "huge_keys",
                                   "huge_width_end",
                                   "huge_page_up_thumb",
                                   "huge_page_down_end"};
constexpr int kHugeScriptLines = 327650;

bool isHugeCase(const char* name)
{
    return std::string(name).rfind("huge_", 0) == 0;
}

// The longest the window's thread went without serving its events: a timer
// that fires every few milliseconds, and the longest gap between its firings.
class StallProbe {
public:
    StallProbe()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = wallSeconds();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        last_ = wallSeconds();
        timer_.start();
    }
    double worstMs() const { return std::max(worst_, wallSeconds() - last_) * 1000; }

private:
    QTimer timer_;
    double last_ = 0, worst_ = 0;
};

// A place two thirds into the longest paragraph near paragraph `near`.
int inLongParagraph(const platform::RichText& doc, int near)
{
    QTextBlock best = doc.document()->findBlockByNumber(near);
    QTextBlock b = best;
    for (int k = 0; k < 200 && b.isValid(); ++k, b = b.next())
        if (b.length() > best.length())
            best = b;
    return best.position() + best.length() * 2 / 3;
}

// The paragraphs shown at the top and at the bottom of the view: a
// paragraph's place, when it is not shown, is only an estimate.
std::pair<int, int> shownParagraphs(const platform::RichEdit& box)
{
    const platform::RichText& doc = box.doc();
    const double z = box.transform().m22();
    const double top = box.verticalScrollBar()->value() / z;
    const double bottom = top + (box.viewport()->height() - 1) / z;
    return {doc.document()->findBlock(doc.lineStartAtY(top)).blockNumber(),
            doc.document()->findBlock(doc.lineStartAtY(bottom)).blockNumber()};
}

// Whether the caret is shown: its paragraph among those in view, and its line within it.
bool caretShown(const platform::RichEdit& box)
{
    const auto [top, bottom] = shownParagraphs(box);
    const int paragraph = box.doc().document()->findBlock(box.doc().selStart()).blockNumber();
    const int y = box.posFromChar(box.doc().selStart()).y();
    return paragraph >= top && paragraph <= bottom && y >= 0 && y < box.viewport()->height();
}

// Serves the event loop for a while, as a user's pause does.
void pumpFor(double seconds)
{
    const double until = wallSeconds() + seconds;
    while (wallSeconds() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Serves the event loop until `done`, and how far y strays from y0 meanwhile.
int worstDrift(const std::function<int()>& y, int y0, const std::function<bool()>& done)
{
    int worst = std::abs(y() - y0);
    while (!done()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worst = std::max(worst, std::abs(y() - y0));
    }
    return worst;
}

// Page Up, timed, a few times over: each time the paragraph at the view's
// top must come to its bottom (or the one above it, when it began at the
// top). The worst of them: how many paragraphs the view missed by, the
// time, and whether the caret showed every time.
void pageUps(platform::RichEdit& box, Figures& out, int times)
{
    double worstWall = 0;
    int worstError = 0;
    bool shown = true;
    for (int k = 0; k < times; ++k) {
        const int top = shownParagraphs(box).first;
        const Took t = timed([&] {
            sendKey(&box, Qt::Key_PageUp, QString());
            box.viewport()->repaint();
        });
        worstWall = std::max(worstWall, t.wall);
        shown = shown && caretShown(box);
        const int bottom = shownParagraphs(box).second;
        worstError = std::max(worstError, bottom == top || bottom == top - 1 ? 0 : std::abs(bottom - top));
    }
    out["page_up_wall_ms"] = worstWall * 1000;
    out["page_error_paragraphs"] = worstError;
    out["caret_shown"] = shown;
}

Figures runFreshCase(const std::string& name, const QByteArray& rtf)
{
    Figures out;
    withProgram(rtf, [&](orvello::Form1& e) {
        platform::RichEdit& box = *e.rtb1;
        platform::RichText& doc = box.doc();
        const auto layout = [&] { return static_cast<const platform::ParagraphLayout*>(doc.document()->documentLayout()); };
        // Until the rest of the layout and the undo snapshot of the load are done.
        const auto idleUntilDone = [&] {
            return timed([&] {
                orvello::clsUndo* undo = e.UndoRTB();
                while (!layout()->complete() || (undo && snapshotPending(*undo)))
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            });
        };
        box.setFocus();
        settle();
        // The text shows: the file read, into the editor, and its first paint.
        const Took show = timed([&] {
            e.commands().run(orvello::EditorCommand::LoadText);
            box.viewport()->repaint();
            // The view learns the script's estimated height on the load's way back to the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        });
        out["show_wall_ms"] = show.wall * 1000;
        out["show_cpu_ms"] = show.cpu * 1000;
        out["show_waiting_pct"] = 100 * (show.wall - show.cpu) / show.wall;
        QScrollBar* bar = box.verticalScrollBar();
        const auto caretY = [&] { return box.posFromChar(doc.selStart()).y(); };

        if (name == "open") {
            // The whole load with its background work (the rest of the layout, the undo snapshot).
            const StallProbe stalls;
            const Took rest = idleUntilDone();
            out["stall_worst_ms"] = stalls.worstMs();
            out["load_wall_ms"] = (show.wall + rest.wall) * 1000;
            out["load_cpu_ms"] = (show.all + rest.all) * 1000;
            out["load_window_cpu_ms"] = (show.cpu + rest.cpu) * 1000;
        } else if (name == "ctrl_end") {
            const Took t = timed([&] {
                sendKey(&box, Qt::Key_End, QString(), Qt::ControlModifier);
                box.viewport()->repaint();
            });
            out["wall_ms"] = t.wall * 1000;
            out["cpu_ms"] = t.all * 1000;
            const int y = caretY();
            out["caret_in_view"] = y >= 0 && y < box.viewport()->height();
            // A key typed there and the rest laid out meanwhile: the undo
            // snapshot after the key counts the lines above the view.
            const StallProbe stalls;
            sendKey(&box, Qt::Key_A, QStringLiteral("a"));
            idleUntilDone();
            out["stall_worst_ms"] = stalls.worstMs();
            sendKey(&box, Qt::Key_Backspace, QString());
            idleUntilDone();
            settle();
            out["caret_moved_later_px"] = caretY() - y;
        } else if (name == "thumb_middle" || name == "thumb_end") {
            const double part = name == "thumb_end" ? 1.0 : 0.5;
            const Took t = timed([&] {
                bar->setValue(int(bar->maximum() * part));
                box.viewport()->repaint();
            });
            out["wall_ms"] = t.wall * 1000;
            // How far the thumb moves along the track when the real length replaces the estimate.
            const double before = double(bar->value()) / std::max(1, bar->maximum());
            idleUntilDone();
            settle();
            const double after = double(bar->value()) / std::max(1, bar->maximum());
            out["jump_pct"] = std::abs(after - before) * 100;
        } else if (name == "find_last") {
            QTextBlock last = doc.document()->lastBlock();
            while (last.isValid() && last.text().size() < 20)
                last = last.previous();
            const QString phrase = last.text();
            const int where = last.position();
            bool found = false;
            const Took t = timed([&] {
                found = orvello::findFirst(doc, phrase);
                box.viewport()->repaint();
            });
            out["wall_ms"] = t.wall * 1000;
            out["found"] = found && doc.selStart() == where;
        } else if (name == "keys" || name == "huge_keys") {
            // Keys posted while the rest is laid out: from the key's arrival to its repaint.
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
            out["worst_ms"] = waits.back() * 1000;
            out["median_ms"] = waits[waits.size() / 2] * 1000;
            out["during"] = during;
        } else if (name == "width_long_middle" || name == "width_long_middle_during") {
            // A click on the width slider's arrow with the caret in a long
            // paragraph in the middle, low in the view: where its line stands,
            // then and at every step of the layout that follows.
            if (name == "width_long_middle")
                idleUntilDone();
            doc.setSelStart(inLongParagraph(doc, doc.document()->blockCount() / 2));
            settle();
            box.viewport()->repaint();
            const int y0 = caretY();
            out["caret_in_view_before"] = y0 >= 0 && y0 < box.viewport()->height();
            const Took t = timed([&] {
                e.Hscroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                box.viewport()->repaint();
            });
            out["wall_ms"] = t.wall * 1000;
            out["cpu_ms"] = t.all * 1000;
            out["caret_moved_px"] = std::abs(caretY() - y0);
            out["caret_shown"] = caretShown(box);
            out["caret_moved_later_px"] = worstDrift(caretY, y0, [&] { return layout()->complete(); });
        } else if (name == "page_up_long_middle" || name == "page_up_long_middle_during") {
            // Page Up with the caret in a long paragraph in the middle: the
            // view goes up one page, the text at its top one page down.
            if (name == "page_up_long_middle")
                idleUntilDone();
            doc.setSelStart(inLongParagraph(doc, doc.document()->blockCount() / 2));
            bar->setValue(bar->value() + box.viewport()->height() / 2); // the caret in the middle of the view
            settle();
            box.viewport()->repaint();
            if (name == "page_up_long_middle_during")
                pumpFor(1.0); // the sample and a few batches measured meanwhile
            pageUps(box, out, 5);
        } else if (name.rfind("huge_first_key", 0) == 0) {
            // The first key, pressed a while after the text shows (the time
            // in the case's name) while the program goes on with what follows
            // a load: from the key's arrival to its repaint.
            const double delay = std::stoi(name.substr(name.rfind('_') + 1)) / 1000.0;
            const int before = doc.length();
            std::atomic<double> sent{0};
            std::thread typist([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(delay));
                sent = wallSeconds();
                QApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
            });
            while (doc.length() == before)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            box.viewport()->repaint();
            out["wall_ms"] = (wallSeconds() - sent) * 1000;
            typist.join();
        } else if (name == "huge_width_end") {
            // Ctrl+End right after the load, then a narrowing click on the
            // width slider's track: the caret's line stays where it was.
            sendKey(&box, Qt::Key_End, QString(), Qt::ControlModifier);
            box.viewport()->repaint();
            pumpFor(1.0); // the sample and a few batches measured meanwhile
            const int y0 = caretY();
            const Took t = timed([&] {
                e.Hscroll1->triggerAction(QAbstractSlider::SliderPageStepAdd);
                box.viewport()->repaint();
            });
            out["wall_ms"] = t.wall * 1000;
            out["caret_moved_px"] = std::abs(caretY() - y0);
            out["caret_shown_at_once"] = caretShown(box);
            // How far the paragraphs shown are from the caret's.
            const auto [top, bottom] = shownParagraphs(box);
            const int caret = doc.document()->lastBlock().blockNumber();
            out["shown_paragraphs_from_caret"] = caret < top ? top - caret : caret > bottom ? caret - bottom : 0;
            pumpFor(2.0);
            out["caret_moved_later_px"] = std::abs(caretY() - y0);
            out["caret_shown_later"] = caretShown(box);
            pageUps(box, out, 5);
        } else if (name == "huge_page_up_thumb") {
            // A drag of the thumb to the middle right after the load, a click
            // in the text there, and Page Up a few seconds later.
            bar->setValue(bar->maximum() / 2);
            box.viewport()->repaint();
            benchui::click(box.viewport());
            settle();
            pumpFor(3.0);
            out["caret_shown_before"] = caretShown(box);
            pageUps(box, out, 5);
        } else if (name == "huge_page_down_end") {
            // Ctrl+End right after the load, then every 100 ms while the rest
            // is laid out: how far the scroll range reaches past the end of
            // the text, and how much of the view Page Down leaves blank, in
            // screens (0: the end at the bottom).
            sendKey(&box, Qt::Key_End, QString(), Qt::ControlModifier);
            box.viewport()->repaint();
            double range = 0, blank = 0;
            const double started = wallSeconds();
            const double vh = box.viewport()->height();
            // The text's end in the view.
            const auto end = [&] {
                const QRectF last = doc.document()->documentLayout()->blockBoundingRect(doc.document()->lastBlock());
                return last.bottom() * doc.zoom() - bar->value();
            };
            do {
                range = std::max(range, (bar->maximum() - bar->value() + vh - end()) / vh);
                sendKey(&box, Qt::Key_PageDown, QString());
                box.viewport()->repaint();
                blank = std::max(blank, (vh - end()) / vh);
                pumpFor(0.1);
            } while (!layout()->complete() && wallSeconds() - started < 120);
            out["range_past_end_screens_worst"] = std::max(0.0, range);
            out["blank_screens_worst"] = std::max(0.0, blank);
        } else if (name.rfind("width_", 0) == 0) {
            // A click on the width slider's arrow once the load is done: the
            // re-wrap until the screen shows it, and where the caret's line
            // stands, then and once the rest is laid out again.
            idleUntilDone();
            const bool busy = name.find("_busy") != std::string::npos;
            const int n = doc.document()->blockCount();
            const int at = name.rfind("width_top", 0) == 0      ? 0
                : name.rfind("width_middle", 0) == 0 ? doc.document()->findBlockByNumber(n / 2).position()
                                                     : doc.length();
            doc.setSelStart(at);
            settle();
            box.viewport()->repaint();
            const int y0 = caretY();
            Took t;
            {
                benchload::BackgroundLoad load(busy);
                if (busy)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                t = timed([&] {
                    e.Hscroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                    box.viewport()->repaint();
                });
            }
            out["wall_ms"] = t.wall * 1000;
            out["cpu_ms"] = t.all * 1000;
            out["caret_moved_px"] = caretY() - y0;
            const Took rest = idleUntilDone();
            settle();
            out["background_cpu_ms"] = rest.all * 1000;
            out["caret_moved_later_px"] = caretY() - y0;
        }
    });
    return out;
}

// In a child process: the case BENCH_EDITOR_CASE names, its figures written out.
void BM_EditorFreshCase(benchmark::State& st)
{
    Figures f;
    for (auto _ : st) {
        QFile in(qEnvironmentVariable("BENCH_EDITOR_SCRIPT"));
        if (!in.open(QIODevice::ReadOnly)) {
            st.SkipWithError("no script");
            return;
        }
        f = runFreshCase(qgetenv(kCaseVariable).toStdString(), in.readAll());
    }
    QFile out(qEnvironmentVariable("BENCH_EDITOR_CASE_OUT"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Text))
        for (const auto& [name, value] : f)
            out.write(QByteArray::fromStdString(name) + '=' + QByteArray::number(value, 'g', 10) + '\n');
}

[[maybe_unused]] const bool kChildRegistered =
    qEnvironmentVariableIsSet(kCaseVariable)
    && benchmark::RegisterBenchmark("BM_EditorFreshCase", BM_EditorFreshCase)->Iterations(1) != nullptr;

// Runs one case in a fresh process of exe; no figures when it failed.
Figures runFresh(const QString& exe, const char* name, const QString& script)
{
    QTemporaryFile results;
    if (!results.open())
        return {};
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCaseVariable), QString::fromLatin1(name));
    env.insert(QStringLiteral("BENCH_EDITOR_SCRIPT"), script);
    env.insert(QStringLiteral("BENCH_EDITOR_CASE_OUT"), results.fileName());
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(exe, {QStringLiteral("--benchmark_filter=^BM_EditorFreshCase/")});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s: the case %s failed\n", qPrintable(exe), name);
        return {};
    }
    Figures f;
    for (const QByteArray& line : results.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            f[line.left(eq).toStdString()] = line.mid(eq + 1).toDouble();
    }
    return f;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toStdString() : std::string("?");
}

// The cases right after a load of the 32,765-paragraph script in several
// fonts, each the median of BENCH_EDITOR_REPEAT fresh processes (3 unless
// set), printed as a table (with the baseline's and old / new when
// BENCH_EDITOR_BASELINE is set) and as counters; BENCH_EDITOR_CASES picks
// some of the cases. Goals: the text shows in
// < 0.8 s and at least as soon as the previous round's build, the window's
// thread mostly busy meanwhile, the whole load < 3 s CPU, Ctrl+End, a drag
// of the thumb and Find of the last paragraph < 0.5 s, the thumb's jump
// < 2 % of the track, a key during the background work < 50 ms, a width
// click < 1 s with the caret anywhere, with the caret's line where it was
// then and while the rest is laid out, Page Up moving the view by one page
// exactly, the first key on the 327,650-paragraph script < 0.2 s, and no
// blank screen past its end.
void BM_EditorAfterLoad(benchmark::State& st)
{
    using Runs = std::map<std::string, std::map<std::string, std::vector<double>>>; // case, figure, runs
    Runs ours, old;
    const QString self = QCoreApplication::applicationFilePath();
    const QString baseline = qEnvironmentVariable("BENCH_EDITOR_BASELINE");
    const int repeats = qEnvironmentVariableIsSet("BENCH_EDITOR_REPEAT") ? qEnvironmentVariableIntValue("BENCH_EDITOR_REPEAT") : 3;
    const std::string loadBefore = loadAverage();
    // BENCH_EDITOR_CASES=open,ctrl_end runs only those.
    const QStringList only = qEnvironmentVariable("BENCH_EDITOR_CASES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto chosen = [&](const char* name) { return only.isEmpty() || only.contains(QString::fromLatin1(name)); };
    for (auto _ : st) {
        QTemporaryDir dir;
        const QString script = dir.path() + "/script.rtf";
        const QString hugeScript = dir.path() + "/huge.rtf";
        {
            QFile f(script);
            f.open(QIODevice::WriteOnly);
            f.write(benchscripts::mixedScript(kScriptLines));
        }
        if (std::any_of(std::begin(kFreshCases), std::end(kFreshCases), [&](const char* c) { return chosen(c) && isHugeCase(c); })) {
            QFile f(hugeScript);
            f.open(QIODevice::WriteOnly);
            f.write(benchscripts::mixedScript(kHugeScriptLines));
        }
        for (int r = 0; r < repeats; ++r) {
            for (const char* name : kFreshCases) {
                if (!chosen(name))
                    continue;
                // In turns, so a stretch of a busier machine falls on both.
                const bool oldFirst = !baseline.isEmpty() && r % 2 == 1;
                for (int k = 0; k < (baseline.isEmpty() ? 1 : 2); ++k) {
                    const bool isOld = (k == 0) == oldFirst;
                    for (const auto& [figure, value] : runFresh(isOld ? baseline : self, name, isHugeCase(name) ? hugeScript : script))
                        (isOld ? old : ours)[name][figure].push_back(value);
                }
            }
        }
    }
    std::printf("\nRight after a load, each in a fresh process (median of %d; load average before %s, after %s)\n", repeats,
                loadBefore.c_str(), loadAverage().c_str());
    std::printf("%-20s %-24s %12s", "case", "figure", "new");
    if (!baseline.isEmpty())
        std::printf(" %12s %10s", "old", "old/new");
    std::printf("\n");
    for (const char* name : kFreshCases) {
        for (const auto& [figure, runs] : ours[name]) {
            const double now = median(runs);
            std::printf("%-20s %-24s %12.1f", name, figure.c_str(), now);
            st.counters[std::string(name) + "_" + figure] = now;
            if (!baseline.isEmpty()) {
                const double then = median(old[name][figure]);
                std::printf(" %12.1f %10.2f", then, then / now);
                st.counters[std::string(name) + "_" + figure + "_old"] = then;
            }
            std::printf("\n");
        }
    }
    std::fflush(stdout);
    benchgoals::atMost(st, "open_show_wall_ms", 800);
    benchgoals::atMost(st, "open_load_cpu_ms", 3000);
    benchgoals::atMost(st, "ctrl_end_wall_ms", 500);
    benchgoals::atMost(st, "thumb_wall_ms", 500, "thumb_*_wall_ms !*_show_wall_ms");
    benchgoals::atMost(st, "thumb_jump_pct", 2, "thumb_*_jump_pct");
    benchgoals::atMost(st, "find_last_wall_ms", 500);
    benchgoals::atMost(st, "keys_worst_ms", 50, "*keys_worst_ms");
    benchgoals::atMost(st, "width_wall_ms", 1000, "*width_*_wall_ms !*_show_wall_ms !*_page_up_wall_ms");
    benchgoals::within(st, "width_caret_moved_px", 0, "*width_*_caret_moved*_px");
    benchgoals::atMost(st, "page_error_paragraphs", 0, "*_page_error_paragraphs");
    benchgoals::atMost(st, "huge_first_key_wall_ms", 200, "huge_first_key_*_wall_ms !*_show_wall_ms");
    benchgoals::atMost(st, "huge_blank_screens_worst", 0, "huge_*_blank_screens_worst");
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
    benchgoals::atMost(st, "key_top_ms", 20);
    benchgoals::atMost(st, "pause_ms", 10);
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
// script takes (a copy of it measured). Argument 0: the script in several
// fonts (RTF) of BENCH_MEMORY_RTF_PARAGRAPHS paragraphs (32,765 unless set,
// about 3.3 MB; some 100 bytes each); 1: plain text of BENCH_MEMORY_TEXT_MB
// megabytes (16 unless set; fractions too), lines of 3 to 40 common words.
// Goal: a small multiple of the file (4x).
void BM_EditorLoadMemory(benchmark::State& st)
{
    Figures out;
    const bool plain = st.range(0) == 1;
    for (auto _ : st) {
        const double mb = qEnvironmentVariableIsSet("BENCH_MEMORY_TEXT_MB") ? qEnvironmentVariable("BENCH_MEMORY_TEXT_MB").toDouble() : 16;
        const int paragraphs = qEnvironmentVariableIsSet("BENCH_MEMORY_RTF_PARAGRAPHS") ? qEnvironmentVariableIntValue("BENCH_MEMORY_RTF_PARAGRAPHS") : kScriptLines;
        const QByteArray file = plain ? benchscripts::plainScript(qint64(mb * 1000 * 1000)) : benchscripts::mixedScript(paragraphs);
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
    benchgoals::atMost(st, "peak_over_file", 4);
    benchgoals::atMost(st, "steady_over_file", 4);
}

// Argument 0: the one-font script; 1: the script in several fonts and sizes.
void BM_EditorLongScript(benchmark::State& st)
{
    Figures f;
    for (auto _ : st)
        f = measureEditor(st.range(0) == 1);
    for (const auto& [name, value] : f)
        st.counters[name] = value;
    benchgoals::atMost(st, "key_ms", 5);
    benchgoals::atMost(st, "repaint_ms", 2);
    benchgoals::atMost(st, "load_ms", 500);
    benchgoals::atMost(st, "replace_all_ms", 2000);
    benchgoals::atMost(st, "replace_all_undo_ms", 2000);
    benchgoals::atMost(st, "replace_all_redo_ms", 2000);
    benchgoals::atMost(st, "paste_ms", 3000);
    benchgoals::atMost(st, "key_after_paste_ms", 5);
    benchgoals::atMost(st, "pause_ms", 10);
    benchgoals::atMost(st, "layout_ours_over_qt", 0.5);
}

// Plain text of one line: "word " over and over, BENCH_LONG_LINE_MB
// megabytes of it (20 unless set; fractions too), loaded through File > Open
// into the visible editor until its first paint, against the same words in
// lines of about 5 KB, in the same run. The machine's load average beside
// the figures, as they depend on it. Goal: one line about as fast as lines
// (at most twice their time). Then, in each, a key typed at the start, and
// the first display line selected and copied with the view coming back from
// further down (Ctrl+Home, Shift+End, Ctrl+C), and a key typed over it.
// BENCH_LONG_LINE_CASE=one_line (or lines) loads only that one (for profiling).
void BM_EditorLongLine(benchmark::State& st)
{
    Figures out;
    const double mb = qEnvironmentVariableIsSet("BENCH_LONG_LINE_MB") ? qEnvironmentVariable("BENCH_LONG_LINE_MB").toDouble() : 20;
    const qint64 words = qint64(mb * 1000 * 1000) / 5;
    QByteArray oneLine = QByteArray("word ").repeated(words);
    QByteArray lines = oneLine;
    for (qint64 at = 5000 - 1; at < lines.size(); at += 5000)
        lines[at] = '\n'; // a blank of every thousandth word
    for (auto _ : st) {
        for (const auto& [name, file] : {std::pair{"lines", &lines}, std::pair{"one_line", &oneLine}}) {
            if (qEnvironmentVariableIsSet("BENCH_LONG_LINE_CASE") && qEnvironmentVariable("BENCH_LONG_LINE_CASE") != QLatin1String(name))
                continue;
            withProgram(
                *file,
                [&](orvello::Form1& e) {
                    platform::RichEdit& box = *e.rtb1;
                    const Took load = timed([&] {
                        e.commands().run(orvello::EditorCommand::LoadText);
                        box.viewport()->repaint();
                    });
                    out[std::string(name) + "_ms"] = load.cpu * 1000;
                    out[std::string(name) + "_wall_ms"] = load.wall * 1000;
                    out[std::string(name) + "_characters"] = box.doc().length();
                    out[std::string(name) + "_display_lines"] = box.doc().lineCount();
                    // A key typed at the start (the paragraph is measured anew), the view
                    // moved down as by the wheel; then back to the start, the first display
                    // line selected and copied, and a key typed over it.
                    const Took first = timed([&] {
                        sendKey(&box, Qt::Key_Home, QString(), Qt::ControlModifier);
                        sendKey(&box, Qt::Key_A, QStringLiteral("a"));
                        settle();
                    });
                    out[std::string(name) + "_key_at_start_ms"] = first.wall * 1000;
                    box.verticalScrollBar()->setValue(box.verticalScrollBar()->value() + box.viewport()->height() / 2);
                    settle();
                    const Took copy = timed([&] {
                        sendKey(&box, Qt::Key_Home, QString(), Qt::ControlModifier);
                        sendKey(&box, Qt::Key_End, QString(), Qt::ShiftModifier);
                        sendKey(&box, Qt::Key_C, QString(), Qt::ControlModifier);
                        settle();
                    });
                    out[std::string(name) + "_copy_first_line_ms"] = copy.wall * 1000;
                    out[std::string(name) + "_copied_characters"] = double(box.doc().selLength());
                    const Took key = timed([&] {
                        sendKey(&box, Qt::Key_A, QStringLiteral("a"));
                        settle();
                    });
                    out[std::string(name) + "_key_after_copy_ms"] = key.wall * 1000;
                },
                QStringLiteral("script.txt"));
        }
    }
    out["file_MB"] = oneLine.size() / 1e6;
    if (out.count("lines_wall_ms") && out.count("one_line_wall_ms"))
        out["one_line_over_lines"] = out["one_line_wall_ms"] / out["lines_wall_ms"];
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        double load = 0;
        if (std::fscanf(f, "%lf", &load) == 1)
            out["machine_load_1min"] = load;
        std::fclose(f);
    }
    for (const auto& [name, value] : out)
        st.counters[name] = value;
    benchgoals::atMost(st, "one_line_over_lines", 2);
    // Measuring the whole paragraph for its first line took seconds here.
    benchgoals::atMost(st, "one_line_copy_first_line_ms", 1000);
}

} // namespace

BENCHMARK(BM_EditorLongLine)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorLoadMemory)->ArgName("plain")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorLongScript)->ArgName("mixed")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorAfterLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
// 490,000 paragraphs: about 50 MB of RTF.
BENCHMARK(BM_EditorHugeScript)->ArgName("paragraphs")->Arg(490000)->Iterations(1)->Unit(benchmark::kMillisecond);
