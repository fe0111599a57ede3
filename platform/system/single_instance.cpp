#include "platform/system/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace platform {

LockFileSingleInstance::LockFileSingleInstance(QString name)
    : name_(std::move(name))
{
}

LockFileSingleInstance::~LockFileSingleInstance() = default;

QString LockFileSingleInstance::lockPath() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(name_ + QStringLiteral(".lock"));
}

bool LockFileSingleInstance::claim()
{
    if (lock_ && lock_->isLocked())
        return true;
    problem_.clear();
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Never stale by age: a running instance keeps its claim however long it
    // runs; a dead holder is recognised by its process id instead.
    lock_->setStaleLockTime(0);
    errno = 0;
    if (lock_->tryLock(0))
        return true;
    const int error = errno;
    if (lock_->error() == QLockFile::LockFailedError)
        return false; // a live instance's lock
    // A full disk, a file size limit or a folder that cannot be written to:
    // no running instance holds a lock here, and refusing to start would cost
    // the user the program over a guard. It runs, and says it is unguarded.
    lock_.reset();
    const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                      : QStringLiteral("it could not be created or written");
    problem_ = QStringLiteral("Cannot write the lock file \"%1\" (%2): running without the check for another "
                              "running copy.")
                   .arg(lockPath(), reason);
    return true;
}

} // namespace platform
