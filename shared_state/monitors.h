#pragma once

#include "shared_state/command_line.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace platform {
class Screens;
}

namespace orvello {

// One monitor as the probe found it; Right and Bottom are exclusive.
struct clsMonitor {
    std::int64_t Handle = 0;
    std::int32_t Height = 0, Width = 0, Left = 0, Right = 0, Top = 0, Bottom = 0;
    std::int32_t WorkLeft = 0, WorkRight = 0, WorkTop = 0, WorkBottom = 0;
};

// The monitors in the order a probe of the virtual desktop in 640 × 480
// cells meets them, row by row from the top left.
class clsMonitors {
public:
    explicit clsMonitors(platform::Screens& screens);

    void Refresh();
    const std::vector<clsMonitor>& Monitors() const { return monitors_; }
    const std::vector<QString>& Keys() const { return keys_; }

    std::int32_t DesktopLeft() const;
    std::int32_t DesktopTop() const;
    std::int32_t DesktopWidth() const;
    std::int32_t DesktopHeight() const;

    // 0 = no monitor there, 1 = the primary monitor where there is none.
    std::int64_t GetMonitorFromXYPoint(int x, int y, int dwFlags) const;

private:
    platform::Screens& screens_;
    std::vector<clsMonitor> monitors_;
    std::vector<QString> keys_;
};

// Fills monitorRect with display n from the command line when it gave the
// displays, else from a fresh probe: display 1 is the primary monitor where
// the probe meets it, the others follow in the order met. Leaves monitorRect
// unchanged when there is no display n.
void GetMonitorRect(std::int16_t n, const CommandLineRects& commandLine, platform::Screens& screens,
                    DisplayRect& monitorRect);

} // namespace orvello
