#include "platform/system/document_converter.h"

#include "platform/richedit/richtext.h"
#include "platform/rtf/rtfreader.h"
#include "platform/system/word_unpack.h"
#include "tests/support/failing_disk.h"
#include "tests/support/office_files.h"
#include "tests/support/patience.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

using platform::OfficeConverter;

namespace {

// Writes an executable file (a fake program's script).
void writeExecutable(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A stand-in for the office program: a script that records its arguments
// and then behaves as `body` says.
QString fakeProgram(const QTemporaryDir& dir, const QString& body)
{
    static int made = 0;
    const QString path = dir.filePath(QStringLiteral("fake-office-%1").arg(++made));
    writeExecutable(path, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir.filePath("args") + "\n" + body + "\n").toUtf8());
    return path;
}

// The profile folder the last run of a fake program was given.
QString lastProfile(const QTemporaryDir& dir)
{
    QFile args(dir.filePath("args"));
    if (!args.open(QIODevice::ReadOnly))
        return {};
    const QString first = QString::fromUtf8(args.readLine()).trimmed();
    return QUrl(first.mid(first.indexOf('=') + 1)).toLocalFile();
}

QString writeInput(const QTemporaryDir& dir, const QString& name, const QByteArray& content = "document")
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

// A Word document as one XML file: a paragraph of text and, to make it as
// big as wanted, a picture of paddingBytes bytes.
QByteArray flatXml(qsizetype paddingBytes = 0)
{
    QByteArray xml = R"(<?xml version="1.0" standalone="yes"?>
<?mso-application progid="Word.Document"?>
<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">
<pkg:part pkg:name="/_rels/.rels" pkg:contentType="application/vnd.openxmlformats-package.relationships+xml"><pkg:xmlData>)"
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
                     R"(</Relationships></pkg:xmlData></pkg:part>
<pkg:part pkg:name="/word/document.xml" pkg:contentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"><pkg:xmlData>)"
                     R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>Converted words</w:t></w:r></w:p></w:body></w:document>)"
                     R"(</pkg:xmlData></pkg:part>
)";
    if (paddingBytes > 0) {
        xml += R"(<pkg:part pkg:name="/word/media/image1.png" pkg:contentType="image/png"><pkg:binaryData>)";
        const QByteArray line = QByteArray(57, 'x').toBase64() + '\n';
        for (qsizetype i = 0; i < paddingBytes; i += 57)
            xml += line;
        xml += "</pkg:binaryData></pkg:part>\n";
    }
    return xml + "</pkg:package>\n";
}

// A fake office program that converts, and keeps a copy of what it was given.
QString copyingProgram(const QTemporaryDir& dir)
{
    return fakeProgram(dir, R"(out=""; prev=""; last=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; last="$a"; done
cp "$last" )" + dir.filePath("given") + R"(
name="${last##*/}"; printf '{\\rtf1 converted\\par}' > "$out/${name%.*}.rtf")");
}

// A Word document as one XML file that ends before its first part does.
const QByteArray kCutFlatXml =
    R"(<?xml version="1.0" standalone="yes"?><pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">)"
    R"(<pkg:part pkg:name="/word/document.xml")";

// The suite's version a profile's registrymodifications.xcu records as its
// last one; empty when it records none.
QString recordedVersion(const QByteArray& xcu)
{
    QXmlStreamReader reader(xcu);
    bool product = false, lastVersion = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"item")
            product = reader.attributes().value("oor:path") == u"/org.openoffice.Setup/Product";
        else if (reader.name() == u"prop")
            lastVersion = product && reader.attributes().value("oor:name") == u"ooSetupLastVersion";
        else if (reader.name() == u"value" && lastVersion)
            return reader.readElementText();
    }
    return {};
}

} // namespace

TEST(OfficeConverter, ArgumentsGiveAPrivateProfileAndAnAbsoluteInput)
{
    const QStringList args = OfficeConverter::arguments("/tmp/x y/profile", "/tmp/x y/out", "/s/-show; rm -rf.docx");
    EXPECT_EQ(args, QStringList({"-env:UserInstallation=file:///tmp/x%20y/profile", "--headless", "--norestore",
                                 "--convert-to", "rtf", "--outdir", "/tmp/x y/out", "/s/-show; rm -rf.docx"}));
    // Word's web pages need the suite's HTML reading for its text editor, named before the conversion.
    EXPECT_EQ(OfficeConverter::arguments("/p", "/o", "/s/web.doc", "HTML (StarWriter)"),
              QStringList({"-env:UserInstallation=file:///p", "--headless", "--norestore",
                           "--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir", "/o", "/s/web.doc"}));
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

// A new profile costs the suite time at every start: the converter keeps its
// profile from one conversion to the next, and starts a new one after a
// failure, which may have left it damaged. Its folder goes with the converter.
TEST(OfficeConverter, TheProfileIsKeptUntilAConversionFails)
{
    QTemporaryDir dir;
    const QString failFlag = dir.filePath("fail");
    const QString program = fakeProgram(dir, R"(out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
[ -e ")" + failFlag + R"(" ] && exit 3
printf '{\rtf1 converted\par}' > "$out/show.rtf")");
    const QString input = writeInput(dir, "show.doc");
    QString kept;
    {
        OfficeConverter converter(program, 20000);
        ASSERT_TRUE(converter.toRtf(input));
        const QString first = lastProfile(dir);
        ASSERT_TRUE(converter.toRtf(input));
        EXPECT_EQ(lastProfile(dir), first);
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(first).path()));

        ASSERT_TRUE(QFile(failFlag).open(QIODevice::WriteOnly));
        EXPECT_FALSE(converter.toRtf(input));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(first).path())) << "the failed profile is left";
        QFile::remove(failFlag);
        ASSERT_TRUE(converter.toRtf(input));
        kept = lastProfile(dir);
        EXPECT_NE(kept, first);
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(kept).path()));
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(kept).path())) << "the profile outlives its converter";
}

