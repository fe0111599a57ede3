#include "platform/system/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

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
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Never stale by age: a running instance keeps its claim however long it
    // runs; a dead holder is recognised by its process id instead.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

} // namespace platform
