#include "platform/system/shell.h"

#include "platform/system/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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
    // Shown when the desktop has nothing for the file: the caption says
    // which file the program is for, as nothing else does.
    FileDialogRequest request;
    request.title = QStringLiteral("Choose a program to open %1").arg(QFileInfo(path).fileName());
    request.folder = QStringLiteral("/usr/bin");
    request.filter = QStringLiteral("Programs|*");
    const auto dialog = buildFileDialog(request, FileDialogMode::Open);
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Program:"));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    const QString program = dialog->selectedFiles().first();
    if (QProcess::startDetached(program, {path}))
        return true;
    // The operator chose something: silence here would look like a program still starting.
    MessageBoxRequest failed;
    failed.title = request.title;
    failed.text = QStringLiteral("%1 could not be started, so %2 was not opened.")
                      .arg(QFileInfo(program).fileName(), QFileInfo(path).fileName());
    failed.icon = MessageIcon::Exclamation;
    buildMessageBox(failed)->exec();
    return false;
}

} // namespace platform
