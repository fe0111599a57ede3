#include "platform/system/document_converter.h"

#include "platform/system/safe_write.h"
#include "platform/system/word_content.h"
#include "platform/system/word_unpack.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace platform {

QString OfficeConverter::reasonOf(const QString& output)
{
    // The suite may warn first (about Java, say), report its progress or dump
    // a stack: its reason is in its "Error:" lines. Their detail in
    // parentheses (an internal error code, a source file and line) tells the
    // operator nothing.
    static const QRegularExpression detail(QStringLiteral(R"(\s*\((?=.*(?:0x[0-9A-Fa-f]|\.cxx:|::)).*$)"));
    constexpr qsizetype kMostLines = 3;
    QStringList errors;
    for (const QString& raw : output.split(u'\n', Qt::SkipEmptyParts)) {
        QString line = raw.trimmed();
        if (!line.startsWith(u"Error", Qt::CaseInsensitive))
            continue;
        line.remove(detail);
        if (!errors.contains(line) && errors.size() < kMostLines)
            errors << line;
    }
    return errors.join(u'\n');
}

namespace {

// Whether a process of the group still runs. An ended process waiting for
// its parent to collect it (a zombie) runs no more.
bool groupRunning(pid_t group)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid pgrp ...; the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            return true;
    }
    return false;
}

// Kills what is left of a process group (the suite's own processes, started
// by its launcher) and waits, briefly, until none of them runs.
void stopProcessGroup(pid_t group)
{
    if (group <= 0 || ::kill(-group, 0) != 0)
        return;
    ::kill(-group, SIGKILL);
    for (int i = 0; i < 200 && groupRunning(group); ++i)
        ::usleep(10000);
}

