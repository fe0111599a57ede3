#include "platform/system/joystick.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/joystick.h>

#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using platform::LinuxJoystick;

namespace {

js_event button(int number, bool down, bool init = false)
{
    js_event e{};
    e.time = 1000;
    e.value = down ? 1 : 0;
    e.type = JS_EVENT_BUTTON | (init ? JS_EVENT_INIT : 0);
    e.number = static_cast<__u8>(number);
    return e;
}

js_event axis(int number, int value)
{
    js_event e{};
    e.value = static_cast<__s16>(value);
    e.type = JS_EVENT_AXIS;
    e.number = static_cast<__u8>(number);
    return e;
}

std::string bytesOf(std::initializer_list<js_event> events)
{
    std::string bytes;
    for (const js_event& e : events)
        bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
    return bytes;
}

void append(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

class JoystickTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(JoystickTest, MissingDeviceReadsAsNoButtons)
{
    LinuxJoystick joystick(path("js0"));
    EXPECT_EQ(joystick.buttons(), 0u);
    EXPECT_EQ(joystick.buttons(), 0u);
    // ... and tells that no device answered.
    EXPECT_EQ(joystick.read(), std::nullopt);
}

TEST_F(JoystickTest, KeepsButtonStateFromEventRecords)
{
    const std::string js = path("js0");
    // The driver's initial state replay, an axis movement, then changes.
    append(js, bytesOf({button(0, false, true), button(1, false, true), button(2, true, true), axis(0, 12000)}));
    LinuxJoystick joystick(js);
    EXPECT_EQ(joystick.buttons(), 4u);

    // No new records: the state holds.
    EXPECT_EQ(joystick.buttons(), 4u);

    append(js, bytesOf({button(0, true)}));
    EXPECT_EQ(joystick.buttons(), 5u);

    append(js, bytesOf({button(2, false), button(1, true), button(0, false)}));
    EXPECT_EQ(joystick.buttons(), 2u);

    // A fourth button counts; buttons beyond it are not reported.
    append(js, bytesOf({button(3, true), button(7, true)}));
    EXPECT_EQ(joystick.buttons(), 10u);
}

TEST_F(JoystickTest, RecordSplitAcrossReads)
{
    const std::string js = path("js0");
    const std::string bytes = bytesOf({button(1, true)});
    append(js, bytes.substr(0, 5));
    LinuxJoystick joystick(js);
    EXPECT_EQ(joystick.read(), std::optional<unsigned>(0u)); // a device, nothing held yet
    append(js, bytes.substr(5));
    EXPECT_EQ(joystick.buttons(), 2u);
}

TEST_F(JoystickTest, DeviceRemovedBetweenReadsReadsAsNoButtonsAndComesBack)
{
    const std::string js = path("js0");
    append(js, bytesOf({button(0, true)}));
    LinuxJoystick joystick(js);
    EXPECT_EQ(joystick.buttons(), 1u);

    ASSERT_EQ(::unlink(js.c_str()), 0);
    EXPECT_EQ(joystick.read(), std::nullopt); // gone, not released
    EXPECT_EQ(joystick.buttons(), 0u);

    // Plugged in again: the new device's records count, not the old state.
    append(js, bytesOf({button(1, true, true)}));
    EXPECT_EQ(joystick.buttons(), 2u);
}

// A pipe behaves like the device: reads never wait for data, and the other
// end going away reads as no buttons.
TEST_F(JoystickTest, PipeNeverBlocksAndClosedPipeReadsAsNoButtons)
{
    const std::string js = path("js0");
    ASSERT_EQ(::mkfifo(js.c_str(), 0600), 0);
    LinuxJoystick joystick(js);
    // Opened before any writer: nothing there.
    EXPECT_EQ(joystick.buttons(), 0u);

    // A writer can only open while a reader is there.
    const int keepOpen = ::open(js.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(keepOpen, 0);
    const int writer = ::open(js.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(joystick.buttons(), 0u); // reopens; writer present, no data: must not block

    const std::string bytes = bytesOf({button(0, true), button(2, true)});
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(joystick.buttons(), 5u);
    EXPECT_EQ(joystick.buttons(), 5u);

    ::close(writer);
    EXPECT_EQ(joystick.read(), std::nullopt);
    ::close(keepOpen);
}

TEST_F(JoystickTest, UnreadableDeviceReadsAsNoButtons)
{
    // A folder opens but every read fails (EISDIR).
    const std::string js = path("js0");
    ASSERT_TRUE(QDir(dir.path()).mkdir("js0"));
    LinuxJoystick joystick(js);
    EXPECT_EQ(joystick.buttons(), 0u);
    EXPECT_EQ(joystick.buttons(), 0u);
}
