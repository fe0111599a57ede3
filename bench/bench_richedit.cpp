// The rich-text box's line services over a 32,765-line script, and printing
// one prompter line at 200 points into a 1920-pixel strip.
//
// Line services are set against the naive way (walking the paragraphs and
// adding up their line counts for every query), timed in the same run; the
// ratio is printed as `naive_over_ours`. Printing a line out of a box that
// holds the whole magnified script is set against printing the same line from
// a box holding only that line: `whole_over_one` near 1 shows that only the
// line is laid out.
#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"

#include <benchmark/benchmark.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <chrono>
#include <memory>

using platform::Color;
using platform::RichText;
using platform::Surface;

namespace {

constexpr int kScriptLines = 32765;

QString scriptText(int paragraphs)
{
    // Mostly single lines, every seventh paragraph long enough to wrap.
    QString s;
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 7 == 3)
            s += QStringLiteral("Paragraph %1 runs on long enough to wrap onto a second display line in the editor box.").arg(i);
        else
            s += QStringLiteral("Line %1 of the script.").arg(i);
        s += QLatin1Char('\n');
    }
    return s;
}

// An editor box at a 1920-pixel screen's zoom (6) holding a script of exactly 32,765 display lines.
std::unique_ptr<RichText>& editorScript()
{
    static std::unique_ptr<RichText> box;
    if (!box) {
        box = std::make_unique<RichText>(RichText::Layout::DisplayLines);
        box->setDefaultFont(QStringLiteral("Arial"), 26);
        box->setViewWidth(1500);
        box->setZoom(60, 10);
        int paragraphs = kScriptLines * 6 / 7;
        box->setText(scriptText(paragraphs));
        // Trim or extend to the exact number of display lines.
        while (box->lineCount() < kScriptLines) {
            box->setSelStart(box->length());
            box->replaceSelection(QStringLiteral("\nOne more line."));
        }
        if (box->lineCount() > kScriptLines) {
            const int cut = box->lineIndex(kScriptLines) - 1;
            box->select(cut, box->length() - cut);
            box->replaceSelection(QString());
        }
    }
    return box;
}

double nowNs()
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The naive line start: add up the paragraphs' line counts from the top.
int naiveLineIndex(const QTextDocument& doc, int line)
{
    int seen = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int n = b.layout()->lineCount();
        if (line < seen + n)
            return b.position() + b.layout()->lineAt(line - seen).textStart();
        seen += n;
    }
    return -1;
}

// Loading the script's plain text, with the layout a first line query finishes.
void BM_LoadScript(benchmark::State& state)
{
    const QString text = editorScript()->text();
    for (auto _ : state) {
        RichText box(RichText::Layout::DisplayLines);
        box.setDefaultFont(QStringLiteral("Arial"), 26);
        box.setViewWidth(1500);
        box.setZoom(60, 10);
        box.setText(text);
        benchmark::DoNotOptimize(box.lineCount());
    }
}

// The measuring pass: start, length and position of every line.
void BM_MeasureAllLines(benchmark::State& state)
{
    const RichText& box = *editorScript();
    const int n = box.lineCount();
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < n; ++i) {
            const int start = box.lineIndex(i);
            sum += box.lineLength(start) + box.posFromChar(start).y();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lines"] = n;

    // Per query, ours against the naive walk, on lines spread over the script.
    const QTextDocument& doc = *box.document();
    const int samples = 200;
    double t0 = nowNs();
    long s = 0;
    for (int k = 0; k < samples; ++k)
        s += naiveLineIndex(doc, int(long(k) * (n - 1) / (samples - 1)));
    const double naive = (nowNs() - t0) / samples;
    t0 = nowNs();
    for (int r = 0; r < 100; ++r)
        for (int k = 0; k < samples; ++k)
            s += box.lineIndex(int(long(k) * (n - 1) / (samples - 1)));
    const double ours = (nowNs() - t0) / (samples * 100);
    benchmark::DoNotOptimize(s);
    state.counters["naive_lineIndex_us"] = naive / 1000;
    state.counters["lineIndex_us"] = ours / 1000;
    state.counters["naive_over_ours"] = naive / ours;
}

void BM_LineFromChar(benchmark::State& state)
{
    const RichText& box = *editorScript();
    const int len = box.length();
    int pos = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(box.lineFromChar(pos));
        pos = (pos + 7919) % len;
    }
}

void BM_PosFromChar(benchmark::State& state)
{
    const RichText& box = *editorScript();
    const int len = box.length();
    int pos = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(box.posFromChar(pos));
        pos = (pos + 7919) % len;
    }
}

// Typing one character in the middle, then asking for the line count.
void BM_TypeThenLineCount(benchmark::State& state)
{
    RichText& box = *editorScript();
    const int at = box.lineIndex(kScriptLines / 2);
    for (auto _ : state) {
        box.setSelStart(at);
        box.replaceSelection(QStringLiteral("x"));
        benchmark::DoNotOptimize(box.lineCount());
        state.PauseTiming();
        box.select(at, 1);
        box.replaceSelection(QString());
        benchmark::DoNotOptimize(box.lineCount());
        state.ResumeTiming();
    }
}

const QString kPromptLine = QStringLiteral("Good evening, and welcome to the show.");

void printLine(const RichText& box, int start, int length, Surface& strip)
{
    strip.fillRect(0, 0, strip.width(), strip.height(), Color(0));
    box.printRange(start, length, strip);
}

void BM_PrintLine200pt(benchmark::State& state)
{
    // The prompter's whole-script box: magnified and never laid out.
    RichText whole;
    whole.setDefaultFont(QStringLiteral("Arial"), 200);
    whole.setDefaultColor(Color(0xFFFFFF));
    QString script;
    for (int i = 0; i < kScriptLines; ++i)
        script += kPromptLine + QLatin1Char('\n');
    whole.setText(script);
    const int line = kScriptLines / 2;
    const int start = line * (kPromptLine.size() + 1);

    RichText one;
    one.setDefaultFont(QStringLiteral("Arial"), 200);
    one.setDefaultColor(Color(0xFFFFFF));
    one.setText(kPromptLine);

    Surface strip(1920, 300, Color(0));
    for (auto _ : state) {
        printLine(whole, start, kPromptLine.size(), strip);
        benchmark::DoNotOptimize(strip.pixel(100, 100));
    }

    const int rounds = 200;
    double t0 = nowNs();
    for (int i = 0; i < rounds; ++i)
        printLine(whole, start, kPromptLine.size(), strip);
    const double fromWhole = (nowNs() - t0) / rounds;
    t0 = nowNs();
    for (int i = 0; i < rounds; ++i)
        printLine(one, 0, kPromptLine.size(), strip);
    const double fromOne = (nowNs() - t0) / rounds;
    state.counters["from_whole_us"] = fromWhole / 1000;
    state.counters["from_one_us"] = fromOne / 1000;
    state.counters["whole_over_one"] = fromWhole / fromOne;
}

} // namespace

BENCHMARK(BM_LoadScript)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeasureAllLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineFromChar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PosFromChar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeThenLineCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintLine200pt)->Unit(benchmark::kMicrosecond);