// A cancel, or a refusal before the suite ran, tells nothing against the
// profile: the next conversion starts the suite in it again, which spares it
// the making of a new one.
TEST(OfficeConverter, TheProfileIsKeptAfterACancelOrARefusalBeforeTheSuiteRan)
{
    QTemporaryDir dir;
    const QString hang = dir.filePath("hang");
    const QString started = dir.filePath("started");
    OfficeConverter converter(fakeProgram(dir, "[ -e " + hang + " ] && { : > " + started + R"(; exec sleep 60; }
out=""; prev=""; last=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; last="$a"; done
name="${last##*/}"; printf '{\\rtf1 converted\\par}' > "$out/${name%.*}.rtf")"),
                              60000);
    // The program's own unpacking, held until it is stopped where a case says so.
    std::atomic<bool> hold = false, unpacking = false;
    converter.setUnpacker([&](const QString& source, platform::WordContent::Kind kind, const QString& target,
                              const std::function<bool()>& stop) {
        unpacking = true;
        while (hold && !stop())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return platform::unpackWordFile(source, kind, target, stop);
    });
    const QString input = writeInput(dir, "show.doc");
    ASSERT_TRUE(converter.toRtf(input)) << converter.lastError().toStdString();
    const QString profile = lastProfile(dir);
    using Failure = platform::DocumentConverter::Failure;
    enum class Stop { CancelTheSuite, CancelTheUnpacking, None };
    const struct {
        const char* name;
        QByteArray content;
        Stop stop;
        Failure failure;
    } cases[] = {
        {"cancelled while the suite runs", "document", Stop::CancelTheSuite, Failure::Cancelled},
        {"cancelled while it is unpacked", flatXml(), Stop::CancelTheUnpacking, Failure::Cancelled},
        {"refused by the unpacking", kCutFlatXml, Stop::None, Failure::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(started);
        unpacking = false;
        hold = c.stop == Stop::CancelTheUnpacking;
        if (c.stop == Stop::CancelTheSuite) {
            ASSERT_TRUE(QFile(hang).open(QIODevice::WriteOnly));
        }
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if ((c.stop == Stop::CancelTheSuite && QFileInfo::exists(started)) ||
                (c.stop == Stop::CancelTheUnpacking && unpacking)) {
                poll.stop();
                converter.cancel();
            }
        });
        poll.start(5);
        EXPECT_FALSE(converter.toRtf(writeInput(dir, "other.doc", c.content)));
        poll.stop();
        QFile::remove(hang);
        EXPECT_EQ(converter.lastFailure(), c.failure) << converter.lastError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(profile).path())) << "the profile is gone";
        ASSERT_TRUE(converter.toRtf(input)) << converter.lastError().toStdString();
        EXPECT_EQ(lastProfile(dir).toStdString(), profile.toStdString())
            << "the next conversion starts in a new profile";
    }
}

