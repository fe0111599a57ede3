// RTF read and write of a script of about 2 MB (some 1000 pages): the editor
// reads and writes the whole script on load, save and every undo snapshot.
// Target: at least 50 MB/s each way.
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A script as an operator writes one: mostly plain paragraphs in one font,
// some bold or coloured cues, story breaks, centred headings, blank lines.
void buildScript(QTextDocument& doc, qsizetype targetBytes)
{
    QFont f("Arial");
    f.setPointSize(12);
    doc.setDefaultFont(f);
    QTextCursor c(&doc);
    QTextCharFormat body;
    body.setFontFamilies({"Arial"});
    body.setFontPointSize(12);
    QTextCharFormat cue = body;
    cue.setFontWeight(QFont::Bold);
    cue.setForeground(QColor(255, 0, 0));
    QTextCharFormat heading;
    heading.setFontFamilies({"Times New Roman"});
    heading.setFontPointSize(18.5);
    QTextBlockFormat left;
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    const QString line = QString::fromUtf8("The quick brown fox jumps over the lazy dog, and the café "
                                           "stays open late \u2014 ");
    c.beginEditBlock();
    for (int i = 0; doc.characterCount() < targetBytes; ++i) {
        if (i > 0)
            c.insertBlock(i % 40 == 0 ? centred : left, body);
        if (i % 40 == 0) {
            c.insertText(QStringLiteral("Story %1").arg(i / 40), heading);
        } else if (i % 7 == 0) {
            c.insertText(QStringLiteral("[CUE %1] ").arg(i), cue);
            c.insertText(line, body);
        } else if (i % 13 == 0) {
            // blank line
        } else {
            c.insertText(line + line, body);
        }
    }
    c.endEditBlock();
}

struct Script {
    QTextDocument doc;
    QByteArray rtf;
    Script()
    {
        buildScript(doc, 2 * 1000 * 1000);
        rtf = platform::rtf::writeRtf(doc);
    }
};

Script& script()
{
    static Script s;
    return s;
}

void BM_RtfWrite(benchmark::State& state)
{
    Script& s = script();
    for (auto _ : state) {
        QByteArray out = platform::rtf::writeRtf(s.doc);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * s.rtf.size());
    state.counters["rtf_bytes"] = static_cast<double>(s.rtf.size());
}

void BM_RtfRead(benchmark::State& state)
{
    Script& s = script();
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        doc->setUndoRedoEnabled(false); // as in the editor, whose undo is its own
        platform::rtf::readRtf(s.rtf, *doc);
        benchmark::DoNotOptimize(doc->characterCount());
        state.PauseTiming(); // freeing the document is no part of reading
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * s.rtf.size());
}

// The undo tracker's path: read what was written and write it again.
void BM_RtfReadWrite(benchmark::State& state)
{
    Script& s = script();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        platform::rtf::readRtf(s.rtf, doc);
        QByteArray out = platform::rtf::writeRtf(doc);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * s.rtf.size() * 2);
}

} // namespace

BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfReadWrite)->Unit(benchmark::kMillisecond);

namespace {
void BM_QtPlainInsert(benchmark::State& state)
{
    Script& s = script();
    const QString text = s.doc.toPlainText().replace('\n', QChar::ParagraphSeparator);
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        doc->setUndoRedoEnabled(false);
        QTextCursor c(doc.get());
        c.insertText(text);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["blocks"] = s.doc.blockCount();
    state.SetBytesProcessed(state.iterations() * s.rtf.size());
}
}
BENCHMARK(BM_QtPlainInsert)->Unit(benchmark::kMillisecond);

namespace {

// Hostile shapes must read in linear time: the fitted complexity printed for
// each should be O(N), and the time per byte the same at every size.
QByteArray hostile(int kind, qsizetype n)
{
    QByteArray body;
    switch (kind) {
    case 0: // nesting far beyond the depth bound, again and again
        while (body.size() < n)
            body += QByteArray(1000, '{') + "x" + QByteArray(1000, '}');
        break;
    case 1: // a format switch for every character
        while (body.size() < n)
            body += "\\b x\\b0 y\\cf1 z\\cf0 ";
        break;
    case 2: // skipped destinations with \bin and hex data
        while (body.size() < n)
            body += "{\\*\\x{\\pict\\bin4 }}}}0a0b0c}}text ";
        break;
    default: // paragraphs
        while (body.size() < n)
            body += "a\\par ";
        break;
    }
    return "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}" + body + "}";
}

void BM_RtfReadHostile(benchmark::State& state)
{
    const QByteArray in = hostile(static_cast<int>(state.range(0)), state.range(1));
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        doc->setUndoRedoEnabled(false);
        platform::rtf::readRtf(in, *doc);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * in.size());
    state.SetComplexityN(in.size());
}

} // namespace

BENCHMARK(BM_RtfReadHostile)
    ->ArgsProduct({{0}, {1 << 16, 1 << 18, 1 << 20}})
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfReadHostile)
    ->ArgsProduct({{1}, {1 << 16, 1 << 18, 1 << 20}})
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfReadHostile)
    ->ArgsProduct({{2}, {1 << 16, 1 << 18, 1 << 20}})
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfReadHostile)
    ->ArgsProduct({{3}, {1 << 16, 1 << 18, 1 << 20}})
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
