// Files written by other programs: every one must read without a crash and
// with its text whole; spot checks cover code pages, \uc and surrogates.
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "tests/support/shared_corpus.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::rtfCorpusDir;

// Returns an empty QByteArray when the file cannot be opened, and callers then read that empty
// input.
QByteArray corpusFile(const QString& name)
{
    QFile f(rtfCorpusDir() + '/' + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// EXPECT rather than ASSERT lets the helper return the text while still recording a failed read.
QString readText(const QByteArray& rtf)
{
    QTextDocument doc;
    EXPECT_TRUE(platform::rtf::readRtf(rtf, doc).ok);
    return doc.toPlainText();
}

TEST(RtfCorpus, EveryFileReadsAndRewritesStably)
{
    REQUIRE_RTF_CORPUS();
    // Sorted by name, so files are processed and traced in a fixed order.
    const QStringList files = QDir(rtfCorpusDir()).entryList({"*.rtf"}, QDir::Files, QDir::Name);
    // Guards against a nearly empty corpus directory passing with little checked.
    EXPECT_GE(files.size(), 30);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QTextDocument doc;
        ASSERT_TRUE(platform::rtf::readRtf(corpusFile(name), doc).ok);
        // Setting this variable prints every file's plain text, to inspect what the reader
        // produced.
        if (qEnvironmentVariableIsSet("ORVELLO_RTF_DUMP"))
            printf("==== %s\n%s\n", qPrintable(name), qPrintable(doc.toPlainText()));
        // The file is read, written, read and written again: the text must survive and the second
        // write must equal the first.
        const QByteArray once = platform::rtf::writeRtf(doc);
        QTextDocument again;
        ASSERT_TRUE(platform::rtf::readRtf(once, again).ok);
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
        EXPECT_EQ(platform::rtf::writeRtf(again), once);
    }
}

} // namespace

namespace {

TEST(RtfCorpus, TextOfChosenFiles)
{
    REQUIRE_RTF_CORPUS();
    struct Case {
        const char* file;
        const char* contains; // UTF-8
    };
    const std::vector<Case> cases = {
        {"tika-testRTFWordPadCzechCharacters.rtf", "Část svitku s textem Knihy Izajáš"},
        {"rtfparserkit-testGreekEncoding.rtf", "€Ω"},
        {"tika-testRTF-ms932.rtf", "こんにちは"},
        {"lo-fdo85889-pc.rtf", "±≥≤"},
        {"lo-fdo76628.rtf", "ОБРАЗЕЦ"},
        {"tika-testFontAfterBufferedText.rtf", "Уважаемый клиент!"},
        {"rtfjs-emojis.rtf", "This text has 😃"},
        {"striprtf-unicode.rtf", "柔道"},
        {"tika-testRTFControls.rtf", "Thiswordhasanem—dash"},
        {"striprtf-sample_3.rtf", "uretra  prostática"},
        {"striprtf-french.rtf", "10´000"},
        {"tika-testRTFUmlautSpaces2.rtf", "Übersicht"},
        {"rtfjs-table.rtf", "And this is a paragraph below the table."},
        {"tika-testRTF_nestedHyperlinkPageRef.rtf", "Before 42 after."},
        {"lo-fdo49659.rtf", "body1"},
        {"striprtf-TX_RTF32_18.0.541.501.rtf", "Up\t\t↑"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The streamed message reads the file again; gtest evaluates it only when the expectation
        // fails.
        EXPECT_TRUE(readText(corpusFile(c.file)).contains(QString::fromUtf8(c.contains)))
            << readText(corpusFile(c.file)).toStdString();
    }
    // Destinations that are not text stay out.
    EXPECT_FALSE(readText(corpusFile("tika-testRTFControls.rtf")).contains("Calibri"));
    // A backslash in the text would mean a control word or annotation content came through as
    // text.
    EXPECT_FALSE(readText(corpusFile("rtfparserkit-annotationLibreOffice.rtf")).contains("\\"));
}

TEST(RtfCorpus, WordPadFileKeepsColoursAndHighlights)
{
    REQUIRE_RTF_CORPUS();
    QTextDocument doc;
    ASSERT_TRUE(platform::rtf::readRtf(corpusFile("rtfjs-colors.rtf"), doc).ok);
    int coloured = 0;
    int highlighted = 0;
    // Counts fragments, not characters; each hasProperty result adds 0 or 1, so at least two
    // coloured and two highlighted runs are required.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            coloured += it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush);
            highlighted += it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush);
        }
    EXPECT_GE(coloured, 2);
    EXPECT_GE(highlighted, 2);
}

} // namespace
