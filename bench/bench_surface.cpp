// One forward scroll step of the prompter display: shift the text rows up by
// 1 or 2 rows and copy the new rows in from a one-line strip, plainly or
// mirrored. The ring rotation is set against a whole-surface copy done the
// naive way, in the same run; the ratio is printed as `naive_over_ring`.
#include "platform/surface/surface.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <cstring>

using platform::Color;
using platform::Surface;

namespace {

void ringStep(Surface& display, const Surface& strip, int s, bool mirrored, int& stripRow)
{
    const int W = display.width(), H = display.height();
    display.bitBlt(0, 10, W, H - 15, display, 0, s + 10);
    if (mirrored)
        display.stretchBlt(W, H - 9 - s, -W, s, strip, 0, stripRow, W, s);
    else
        display.bitBlt(0, H - 9 - s, W, s, strip, 0, stripRow);
    stripRow = (stripRow + s) % (strip.height() - 2);
}

// The naive way: move every text row of the image, then write the new rows.
void naiveStep(QImage& display, const QImage& strip, int s, bool mirrored, int& stripRow)
{
    const int W = display.width(), H = display.height();
    const qsizetype bpl = display.bytesPerLine();
    std::memmove(display.scanLine(10), display.scanLine(10 + s), size_t(bpl) * size_t(H - 15));
    for (int r = 0; r < s; ++r) {
        auto* out = reinterpret_cast<QRgb*>(display.scanLine(H - 9 - s + r));
        const auto* in = reinterpret_cast<const QRgb*>(strip.constScanLine(stripRow + r));
        if (mirrored)
            for (int x = 0; x < W; ++x)
                out[W - 1 - x] = in[x];
        else
            std::memcpy(out, in, size_t(W) * sizeof(QRgb));
    }
    stripRow = (stripRow + s) % (strip.height() - 2);
}

void BM_ScrollStep(benchmark::State& state)
{
    const int W = int(state.range(0)), H = int(state.range(1)), s = int(state.range(2));
    const bool mirrored = state.range(3) != 0;
    Surface display(W, H, Color(0));
    Surface strip(W, 300, Color(0x202020));
    strip.fillRect(0, 100, W, 50, Color(0xFFFFFF));
    int row = 0;
    for (auto _ : state) {
        ringStep(display, strip, s, mirrored, row);
        benchmark::DoNotOptimize(display.pixel(0, 0));
    }

    // The naive way, timed here so both figures come from the same run.
    QImage naive(W, H, QImage::Format_RGB32);
    naive.fill(0);
    const QImage stripImage = strip.toImage();
    int nrow = 0;
    const int rounds = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        naiveStep(naive, stripImage, s, mirrored, nrow);
    auto t1 = std::chrono::steady_clock::now();
    const double naiveNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / rounds;

    Surface timing(W, H, Color(0));
    int trow = 0;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds * 10; ++i)
        ringStep(timing, strip, s, mirrored, trow);
    t1 = std::chrono::steady_clock::now();
    const double ringStepNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / (rounds * 10);

    state.counters["naive_us"] = naiveNs / 1000.0;
    state.counters["ring_us"] = ringStepNs / 1000.0;
    state.counters["naive_over_ring"] = naiveNs / ringStepNs;
}

} // namespace

BENCHMARK(BM_ScrollStep)
    ->ArgNames({"w", "h", "rows", "mirrored"})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 2, 0})
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 2, 1})
    ->Args({3840, 2160, 1, 0})
    ->Args({3840, 2160, 2, 0})
    ->Args({3840, 2160, 1, 1})
    ->Args({3840, 2160, 2, 1})
    ->Unit(benchmark::kMicrosecond);