// The suite's launcher (a script that hands over to a splash program)
// starts the suite's real program as a child of its own, which neither the
// death signal given to the launcher nor the launcher's end reaches. Where
// the real program lies beside the launcher, it is run directly.
QString suiteProgram(const QString& launcher)
{
    const QFileInfo real(QFileInfo(launcher).canonicalFilePath());
    if (real.fileName().isEmpty())
        return {};
    const QFileInfo program(real.absolutePath() + u'/' + real.fileName() + QStringLiteral(".bin"));
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

// The suite's exit code asking to be started again, as its launcher would:
// its first start in a new profile makes the profile and no more.
constexpr int kRestartRequested = 81;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

const char kLockName[] = "lock";

// Makes a folder in one that exists: empty when made, else the system's reason.
QString madeFolder(const QString& path)
{
    if (::mkdir(encoded(path).constData(), 0700) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Removes the converter's folders whose program is gone: named as ours,
// owned by us, and with a lock that nobody holds (the kernel lets a lock go
// with the process that held it, however it ended).
void removeLeftFolders(const QString& folder)
{
    const QDir temp(folder);
    const QRegularExpression ours(u'^' + QRegularExpression::escape(OfficeConverter::folderPrefix()) +
                                  QStringLiteral("[A-Za-z0-9]{6}$"));
    const auto entries = temp.entryList({OfficeConverter::folderPrefix() + u'*'},
                                        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        if (!ours.match(entry).hasMatch())
            continue;
        const QString path = temp.filePath(entry);
        struct stat folder {};
        if (::lstat(encoded(path).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
            folder.st_uid != ::geteuid())
            continue;
        const int fd = ::open(encoded(path + u'/' + QLatin1String(kLockName)).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat lock {};
        if (::fstat(fd, &lock) == 0 && S_ISREG(lock.st_mode) && lock.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

// Word's web pages open in the suite's web editor, which writes no RTF:
// they are named HTML for its text editor.
QString inputFilter(WordContent::Kind kind)
{
    using Kind = WordContent::Kind;
    return kind == Kind::WebPage || kind == Kind::WebArchive ? QStringLiteral("HTML (StarWriter)") : QString();
}

// A web page in one file and a document as one XML file the suite would
// read as plain text, and a web page it would read in the wrong characters:
// it is given the page, or the package, written into folder under the
// document's name (so the result has it too). Empty for what it reads as it
// is.
QString unpackedInput(const QString& path, WordContent::Kind kind, const QString& folder)
{
    using Kind = WordContent::Kind;
    if (kind != Kind::WebArchive && kind != Kind::FlatXml && kind != Kind::WebPage)
        return {};
    return QDir(folder).filePath(QFileInfo(path).completeBaseName() +
                                 (kind == Kind::FlatXml ? QStringLiteral(".docx") : QStringLiteral(".htm")));
}

// The suite's version as its install names it ("7.4"): the product key in
// the bootstraprc beside its launcher ("LibreOffice 7.4"). Empty when that
// names none.
QString suiteVersion(const QString& launcher)
{
    QFile rc(QFileInfo(QFileInfo(launcher).canonicalFilePath()).absolutePath() + QStringLiteral("/bootstraprc"));
    if (!rc.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression key(
        QStringLiteral(R"(^[ \t]*ProductKey[ \t]*=.*[ \t](\d{1,4}\.\d{1,4})[ \t\r]*$)"), QRegularExpression::MultilineOption);
    const auto m = key.match(QString::fromUtf8(rc.read(64 * 1024)));
    return m.hasMatch() ? m.captured(1) : QString();
}

const QString kRegistry = QStringLiteral("http://openoffice.org/2001/registry");

// The record of the suite's version in a profile's registry modifications:
// one item, which the suite keeps among its own.
QByteArray versionItem(const QString& version)
{
    return R"(<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>)" +
           version.toHtmlEscaped().toUtf8() + "</value></prop></item>\n";
}

QByteArray modificationsWith(const QString& version)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           "\n"
           R"(<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" )"
           R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
           "\n" +
           versionItem(version) + "</oor:items>\n";
}

// Where registry modifications record the suite's version: the version
// the suite reads (the last record), the records' places in the text, and
// where the items end. Nothing when the text does not read as such a file.
struct VersionRecords {
    QString version;
    QList<std::pair<qsizetype, qsizetype>> places; // from, to
    qsizetype itemsEnd = -1;
};

std::optional<VersionRecords> versionRecordsOf(const QString& text)
{
    VersionRecords found;
    QXmlStreamReader reader(text);
    int depth = 0;
    bool product = false, record = false;
    qsizetype itemFrom = 0, propFrom = 0;
    int props = 0;
    QList<std::pair<qsizetype, qsizetype>> inItem;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // A tag ends where the reader stands after it, and starts at the
        // last "<" before (never one inside: an attribute value holds none).
        const qsizetype from = text.lastIndexOf(u'<', reader.characterOffset() - 1);
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto attributes = reader.attributes();
            if (depth == 1 && (reader.name() != u"items" || reader.namespaceUri() != kRegistry))
                return std::nullopt;
            if (depth == 2) {
                itemFrom = from;
                product = attributes.value(kRegistry, QStringLiteral("path")) == u"/org.openoffice.Setup/Product";
                props = 0;
                inItem.clear();
            } else if (depth == 3) {
                ++props;
                propFrom = from;
                record = product && reader.name() == u"prop" &&
                         attributes.value(kRegistry, QStringLiteral("name")) == u"ooSetupLastVersion";
            } else if (depth == 4 && record && reader.name() == u"value") {
                found.version = reader.readElementText();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 3 && record) {
                inItem.append({propFrom, reader.characterOffset()});
                record = false;
            } else if (depth == 2 && !inItem.isEmpty()) {
                // An item of the record alone goes whole.
                if (inItem.size() == props)
                    found.places.append({itemFrom, reader.characterOffset()});
                else
                    found.places += inItem;
            } else if (depth == 1) {
                found.itemsEnd = from;
            }
            --depth;
        }
    }
    if (reader.hasError() || found.itemsEnd < 0)
        return std::nullopt;
    return found;
}

// A profile used only to convert in never records the suite's version
// itself, and the suite takes every start in a profile whose record is
// missing or names another version for its first after an upgrade: it
// reruns its graphics tests, which take longer than the conversion of a
// small document. Checked before every start, as the suite may be upgraded
// while the program runs; the usual look (two small files read) costs next
// to nothing beside a start. Without a version the profile is left to the
// suite.
void keepSuiteVersionRecorded(const QString& profile, const QString& version)
{
    if (version.isEmpty())
        return;
    const bool existed = QFileInfo::exists(profile);
    const QString path = profile + QStringLiteral("/user/registrymodifications.xcu");
    QByteArray updated;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Only the suite's settings of a profile that converts: never large.
        constexpr qint64 kMostBytes = 4 << 20;
        if (file.size() > kMostBytes)
            return;
        const QString text = QString::fromUtf8(file.readAll());
        const auto records = versionRecordsOf(text);
        if (records && records->version == version && records->places.size() == 1)
            return;
        if (records) {
            QString edited = text;
            qsizetype end = records->itemsEnd;
            for (auto place = records->places.crbegin(); place != records->places.crend(); ++place) {
                qsizetype to = place->second;
                if (to < edited.size() && edited.at(to) == u'\n')
                    ++to;
                edited.remove(place->first, to - place->first);
                end -= to - place->first;
            }
            updated = edited.left(end).toUtf8() + versionItem(version) + edited.mid(end).toUtf8();
        } else {
            // What no longer reads as settings the suite would drop as well.
            updated = modificationsWith(version);
        }
    } else if (QFileInfo::exists(path) || (existed && !QFileInfo(profile).isDir())) {
        return; // unreadable: left as it is
    } else {
        updated = modificationsWith(version);
    }
    if (QDir().mkpath(QFileInfo(path).path()) && writeFileSafely(path, updated))
        return;
    // A profile made here for nothing would pass for one the suite made.
    if (!existed)
        QDir(profile).removeRecursively();
}

} // namespace

// The converter's folder in the temporary folder: the suite's profile and
// each conversion's folders. It holds a lock for as long as it is in use.
class OfficeConverter::Home {
public:
    explicit Home(const QString& folder)
        : dir_(folder + u'/' + folderPrefix() + QStringLiteral("XXXXXX"))
    {
        if (!dir_.isValid()) {
            error_ = dir_.errorString();
            return;
        }
        // Locked before it takes its name: a lock file there that nobody
        // holds is one whose program is gone.
        const QByteArray fresh = encoded(dir_.filePath(QStringLiteral("lock.new")));
        lock_ = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_ >= 0 && (::flock(lock_, LOCK_EX | LOCK_NB) != 0 ||
                           ::rename(fresh.constData(), encoded(dir_.filePath(QLatin1String(kLockName)))) != 0)) {
            const int error = errno;
            ::close(lock_);
            lock_ = -1;
            errno = error;
        }
        if (lock_ < 0)
            error_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~Home()
    {
        dir_.remove();
        if (lock_ >= 0)
            ::close(lock_);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    bool isValid() const { return dir_.isValid() && lock_ >= 0; }
    const QString& error() const { return error_; }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    int lock_ = -1;
    QString error_; // why it is not valid
};

// A wait with the windows served, which ends at the first of: done, the
// time limit, a cancel.
struct OfficeConverter::Waiting {
    QEventLoop loop;
    std::optional<Waited> how;

    void end(Waited waited)
    {
        if (!how)
            how = waited;
        loop.quit();
    }
};

struct OfficeConverter::Run {
    enum class End { Finished, TimedOut, Cancelled, NotStarted } end = End::Finished;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = 0;
    QByteArray output;
    QString error; // why it did not start
};

OfficeConverter::OfficeConverter(QString program, int timeLimitMs, QString tempFolder)
    : program_(std::move(program))
    , timeLimitMs_(timeLimitMs)
    , tempFolder_(std::move(tempFolder))
{
}

OfficeConverter::~OfficeConverter() = default;

void OfficeConverter::setUnpacker(Unpacker unpacker)
{
    unpacker_ = std::move(unpacker);
}

QString OfficeConverter::folderPrefix()
{
    const QString program = QCoreApplication::applicationName();
    return (program.isEmpty() ? QStringLiteral("office") : program) + QStringLiteral("-converter-");
}

QStringList OfficeConverter::arguments(const QString& profileDir, const QString& outDir, const QString& inputPath,
                                       const QString& inputFilter)
{
    // An absolute input path never starts with "-", so it is never read as an option.
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileDir).toString(QUrl::FullyEncoded),
                     QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!inputFilter.isEmpty())
        args << QStringLiteral("--infilter=") + inputFilter;
    args << QStringLiteral("--convert-to") << QStringLiteral("rtf") << QStringLiteral("--outdir") << outDir
         << QFileInfo(inputPath).absoluteFilePath();
    return args;
}

void OfficeConverter::cancel()
{
    if (cancel_)
        cancel_();
}

std::optional<QByteArray> OfficeConverter::toRtf(const QString& path)
{
    if (cancel_)
        return fail(Failure::Refused, QStringLiteral("A conversion is already running."));
    if (!QFileInfo(path).isFile())
        return fail(Failure::Refused, QStringLiteral("There is no such file."));
    const QString launcher = program_.contains(u'/') ? program_ : QStandardPaths::findExecutable(program_);
    if (launcher.isEmpty() || !QFileInfo(launcher).isExecutable())
        return fail(Failure::NotInstalled, QStringLiteral("%1 is not installed").arg(program_));
    const QString folder = tempFolder_.isEmpty() ? QDir::tempPath() : tempFolder_;
    if (!home_) {
        removeLeftFolders(folder);
        home_ = std::make_unique<Home>(folder);
    }
    if (!home_->isValid()) {
        const QString why = home_->error();
        home_.reset();
        return fail(Failure::Refused, QStringLiteral("No temporary folder could be made in %1: %2.").arg(folder, why));
    }
    auto rtf = convert(launcher, path);
    // A profile the suite failed in, or was stopped in at the time limit,
    // may be damaged: the next conversion starts from a new one. A cancel or
    // a refusal before the suite ran leaves it, and spares the next start a
    // new one.
    if (!rtf && lastFailure() == Failure::Failed)
        home_.reset();
    return rtf;
}

namespace {

// Whether a file the suite wrote ends as RTF does: one cut short by a full
// disk may otherwise pass for the whole document.
bool endsWhole(const QByteArray& rtf)
{
    qsizetype end = rtf.size();
    while (end > 0 && (rtf.at(end - 1) == '\0' || QChar::isSpace(uchar(rtf.at(end - 1)))))
        --end;
    return end > 0 && rtf.at(end - 1) == '}';
}

// Whether the disk that holds folder has too little room left for what the
// suite writes converting a document of this size (its result, its own
// temporary files): reported as denied access by the suite, or not at all.
bool diskFull(const QString& folder, qint64 documentSize)
{
    struct statvfs disk {};
    if (::statvfs(encoded(folder).constData(), &disk) != 0)
        return false;
    constexpr qint64 kSpare = 8 << 20;
    const qint64 room = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    return room < kSpare + 4 * documentSize;
}

// What the operator is told of a suite that ran and failed, in plain words.
// Its own output names a full disk and denied access only at its first
// start in a new profile; later it gives both as the same internal error
// code, or a full disk as nothing at all. The disk tells them apart.
QString suiteFailure(QProcess::ExitStatus status, int exitCode, const QString& output, const QString& folder,
                     const QString& runFolder, qint64 documentSize, const QString& otherwise)
{
    if (output.contains(u"insufficient free disk space") || output.contains(u"Class:Space") ||
        diskFull(runFolder, documentSize))
        return QStringLiteral("There is no space left on the disk that holds %1.").arg(folder);
    // A launcher (a shell script) passes a signal on as 128 + its number.
    const int signal = status == QProcess::CrashExit                    ? exitCode
                       : exitCode > 128 && exitCode <= 128 + SIGRTMAX ? exitCode - 128
                                                                         : 0;
    if (signal > 0) {
        const QString name = QString::fromLocal8Bit(::strsignal(signal));
        for (const int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS})
            if (signal == crash)
                return QStringLiteral("It crashed (signal %1: %2).").arg(signal).arg(name);
        return QStringLiteral("It was killed by signal %1 (%2).").arg(signal).arg(name);
    }
    const bool storing = output.contains(u"impl_store");
    if (output.contains(u"missing access rights") || (storing && output.contains(u"Class:Access")))
        return QStringLiteral("It was denied permission to write in %1.").arg(folder);
    if (storing)
        return QStringLiteral("It could not write the converted document in %1.").arg(folder);
    if (const QString reason = OfficeConverter::reasonOf(output); !reason.isEmpty())
        return reason;
    if (status == QProcess::NormalExit && exitCode != 0)
        return QStringLiteral("It ended with exit code %1.").arg(exitCode);
    return otherwise;
}

} // namespace

std::optional<QByteArray> OfficeConverter::convert(const QString& launcher, const QString& path)
{
    // The time limit covers the whole conversion, its unpacking included.
    const QDeadlineTimer deadline(timeLimitMs_);
    const QString seconds = QString::number(timeLimitMs_ / 1000.0);
    const QString folder = tempFolder_.isEmpty() ? QDir::tempPath() : tempFolder_;
    const auto noFolder = [this, &folder](const QString& why) {
        return fail(Failure::Refused, QStringLiteral("No temporary folder could be made in %1: %2.").arg(folder, why));
    };
    QTemporaryDir run(home_->filePath(QStringLiteral("run-XXXXXX")));
    if (!run.isValid())
        return noFolder(run.errorString());
    const QString out = run.filePath(QStringLiteral("out"));
    const QString temp = run.filePath(QStringLiteral("tmp"));
    for (const QString& made : {out, temp})
        if (const QString why = madeFolder(made); !why.isEmpty())
            return noFolder(why);

    const QString suite = suiteProgram(launcher);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // What the suite keeps for itself while it runs (its lu*.tmp folder)
    // goes with this conversion's folder, also when it is stopped.
    environment.insert(QStringLiteral("TMPDIR"), temp);
    if (!suite.isEmpty())
        environment.insert(QStringLiteral("SAL_ENABLE_FILE_LOCKING"), QStringLiteral("1")); // as its launcher sets
    // The content check reads only the file's start (and a ZIP archive's
    // directory): quick enough for the window's thread.
    const WordContent::Kind kind = wordContentOf(path).kind;
    const QString filter = inputFilter(kind);
    QString input = path;
    if (const QString unpacked = unpackedInput(path, kind, run.filePath(QStringLiteral("in"))); !unpacked.isEmpty()) {
        if (const QString why = madeFolder(QFileInfo(unpacked).path()); !why.isEmpty())
            return noFolder(why);
        QString why;
        const Waited waited = unpack(path, kind, unpacked, int(deadline.remainingTime()), why);
        if (waited == Waited::Cancelled)
            return fail(Failure::Cancelled, QStringLiteral("cancelled"));
        if (waited == Waited::TimedOut)
            return fail(Failure::Refused, QStringLiteral("Preparing it for the conversion took too long: "
                                                         "it was stopped after %1 seconds.")
                                              .arg(seconds));
        if (!why.isEmpty())
            return fail(Failure::Refused, why);
        input = unpacked;
    }
    const QString profile = home_->filePath(QStringLiteral("profile"));
    keepSuiteVersionRecorded(profile, suiteVersion(launcher));
    const QStringList args = arguments(profile, out, input, filter);

    Run last;
    QByteArray said;
    for (int start = 1;; ++start) {
        if (deadline.hasExpired()) {
            last.end = Run::End::TimedOut;
            break;
        }
        last = runOnce(suite.isEmpty() ? launcher : suite, args, environment, int(deadline.remainingTime()));
        said += last.output;
        // What little of the time an unpacking left may end even the start.
        if (last.end == Run::End::NotStarted && deadline.hasExpired())
            last.end = Run::End::TimedOut;
        if (last.end != Run::End::Finished || suite.isEmpty() || last.status != QProcess::NormalExit ||
            last.exitCode != kRestartRequested || start == 3)
            break;
    }
    if (last.end == Run::End::NotStarted) {
        // The system's reason, without the call that gave it ("execve: "),
        // which goes to the terminal with whatever earlier starts said.
        const qsizetype call = last.error.lastIndexOf(u": ");
        const QString reason = call >= 0 ? last.error.mid(call + 2) : last.error;
        const QString detail = QStringLiteral("%1 could not be started: %2").arg(program_, last.error);
        return suiteFailed(path, reason.isEmpty() ? QString() : reason + u'.', said, detail, Failure::NotStarted);
    }
    if (last.end == Run::End::Cancelled)
        return fail(Failure::Cancelled, QStringLiteral("cancelled"));
    if (last.end == Run::End::TimedOut)
        return suiteFailed(path, QStringLiteral("It took too long: it was stopped after %1 seconds.").arg(seconds),
                           said);

    // The suite reports some failures (no export filter) and still exits 0;
    // on a full disk it may leave an empty or a cut file and say nothing.
    QString written;
    if (last.status == QProcess::NormalExit && last.exitCode == 0) {
        QFile result(QDir(out).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".rtf")));
        if (!result.open(QIODevice::ReadOnly)) {
            written = QStringLiteral("It wrote no converted file.");
        } else {
            QByteArray rtf = result.readAll();
            if (rtf.isEmpty()) {
                written = QStringLiteral("It wrote an empty file.");
            } else if (!endsWhole(rtf)) {
                written = QStringLiteral("It wrote an incomplete file.");
            } else {
                succeed();
                return rtf;
            }
        }
    }
    return suiteFailed(path,
                       suiteFailure(last.status, last.exitCode, QString::fromLocal8Bit(said), folder, run.path(),
                                    QFileInfo(path).size(), written),
                       said);
}

