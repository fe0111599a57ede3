// RTF read and write of a script of about 2 MB (some 1000 pages): the editor
// reads and writes the whole script on load, save and every undo snapshot.
// Target: at least 50 MB/s each way.
#include "bench/bench_clock.h"
#include "bench/bench_goals.h"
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

// The reader on the path a user waits for: Open reads the file into the
// hidden rich-text box (RichText::setTextRtf), whose document the editor then
// takes. Goals: at least 50 MB/s on the realistic script, and linear time,
// the cost per byte at 16 MB within 1.5 times that at 64 KB for each shape.
#include "platform/richedit/richtext.h"

#include <QTextBlock>
#include <QTextFragment>

#include <map>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double kGoalMBps = 50.0;
constexpr double kGoalRatio = 1.5;

enum Shape { Paragraphs = 0, FontSwitches = 1, DistinctFonts = 2, Symbols = 3 };

const char* shapeName(int shape)
{
    switch (shape) {
    case Paragraphs: return "paragraphs";
    case FontSwitches: return "font switches";
    case Symbols: return "symbols and blanks";
    default: return "distinct fonts";
    }
}

QByteArray shapedRtf(int shape, qsizetype n)
{
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                      "{\\f1\\fnil\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset0 Courier New;}";
    QByteArray body;
    body.reserve(n + 256);
    if (shape == DistinctFonts) {
        // One distinct font name per 150 bytes, each switched to ten times
        // (3 MB: 20,000 fonts, 200,000 switches).
        const int fonts = std::max<int>(16, static_cast<int>(n / 150));
        for (int f = 3; f < fonts; ++f)
            head += "{\\f" + QByteArray::number(f) + "\\fnil\\fcharset0 Font Number " + QByteArray::number(f) + ";}";
        head += "}{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs24 ";
        for (int i = 0; body.size() < n; ++i) {
            body += "\\f" + QByteArray::number(3 + (i * 7919) % (fonts - 3)) + " word ";
            if (i % 12 == 11)
                body += "\\par\n";
        }
    } else if (shape == Symbols) {
        // Word's symbols (Insert > Symbol) set apart by blanks, in Symbol and
        // Wingdings by turns, after a cue in a text font.
        head += "{\\f3\\froman\\fcharset2 Symbol;}{\\f4\\fnil\\fcharset2 Wingdings;}}\\f0\\fs24 ";
        static const char* const glyphs[] = {"\\'a7 ", "\\'a8 ", "\\'b7 ", "\\'d6 ", "a ", "p "};
        for (int i = 0; body.size() < n; ++i) {
            if (i % 100 == 0) {
                if (i > 0)
                    body += "\\par\n";
                body += "\\f0 Cue " + QByteArray::number(i / 100) + ": ";
            }
            if (i % 25 == 0)
                body += i % 50 ? "\\f4 " : "\\f3 ";
            body += glyphs[i % 6];
        }
    } else if (shape == FontSwitches) {
        head += "}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs24 ";
        for (int i = 0; body.size() < n; ++i) {
            body += "\\f" + QByteArray::number(i % 3) + (i % 2 ? "\\b" : "\\b0") + "\\cf" + QByteArray::number(i % 3)
                + "\\fs" + QByteArray::number(20 + 2 * (i % 5)) + " cue text ";
            if (i % 8 == 7)
                body += "\\par\n";
        }
    } else {
        head += "}{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs24 ";
        for (int i = 0; body.size() < n; ++i)
            body += "The quick brown fox jumps over the lazy dog, line " + QByteArray::number(i) + ".\\par\n";
    }
    return head + body + "}";
}

using benchclock::threadSeconds;

long threadPageFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// This thread's CPU for one page of fresh memory, touched once: measured on
// 64 MB. A fraction of a microsecond on bare metal; many microseconds on some
// virtual machines, where a large document's first touch of its memory then
// outweighs building it.
double secondsPerFreshPage()
{
    static const double seconds = [] {
        const std::size_t bytes = std::size_t(64) << 20;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return 0.0;
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const long faults = threadPageFaults();
        const double start = threadSeconds();
        for (std::size_t i = 0; i < bytes; i += page)
            static_cast<volatile char*>(p)[i] = 1;
        const double took = threadSeconds() - start;
        const long touched = threadPageFaults() - faults;
        munmap(p, bytes);
        return touched > 0 ? took / static_cast<double>(touched) : 0.0;
    }();
    return seconds;
}

