#include "platform/system/document_converter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using platform::OfficeConverter;

namespace {

// A stand-in for the office program: a script that records its arguments
// and then behaves as `body` says.
QString fakeProgram(const QTemporaryDir& dir, const QString& body)
{
    static int made = 0;
    const QString path = dir.filePath(QStringLiteral("fake-office-%1").arg(++made));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir.filePath("args") + "\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString writeInput(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("document");
    return path;
}

} // namespace

TEST(OfficeConverter, ArgumentsGiveAPrivateProfileAndAnAbsoluteInput)
{
    const QStringList args = OfficeConverter::arguments("/tmp/x y/profile", "/tmp/x y/out", "/s/-show; rm -rf.docx");
    EXPECT_EQ(args, QStringList({"-env:UserInstallation=file:///tmp/x%20y/profile", "--headless", "--norestore",
                                 "--convert-to", "rtf", "--outdir", "/tmp/x y/out", "/s/-show; rm -rf.docx"}));
    // A relative name becomes absolute, so it can never pass for an option.
    EXPECT_TRUE(OfficeConverter::arguments("/p", "/o", "-h.doc").last().startsWith('/'));
}

TEST(OfficeConverter, ConvertsThroughTheProgramsOutputFolder)
{
    QTemporaryDir dir;
    // The output folder is the argument after --outdir; the result is named after the input.
    const QString program = fakeProgram(dir, R"(out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
printf '{\\rtf1 converted\\par}' > "$out/show 1.rtf")");
    const QString input = writeInput(dir, "show 1.docx");
    OfficeConverter converter(program, 20000);
    const auto rtf = converter.toRtf(input);
    ASSERT_TRUE(rtf) << converter.lastError().toStdString();
    EXPECT_EQ(*rtf, "{\\rtf1 converted\\par}");
    QFile args(dir.filePath("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.last(), input);
    EXPECT_TRUE(lines.first().startsWith("-env:UserInstallation=file:///"));
    EXPECT_TRUE(converter.lastError().isEmpty());
}

TEST(OfficeConverter, FailuresGiveNothing)
{
    QTemporaryDir dir;
    const QString input = writeInput(dir, "show.doc");
    const struct {
        const char* name;
        QString program;
        int limitMs;
    } cases[] = {
        {"not installed", "no-such-office-program-here", 20000},
        {"fails", fakeProgram(dir, "exit 3"), 20000},
        {"writes nothing", fakeProgram(dir, "exit 0"), 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OfficeConverter converter(c.program, c.limitMs);
        EXPECT_FALSE(converter.toRtf(input));
        EXPECT_FALSE(converter.lastError().isEmpty());
    }
    OfficeConverter converter(fakeProgram(dir, "exit 0"));
    EXPECT_FALSE(converter.toRtf(dir.filePath("missing.doc")));
}

TEST(OfficeConverter, AProgramThatHangsIsStoppedAtTheTimeLimit)
{
    QTemporaryDir dir;
    OfficeConverter converter(fakeProgram(dir, "exec sleep 30"), 300);
    EXPECT_FALSE(converter.toRtf(writeInput(dir, "show.doc")));
    EXPECT_TRUE(converter.lastError().contains("too long"));
}

TEST(OfficeConverter, RealConversionWhenTheOfficeSuiteIsInstalled)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    QTextDocument doc;
    doc.setPlainText("Converted words");
    const QString html = dir.filePath("in.html");
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(doc.toHtml().toUtf8());
    f.close();
    OfficeConverter converter;
    const auto rtf = converter.toRtf(html);
    ASSERT_TRUE(rtf) << converter.lastError().toStdString();
    EXPECT_TRUE(rtf->startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf->contains("Converted words"));
}
