#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

class Joystick {
public:
    virtual ~Joystick() = default;

    // Buttons held on joystick 0: 1 first, 2 second, 4 third, 8 fourth,
    // added; nothing when no device answers (none there, or it went away),
    // so a vanished device is never taken for released buttons. Never blocks.
    virtual std::optional<unsigned> read() = 0;
    // The same, with no device read as no buttons.
    unsigned buttons() { return read().value_or(0u); }
};

// The Linux joystick interface (struct js_event records read from a device
// such as /dev/input/js0). The device is opened on demand and read without
// blocking; button state is kept between reads because the device reports
// only changes. A missing device, a device that vanishes and a read error all
// read as no device; the next read tries to open the device again.
class LinuxJoystick final : public Joystick {
public:
    explicit LinuxJoystick(std::string devicePath = "/dev/input/js0");
    ~LinuxJoystick() override;
    LinuxJoystick(const LinuxJoystick&) = delete;
    LinuxJoystick& operator=(const LinuxJoystick&) = delete;

    std::optional<unsigned> read() override;

private:
    void close();

    std::string path_;
    int fd_ = -1;
    unsigned state_ = 0;
    std::vector<unsigned char> partial_; // an incomplete record from a stream
};

} // namespace platform
