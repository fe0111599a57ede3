#include "platform/system/document_converter.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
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

} // namespace

OfficeConverter::OfficeConverter(QString program, int timeLimitMs)
    : program_(std::move(program))
    , timeLimitMs_(timeLimitMs)
{
}

OfficeConverter::~OfficeConverter() = default;

QStringList OfficeConverter::arguments(const QString& profileDir, const QString& outDir, const QString& inputPath)
{
    // An absolute input path never starts with "-", so it is never read as an option.
    return {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileDir).toString(QUrl::FullyEncoded),
            QStringLiteral("--headless"),
            QStringLiteral("--norestore"),
            QStringLiteral("--convert-to"),
            QStringLiteral("rtf"),
            QStringLiteral("--outdir"),
            outDir,
            QFileInfo(inputPath).absoluteFilePath()};
}

void OfficeConverter::cancel()
{
    if (cancel_)
        cancel_();
}

std::optional<QByteArray> OfficeConverter::toRtf(const QString& path)
{
    if (cancel_)
        return fail(Failure::Failed, QStringLiteral("a conversion is already running"));
    if (!QFileInfo(path).isFile())
        return fail(Failure::Failed, QStringLiteral("no such file"));
    const QString program = program_.contains(u'/') ? program_ : QStandardPaths::findExecutable(program_);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return fail(Failure::NotInstalled, QStringLiteral("%1 is not installed").arg(program_));
    if (!profileHome_)
        profileHome_ = std::make_unique<QTemporaryDir>();
    auto rtf = profileHome_->isValid() ? convert(program, path, profileHome_->filePath(QStringLiteral("profile")))
                                       : fail(Failure::Failed, QStringLiteral("no temporary folder"));
    // A profile the suite was stopped on, or failed with, may be damaged:
    // the next conversion starts from a new one.
    if (!rtf)
        profileHome_.reset();
    return rtf;
}

std::optional<QByteArray> OfficeConverter::convert(const QString& program, const QString& path, const QString& profile)
{
    QTemporaryDir temp;
    if (!temp.isValid())
        return fail(Failure::Failed, QStringLiteral("no temporary folder"));
    const QString out = temp.filePath(QStringLiteral("out"));
    if (!QDir().mkpath(out))
        return fail(Failure::Failed, QStringLiteral("no output folder"));

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments(profile, out, path));
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group: the launcher starts the suite as a child, and a
    // cancel must stop both.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(timeLimitMs_))
        return fail(Failure::Failed, QStringLiteral("%1 did not start: %2").arg(program, process.errorString()));

    // Wait with the windows served, never blocking them.
    enum class End { Finished, TimedOut, Cancelled } end = End::Finished;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        end = End::TimedOut;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    cancel_ = [&] {
        end = End::Cancelled;
        loop.quit();
    };
    limit.start(timeLimitMs_);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    cancel_ = nullptr;
    // Whatever ended the wait (a cancel, the time limit, the program's own
    // end), nothing of the suite outlives it: its whole process group goes,
    // and only then its temporary folders, which it would otherwise write on.
    const pid_t group = static_cast<pid_t>(process.processId());
    if (process.state() != QProcess::NotRunning) {
        if (end == End::Finished)
            end = End::Cancelled;
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
    stopProcessGroup(group);
    if (end == End::Cancelled)
        return fail(Failure::Cancelled, QStringLiteral("cancelled"));
    if (end == End::TimedOut)
        return fail(Failure::Failed, QStringLiteral("%1 took too long").arg(program));

    const QString said = reasonOf(QString::fromLocal8Bit(process.readAll()));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(Failure::Failed, QStringLiteral("%1 failed: %2").arg(program, said));
    // The suite reports some failures (no export filter) and still exits 0.
    QFile result(QDir(out).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".rtf")));
    if (!result.open(QIODevice::ReadOnly))
        return fail(Failure::Failed, said.isEmpty() ? QStringLiteral("no converted file") : said);
    QByteArray rtf = result.readAll();
    if (rtf.isEmpty())
        return fail(Failure::Failed, QStringLiteral("empty converted file"));
    succeed();
    return rtf;
}

} // namespace platform