// Counters that tell the fresh-memory cost from the rest: the share of the
// time the page faults took, and the rate without them.
void faultCounters(benchmark::State& state, double seconds, long faults, double bytes)
{
    const double faultSeconds = static_cast<double>(faults) * secondsPerFreshPage();
    state.counters["fault_share"] = seconds > 0 ? std::min(1.0, faultSeconds / seconds) : 0.0;
    if (seconds > faultSeconds)
        state.counters["MB/s_less_faults"] = bytes / (seconds - faultSeconds) / 1e6;
}

// What one timed load cost.
struct Load {
    double seconds = 0;
    long faults = 0; // pages the load touched first (fresh memory from the system)
};

// This thread's CPU for one read into a fresh hidden box; building and
// freeing the box are not timed. CPU time, not wall time: on a shared
// machine the wall clock mostly measures the other processes (on a quiet
// machine the two agree, the read being single-threaded and never waiting).
// Page faults are counted beside it: most of a large document's memory is
// fresh from the system, and on some virtual machines each fresh page costs
// several microseconds of this thread's time.
template <typename Fill>
Load timedFill(Fill fill)
{
    auto box = std::make_unique<platform::RichText>();
    const long faults = threadPageFaults();
    const double start = threadSeconds();
    fill(*box);
    const double took = threadSeconds() - start;
    benchmark::DoNotOptimize(box->length());
    return {took, threadPageFaults() - faults};
}

Load timedLoad(const QByteArray& rtf)
{
    return timedFill([&rtf](platform::RichText& box) { box.setTextRtf(rtf); });
}

// The document a read made, as the runs Qt needs to build it again: the floor
// under the reader. Insertion is batched as a reader can best do it: text of
// one format with its paragraph breaks in one call, a block format only where
// it changes, one format object per format.
class QtOnlyInsert {
public:
    explicit QtOnlyInsert(const QByteArray& rtf)
    {
        platform::RichText box;
        box.setTextRtf(rtf);
        const QTextDocument& doc = *box.document();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const int block = index(blockIndex_, blocks_, b.blockFormatIndex(), b.blockFormat());
            bool first = true;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const int format = index(charIndex_, chars_, f.charFormatIndex(), f.charFormat());
                runs_.push_back({f.text(), format, first && b != doc.begin(), block});
                first = false;
            }
            if (first)
                runs_.push_back(
                    {QString(), index(charIndex_, chars_, b.charFormatIndex(), b.charFormat()), b != doc.begin(), block});
        }
    }

    void insert(QTextCursor& c) const
    {
        QString text;
        int format = -1;
        int block = -1;
        auto flush = [&] {
            if (format >= 0 && !text.isEmpty())
                c.insertText(text, chars_[format]);
            text.resize(0);
        };
        c.beginEditBlock();
        for (const Run& r : runs_) {
            if (r.startsBlock && r.block == block) {
                if (r.format != format) {
                    flush();
                    format = r.format;
                }
                text += QChar::ParagraphSeparator;
            } else if (r.startsBlock) {
                flush();
                c.insertBlock(blocks_[r.block], chars_[r.format]);
                block = r.block;
                format = r.format;
            } else if (block < 0) {
                c.setBlockFormat(blocks_[r.block]);
                block = r.block;
            }
            if (r.format != format) {
                flush();
                format = r.format;
            }
            text += r.text;
            if (text.size() >= 16 * 1024)
                flush();
        }
        flush();
        c.endEditBlock();
    }

private:
    struct Run {
        QString text;
        int format;
        bool startsBlock;
        int block;
    };

    // Our index of a format, by the read document's own index of it.
    template <typename Format>
    static int index(std::map<int, int>& byDocIndex, std::vector<Format>& formats, int docIndex, const Format& f)
    {
        const auto [it, added] = byDocIndex.try_emplace(docIndex, static_cast<int>(formats.size()));
        if (added)
            formats.push_back(f);
        return it->second;
    }

    std::vector<Run> runs_;
    std::vector<QTextCharFormat> chars_;
    std::vector<QTextBlockFormat> blocks_;
    std::map<int, int> charIndex_;
    std::map<int, int> blockIndex_;
};

