// Measuring a script of the largest size a run takes (32,765 display lines)
// into its line table, row map and bookmarks, through a fake editor so the
// figure is the engine's own cost (target: under 1 s); and fitting a
// three-font script to a 1920-pixel screen with real text measurement.
#include "prompter_engine/font_fitting.h"
#include "prompter_engine/measurement.h"
#include "tests/support/fake_script_lines.h"

#include <benchmark/benchmark.h>

namespace {

testsupport::FakeScriptLines longScript()
{
    std::vector<testsupport::FakeLine> lines;
    lines.reserve(prompter::MaxLineCount);
    for (int i = 0; i < prompter::MaxLineCount; ++i) {
        QString text = QStringLiteral("Line %1 of the script, long enough to wrap on a prompter").arg(i);
        if (i % 40 == 0)
            text.prepend(QStringLiteral("^ "));
        if (i % 97 == 0)
            text.append(QStringLiteral(" ~"));
        lines.push_back(testsupport::FakeLine{text, 28 + i % 7});
    }
    return testsupport::FakeScriptLines(std::move(lines));
}

void BM_MeasureLongScript(benchmark::State& state)
{
    const testsupport::FakeScriptLines editor = longScript();
    const prompter::TextHeightFunction height = [](const QString&, double size) { return size * 1.15; };
    prompter::MeasureInput in;
    in.lineCount = prompter::MaxLineCount;
    in.magnification = 4;
    in.lineSpacingIndex = 31;
    int events = 0;
    prompter::MeasureHooks hooks;
    hooks.processEvents = [&] { ++events; };
    std::size_t rows = 0;
    for (auto _ : state) {
        const prompter::ProcessingTables t = prompter::measureScript(editor, height, in, hooks);
        rows = t.rowMap.size();
        benchmark::DoNotOptimize(t.lastRow);
    }
    state.counters["rows"] = double(rows);
    state.counters["lines"] = prompter::MaxLineCount;
    state.SetLabel("target < 1 s per script");
}
BENCHMARK(BM_MeasureLongScript)->Unit(benchmark::kMillisecond);

void BM_FitThreeFontScript(benchmark::State& state)
{
    const std::string rtf =
        R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\froman\fcharset0 Times New Roman;})"
        R"({\f2\fmodern\fcharset0 Courier New;}}\viewkind4\uc1\pard\f0\fs24 One \f1\fs36 two \f2\fs20 three\par})";
    const double factor = prompter::fitFactor(1920, 40, 17, 3.0);
    double magnification = 0;
    for (auto _ : state) {
        // A fresh measurer each time: a run starts with no fonts prepared.
        const prompter::SurfaceTextWidth width;
        const prompter::FontFit fit = prompter::fitScript(rtf, width.function(), factor, QStringLiteral("Arial"));
        magnification = fit.magnification;
        benchmark::DoNotOptimize(fit.rescaledRtf.data());
    }
    state.counters["magnification"] = magnification;
}
BENCHMARK(BM_FitThreeFontScript)->Unit(benchmark::kMillisecond);

} // namespace
