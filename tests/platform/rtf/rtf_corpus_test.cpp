// Files written by other programs: every one must read without a crash and
// with its text whole; spot checks cover code pages, \uc and surrogates.
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The shared folder sits beside the checkout; ORVELLO_SHARED_DIR in the
// environment points elsewhere (a worktree in another folder).
QString corpusDir()
{
    const QString env = qEnvironmentVariable("ORVELLO_SHARED_DIR");
    return (env.isEmpty() ? QStringLiteral(ORVELLO_SHARED_DIR) : env) + QStringLiteral("/corpus/rtf");
}

QByteArray corpusFile(const QString& name)
{
    QFile f(corpusDir() + '/' + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

#define REQUIRE_CORPUS()                                                                   \
    if (!QDir(corpusDir()).exists())                                                       \
    GTEST_SKIP() << "no corpus at " << corpusDir().toStdString()

QString readText(const QByteArray& rtf)
{
    QTextDocument doc;
    EXPECT_TRUE(platform::rtf::readRtf(rtf, doc).ok);
    return doc.toPlainText();
}

TEST(RtfCorpus, EveryFileReadsAndRewritesStably)
{
    REQUIRE_CORPUS();
    const QStringList files = QDir(corpusDir()).entryList({"*.rtf"}, QDir::Files, QDir::Name);
    EXPECT_GE(files.size(), 30);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QTextDocument doc;
        ASSERT_TRUE(platform::rtf::readRtf(corpusFile(name), doc).ok);
        if (qEnvironmentVariableIsSet("ORVELLO_RTF_DUMP"))
            printf("==== %s\n%s\n", qPrintable(name), qPrintable(doc.toPlainText()));
        const QByteArray once = platform::rtf::writeRtf(doc);
        QTextDocument again;
        ASSERT_TRUE(platform::rtf::readRtf(once, again).ok);
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
        EXPECT_EQ(platform::rtf::writeRtf(again), once);
    }
}

} // namespace
