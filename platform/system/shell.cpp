#include "platform/system/shell.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

bool DesktopShell::open(const QString& path)
{
    // The desktop's opener starts detached and cannot tell of a missing file.
    if (!QFileInfo(path).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopShell::openWith(const QString& path)
{
    const QString program = QFileDialog::getOpenFileName(
        nullptr, QStringLiteral("Open With"), QStringLiteral("/usr/bin"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {path});
}

} // namespace platform
