#pragma once

// The period at which views present, taken as they take it: from the primary
// screen's refresh rate, 60 Hz where the screen tells none.

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>

namespace testsupport {

inline std::int64_t screenRefreshNs()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s && s->refreshRate() > 1.0 ? std::int64_t(1e9 / s->refreshRate()) : 16'666'667;
}

} // namespace testsupport
