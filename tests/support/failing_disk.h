#pragma once

// Two ways to make file writes fail part-way, for writers that must keep the
// old file whole: a full small file system (needs root and a system that
// allows the mount) and a file-size limit on the process (works anywhere).

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

// A 64 KB tmpfs on folder. fill() takes every free block, so the next write
// that needs a block fails with "No space left on device".
class FullFileSystem {
public:
    explicit FullFileSystem(const QString& folder)
        : folder_(folder.toLocal8Bit())
    {
        if (geteuid() != 0) {
            skipReason_ = "mounting needs root";
            return;
        }
        if (::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            skipReason_ = QStringLiteral("mount refused: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        mounted_ = true;
    }
    ~FullFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const QString& skipReason() const { return skipReason_; }

    // Call after writing the files the test keeps; true when the file system
    // is full, or when `room` bytes are left free after filling it.
    bool fill(off_t room = 0)
    {
        const QByteArray path = folder_ + "/.filler";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        static const char block[4096] = {};
        ssize_t n = 0;
        off_t size = 0;
        while ((n = ::write(fd, block, sizeof block)) > 0)
            size += n;
        bool full = n < 0 && errno == ENOSPC;
        if (full && room > 0)
            full = size >= room && ::ftruncate(fd, size - room) == 0;
        ::close(fd);
        return full;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    QString skipReason_;
};

// While it lives, no file of this process can grow past `bytes`: a write
// across the limit stores what fits and then fails with "File too large", as
// long as the process ignores SIGXFSZ, which the program's own start-up
// (platform::prepareEnvironment, run by the test main too) sees to; without
// it the signal ends the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

} // namespace testsupport