std::optional<QByteArray> OfficeConverter::suiteFailed(const QString& path, const QString& why, const QByteArray& said,
                                                       const QString& detail, Failure failure)
{
    // The suite's own words (a stack dump, internal error codes) are for
    // whoever reads the terminal; the operator is told why in plain words.
    if (!said.trimmed().isEmpty() || !detail.isEmpty()) {
        const QString program = QCoreApplication::applicationName();
        const QString converting = (program.isEmpty() ? QString() : program + QStringLiteral(": ")) +
                                   QStringLiteral("converting %1, ").arg(path);
        QByteArray text;
        if (!said.trimmed().isEmpty())
            text += (converting + QStringLiteral("%1 said:\n").arg(program_)).toLocal8Bit() + said +
                    (said.endsWith('\n') ? "" : "\n");
        if (!detail.isEmpty())
            text += (converting + detail + u'\n').toLocal8Bit();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
        std::fflush(stderr);
    }
    return fail(failure, why);
}

OfficeConverter::Run OfficeConverter::runOnce(const QString& program, const QStringList& arguments,
                                              const QProcessEnvironment& environment, int timeLimitMs)
{
    Run run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Its own process group: a launcher starts the suite as a child, and
        // a stop must end both.
        ::setpgid(0, 0);
        // Killed with the program, however the program ends. The signal
        // comes when the thread that started it ends: this program's main
        // thread, whose end is the program's.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // the program ended before the signal was set
    });
    process.start();
    if (!process.waitForStarted(std::max(timeLimitMs, 1))) {
        run.end = Run::End::NotStarted;
        run.error = process.errorString();
        return run;
    }
    const auto group = static_cast<pid_t>(process.processId());

    Waiting waiting;
    QObject::connect(&process, &QProcess::finished, &waiting.loop, [&waiting] { waiting.end(Waited::Done); });
    if (process.state() == QProcess::NotRunning)
        waiting.end(Waited::Done);
    const Waited waited = serve(waiting, timeLimitMs);
    run.end = waited == Waited::TimedOut    ? Run::End::TimedOut
              : waited == Waited::Cancelled ? Run::End::Cancelled
                                            : Run::End::Finished;
    // Whatever ended the wait (a cancel, the time limit, the program's own
    // end), nothing of the suite outlives it: its whole process group goes,
    // and only then may its temporary folders go, which it would otherwise
    // write on. A launcher that ended may have left its children running.
    if (process.state() != QProcess::NotRunning) {
        if (run.end == Run::End::Finished)
            run.end = Run::End::Cancelled;
        if (group > 0)
            ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
    stopProcessGroup(group);
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    return run;
}