TEST(OfficeConverter, FailuresGiveNothing)
{
    QTemporaryDir dir;
    const QString input = writeInput(dir, "show.doc");
    using Failure = platform::DocumentConverter::Failure;
    const struct {
        const char* name;
        QString program;
        Failure failure;
        const char* reason; // part of lastError()
    } cases[] = {
        {"not installed", "no-such-office-program-here", Failure::NotInstalled, "is not installed"},
        {"fails", fakeProgram(dir, "echo 'Error: source file could not be loaded'; exit 3"), Failure::Failed,
         "Error: source file could not be loaded"},
        // The suite's way: a message, no file, and success as its exit status.
        {"writes nothing", fakeProgram(dir, "echo 'Error: no export filter'; exit 0"), Failure::Failed,
         "Error: no export filter"},
        // A damaged document: a warning about Java first, then the reason.
        {"warns first", fakeProgram(dir, "echo 'Warning: failed to launch javaldx - java may not function correctly'; "
                                         "echo 'Error: source file could not be loaded'; exit 0"),
         Failure::Failed, "Error: source file could not be loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OfficeConverter converter(c.program, 20000);
        EXPECT_FALSE(converter.toRtf(input));
        EXPECT_EQ(converter.lastFailure(), c.failure);
        EXPECT_TRUE(converter.lastError().contains(c.reason)) << converter.lastError().toStdString();
        EXPECT_FALSE(converter.lastError().contains("Warning")) << converter.lastError().toStdString();
    }
    OfficeConverter converter(fakeProgram(dir, "exit 0"));
    EXPECT_FALSE(converter.toRtf(dir.filePath("missing.doc")));
    EXPECT_EQ(converter.lastFailure(), Failure::Refused);
    EXPECT_EQ(converter.lastError().toStdString(), "There is no such file.");
}

// What the suite prints holds the reason for the operator only in its error
// lines, and there without their internal detail.
TEST(OfficeConverter, TheReasonIsTheErrorLinesWithoutTheirDetail)
{
    const struct {
        const char* output;
        const char* reason;
    } cases[] = {
        {"Warning: failed to launch javaldx - java may not function correctly\nError: source file could not be loaded\n",
         "Error: source file could not be loaded"},
        {"Error: one\nWarning: between\nError: two", "Error: one\nError: two"},
        // Progress, warnings and anything else are the suite's talk, not a reason.
        {"convert /a.docx -> /o/a.rtf using filter : Rich Text Format\nsomething else went wrong", ""},
        {"Warning: only a warning\n", ""},
        {"  plain words  \n\n", ""},
        {"Fatal exception: Signal 11\nStack:\n/usr/lib/libreoffice/program/libuno_sal.so.3(+0x37722)[0x7f1a3cf74722]\n",
         ""},
        {"", ""},
        {"Error: Please verify input parameters... (SfxBaseModel::impl_store <file:///tmp/o/a.rtf> failed: "
         "0x507(Error Area:Io Class:Access Code:7) at ./sfx2/source/doc/sfxbasemodel.cxx:3207)",
         "Error: Please verify input parameters..."},
        {"Error: no export filter for /o/a (draft).rtf found, aborting.",
         "Error: no export filter for /o/a (draft).rtf found, aborting."},
        {"Error: a\nError: a\nError: b\nError: c\nError: d", "Error: a\nError: b\nError: c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(OfficeConverter::reasonOf(QString::fromUtf8(c.output)).toStdString(), c.reason);
    }
}

// A failure of the suite says what failed in plain words; the suite's own
// output (a stack dump, an internal error code) goes to standard error, for
// whoever looks there. The suite names a full disk and denied access only at
// its first start in a new profile: later it reports both with the same
// internal code, which the disk tells apart. What the converter refuses
// before the suite ran, it says in its own words.
TEST(OfficeConverter, AFailureSaysWhatFailedAndLeavesTheSuitesOutputToTheTerminal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("temp") && QDir(dir.path()).mkpath("full"));
    const QString temp = dir.filePath("temp");
    const QString full = dir.filePath("full");
    testsupport::FullFileSystem disk(full);
    ASSERT_TRUE(!disk.mounted() || disk.fill());
    const QString outFolder = R"(out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
)";
    // The suite's words when it cannot store its result, for a full disk and for denied access alike.
    const QString storeFailed =
        R"(echo "Error: Please verify input parameters... (SfxBaseModel::impl_store <file://$out/show.rtf> failed: )"
        R"(0x507(Error Area:Io Class:Access Code:7) at ./sfx2/source/doc/sfxbasemodel.cxx:3207 at )"
        R"x(./sfx2/source/doc/sfxbasemodel.cxx:1783)"; exit 0)x";
    // Its words when its first start cannot make the profile.
    const QString firstStart = R"(echo 'LibreOffice 7.4 - Fatal Error: The application cannot be started. '
echo 'LibreOffice user installation could not be %1. Please %2 at the following location and restart LibreOffice:'
echo; echo "${1#-env:UserInstallation=file://}"; exit 77)";
    QString crash = "echo 'Warning: failed to launch javaldx - java may not function correctly'\n"
                    "echo 'Unspecified Application Error'; echo 'Fatal exception: Signal 6'; echo 'Stack:'\n";
    for (int i = 0; i < 30; ++i)
        crash += QStringLiteral("echo '/usr/lib/libreoffice/program/libmergedlo.so(+0x%1)[0x7f1a3b%1]'\n")
                     .arg(0x1dd7e57 + i, 0, 16);
    const auto signalName = [](int signal) { return QString::fromLocal8Bit(::strsignal(signal)); };
    const QString spoke = dir.filePath("spoke");
    // A launcher whose interpreter is gone: the system cannot start it.
    const QString unstartable = dir.filePath("unstartable-office");
    writeExecutable(unstartable, "#!/no/such/interpreter\n");
    using Failure = platform::DocumentConverter::Failure;
    const struct {
        const char* name;
        QString program;
        QString folder;
        int timeLimitMs;
        QByteArray input;
        Failure failure;
        QString says;
        const char* terminal; // part of the suite's output on standard error; null when the suite never ran
        bool heldUntilItSpoke = false; // the wait, until the suite has said its words
    } cases[] = {
        {"full disk",
         fakeProgram(dir, outFolder + R"(printf '{\rtf1 converted\par}' > "$out/show.rtf" || { )" + storeFailed +
                              "; }"),
         full, 20000, "document", Failure::Failed, "There is no space left on the disk that holds " + full + ".",
         "0x507"},
        {"full disk at its first start",
         fakeProgram(dir, firstStart.arg("completed due to insufficient free disk space", "free more disc space")),
         temp, 20000, "document", Failure::Failed, "There is no space left on the disk that holds " + temp + ".",
         "insufficient free disk space"},
        {"no permission to store its result", fakeProgram(dir, outFolder + storeFailed), temp, 20000, "document",
         Failure::Failed, "It was denied permission to write in " + temp + ".", "0x507"},
        {"no permission for its profile",
         fakeProgram(dir, firstStart.arg("processed due to missing access rights",
                                         "make sure that you have sufficient access rights")),
         temp, 20000, "document", Failure::Failed, "It was denied permission to write in " + temp + ".",
         "missing access rights"},
        {"crashed, its stack on its output", fakeProgram(dir, crash + "ulimit -c 0; kill -SEGV $$"), temp, 20000,
         "document", Failure::Failed, "It crashed (signal 11: " + signalName(SIGSEGV) + ").",
         "libmergedlo.so(+0x1dd7e74)"},
        // A launcher script passes the signal on as 128 + its number.
        {"crashed, through its launcher", fakeProgram(dir, crash + "exit 134"), temp, 20000, "document",
         Failure::Failed, "It crashed (signal 6: " + signalName(SIGABRT) + ").", "libmergedlo.so(+0x1dd7e74)"},
        {"killed", fakeProgram(dir, "echo 'Warning: failed to launch javaldx'; kill -KILL $$"), temp, 20000,
         "document", Failure::Failed, "It was killed by signal 9 (" + signalName(SIGKILL) + ").", "javaldx"},
        // Time enough to start the suite, which the limit covers too.
        {"time limit", fakeProgram(dir, "echo 'Warning: failed to launch javaldx'; : > " + spoke + "; exec sleep 30"),
         temp, 2500, "document", Failure::Failed, "It took too long: it was stopped after 2.5 seconds.", "javaldx",
         true},
        {"cannot be started", unstartable, temp, 20000, "document", Failure::NotStarted,
         QString::fromLocal8Bit(std::strerror(ENOENT)) + ".", "could not be started: "},
        {"the unpacking refuses it", copyingProgram(dir), temp, 20000, kCutFlatXml, Failure::Refused,
         "Its XML does not read as a Word document.", nullptr},
        {"no temporary folder", copyingProgram(dir), dir.filePath("gone"), 20000, "document", Failure::Refused,
         "No temporary folder could be made in " + dir.filePath("gone") + ": " +
             QString::fromLocal8Bit(std::strerror(ENOENT)) + ".",
         nullptr},
    };
    QStringList skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder == full && !disk.mounted()) {
            skipped << c.name;
            continue;
        }
        const QString input = writeInput(dir, "show.doc", c.input);
        QFile::remove(dir.filePath("args"));
        OfficeConverter converter(c.program, c.timeLimitMs, c.folder);
        // The time limit cannot fire while this holds the wait: on a busy
        // machine it would now and then run out before the suite spoke.
        QTimer hold;
        QObject::connect(&hold, &QTimer::timeout, [&] {
            hold.stop();
            const QDeadlineTimer patience(testsupport::kPatienceMs);
            while (!QFileInfo::exists(spoke) && !patience.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        if (c.heldUntilItSpoke)
            hold.start(0);
        testing::internal::CaptureStderr();
        const auto rtf = converter.toRtf(input);
        const QString terminal = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_FALSE(rtf);
        EXPECT_EQ(converter.lastFailure(), c.failure);
        EXPECT_EQ(converter.lastError().toStdString(), c.says.toStdString());
        if (c.terminal) {
            EXPECT_TRUE(terminal.contains(QString::fromUtf8(c.terminal))) << terminal.toStdString();
            EXPECT_TRUE(terminal.contains(input)) << terminal.toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("args"))) << "the suite ran";
            EXPECT_FALSE(terminal.contains(c.program)) << terminal.toStdString();
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(", ").toStdString() << ": " << disk.skipReason().toStdString();
}

// The wait serves the window's events; Cancel among them stops the suite and
// what it started.
TEST(OfficeConverter, TheWaitServesEventsAndCanBeCancelled)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("child");
    OfficeConverter converter(fakeProgram(dir, "sleep 60 & echo $! > " + pidFile + "; wait"), 60000);
    int served = 0;
    // Cancel once the launcher's child is known, from an event, as a button would.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++served;
        if (QFile(pidFile).size() > 0) {
            poll.stop();
            converter.cancel();
        }
    });
    poll.start(5);
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(converter.toRtf(writeInput(dir, "show.doc")));
    EXPECT_LT(took.elapsed(), 30000);
    EXPECT_GT(served, 0);
    EXPECT_EQ(converter.lastFailure(), platform::DocumentConverter::Failure::Cancelled);

    // The child is gone too (a zombie at most, until its new parent reaps it).
    QFile pidText(pidFile);
    ASSERT_TRUE(pidText.open(QIODevice::ReadOnly));
    const QString stat = "/proc/" + QString::fromLatin1(pidText.readAll().trimmed()) + "/stat";
    QDeadlineTimer limit(10000);
    auto alive = [&] {
        QFile f(stat);
        return f.open(QIODevice::ReadOnly) && !f.readAll().contains(") Z ");
    };
    while (alive() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(alive());

    // Cancel with nothing running does nothing; the next conversion runs.
    converter.cancel();
    OfficeConverter quick(fakeProgram(dir, "exit 0"));
    EXPECT_FALSE(quick.toRtf(writeInput(dir, "show.doc")));
    EXPECT_EQ(quick.lastFailure(), platform::DocumentConverter::Failure::Failed);
}

