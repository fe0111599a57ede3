#include "platform/system/safe_write.h"

#include <QSaveFile>

#include <cerrno>
#include <csignal>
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
    auto cancel = [&file](int error) {
        file.cancelWriting();
        return failed(QString::fromLocal8Bit(std::strerror(error)));
    };
    // The bytes go to the descriptor directly: a write that stores only part
    // of them (a disk filling up) leaves Qt without the system's reason, and
    // a commit after an unnoticed short write would put a short file in place.
    const int fd = file.handle();
    if (fd < 0)
        return failed(file.errorString());
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return cancel(errno);
        }
        // Nothing stored and no error: the device has no room.
        if (n == 0)
            return cancel(ENOSPC);
        data += n;
        left -= n;
    }
    // Space that the file system promises at write time may still be missing
    // when the data goes to disk (delayed allocation, network file systems).
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return cancel(errno);
    if (!file.commit())
        return failed(file.errorString());
    return {true, QString()};
}

void reportFileSizeLimitAsError()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