OfficeConverter::Waited OfficeConverter::unpack(const QString& source, WordContent::Kind kind, const QString& target,
                                                int timeLimitMs, QString& why)
{
    Waiting waiting;
    std::atomic<bool> stop = false;
    // Only strings cross to the worker and back; the loop it wakes is
    // reached through a queued call, which runs on the window's thread.
    std::thread worker([&waiting, &stop, &why, unpacker = unpacker_ ? unpacker_ : Unpacker(unpackWordFile), source,
                        kind, target] {
        try {
            why = unpacker(source, kind, target, [&stop] { return stop.load(std::memory_order_relaxed); });
        } catch (const std::bad_alloc&) {
            why = QStringLiteral("There is not enough memory to prepare it for the conversion.");
        }
        QMetaObject::invokeMethod(
            &waiting.loop, [&waiting] { waiting.end(Waited::Done); }, Qt::QueuedConnection);
    });
    const Waited waited = serve(waiting, timeLimitMs);
    // Whatever ended the wait, the unpacking ends before its folder may go.
    stop = true;
    worker.join();
    return waited;
}

OfficeConverter::Waited OfficeConverter::serve(Waiting& waiting, int timeLimitMs)
{
    // The windows are served, never blocked, until the wait ends.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &waiting.loop, [&waiting] { waiting.end(Waited::TimedOut); });
    cancel_ = [&waiting] { waiting.end(Waited::Cancelled); };
    limit.start(std::max(timeLimitMs, 0));
    if (!waiting.how)
        waiting.loop.exec();
    cancel_ = nullptr;
    return waiting.how.value_or(Waited::Done);
}

} // namespace platform