// The suite's launcher starts the suite, which keeps writing into its
// profile and, as the suite does, a folder of its own in $TMPDIR. When the
// wait ends early (Cancel, the time limit), the whole process group is
// stopped before its temporary folders go: once the call returns, nothing of
// it runs and nothing of the conversion's folders is left, its own included.
// A profile stopped at the time limit goes too; one cancelled stays for the
// next conversion, and goes with the converter.
TEST(OfficeConverter, AStoppedConversionLeavesNoProcessAndNoFolder)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("writer");
    const QString tmpFile = dir.filePath("tmpdir");
    // The profile folder is the end of the first argument's file URL.
    const QString body = R"(profile="${1#-env:UserInstallation=file://}"; mkdir -p "$profile"
mkdir "$TMPDIR/lu$$.tmp"; printf '%s\nlu%s.tmp\n' "$TMPDIR" $$ > )" + tmpFile + R"(
(while :; do date > "$profile/busy"; date > "$TMPDIR/lu$$.tmp/busy"; sleep 0.01; done) &
echo $! > )" + pidFile + "\nwait";
    const QByteArray ownTmpdir = qgetenv("TMPDIR");
    struct Case {
        const char* name;
        int timeLimitMs;
        bool cancel;
    } const cases[] = {{"cancelled", 60000, true},
                       // Time enough to start the suite, which the limit covers too.
                       {"timed out", 2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pidFile);
        QFile::remove(tmpFile);
        auto owned = std::make_unique<OfficeConverter>(fakeProgram(dir, body), c.timeLimitMs);
        OfficeConverter& converter = *owned;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (c.cancel) {
                if (QFile(pidFile).size() > 0) {
                    poll.stop();
                    converter.cancel();
                }
                return;
            }
            // The wait is held (its time limit cannot fire meanwhile) until
            // the writer runs: on a busy machine the limit would otherwise
            // run out now and then before the suite got that far.
            poll.stop();
            const QDeadlineTimer patience(testsupport::kPatienceMs);
            while (QFile(pidFile).size() == 0 && !patience.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        poll.start(5);
        EXPECT_FALSE(converter.toRtf(writeInput(dir, "show.doc")));
        // Looked at once, with no waiting: stopped is stopped.
        QFile pidText(pidFile);
        ASSERT_TRUE(pidText.open(QIODevice::ReadOnly));
        QFile stat("/proc/" + QString::fromLatin1(pidText.readAll().trimmed()) + "/stat");
        EXPECT_TRUE(!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ")) << "the writer still runs";
        const QString profile = lastProfile(dir);
        ASSERT_TRUE(profile.endsWith("/profile")) << profile.toStdString();
        const QString home = QFileInfo(profile).path();
        // The suite's own temporary folder was inside the conversion's, and went with it.
        QFile tmpText(tmpFile);
        ASSERT_TRUE(tmpText.open(QIODevice::ReadOnly));
        const QStringList told = QString::fromLocal8Bit(tmpText.readAll()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(told.size(), 2);
        const QString suiteTmp = told[0];
        EXPECT_TRUE(suiteTmp.startsWith(home + "/run-")) << suiteTmp.toStdString();
        // Nor is its folder in everyone's temporary folder, where other
        // programs' (a real suite's among them) come and go meanwhile.
        EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(told[1])));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(suiteTmp).path())) << "the conversion's folder is left";
        EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).filter("run-"),
                  QStringList());
        EXPECT_EQ(QFileInfo::exists(home), c.cancel);
        poll.stop();
        owned.reset();
        EXPECT_FALSE(QFileInfo::exists(home)) << "the temporary folder is left";
    }
    EXPECT_EQ(qgetenv("TMPDIR"), ownTmpdir) << "only the suite's environment changes";
}

