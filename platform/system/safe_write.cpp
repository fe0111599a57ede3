#include "platform/system/safe_write.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace platform {

namespace {

FileWriteResult failed(QString reason)
{
    if (reason.isEmpty())
        reason = QStringLiteral("Unknown error");
    return {false, reason};
}

} // namespace

FileWriteResult writeFileSafely(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());

    // commit() flushes its buffer itself but does not look at that flush's
    // error: a short file that meets a full disk would replace the old one as
    // an empty file and still count as written. So every byte is flushed and
    // synced here, and any error cancels the write before the rename.
    auto cancel = [&file] {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    };
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError)
        return cancel();
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return cancel();
    // Space that the file system promises at write time may still be missing
    // when the data goes to disk (delayed allocation, network file systems).
    if (const int fd = file.handle(); fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {true, QString()};
}

} // namespace platform
