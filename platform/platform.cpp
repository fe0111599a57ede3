#include "platform/platform.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

void prepareEnvironment()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_MAX_CACHED_GLYPH_SIZE") || qEnvironmentVariableIsEmpty("QT_NO_FT_CACHE")) {
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", "512");
        qputenv("QT_NO_FT_CACHE", "1");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const bool hasX = !qEnvironmentVariableIsEmpty("DISPLAY");
        const bool hasWayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        // Windows must be placed on chosen displays and the pointer confined:
        // Wayland forbids both, so prefer X11 (or XWayland).
        if (hasX)
            qputenv("QT_QPA_PLATFORM", "xcb");
        else if (!hasWayland)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

} // namespace platform