// Where the suite's own program lies beside its launcher (found through a
// link, as on PATH), it runs directly: the launcher's child would escape the
// death signal. Its request to be started again, after it made a new
// profile, is served as the launcher would.
TEST(OfficeConverter, TheSuitesOwnProgramRunsDirectlyAndStartsAgainWhenItAsks)
{
    QTemporaryDir dir;
    const QString runs = dir.filePath("runs");
    ASSERT_TRUE(QDir(dir.path()).mkpath("program") && QDir(dir.path()).mkpath("bin"));
    const auto script = [](const QString& path, const QString& body) {
        writeExecutable(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    };
    script(dir.filePath("program/soffice"), "echo launcher >> " + runs + "; exit 9");
    script(dir.filePath("program/soffice.bin"), R"(profile="${1#-env:UserInstallation=file://}"
echo "bin $SAL_ENABLE_FILE_LOCKING" >> )" + runs + R"(
[ -d "$profile" ] || { mkdir -p "$profile"; exit 81; }
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
printf '{\\rtf1 converted\\par}' > "$out/show.rtf")");
    ASSERT_TRUE(QFile::link(dir.filePath("program/soffice"), dir.filePath("bin/soffice")));
    const auto ranSoFar = [&] {
        QFile f(runs);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    OfficeConverter converter(dir.filePath("bin/soffice"), 20000);
    const QString input = writeInput(dir, "show.docx");
    const auto rtf = converter.toRtf(input);
    ASSERT_TRUE(rtf) << converter.lastError().toStdString();
    EXPECT_EQ(*rtf, "{\\rtf1 converted\\par}");
    EXPECT_EQ(ranSoFar(), "bin 1\nbin 1\n");
    // In the profile it made, it starts once.
    ASSERT_TRUE(converter.toRtf(input));
    EXPECT_EQ(ranSoFar(), "bin 1\nbin 1\nbin 1\n");
}

// A profile the converter makes records the suite's version, as the suite's
// install names it, before the suite's first start in it (which keeps it);
// an install that names none leaves the profile to the suite, as it was.
TEST(OfficeConverter, ANewProfileRecordsTheSuitesVersionBeforeItsFirstStart)
{
    const struct {
        const char* name;
        const char* bootstraprc; // beside the launcher; none when null
        const char* seen;        // the version the first start found recorded
    } cases[] = {
        {"named", "[Bootstrap]\nInstallMode=<installmode>\nProductKey=LibreOffice 7.4\n"
                  "UserInstallation=$SYSUSERCONFIG/libreoffice/4\n", "7.4"},
        {"two-digit major, CRLF lines", "[Bootstrap]\r\nProductKey=LibreOffice 24.2\r\n", "24.2"},
        {"no number", "[Bootstrap]\nProductKey=LibreOffice\n", nullptr},
        {"no version", "[Bootstrap]\nProductKey=LibreOffice 7.4<x/>\n", nullptr},
        {"no file", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString seen = dir.filePath("seen");
        ASSERT_TRUE(QDir(dir.path()).mkpath("program") && QDir(dir.path()).mkpath("bin"));
        const auto write = writeExecutable;
        write(dir.filePath("program/soffice"), "#!/bin/sh\nexit 9\n");
        // Its first start in a profile makes it and asks to be started again, as the suite does.
        write(dir.filePath("program/soffice.bin"), (R"(#!/bin/sh
profile="${1#-env:UserInstallation=file://}"; xcu="$profile/user/registrymodifications.xcu"; seen=")" +
                                                    seen + R"("
if [ ! -e "$profile/made" ]; then
  if [ -e "$xcu" ]; then cp "$xcu" "$seen"
  elif [ -d "$profile" ]; then echo "empty profile" > "$seen"
  else echo "no profile" > "$seen"; fi
  mkdir -p "$profile/user" && : > "$profile/made"; exit 81
fi
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
printf '{\\rtf1 converted\\par}' > "$out/show.rtf"
)").toUtf8());
        if (c.bootstraprc)
            write(dir.filePath("program/bootstraprc"), c.bootstraprc);
        ASSERT_TRUE(QFile::link(dir.filePath("program/soffice"), dir.filePath("bin/soffice")));

        OfficeConverter converter(dir.filePath("bin/soffice"), 20000);
        ASSERT_TRUE(converter.toRtf(writeInput(dir, "show.docx"))) << converter.lastError().toStdString();
        QFile found(seen);
        ASSERT_TRUE(found.open(QIODevice::ReadOnly)) << "the suite never started in a new profile";
        const QByteArray profile = found.readAll();
        if (c.seen)
            EXPECT_EQ(recordedVersion(profile).toStdString(), c.seen) << profile.toStdString();
        else
            EXPECT_EQ(profile, "no profile\n");
    }
}

// The suite may be upgraded while the program runs, and a profile's record
// of its version may be lost: before each start the record is checked, and
// written again where it is missing or names another version, in the same
// profile and with the suite's own settings kept. A record that holds is
// left untouched.
TEST(OfficeConverter, TheSuitesVersionIsRecordedAgainWhenItsRecordIsLostOrDiffers)
{
    QTemporaryDir dir;
    const QString seen = dir.filePath("seen");
    ASSERT_TRUE(QDir(dir.path()).mkpath("program") && QDir(dir.path()).mkpath("bin"));
    const auto write = writeExecutable;
    const QString bootstraprc = dir.filePath("program/bootstraprc");
    write(bootstraprc, "[Bootstrap]\nProductKey=LibreOffice 7.4\n");
    write(dir.filePath("program/soffice"), "#!/bin/sh\nexit 9\n");
    // As the suite does: a first start in a profile makes it and asks to be
    // started again; on its way out the suite writes its own settings beside
    // the record. What each start found is kept in `seen`.
    write(dir.filePath("program/soffice.bin"), (R"(#!/bin/sh
printf '%s\n' "$@" > ")" + dir.filePath("args") + R"("
profile="${1#-env:UserInstallation=file://}"; xcu="$profile/user/registrymodifications.xcu"
if [ ! -e "$profile/made" ]; then mkdir -p "$profile/user" && : > "$profile/made"; exit 81; fi
if [ -e "$xcu" ]; then cp "$xcu" ")" + seen + R"("; else echo none > ")" + seen + R"("; fi
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
printf '{\\rtf1 converted\\par}' > "$out/show.rtf"
if [ -e "$xcu" ] && ! grep -q FirstRun "$xcu"; then
  sed -i 's#</oor:items>#<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>\n</oor:items>#' "$xcu"
fi
)").toUtf8());
    ASSERT_TRUE(QFile::link(dir.filePath("program/soffice"), dir.filePath("bin/soffice")));
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    OfficeConverter converter(dir.filePath("bin/soffice"), 20000);
    const QString input = writeInput(dir, "show.docx");
    ASSERT_TRUE(converter.toRtf(input)) << converter.lastError().toStdString();
    const QString profile = lastProfile(dir);
    const QString xcu = profile + "/user/registrymodifications.xcu";
    ASSERT_EQ(recordedVersion(read(seen)), "7.4");
    ASSERT_TRUE(read(xcu).contains("FirstRun"));

    const QByteArray kProduct = R"(<item oor:path="/org.openoffice.Setup/Product">)";
    const QByteArray kOldRecord = R"(<prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>7.3</value></prop>)";
    const QByteArray kOtherSetting = R"(<prop oor:name="ooName" oor:op="fuse"><value>Suite</value></prop>)";
    const auto withoutRecord = [&] {
        static const QRegularExpression record(R"(<item oor:path="/org.openoffice.Setup/Product">.*?</item>\n?)");
        return QString::fromUtf8(read(xcu)).remove(record).toUtf8();
    };
    const struct {
        const char* name;
        std::function<void()> change;
        const char* version; // what the next start finds recorded
        bool suitesOwnKept;
        const char* alsoKept = "";
    } cases[] = {
        {"record removed", [&] { write(xcu, withoutRecord()); }, "7.4", true},
        {"file removed", [&] { QFile::remove(xcu); }, "7.4", false},
        {"suite upgraded", [&] { write(bootstraprc, "[Bootstrap]\nProductKey=LibreOffice 7.5\n"); }, "7.5", true},
        {"another version recorded",
         [&] { write(xcu, read(xcu).replace("<value>7.5</value>", "<value>24.2</value>")); }, "7.5", true},
        {"two records",
         [&] { write(xcu, read(xcu).replace("</oor:items>", kProduct + kOldRecord + "</item>\n</oor:items>")); }, "7.5",
         true},
        {"record beside another setting",
         [&] {
             write(xcu, withoutRecord().replace("</oor:items>", kProduct + kOtherSetting + kOldRecord +
                                                                  "</item>\n</oor:items>"));
         },
         "7.5", true, "<value>Suite</value>"},
        {"file damaged", [&] { write(xcu, read(xcu).left(200)); }, "7.5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_TRUE(converter.toRtf(input)) << converter.lastError().toStdString();
        EXPECT_EQ(lastProfile(dir).toStdString(), profile.toStdString());
        const QByteArray found = read(seen);
        EXPECT_EQ(recordedVersion(found).toStdString(), c.version) << found.toStdString();
        EXPECT_EQ(found.count("ooSetupLastVersion"), 1) << found.toStdString();
        EXPECT_EQ(found.contains("FirstRun"), c.suitesOwnKept) << found.toStdString();
        EXPECT_TRUE(found.contains(c.alsoKept)) << found.toStdString();
        QXmlStreamReader xml(found);
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << "\n" << found.toStdString();
    }

    // A record that holds is only read.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(QFile::encodeName(xcu).constData(), &before), 0);
    const QByteArray bytes = read(xcu);
    ASSERT_TRUE(converter.toRtf(input));
    ASSERT_EQ(::stat(QFile::encodeName(xcu).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the record was written again";
    EXPECT_EQ(read(xcu), bytes);
}

// Killed (-9), the program cleans up nothing: the death signal set for the
// suite is what ends it. A copy of this test's program plays the killed
// program.
TEST(OfficeConverter, TheSuiteDiesWithAKilledProgram)
{
    if (const QString helper = qEnvironmentVariable("ORVELLO_CONVERTING_UNTIL_KILLED"); !helper.isEmpty()) {
        const QStringList paths = helper.split(u'\n');
        OfficeConverter converter(paths.value(0), 600000);
        converter.toRtf(paths.value(1));
        return;
    }
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("suite");
    ASSERT_TRUE(QDir(dir.path()).mkpath("program"));
    {
        QFile launcher(dir.filePath("program/soffice")), suite(dir.filePath("program/soffice.bin"));
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly) && suite.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\nexit 9\n");
        suite.write(("#!/bin/sh\necho $$ > " + pidFile + ".new; mv " + pidFile + ".new " + pidFile +
                     "\nexec sleep 600\n").toUtf8());
        for (QFile* f : {&launcher, &suite})
            f->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcess program;
    program.setProgram(QCoreApplication::applicationFilePath());
    program.setArguments({"--gtest_filter=OfficeConverter.TheSuiteDiesWithAKilledProgram"});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVELLO_CONVERTING_UNTIL_KILLED",
                       dir.filePath("program/soffice") + "\n" + writeInput(dir, "show.doc"));
    // What the killed program leaves in its temporary folder goes with this test's.
    ASSERT_TRUE(QDir(dir.path()).mkpath("tmp"));
    environment.insert("TMPDIR", dir.filePath("tmp"));
    program.setProcessEnvironment(environment);
    program.start();
    ASSERT_TRUE(program.waitForStarted(30000));
    QDeadlineTimer started(60000);
    while (QFile(pidFile).size() == 0 && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QFile pidText(pidFile);
    ASSERT_TRUE(pidText.open(QIODevice::ReadOnly)) << "the suite never started";
    const QString stat = "/proc/" + QString::fromLatin1(pidText.readAll().trimmed()) + "/stat";
    const auto alive = [&] {
        QFile f(stat);
        return f.open(QIODevice::ReadOnly) && !f.readAll().contains(") Z ");
    };
    ASSERT_TRUE(alive());

    program.kill();
    ASSERT_TRUE(program.waitForFinished(30000));
    QDeadlineTimer limit(10000);
    while (alive() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(alive()) << "the suite outlives the killed program";
}

// The converter's folder in the temporary folder outlives a killed program;
// the next conversion removes it, and only such a one: named as the
// converter's, with a lock nobody holds.
TEST(OfficeConverter, AFolderLeftByAKilledProgramGoesAtTheNextConversion)
{
    const QString prefix = QDir::tempPath() + "/" + OfficeConverter::folderPrefix();
    const auto folder = [](const QString& pattern, bool withLock) {
        auto made = std::make_unique<QTemporaryDir>(pattern);
        EXPECT_TRUE(made->isValid());
        EXPECT_TRUE(QDir(made->path()).mkpath("profile/user"));
        if (withLock) {
            EXPECT_TRUE(QFile(made->filePath("lock")).open(QIODevice::WriteOnly));
        }
        return made;
    };
    auto left = folder(prefix + "XXXXXX", true);
    left->setAutoRemove(false);
    const auto inUse = folder(prefix + "XXXXXX", true);
    const auto lockless = folder(prefix + "XXXXXX", false); // between its making and its lock
    const auto otherName = folder(prefix + "kept-XXXXXX", true);
    // Another running program's: its lock is held.
    QFile held(inUse->filePath("lock"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    QTemporaryDir dir;
    OfficeConverter converter(fakeProgram(dir, R"(out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
printf '{\rtf1 converted\par}' > "$out/show.rtf")"),
                              20000);
    ASSERT_TRUE(converter.toRtf(writeInput(dir, "show.doc")));
    EXPECT_FALSE(QFileInfo::exists(left->path())) << "the left folder is still there";
    EXPECT_TRUE(QFileInfo::exists(inUse->filePath("profile/user")));
    EXPECT_TRUE(QFileInfo::exists(lockless->filePath("profile/user")));
    EXPECT_TRUE(QFileInfo::exists(otherName->filePath("profile/user")));
    // The converter's own folder is of the same kind, and in use.
    const QString own = QFileInfo(lastProfile(dir)).path();
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(OfficeConverter::folderPrefix())) << own.toStdString();
    EXPECT_TRUE(QFileInfo::exists(own));
}

TEST(OfficeConverter, AProgramThatHangsIsStoppedAtTheTimeLimit)
{
    QTemporaryDir dir;
    OfficeConverter converter(fakeProgram(dir, "exec sleep 30"), 300);
    EXPECT_FALSE(converter.toRtf(writeInput(dir, "show.doc")));
    EXPECT_TRUE(converter.lastError().contains("too long"));
}

// A document as one XML file is unpacked for the suite inside the
// conversion's watch: on a worker thread, with the window's events served,
// under the time limit and Cancel, and the unpacking has ended when the
// conversion returns, its folder gone. The unpacking here ends only when it
// is stopped, when an event has released it, or after half a minute.
TEST(OfficeConverter, TheUnpackingIsServedStoppedAndTimedWithTheConversion)
{
    QTemporaryDir dir;
    const QString input = writeInput(dir, "show.doc", flatXml());
    using Failure = platform::DocumentConverter::Failure;
    enum class Event { Release, Cancel, None };
    const struct {
        const char* name;
        int timeLimitMs;
        Event event;
        const char* says; // what the unpacker returns
        Failure failure;
        const char* reason; // part of lastError()
    } cases[] = {
        {"events served", 60000, Event::Release, "", Failure::None, ""},
        {"cancelled", 60000, Event::Cancel, "", Failure::Cancelled, "cancelled"},
        // Before the suite ran: the converter's own refusals.
        {"timed out", 300, Event::None, "", Failure::Refused,
         "Preparing it for the conversion took too long: it was stopped after 0.3 seconds."},
        {"fails", 60000, Event::Release, "Its parts are broken.", Failure::Refused, "Its parts are broken."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath("given"));
        QFile::remove(dir.filePath("args"));
        OfficeConverter converter(copyingProgram(dir), c.timeLimitMs);
        std::atomic<bool> running = false, released = false, ended = false, stopped = false;
        std::thread::id worker;
        QString target;
        converter.setUnpacker([&](const QString& source, platform::WordContent::Kind kind, const QString& to,
                                  const std::function<bool()>& stop) {
            worker = std::this_thread::get_id();
            target = to;
            running = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!released && std::chrono::steady_clock::now() < giveUp) {
                if (stop()) {
                    stopped = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a megabyte's work
            }
            QString says = QString::fromUtf8(c.says);
            if (released && says.isEmpty()) {
                QFile::copy(source, to);
                says = kind == platform::WordContent::Kind::FlatXml ? QString() : QStringLiteral("wrong kind");
            }
            ended = true;
            return says;
        });
        int served = 0;
        QTimer events;
        QObject::connect(&events, &QTimer::timeout, [&] {
            ++served;
            if (!running)
                return;
            events.stop();
            if (c.event == Event::Release)
                released = true;
            else if (c.event == Event::Cancel)
                converter.cancel();
        });
        events.start(0);
        QElapsedTimer took;
        took.start();
        const auto rtf = converter.toRtf(input);
        EXPECT_LT(took.elapsed(), 20000) << "the unpacking was not stopped";
        EXPECT_EQ(converter.lastFailure(), c.failure);
        EXPECT_TRUE(converter.lastError().contains(c.reason)) << converter.lastError().toStdString();
        EXPECT_TRUE(ended) << "the unpacking outlives the conversion";
        EXPECT_NE(worker, std::this_thread::get_id());
        EXPECT_GT(served, 0);
        if (c.failure == Failure::None) {
            ASSERT_TRUE(rtf);
            EXPECT_EQ(*rtf, "{\\rtf1 converted\\par}");
            EXPECT_TRUE(target.endsWith("/show.docx")) << target.toStdString();
            QFile given(dir.filePath("given"));
            ASSERT_TRUE(given.open(QIODevice::ReadOnly)) << "the suite was not given the unpacked document";
            EXPECT_EQ(given.readAll(), flatXml());
        } else {
            EXPECT_FALSE(rtf);
            EXPECT_EQ(stopped, c.event != Event::Release);
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("args"))) << "the suite started";
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(target).path())) << "the unpacking's folder is left";
        }
    }
}

// The same through the unpacker the program uses, on real documents.
TEST(OfficeConverter, ADocumentAsOneXmlFileReachesTheSuiteAsAPackage)
{
    QTemporaryDir dir;
    {
        OfficeConverter converter(copyingProgram(dir), 60000);
        ASSERT_TRUE(converter.toRtf(writeInput(dir, "show.doc", flatXml()))) << converter.lastError().toStdString();
        QFile given(dir.filePath("given"));
        ASSERT_TRUE(given.open(QIODevice::ReadOnly));
        const QByteArray package = given.readAll();
        EXPECT_TRUE(package.startsWith("PK\x03\x04"));
        EXPECT_TRUE(package.contains("word/document.xml"));
        EXPECT_TRUE(package.contains("Converted words"));
    }
    // Cancelled at the first event served, while a big one is unpacked.
    QFile::remove(dir.filePath("args"));
    OfficeConverter converter(copyingProgram(dir), 60000);
    QTimer::singleShot(0, [&] { converter.cancel(); });
    EXPECT_FALSE(converter.toRtf(writeInput(dir, "big.doc", flatXml(8 << 20))));
    EXPECT_EQ(converter.lastFailure(), platform::DocumentConverter::Failure::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("args"))) << "the suite started";
}

// A web page that does not name its characters, which the suite would read
// as UTF-8, reaches it declared in those the program reads it in.
TEST(OfficeConverter, AWebPageReachesTheSuiteInItsOwnCharacters)
{
    QTemporaryDir dir;
    OfficeConverter converter(copyingProgram(dir), 60000);
    const QByteArray page = "<html>\r\n<body>\r\n<p>d\xE9j\xE0</p>\r\n</body>\r\n</html>\r\n";
    ASSERT_TRUE(converter.toRtf(writeInput(dir, "page.doc", page))) << converter.lastError().toStdString();
    QFile given(dir.filePath("given"));
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    EXPECT_EQ(given.readAll(), *platform::pageDeclared(page));
}

// Skips the test where the office suite is missing (fails it in CI, whose
// setup installs it): the caller returns when the test is skipped or failed.
void requireOfficeSuite()
{
    if (QStandardPaths::findExecutable("soffice").isEmpty()) {
        // The setup script installs it: in CI its absence is a fault, not a reason to skip.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "soffice is not installed; scripts/deps.sh installs libreoffice-writer-nogui";
        GTEST_SKIP() << "soffice is not installed";
    }
}

TEST(OfficeConverter, RealConversionWhenTheOfficeSuiteIsInstalled)
{
    requireOfficeSuite();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;
    // Word documents the suite made from show.rtf beside them: made once, not
    // at every run, since each start of the suite costs seconds. One
    // converter reads them all, in one profile: Word 97 and its template,
    // Office Open XML and its template, the two macro-enabled forms (the
    // document with its content type changed), and under a .doc name Word
    // 2003 XML, a web page, that page in one file (MHTML) and the document
    // as one XML file. They are read from a copy: the suite may leave a lock
    // file beside what it opens.
    const QDir office(QStringLiteral(ORVELLO_SOURCE_DIR "/tests/platform/system/office"));
    QTemporaryDir dir;
    OfficeConverter converter;
    for (const char* name : {"show.doc", "show.dot", "show.docx", "show.dotx", "show.docm", "show.dotm",
                             "show-2003-xml.doc", "show-web.doc", "show-mht.doc", "show-flat.doc"}) {
        SCOPED_TRACE(name);
        const QString word = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(office.filePath(QString::fromLatin1(name)), word));
        const auto rtf = converter.toRtf(word);
        ASSERT_TRUE(rtf) << converter.lastError().toStdString();
        EXPECT_EQ(converter.lastFailure(), platform::DocumentConverter::Failure::None);
        QTextDocument doc;
        ASSERT_TRUE(platform::rtf::readRtf(*rtf, doc).ok);
        EXPECT_EQ(doc.toPlainText().trimmed(), QString::fromUtf8("Converted words\nBold café €"));
    }
    // The profile records the suite's version, as the suite itself tells it,
    // so that no start in it counts as the first after an upgrade, which
    // would rerun the suite's graphics tests every time.
    QString folder;
    const QString ours = QFileInfo(QDir::tempPath()).canonicalFilePath() + "/" + OfficeConverter::folderPrefix();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System))
        if (const QString held = fd.symLinkTarget(); held.startsWith(ours) && held.endsWith("/lock"))
            folder = QFileInfo(held).path();
    ASSERT_FALSE(folder.isEmpty()) << "no converter's folder is held";
    QProcess suite;
    suite.start("soffice", {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("asked")).toString(),
                            "--version"});
    ASSERT_TRUE(suite.waitForFinished(60000));
    const auto told = QRegularExpression(R"((\d+)\.(\d+)\.)").match(QString::fromUtf8(suite.readAll()));
    ASSERT_TRUE(told.hasMatch());
    QFile xcu(folder + "/profile/user/registrymodifications.xcu");
    ASSERT_TRUE(xcu.open(QIODevice::ReadOnly));
    EXPECT_EQ(recordedVersion(xcu.readAll()).toStdString(), (told.captured(1) + "." + told.captured(2)).toStdString());
    EXPECT_FALSE(QFileInfo::exists(folder + "/profile/user/GraphicsRenderTests.log"));
}

// Web pages under a Word name, as hand-written or exported pages are: in
// Windows-1252 or UTF-8 without naming either, after a browser's comment, in
// UTF-16 without its mark. Each gives the same words.
TEST(OfficeConverter, RealConversionReadsWebPagesInTheirOwnCharacters)
{
    requireOfficeSuite();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;
    const QString words = QString::fromUtf8("Bonsoir à tous, voici les nouvelles : l’été arrive, déjà « chaud ». Fin.");
    const QString page = "<html>\r\n<body>\r\n<p>" + words + "</p>\r\n</body>\r\n</html>\r\n";
    const QByteArray words1252 = "Bonsoir \xE0 tous, voici les nouvelles : l\x92\xE9t\xE9 arrive, d\xE9j\xE0 \xAB chaud \xBB. Fin.";
    QByteArray utf16;
    for (const QChar c : page)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cp1252.doc", "<html>\r\n<body>\r\n<p>" + words1252 + "</p>\r\n</body>\r\n</html>\r\n"},
        {"utf8.doc", page.toUtf8()},
        {"saved.doc", "<!-- saved from url=(0014)about:internet -->\r\n<html><p>" + words1252 + "</p></html>\r\n"},
        {"utf16.doc", utf16},
    };
    QTemporaryDir dir;
    OfficeConverter converter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rtf = converter.toRtf(writeInput(dir, QString::fromLatin1(c.name), c.bytes));
        ASSERT_TRUE(rtf) << converter.lastError().toStdString();
        QTextDocument doc;
        ASSERT_TRUE(platform::rtf::readRtf(*rtf, doc).ok);
        EXPECT_EQ(doc.toPlainText().trimmed().toStdString(), words.toStdString());
    }
}

