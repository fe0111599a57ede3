#include "platform/system/document_converter.h"

#include "platform/rtf/rtfreader.h"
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
#include <memory>
#include <sys/file.h>
#include <thread>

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
    EXPECT_EQ(converter.lastFailure(), Failure::Failed);
}

TEST(OfficeConverter, TheReasonIsTheErrorLineNotTheWarningsBeforeIt)
{
    const struct {
        const char* output;
        const char* reason;
    } cases[] = {
        {"Warning: failed to launch javaldx - java may not function correctly\nError: source file could not be loaded\n",
         "Error: source file could not be loaded"},
        {"Error: one\nWarning: between\nError: two", "Error: one\nError: two"},
        {"convert /a.docx -> /o/a.rtf using filter : Rich Text Format\nsomething else went wrong",
         "something else went wrong"},
        {"Warning: only a warning\n", "Warning: only a warning"}, // nothing better to say
        {"  plain words  \n\n", "plain words"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(OfficeConverter::reasonOf(QString::fromUtf8(c.output)), QString::fromUtf8(c.reason));
    }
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
// it runs and nothing of its folders is left, its own included.
TEST(OfficeConverter, AStoppedConversionLeavesNoProcessAndNoFolder)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("writer");
    const QString tmpFile = dir.filePath("tmpdir");
    // The profile folder is the end of the first argument's file URL.
    const QString body = R"(profile="${1#-env:UserInstallation=file://}"; mkdir -p "$profile"
mkdir "$TMPDIR/lu$$.tmp"; echo "$TMPDIR/lu$$.tmp" > )" + tmpFile + R"(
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
        OfficeConverter converter(fakeProgram(dir, body), c.timeLimitMs);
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
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(profile).path())) << "the temporary folder is left";
        // The suite's own temporary folder was inside the conversion's, and went with it.
        QFile tmpText(tmpFile);
        ASSERT_TRUE(tmpText.open(QIODevice::ReadOnly));
        const QString suiteTmp = QString::fromLocal8Bit(tmpText.readAll().trimmed());
        EXPECT_TRUE(suiteTmp.startsWith(QFileInfo(profile).path() + "/")) << suiteTmp.toStdString();
        EXPECT_FALSE(QFileInfo::exists(suiteTmp));
        // Nor is one of its name in everyone's temporary folder, where other
        // programs' (a real suite's among them) come and go meanwhile.
        EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(QFileInfo(suiteTmp).fileName())));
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
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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

// Killed (-9), the program cleans up nothing: the death signal set for the
// suite is what ends it. A copy of this test's program plays the killed
// program.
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
        const auto write = [](const QString& path, const QByteArray& text) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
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
        {"timed out", 300, Event::None, "", Failure::Failed, "too long"},
        {"fails", 60000, Event::Release, "Its parts are broken.", Failure::Failed, "Its parts are broken."},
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

TEST(OfficeConverter, RealConversionWhenTheOfficeSuiteIsInstalled)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty()) {
        // The setup script installs it: in CI its absence is a fault, not a reason to skip.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "soffice is not installed; scripts/deps.sh installs libreoffice-writer-nogui";
        GTEST_SKIP() << "soffice is not installed";
    }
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