void BM_RtfLoadScript(benchmark::State& state)
{
    const QByteArray& rtf = script().rtf;
    double seconds = 0;
    long faults = 0;
    for (auto _ : state) {
        const Load l = timedLoad(rtf);
        state.SetIterationTime(l.seconds);
        seconds += l.seconds;
        faults += l.faults;
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["MB"] = rtf.size() / 1e6;
    state.counters["faults_per_MB"] = faults / static_cast<double>(state.iterations()) / (rtf.size() / 1e6);
    faultCounters(state, seconds, faults, static_cast<double>(rtf.size()) * static_cast<double>(state.iterations()));
    state.counters["MB/s"] = rtf.size() * static_cast<double>(state.iterations()) / seconds / 1e6;
    benchgoals::atLeast(state, "MB/s", kGoalMBps);
}

// The script built by Qt alone from its runs: the floor under the reader's
// figure above, page faults included.
void BM_QtOnlyInsertScript(benchmark::State& state)
{
    const QByteArray& rtf = script().rtf;
    const QtOnlyInsert runs(rtf);
    double seconds = 0;
    long faults = 0;
    for (auto _ : state) {
        const Load l = timedFill([&runs](platform::RichText& box) {
            QTextCursor c(box.document());
            runs.insert(c);
        });
        state.SetIterationTime(l.seconds);
        seconds += l.seconds;
        faults += l.faults;
    }
    const double bytes = static_cast<double>(rtf.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["MB/s"] = bytes / seconds / 1e6;
    state.counters["faults_per_MB"] = faults / static_cast<double>(state.iterations()) / (rtf.size() / 1e6);
    faultCounters(state, seconds, faults, bytes);
}

// Seconds per byte of each shape at 64 KB, for the ratio at the larger sizes;
// the second key tells the reader (0) from Qt's insertion alone (1).
std::map<std::pair<int, int>, double>& smallest()
{
    static std::map<std::pair<int, int>, double> m;
    return m;
}

template <typename TimeOne>
void scaling(benchmark::State& state, int what, std::size_t bytes, TimeOne timeOne)
{
    const int shape = static_cast<int>(state.range(0));
    const qsizetype size = state.range(1);
    double seconds = 0;
    long faults = 0;
    for (auto _ : state) {
        const Load l = timeOne();
        state.SetIterationTime(l.seconds);
        seconds += l.seconds;
        faults += l.faults;
    }
    const double n = static_cast<double>(state.iterations());
    const double perByte = seconds / n / static_cast<double>(bytes);
    if (size == (1 << 16))
        smallest()[{shape, what}] = perByte;
    state.SetLabel(shapeName(shape));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["MB/s"] = 1e-6 / perByte;
    benchgoals::atLeast(state, "MB/s", kGoalMBps);
    state.counters["faults_per_MB"] = faults / n / (static_cast<double>(bytes) / 1e6);
    faultCounters(state, seconds, faults, static_cast<double>(bytes) * n);
    if (const auto it = smallest().find({shape, what}); it != smallest().end() && size > (1 << 16)) {
        state.counters["per_byte_vs_64K"] = perByte / it->second;
        benchgoals::atMost(state, "per_byte_vs_64K", kGoalRatio);
    }
}

void BM_RtfLoadScaling(benchmark::State& state)
{
    const QByteArray rtf = shapedRtf(static_cast<int>(state.range(0)), state.range(1));
    scaling(state, 0, rtf.size(), [&rtf] { return timedLoad(rtf); });
}

// The same documents built by Qt alone from their runs, with no RTF to read:
// what the reader cannot go below, and how much of its growth per byte is
// Qt's own (figures per byte of the RTF, as above). Its set-up reads the
// document once, and the memory that frees may serve the timed insertion:
// compare the rates without faults.
void BM_QtOnlyInsertScaling(benchmark::State& state)
{
    const QByteArray rtf = shapedRtf(static_cast<int>(state.range(0)), state.range(1));
    const QtOnlyInsert runs(rtf);
    scaling(state, 1, rtf.size(), [&runs] {
        return timedFill([&runs](platform::RichText& box) {
            QTextCursor c(box.document());
            runs.insert(c);
        });
    });
}

} // namespace

BENCHMARK(BM_RtfLoadScript)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtOnlyInsertScript)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfLoadScaling)
    ->ArgsProduct({{Paragraphs, FontSwitches, DistinctFonts, Symbols}, {1 << 16, 1 << 20, 1 << 24}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtOnlyInsertScaling)
    ->ArgsProduct({{Paragraphs, FontSwitches, DistinctFonts, Symbols}, {1 << 16, 1 << 20, 1 << 24}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
