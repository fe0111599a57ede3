#include "platform/system/document_converter.h"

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

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString OfficeConverter::reasonOf(const QString& output)
{
    // The suite may warn first (about Java, say) and give its reason after:
    // the "Error:" lines are the reason; without any, what is neither a
    // warning nor its progress line.
    QStringList errors;
    QStringList others;
    for (const QString& raw : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u"Error", Qt::CaseInsensitive))
            errors << line;
        else if (!line.startsWith(u"Warning", Qt::CaseInsensitive) && !line.startsWith(u"convert "))
            others << line;
    }
    if (!errors.isEmpty())
        return errors.join(u'\n');
    if (!others.isEmpty())
        return others.join(u'\n');
    return output.trimmed();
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

// Removes the converter's folders whose program is gone: named as ours,
// owned by us, and with a lock that nobody holds (the kernel lets a lock go
// with the process that held it, however it ended).
void removeLeftFolders()
{
    const QDir temp(QDir::tempPath());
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

// What the suite is given for path, and with which input filter. Word's web
// pages open in the suite's web editor, which writes no RTF: they are named
// HTML for its text editor. A web page in one file and a document as one XML
// file it would read as plain text: it is given the page, or the package,
// written into folder under the document's name (so the result has it too).
// The reason when that cannot be done.
QString prepareInput(const QString& path, const QString& folder, QString& input, QString& filter)
{
    using Kind = WordContent::Kind;
    const Kind kind = wordContentOf(path).kind;
    if (kind == Kind::WebPage || kind == Kind::WebArchive)
        filter = QStringLiteral("HTML (StarWriter)");
    if (kind != Kind::WebArchive && kind != Kind::FlatXml)
        return {};
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    const QByteArray bytes = source.readAll();
    const auto unpacked = kind == Kind::FlatXml ? packageFromFlatXml(bytes) : pageFromWebArchive(bytes);
    if (!unpacked)
        return kind == Kind::FlatXml ? QStringLiteral("Its XML does not read as a Word document.")
                                     : QStringLiteral("It holds no web page.");
    input = QDir(folder).filePath(QFileInfo(path).completeBaseName() +
                                  (kind == Kind::FlatXml ? QStringLiteral(".docx") : QStringLiteral(".htm")));
    QFile file(input);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(*unpacked) != unpacked->size() ||
        !file.flush())
        return QStringLiteral("It could not be prepared in %1: %2").arg(folder, file.errorString());
    return {};
}

} // namespace

// The converter's folder in the temporary folder: the suite's profile and
// each conversion's folders. It holds a lock for as long as it is in use.
class OfficeConverter::Home {
public:
    Home()
        : dir_(QDir::tempPath() + u'/' + folderPrefix() + QStringLiteral("XXXXXX"))
    {
        if (!dir_.isValid())
            return;
        // Locked before it takes its name: a lock file there that nobody
        // holds is one whose program is gone.
        const QByteArray fresh = encoded(dir_.filePath(QStringLiteral("lock.new")));
        lock_ = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_ >= 0 && (::flock(lock_, LOCK_EX | LOCK_NB) != 0 ||
                           ::rename(fresh.constData(), encoded(dir_.filePath(QLatin1String(kLockName)))) != 0)) {
            ::close(lock_);
            lock_ = -1;
        }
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
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    int lock_ = -1;
};

struct OfficeConverter::Run {
    enum class End { Finished, TimedOut, Cancelled, NotStarted } end = End::Finished;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = 0;
    QByteArray output;
    QString error; // why it did not start
};

OfficeConverter::OfficeConverter(QString program, int timeLimitMs)
    : program_(std::move(program))
    , timeLimitMs_(timeLimitMs)
{
}

