/*
 * Checks that the RTF and plain-text whole-document readers report progress through a ReadProgress
 * callback, that a read they stop leaves the target document as it was, and that insertRtf
 * finishes a paste even when told to stop. readers() puts both readers behind one callable,
 * together with the total each must report, so every test runs the same checks on each. Expected
 * report counts and spacing come from ProgressGate::kStep.
 */
#include "platform/rtf/plaintext.h"
#include "platform/rtf/read_progress.h"
#include "rtf_test_util.h"

#include <functional>
#include <vector>

using namespace rtftest;
using platform::rtf::ProgressGate;
using platform::rtf::ReadProgress;
using platform::rtf::writeRtf;

namespace {

// Spacing between progress reports; for example, a total of 10.5 steps allows 9 or 10 reports.
constexpr qint64 kStep = ProgressGate::kStep;

// About 380 KB of RTF: paragraphs in two colours, bold words, centred lines.
QByteArray bigRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Courier New;}}"
                     "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs24 ";
    // 6000 paragraphs make the input span many steps; every third paragraph is centred, so block
    // formats vary as well as text.
    for (int i = 0; i < 6000; ++i) {
        rtf += (i % 3 == 0 ? "\\pard\\qc" : "\\pard");
        rtf += "\\cf1 Paragraph " + QByteArray::number(i) + " \\b bold\\b0 \\f1\\cf2 and some more words\\f0\\cf0 .\\par\n";
    }
    return rtf + "}";
}

QString bigText()
{
    QString text;
    for (int i = 0; i < 12000; ++i)
        text += QStringLiteral("Line %1 of a long plain script, with words.\n").arg(i);
    return text;
}

// The two whole-document readers, as one signature.
struct Reader {
    const char* name;
    std::function<bool(QTextDocument&, const ReadProgress&)> read;
    // Value the callback must see as its second argument: RTF byte count or QString length.
    qint64 total;
};

std::vector<Reader> readers()
{
    // Static, so each large input is built once and shared by every test; the lambdas use these
    // statics without capturing them.
    static const QByteArray rtf = bigRtf();
    static const QString text = bigText();
    return {
        {"rtf",
         [](QTextDocument& doc, const ReadProgress& p) {
             const auto r = platform::rtf::readRtf(rtf, doc, p);
             // A read that fails must be exactly a cancelled one, so a false return means only
             // that the read was stopped.
             EXPECT_EQ(r.cancelled, !r.ok);
             return r.ok;
         },
         rtf.size()},
        {"plain", [](QTextDocument& doc, const ReadProgress& p) { return platform::rtf::readPlainText(text, doc, p); },
         text.size()},
    };
}

// A small formatted document to be kept.
void fillFormatted(QTextDocument& doc)
{
    DocBuilder b;
    b.para(Qt::AlignRight).text("kept ", DocBuilder::fmt("Arial", 14));
    QTextCharFormat red = DocBuilder::fmt("Courier New", 9);
    red.setForeground(QColor(255, 0, 0));
    b.text("red", red).para(Qt::AlignHCenter).text("second", DocBuilder::fmt("Arial", 20));
    // The default font is copied before the content arrives through a writeRtf/readRtf round trip.
    doc.setDefaultFont(b.doc.defaultFont());
    platform::rtf::readRtf(writeRtf(b.doc), doc);
}

} // namespace

TEST(ReadProgress, ReportsEveryStepAndReadsWhatAReadWithoutItReads)
{
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        QTextDocument plain, followed;
        // An empty ReadProgress gives the reference result that the followed read must match byte
        // for byte.
        ASSERT_TRUE(reader.read(plain, {}));
        std::vector<qint64> done;
        ASSERT_TRUE(reader.read(followed, [&](qint64 d, qint64 total) {
            EXPECT_EQ(total, reader.total);
            done.push_back(d);
            return true;
        }));
        EXPECT_EQ(writeRtf(followed), writeRtf(plain));
        // About once per step, never twice within one, always short of the end.
        ASSERT_GE(done.size(), std::size_t(reader.total / kStep - 1));
        EXPECT_LE(done.size(), std::size_t(reader.total / kStep));
        for (std::size_t i = 0; i < done.size(); ++i) {
            // The i-th report has read at least i+1 full steps, and consecutive reports are at
            // least one step apart.
            EXPECT_GE(done[i], qint64(i + 1) * kStep) << i;
            EXPECT_LT(done[i], reader.total);
            if (i > 0) {
                EXPECT_GE(done[i] - done[i - 1], kStep) << i;
            }
        }
    }
}

TEST(ReadProgress, AStoppedReadLeavesTheDocumentAsItWas)
{
    struct Start {
        const char* name;
        std::function<void(QTextDocument&)> fill;
    };
    const Start starts[] = {
        {"empty", [](QTextDocument& doc) {
             QTextCursor c(&doc);
             QTextBlockFormat centred;
             centred.setAlignment(Qt::AlignHCenter);
             c.setBlockFormat(centred);
         }},
        {"formatted", fillFormatted},
    };
    for (const Reader& reader : readers()) {
        for (const Start& start : starts) {
            // Stopping at the first report tests an immediate cancel; stopping at the third tests
            // a cancel after content has been read.
            for (const int stopAt : {1, 3}) {
                SCOPED_TRACE(std::string(reader.name) + ", " + start.name + ", stop at report " + std::to_string(stopAt));
                QTextDocument doc;
                start.fill(doc);
                const QByteArray before = writeRtf(doc);
                // The first block's alignment is checked directly, in addition to the writeRtf
                // comparison.
                const Qt::Alignment firstAlignment = QTextCursor(&doc).blockFormat().alignment();
                int asked = 0;
                // Returns true until asked reaches stopAt; with stopAt 3 it answers true, true,
                // false.
                EXPECT_FALSE(reader.read(doc, [&](qint64, qint64) { return ++asked < stopAt; }));
                EXPECT_EQ(asked, stopAt) << "not asked again once told to stop";
                EXPECT_EQ(writeRtf(doc), before);
                EXPECT_EQ(QTextCursor(&doc).blockFormat().alignment(), firstAlignment);
            }
        }
    }
}

TEST(ReadProgress, AnInsertionIsFollowedButNeverStoppedHalfWay)
{
    const QByteArray rtf = bigRtf();
    QTextDocument whole;
    ASSERT_TRUE(platform::rtf::readRtf(rtf, whole).ok);

    QTextDocument doc;
    fillFormatted(doc);
    QTextCursor at(&doc);
    at.movePosition(QTextCursor::End);
    const int end = at.position();
    int asked = 0;
    // The callback always answers stop, yet the insertion must complete and report that it was not
    // cancelled.
    const auto r = platform::rtf::insertRtf(rtf, at, [&](qint64, qint64) {
        ++asked;
        return false;
    });
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.cancelled);
    // Asking goes on after each false, so the count stays close to one per step.
    EXPECT_GE(asked, int(rtf.size() / kStep - 1)) << "asked on, though it said stop";
    // Every \par of a paste is a break, the last one included.
    EXPECT_TRUE(doc.toPlainText().mid(end) == whole.toPlainText() + '\n');
}
