/*
 * Constructs each real service, naming the single-instance lock, then binds the Platform
 * references to those already built members.
 */
#include "platform/system/platform_services.h"

namespace platform {

SystemPlatform::SystemPlatform(const QString& instanceName)
    : singleInstance_(instanceName)
    , platform_{clock_, eventPump_, screens_, cursor_, joystick_, singleInstance_, dialogs_, clipboard_}
{
}

SystemPlatform::~SystemPlatform() = default;

} // namespace platform