OfficeConverter::~OfficeConverter() = default;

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
        return fail(Failure::Failed, QStringLiteral("A conversion is already running."));
    if (!QFileInfo(path).isFile())
        return fail(Failure::Failed, QStringLiteral("There is no such file."));
    const QString launcher = program_.contains(u'/') ? program_ : QStandardPaths::findExecutable(program_);
    if (launcher.isEmpty() || !QFileInfo(launcher).isExecutable())
        return fail(Failure::NotInstalled, QStringLiteral("%1 is not installed").arg(program_));
    if (!home_) {
        removeLeftFolders();
        home_ = std::make_unique<Home>();
    }
    auto rtf = home_->isValid()
                   ? convert(launcher, path)
                   : fail(Failure::Failed, QStringLiteral("No temporary folder could be made in %1.").arg(QDir::tempPath()));
    // A profile the suite was stopped on, or failed with, may be damaged:
    // the next conversion starts from a new one.
    if (!rtf)
        home_.reset();
    return rtf;
}

std::optional<QByteArray> OfficeConverter::convert(const QString& launcher, const QString& path)
{
    QTemporaryDir run(home_->filePath(QStringLiteral("run-XXXXXX")));
    const QString out = run.filePath(QStringLiteral("out"));
    const QString temp = run.filePath(QStringLiteral("tmp"));
    if (!run.isValid() || !QDir().mkpath(out) || !QDir().mkpath(temp))
        return fail(Failure::Failed, QStringLiteral("No temporary folder could be made in %1.").arg(QDir::tempPath()));

    const QString suite = suiteProgram(launcher);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // What the suite keeps for itself while it runs (its lu*.tmp folder)
    // goes with this conversion's folder, also when it is stopped.
    environment.insert(QStringLiteral("TMPDIR"), temp);
    if (!suite.isEmpty())
        environment.insert(QStringLiteral("SAL_ENABLE_FILE_LOCKING"), QStringLiteral("1")); // as its launcher sets
    QString input = path;
    QString filter;
    if (const QString why = prepareInput(path, run.filePath(QStringLiteral("in")), input, filter); !why.isEmpty())
        return fail(Failure::Failed, why);
    const QStringList args = arguments(home_->filePath(QStringLiteral("profile")), out, input, filter);

    const QDeadlineTimer deadline(timeLimitMs_);
    Run last;
    QByteArray said;
    for (int start = 1;; ++start) {
        last = runOnce(suite.isEmpty() ? launcher : suite, args, environment, int(deadline.remainingTime()));
        said += last.output;
        if (last.end != Run::End::Finished || suite.isEmpty() || last.status != QProcess::NormalExit ||
            last.exitCode != kRestartRequested || start == 3)
            break;
        if (deadline.hasExpired()) {
            last.end = Run::End::TimedOut;
            break;
        }
    }
    if (last.end == Run::End::NotStarted)
        return fail(Failure::Failed, QStringLiteral("%1 could not be started: %2").arg(program_, last.error));
    if (last.end == Run::End::Cancelled)
        return fail(Failure::Cancelled, QStringLiteral("cancelled"));
    if (last.end == Run::End::TimedOut)
        return fail(Failure::Failed, QStringLiteral("It took too long: it was stopped after %1 seconds.")
                                         .arg(QString::number(timeLimitMs_ / 1000.0)));

    const QString reason = reasonOf(QString::fromLocal8Bit(said));
    if (last.status != QProcess::NormalExit)
        return fail(Failure::Failed, reason.isEmpty() ? QStringLiteral("It crashed.") : reason);
    if (last.exitCode != 0)
        return fail(Failure::Failed,
                    reason.isEmpty() ? QStringLiteral("It ended with exit code %1.").arg(last.exitCode) : reason);
    // The suite reports some failures (no export filter) and still exits 0.
    QFile result(QDir(out).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".rtf")));
    if (!result.open(QIODevice::ReadOnly))
        return fail(Failure::Failed, reason.isEmpty() ? QStringLiteral("It wrote no converted file.") : reason);
    QByteArray rtf = result.readAll();
    if (rtf.isEmpty())
        return fail(Failure::Failed, QStringLiteral("It wrote an empty file."));
    succeed();
    return rtf;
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

    // Wait with the windows served, never blocking them.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        run.end = Run::End::TimedOut;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    cancel_ = [&] {
        run.end = Run::End::Cancelled;
        loop.quit();
    };
    limit.start(std::max(timeLimitMs, 0));
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    cancel_ = nullptr;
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

} // namespace platform
