#include "platform/platform.h"

#include "platform/system/safe_write.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Xlib's macros (None, Bool, Status) must not reach Qt's headers: last.
#include <X11/Xlib.h>

namespace platform {

void prepareEnvironment()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_MAX_CACHED_GLYPH_SIZE") || qEnvironmentVariableIsEmpty("QT_NO_FT_CACHE")) {
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", "512");
        qputenv("QT_NO_FT_CACHE", "1");
    }
    // Windows must be placed on chosen displays and the pointer confined:
    // Wayland forbids both, so prefer X11 (or XWayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    reportFileSizeLimitAsError();
}

DisplayEnvironment DisplayEnvironment::current()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
}

QString displayProblem(const DisplayEnvironment& env, const std::function<bool(const QByteArray&)>& canOpenX)
{
    static const QString howToRunOffscreen =
        QStringLiteral("To run without a display on purpose, start it with QT_QPA_PLATFORM=offscreen.");
    // "xcb", or "xcb:option=..."; empty picks xcb when DISPLAY is set.
    const QByteArray platform = env.platform.split(':').first();
    const bool x11 = platform == "xcb" || (platform.isEmpty() && !env.display.isEmpty());
    if (platform.isEmpty() && env.display.isEmpty() && env.waylandDisplay.isEmpty())
        return QStringLiteral("No display found (neither DISPLAY nor WAYLAND_DISPLAY is set). ") + howToRunOffscreen;
    // Unasked, the windows need X: on a Wayland desktop that is XWayland,
    // which sets DISPLAY. Without it Qt would abort looking for a plugin.
    if (platform.isEmpty() && env.display.isEmpty())
        return QStringLiteral("No X display found (WAYLAND_DISPLAY is set but DISPLAY is not: the program needs "
                              "X11 or XWayland). ") +
               howToRunOffscreen;
    if (!x11)
        return {}; // Wayland, offscreen or another platform the user chose: Qt's own business
    if (env.display.isEmpty())
        return QStringLiteral("No X display found (DISPLAY is not set). ") + howToRunOffscreen;
    if (!canOpenX(env.display))
        return QStringLiteral("Cannot open the display \"%1\". ").arg(QString::fromLocal8Bit(env.display)) +
               howToRunOffscreen;
    return {};
}

QString displayProblem()
{
    return displayProblem(DisplayEnvironment::current(), canOpenXDisplay);
}

bool canOpenXDisplay(const QByteArray& name)
{
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace platform
