#pragma once

#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "platform/system/cursor_control.h"
#include "platform/system/dialogs.h"
#include "platform/system/event_pump.h"
#include "platform/system/joystick.h"
#include "platform/system/keys.h"
#include "platform/system/screens.h"
#include "platform/system/single_instance.h"

#include <QString>

#include <memory>

namespace platform {

// The system services the program's code reaches, one of each. The program
// builds it from a SystemPlatform; a test builds it from fakes.
struct Platform {
    Clock& clock;
    EventPump& eventPump;
    Screens& screens;
    CursorControl& cursor;
    Joystick& joystick;
    SingleInstance& singleInstance;
    Dialogs& dialogs;
    Clipboard& clipboard;
};

// Owns the real services. Create it after the QApplication.
class SystemPlatform {
public:
    // instanceName names the single-instance lock.
    explicit SystemPlatform(const QString& instanceName);
    ~SystemPlatform();
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;

    Platform& platform() { return platform_; }

private:
    SystemClock clock_;
    QtEventPump eventPump_{clock_};
    QtScreens screens_;
    QtCursorControl cursor_;
    LinuxJoystick joystick_;
    LockFileSingleInstance singleInstance_;
    QtDialogs dialogs_{screens_};
    QtClipboard clipboard_;
    Platform platform_;
};

} // namespace platform
