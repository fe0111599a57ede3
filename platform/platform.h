#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Sets the process environment the drawing code relies on. Call before the
// QApplication is created and before any text is drawn:
//  - one screen pixel is one image pixel (no high-DPI scaling);
//  - large glyphs are cached instead of filled as paths, which needs the
//    FreeType cache off as well, or glyphs above 64 pixels vanish on Qt 6.4;
//  - an X display, when there is one, is preferred to Wayland;
//  - a write past the file-size limit fails instead of ending the program.
// With no display nothing is chosen: running offscreen is the caller's
// decision (QT_QPA_PLATFORM=offscreen), never a silent fallback.
void prepareEnvironment();

// What decides whether windows can be shown.
struct DisplayEnvironment {
    QByteArray platform;       // QT_QPA_PLATFORM
    QByteArray display;        // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    static DisplayEnvironment current();
};

// Empty when the program can open its windows; otherwise one line for the
// user saying why not and how to run without a display on purpose. Qt would
// abort with a message of its own, or run invisibly; this is asked first.
// canOpenX tells whether an X display (by name) accepts a connection.
QString displayProblem(const DisplayEnvironment& env, const std::function<bool(const QByteArray&)>& canOpenX);
// The same for this process, trying the X display for real.
QString displayProblem();

// Whether the named X display (empty: $DISPLAY) accepts a connection.
bool canOpenXDisplay(const QByteArray& name);

} // namespace platform
