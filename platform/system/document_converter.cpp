#include "platform/system/document_converter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace platform {

OfficeConverter::OfficeConverter(QString program, int timeLimitMs)
    : program_(std::move(program))
    , timeLimitMs_(timeLimitMs)
{
}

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

std::optional<QByteArray> OfficeConverter::toRtf(const QString& path)
{
    lastError_.clear();
    auto fail = [this](const QString& why) -> std::optional<QByteArray> {
        lastError_ = why;
        return std::nullopt;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file"));
    const QString program = program_.contains(u'/') ? program_ : QStandardPaths::findExecutable(program_);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return fail(QStringLiteral("%1 is not installed").arg(program_));
    QTemporaryDir temp;
    if (!temp.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString profile = temp.filePath(QStringLiteral("profile"));
    const QString out = temp.filePath(QStringLiteral("out"));
    if (!QDir().mkpath(out))
        return fail(QStringLiteral("no output folder"));

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments(profile, out, path));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(timeLimitMs_))
        return fail(QStringLiteral("%1 did not start").arg(program));
    if (!process.waitForFinished(timeLimitMs_)) {
        process.kill();
        process.waitForFinished(5000);
        return fail(QStringLiteral("%1 took too long").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll())));
    QFile result(QDir(out).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".rtf")));
    if (!result.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no converted file"));
    QByteArray rtf = result.readAll();
    if (rtf.isEmpty())
        return fail(QStringLiteral("empty converted file"));
    return rtf;
}

} // namespace platform
