// The undo tracker's snapshot after one typed character on the multi-font
// 32,765-paragraph script in the editor box, set against what the snapshot
// cost when it wrote and compared the RTF of the whole script (timed in the
// same run: `rtf_over_ours`); goal: a pause in typing < 10 ms.
//
// The undo tracker's comparison of a long script's RTF before and after one
// typed character, and the paste's recolouring of a long uniform text.
//
// The comparison (common start and end by a binary search over whole-substring
// compares, a few dozen calls) is set against a scan character by character,
// timed in the same run; `naive_over_ours` is printed. Both are bound by
// reading the two texts once, so expect a ratio near 1: the step's cost is the
// changed middle it keeps, not the comparison. The recolouring of a script
// whose 50-character chunks are each black or white is set against reading
// every character's colour.
#include "bench/bench_goals.h"
#include "editor/clipboard_commands.h"
#include "editor/undo_tracker.h"
#include "platform/richedit/richedit.h"
#include "platform/richedit/richtext.h"
#include "platform/system/clipboard.h"
#include "platform/system/dialogs.h"
#include "bench_scripts.h"

#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// About 2 MB of RTF-like text, and the same with one character typed in the middle.
const std::pair<QString, QString>& scripts()
{
    static const std::pair<QString, QString> texts = [] {
        QString s = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\n");
        for (int i = 0; i < 40000; ++i)
            s += QStringLiteral("\\cf1\\f0\\fs52 Line %1 of the script.\\par\n").arg(i);
        s += QLatin1Char('}');
        QString t = s;
        t.insert(t.size() / 2, QLatin1Char('x'));
        return std::pair{s, t};
    }();
    return texts;
}

int naiveCommon(const QString& a, const QString& b, bool fromEnd)
{
    const int max = int(std::min(a.size(), b.size()));
    int n = 0;
    while (n < max && (fromEnd ? a[a.size() - 1 - n] == b[b.size() - 1 - n] : a[n] == b[n]))
        ++n;
    return n;
}

template <class F>
double secondsPer(F f, int reps)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void BM_UndoSnapshotCompare(benchmark::State& state)
{
    const auto& [before, after] = scripts();
    auto ours = [&] {
        const int left = orvello::MatchingChars(before, after, false);
        benchmark::DoNotOptimize(orvello::MatchingChars(before.mid(left), after.mid(left), true));
    };
    auto naive = [&] {
        const int left = naiveCommon(before, after, false);
        benchmark::DoNotOptimize(naiveCommon(before.mid(left), after.mid(left), true));
    };
    for (auto _ : state)
        ours();
    state.counters["naive_over_ours"] = secondsPer(naive, 5) / secondsPer(ours, 5);
}
BENCHMARK(BM_UndoSnapshotCompare)->Unit(benchmark::kMillisecond);

class NoDialogs final : public platform::Dialogs {
public:
    int messageBox(const platform::MessageBoxRequest&) override { return 1; }
};

// A timer that never ticks: the benchmark takes the snapshots itself.
class StillTimer final : public orvello::IdleTimer {
public:
    void setInterval(int) override {}
    void start() override { active_ = true; }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

private:
    bool active_ = false;
};

void BM_UndoPauseOnScript(benchmark::State& state)
{
    platform::QtClipboard clipboard;
    platform::RichEdit box(clipboard);
    box.resize(1867, 900);
    box.setZoom(60, 10);
    box.doc().setTextRtf(benchscripts::mixedScript(32765));
    NoDialogs dialogs;
    std::int16_t suppress = 0;
    StillTimer timer;
    orvello::clsUndo undo(dialogs, suppress, [&](QObject*, const QString&, std::function<void()>) { return &timer; });
    undo.AssignToRichTextBox(&box, &box, 250);
    platform::RichText& doc = box.doc();
    const int middle = doc.document()->findBlockByNumber(doc.paragraphCount() / 2).position() + 2;
    bool typed = false;
    auto type = [&] {
        // A character typed, then taken out again: every snapshot records a step.
        if (!typed) {
            doc.setSelStart(middle);
            doc.replaceSelection(QStringLiteral("x"));
        } else {
            doc.select(middle, 1);
            doc.replaceSelection(QString());
        }
        typed = !typed;
    };
    for (auto _ : state) {
        state.PauseTiming();
        type();
        state.ResumeTiming();
        undo.TakeUndoSnapShot();
    }
    // The way it was: the whole script's RTF written and compared with the last.
    QString last = QString::fromLatin1(doc.textRtf());
    auto rtfWay = [&] {
        type();
        const QString now = QString::fromLatin1(doc.textRtf());
        const int left = orvello::MatchingChars(last, now, false);
        benchmark::DoNotOptimize(orvello::MatchingChars(last.mid(left), now.mid(left), true));
        last = now;
    };
    auto ours = [&] {
        type();
        undo.TakeUndoSnapShot();
    };
    const double rtf = secondsPer(rtfWay, 5);
    const double mine = secondsPer(ours, 20);
    state.counters["pause_ms"] = mine * 1000;
    state.counters["rtf_way_ms"] = rtf * 1000;
    state.counters["rtf_over_ours"] = rtf / mine;
    benchgoals::atMost(state, "pause_ms", 10);
}
BENCHMARK(BM_UndoPauseOnScript)->Unit(benchmark::kMillisecond);

void BM_PasteFlipUniformText(benchmark::State& state)
{
    // A script of short paragraphs, 100,000 characters.
    platform::RichText box;
    QString text;
    while (text.size() < 100000)
        text += QStringLiteral("A line of the script, forty-five characters.\n");
    box.setText(text);
    // Chunks of one colour each, alternating white and black: no single colour for the whole.
    auto stripes = [&] {
        for (int i = 0; i < box.length(); i += 50) {
            box.select(i, 50);
            box.setSelColor(i / 50 % 2 ? platform::colors::black : platform::colors::white);
        }
    };
    auto ours = [&] { orvello::BlackWhiteFlip(box, platform::colors::black, platform::colors::white, 50); };
    auto naive = [&] {
        for (int j = 0; j < box.length(); ++j) {
            box.select(j, 1);
            if (box.selColor() == platform::colors::black)
                box.setSelColor(platform::colors::white);
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        stripes();
        state.ResumeTiming();
        ours();
    }
    stripes();
    const double naiveSeconds = secondsPer(naive, 1);
    stripes();
    state.counters["naive_over_ours"] = naiveSeconds / secondsPer(ours, 1);
}
BENCHMARK(BM_PasteFlipUniformText)->Unit(benchmark::kMillisecond);

} // namespace
