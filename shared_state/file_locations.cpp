#include "shared_state/file_locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvello {

QString withTrailingSlash(const QString& folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f.endsWith(u'/') ? f : f + u'/';
}

QString programFolder()
{
    return withTrailingSlash(QCoreApplication::applicationDirPath());
}

QString userConfigHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString userDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return withTrailingSlash(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

QString userFileFolder(const QString& configHome)
{
    return withTrailingSlash(configHome) + QStringLiteral("orvellolite/");
}

QString keptFileFolder(const QString& fileName, const QString& programFolder, const QString& configHome)
{
    const QString beside = withTrailingSlash(programFolder);
    const QString own = userFileFolder(configHome);
    const QFileInfo besideFile(beside + fileName), ownFile(own + fileName);
    // A file in the user's folder was written there when the one beside the
    // program could not be: the newer of the two is the operator's latest.
    if (ownFile.isFile() && (!besideFile.isFile() || ownFile.lastModified() > besideFile.lastModified()))
        return own;
    const QFileInfo folder(beside);
    if (besideFile.isFile() || (folder.isDir() && folder.isWritable()))
        return beside;
    QDir().mkpath(own); // a failure shows when the file is written
    return own;
}

} // namespace orvello
