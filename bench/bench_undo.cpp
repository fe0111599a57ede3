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
#include "editor/clipboard_commands.h"
#include "editor/undo_tracker.h"
#include "platform/richedit/richtext.h"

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
        const int left = editor::MatchingChars(before, after, false);
        benchmark::DoNotOptimize(editor::MatchingChars(before.mid(left), after.mid(left), true));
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
    auto ours = [&] { editor::BlackWhiteFlip(box, platform::colors::black, platform::colors::white, 50); };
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
