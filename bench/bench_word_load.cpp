// A Word load's wait on the office suite: the real converter turns a one-page
// .docx into RTF, first in a fresh converter (whose profile the suite makes on
// the way) and then again in the profile the first conversion left, as a
// second load in the same session does. Each round starts a new converter;
// the figures are the medians over the rounds (BENCH_WORD_REPEAT, 5 unless
// set), quiet and with half the cores busy. The document is made at run
// time by the suite itself from a small RTF.
// Beside it, what the content check costs the window's thread on a document
// as one XML file of 150 MB (BENCH_WORD_FLAT_MB sets another size), read
// from the page cache.
#include "bench/bench_goals.h"
#include "bench/bench_load.h"
#include "platform/system/document_converter.h"
#include "platform/system/word_content.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// About one page of text in a few fonts and sizes.
QByteArray onePageRtf()
{
    QByteArray rtf = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset0 Times New Roman;}})"
                     R"({\colortbl;\red0\green0\blue0;\red200\green0\blue0;})"
                     "\n";
    for (int i = 1; i <= 24; ++i)
        rtf += QByteArray(i % 5 == 1 ? R"(\f0\fs32\b )" : R"(\f1\fs24\b0 )") + "Paragraph " + QByteArray::number(i) +
               R"( of the page, with {\cf2 some red words} and enough text to fill a line or two of it.\par)" + "\n";
    return rtf + "}";
}

// The .docx the suite makes of onePageRtf() in dir; empty when it made none.
QString makeDocx(const QTemporaryDir& dir)
{
    const QString rtf = dir.filePath(QStringLiteral("page.rtf"));
    QFile file(rtf);
    if (!file.open(QIODevice::WriteOnly) || file.write(onePageRtf()) <= 0)
        return {};
    file.close();
    QProcess suite;
    suite.setProcessChannelMode(QProcess::MergedChannels);
    // The launcher serves the suite's first start in the new profile itself.
    suite.start(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=") +
                     QUrl::fromLocalFile(dir.filePath(QStringLiteral("maker"))).toString(QUrl::FullyEncoded),
                 QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                 QStringLiteral("docx"), QStringLiteral("--outdir"), dir.filePath(QStringLiteral("doc")), rtf});
    if (!suite.waitForFinished(120000))
        return {};
    const QString docx = dir.filePath(QStringLiteral("doc/page.docx"));
    return QFile::exists(docx) ? docx : QString();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_WordLoadOnePage(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        state.SkipWithError("soffice is not installed: scripts/deps.sh installs libreoffice-writer-nogui");
        return;
    }
    QTemporaryDir dir;
    const QString docx = makeDocx(dir);
    if (docx.isEmpty()) {
        state.SkipWithError("the suite made no .docx of the page");
        return;
    }
    const int rounds = std::max(1, qEnvironmentVariableIntValue("BENCH_WORD_REPEAT") > 0
                                       ? qEnvironmentVariableIntValue("BENCH_WORD_REPEAT")
                                       : 5);
    const bool busy = state.range(0) != 0;
    benchload::BackgroundLoad load(busy);
    state.SetLabel(busy ? "half the cores busy" : "quiet");
    std::vector<double> first, second;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            platform::OfficeConverter converter;
            const auto t0 = Clock::now();
            const bool one = converter.toRtf(docx).has_value();
            const auto t1 = Clock::now();
            const bool two = one && converter.toRtf(docx).has_value();
            const auto t2 = Clock::now();
            if (!two) {
                state.SkipWithError(("the conversion failed: " + converter.lastError()).toUtf8().constData());
                return;
            }
            first.push_back(std::chrono::duration<double>(t1 - t0).count());
            second.push_back(std::chrono::duration<double>(t2 - t1).count());
        }
    }
    state.counters["first_median_s"] = median(first);
    state.counters["second_median_s"] = median(second);
    benchgoals::atMost(state, "first_median_s", 2.0);
    benchgoals::atMost(state, "second_median_s", 1.5);
}

// A document as one XML file, its bulk a picture, as Word writes one.
bool writeFlatXml(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"(<?xml version="1.0" standalone="yes"?>
<?mso-application progid="Word.Document"?>
<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">
<pkg:part pkg:name="/word/media/image1.png" pkg:contentType="image/png"><pkg:binaryData>)");
    const QByteArray lines = (QByteArray(57, 'x').toBase64() + '\n').repeated(13000); // about 1 MB
    while (file.size() < bytes)
        if (file.write(lines) != lines.size())
            return false;
    return file.write("</pkg:binaryData></pkg:part>\n</pkg:package>\n") > 0 && file.flush();
}

void BM_WordContentOfBigFlatXml(benchmark::State& state)
{
    const qint64 megabytes = qEnvironmentVariableIntValue("BENCH_WORD_FLAT_MB") > 0
                                 ? qEnvironmentVariableIntValue("BENCH_WORD_FLAT_MB")
                                 : 150;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.doc"));
    if (!writeFlatXml(path, megabytes << 20)) {
        state.SkipWithError("the document could not be written");
        return;
    }
    for (auto _ : state)
        if (platform::wordContentOf(path).kind != platform::WordContent::Kind::FlatXml)
            state.SkipWithError("not judged a document as one XML file");
    state.counters["file_mb"] = double(megabytes);
}

} // namespace

BENCHMARK(BM_WordContentOfBigFlatXml)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordLoadOnePage)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