// A bulleted list as Word makes one: its levels' bullets in Symbol, Courier
// New and Wingdings, and a check mark put in as a Wingdings symbol. The
// suite's rich text gives the bullets as private-use characters with no
// font and a list table whose fonts its font table lacks; loaded, the text
// shows them as Word draws them.
TEST(OfficeConverter, RealConversionShowsAWordListsBulletsAndSymbols)
{
    requireOfficeSuite();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;
    using namespace testsupport;
    const QByteArray ns = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
    auto level = [](int n, const QString& text, const QByteArray& font) {
        return R"(<w:lvl w:ilvl=")" + QByteArray::number(n) +
               R"("><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val=")" + text.toUtf8() +
               R"("/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left=")" + QByteArray::number(720 * (n + 1)) +
               R"(" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii=")" + font + R"(" w:hAnsi=")" + font +
               R"(" w:hint="default"/></w:rPr></w:lvl>)";
    };
    const QByteArray numbering = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering )" + ns +
                                 R"(><w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/>)" +
                                 level(0, QString(QChar(0xF0B7)), "Symbol") + level(1, "o", "Courier New") +
                                 level(2, QString(QChar(0xF0A7)), "Wingdings") +
                                 R"(</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)";
    auto item = [](int n, const char* text) {
        return R"(<w:p><w:pPr><w:numPr><w:ilvl w:val=")" + QByteArray::number(n) +
               R"("/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>)" + QByteArray(text) + "</w:t></w:r></w:p>";
    };
    const QByteArray document =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )" + ns + "><w:body>" + item(0, "One") +
        item(1, "Two") + item(2, "Three") +
        R"(<w:p><w:r><w:t xml:space="preserve">Done </w:t></w:r><w:r><w:sym w:font="Wingdings" w:char="F0FC"/></w:r></w:p>)"
        "</w:body></w:document>";
    const QByteArray relations = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                 R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                 R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)";
    const QByteArray docx = zip({
        {"[Content_Types].xml",
         kTypesHead + R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                      R"(<Override PartName="/word/document.xml" ContentType=")" + kWordMain + R"("/>)"
                      R"(<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/></Types>)"},
        {"_rels/.rels", relations + R"(officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/_rels/document.xml.rels", relations + R"(numbering" Target="numbering.xml"/></Relationships>)"},
        {"word/document.xml", document},
        {"word/numbering.xml", numbering},
    });
    QTemporaryDir dir;
    const QString path = dir.filePath("list.docx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(docx) == docx.size());
    file.close();

    OfficeConverter converter;
    const auto rtf = converter.toRtf(path);
    ASSERT_TRUE(rtf) << converter.lastError().toStdString();
    ASSERT_TRUE(rtf->contains("\\listtext")) << "the suite wrote no list labels: " << rtf->constData();
    platform::RichText box;
    ASSERT_TRUE(box.setTextRtf(*rtf));
    // The suite puts a blank before each label of its own.
    QStringList paragraphs = box.text().trimmed().split('\n');
    for (QString& p : paragraphs)
        p = p.trimmed();
    EXPECT_EQ(paragraphs.join('\n').toStdString(), "\u2022\tOne\no\tTwo\n\u25AA\tThree\nDone \u2713");
}
