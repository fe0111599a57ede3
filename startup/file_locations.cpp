/*
 * Picks the folder that holds a kept file such as the settings: the program's own folder when the
 * file already lives there or that folder can be written, else an "orvellolite/" folder under the
 * user's configuration home. Folder paths come back ending in exactly one "/".
 */
#include "startup/file_locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orvello {

QString withTrailingSlash(const QString& folder)
{
    QString f = folder;
    // Strips trailing slashes but never the first character, so the root "/" stays "/", while
    // "a//" becomes "a" and then "a/".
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

QString keptFileFolder(const QString& fileName, const QString& programFolder, const QString& configHome)
{
    const QString beside = withTrailingSlash(programFolder);
    const QFileInfo folder(beside);
    if (QFileInfo(beside + fileName).isFile() || (folder.isDir() && folder.isWritable()))
        return beside;
    const QString own = withTrailingSlash(configHome) + QStringLiteral("orvellolite/");
    QDir().mkpath(own); // a failure shows when the file is written
    return own;
}

} // namespace orvello
