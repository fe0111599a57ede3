#include "platform/system/joystick.h"

#include <linux/joystick.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr unsigned kReportedButtons = 4;
}

LinuxJoystick::LinuxJoystick(std::string devicePath)
    : path_(std::move(devicePath))
{
}

LinuxJoystick::~LinuxJoystick()
{
    close();
}

void LinuxJoystick::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    state_ = 0;
    partial_.clear();
}

std::optional<unsigned> LinuxJoystick::read()
{
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return std::nullopt;
    }

    bool gone = false;
    unsigned char buffer[64 * sizeof(js_event)];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN: nothing new. Anything else (ENODEV once unplugged): gone.
            gone = errno != EAGAIN && errno != EWOULDBLOCK;
            break;
        }
        if (n == 0) {
            // End of data: a stand-in file has no more records; for a pipe or
            // a device it means the other end is gone.
            struct stat st {};
            gone = ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode);
            break;
        }
        partial_.insert(partial_.end(), buffer, buffer + n);
        std::size_t used = 0;
        for (; used + sizeof(js_event) <= partial_.size(); used += sizeof(js_event)) {
            js_event event;
            std::memcpy(&event, partial_.data() + used, sizeof event);
            // The driver replays the current state as JS_EVENT_INIT records on open.
            if ((event.type & ~JS_EVENT_INIT) != JS_EVENT_BUTTON || event.number >= kReportedButtons)
                continue;
            const unsigned bit = 1u << event.number;
            state_ = event.value ? (state_ | bit) : (state_ & ~bit);
        }
        partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(used));
    }

    // A device node removed while open still reads without error until the
    // driver notices; its link count tells at once.
    struct stat st {};
    if (!gone && (::fstat(fd_, &st) != 0 || st.st_nlink == 0))
        gone = true;

    if (gone) {
        close();
        return std::nullopt;
    }
    return state_;
}

} // namespace platform
