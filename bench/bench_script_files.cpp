// Recolouring staged text for the file commands: a long script of one colour
// with a few coloured words, flipped chunk by chunk, set against the naive
// character-by-character pass in the same run (`naive_over_ours`).
#include "documents/script_files.h"
#include "platform/richedit/richtext.h"

#include <benchmark/benchmark.h>

#include <chrono>

using platform::Color;
using platform::RichText;

namespace {

const Color kBlack(0), kWhite(0xFFFFFF), kRed(0x0000FF);

void fill(RichText& t, int lines)
{
    QString s;
    for (int i = 0; i < lines; ++i)
        s += QStringLiteral("Line %1 of the script, with some words.\n").arg(i);
    t.setDefaultColor(kBlack);
    t.setText(s);
    // A red word every 40 lines: most chunks stay uniform.
    for (int i = 0; i < lines; i += 40) {
        const int at = t.text().indexOf(QStringLiteral("Line %1 ").arg(i));
        t.select(at, 4);
        t.setSelColor(kRed);
    }
}

void naiveFlip(RichText& t, Color source, Color target)
{
    for (int j = 0; j < t.length(); ++j) {
        t.select(j, 1);
        if (t.selColor() == source)
            t.setSelColor(target);
    }
}

void BM_BlackWhiteFlip(benchmark::State& state)
{
    const int lines = int(state.range(0));
    double ours = 0, naive = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RichText a, b;
        fill(a, lines);
        fill(b, lines);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        documents::blackWhiteFlip(a, kBlack, kWhite, documents::kLoadFlipChunkLength);
        auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        naiveFlip(b, kBlack, kWhite);
        auto t2 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        ours += std::chrono::duration<double>(t1 - t0).count();
        naive += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["naive_over_ours"] = ours > 0 ? naive / ours : 0;
}
BENCHMARK(BM_BlackWhiteFlip)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
