/*
 * Refresh builds the monitor list by probing the virtual desktop on a grid of points and keeping
 * each monitor handle once, with its monitor and work-area rectangles. monitors_ and keys_ are
 * filled together, so entry i of each belongs to the same monitor. GetMonitorRect takes displays
 * from the command line when it gives them; otherwise it runs a fresh probe and moves the primary
 * monitor to the front.
 */
#include "shared_state/monitors.h"

#include "platform/system/screens.h"

#include <algorithm>

namespace orvello {

// Refresh runs here, so Monitors and Keys hold a probe as soon as the object exists; later changes
// to the screens show only after another Refresh.
clsMonitors::clsMonitors(platform::Screens& screens) : screens_(screens) { Refresh(); }

std::int32_t clsMonitors::DesktopLeft() const
{
    // With no monitors listed, the desktop starts at 0,0 and has the screen's pixel size, which
    // matches the single entry Refresh builds in that case.
    return screens_.monitorCount() != 0 ? screens_.virtualDesktop().left : 0;
}

std::int32_t clsMonitors::DesktopTop() const
{
    return screens_.monitorCount() != 0 ? screens_.virtualDesktop().top : 0;
}

std::int32_t clsMonitors::DesktopWidth() const
{
    return screens_.monitorCount() != 0 ? screens_.virtualDesktop().width() : screens_.widthPixels();
}

std::int32_t clsMonitors::DesktopHeight() const
{
    return screens_.monitorCount() != 0 ? screens_.virtualDesktop().height() : screens_.heightPixels();
}

std::int64_t clsMonitors::GetMonitorFromXYPoint(int x, int y, int dwFlags) const
{
    return screens_.monitorFromPoint(x, y, dwFlags == 1 ? platform::MonitorFallback::Primary
                                                        : platform::MonitorFallback::Null);
}

void clsMonitors::Refresh()
{
    monitors_.clear();
    keys_.clear();
    // Without monitors, one entry covers the whole screen with handle 0 and key "0", and its work
    // area equals the whole.
    if (screens_.monitorCount() == 0) {
        clsMonitor m;
        m.Right = m.WorkRight = m.Width = screens_.widthPixels();
        m.Bottom = m.WorkBottom = m.Height = screens_.heightPixels();
        monitors_.push_back(m);
        keys_.push_back(QStringLiteral("0"));
        return;
    }
    const int left = DesktopLeft(), top = DesktopTop();
    const int width = DesktopWidth(), height = DesktopHeight();
    // The limits are the desktop's width and height, not its right and bottom
    // edges; probes past the edges find nothing.
    for (int y = top; y <= height; y += 480) {
        for (int x = left; x <= width; x += 640) {
            // The probe point is the centre of each 640 × 480 cell, and flag 0 returns 0 off every
            // monitor; so a monitor that holds no cell centre is not found.
            const std::int64_t h = GetMonitorFromXYPoint(x + 320, y + 240, 0);
            if (h == 0)
                continue;
            const QString key = QString::number(h);
            if (std::find(keys_.begin(), keys_.end(), key) != keys_.end())
                continue; // met before at another probe point
            clsMonitor m;
            m.Handle = h;
            // Without info, every rectangle edge stays 0, so Width and Height come out 0.
            if (auto info = screens_.monitorInfo(h)) {
                m.Left = info->rect.left;
                m.Right = info->rect.right;
                m.Top = info->rect.top;
                m.Bottom = info->rect.bottom;
                m.WorkLeft = info->work.left;
                m.WorkRight = info->work.right;
                m.WorkTop = info->work.top;
                m.WorkBottom = info->work.bottom;
            }
            m.Height = m.Bottom - m.Top;
            m.Width = m.Right - m.Left;
            monitors_.push_back(m);
            keys_.push_back(key);
        }
    }
}

void GetMonitorRect(std::int16_t n, const CommandLineRects& commandLine, platform::Screens& screens,
                    DisplayRect& monitorRect)
{
    if (commandLine.CmdLineRectsGiven == 1) {
        const CommandLineRect& r = n == 1 ? commandLine.CmdLineRect1 : commandLine.CmdLineRect2;
        monitorRect = {r.Left, r.Top, r.Width, r.Height};
        return;
    }
    const clsMonitors monitors(screens);
    // The operator's windows cover the primary monitor: it is display 1
    // wherever the probe meets it, and display 2 the first other monitor.
    std::vector<clsMonitor> displays = monitors.Monitors();
    const std::vector<platform::MonitorInfo> all = screens.monitors();
    const auto primary = std::find_if(all.begin(), all.end(), [](const auto& m) { return m.primary; });
    // stable_partition moves only the primary to the front and keeps the probe order of the rest:
    // monitors met as A, P, B become P, A, B, so n = 2 gives A.
    if (primary != all.end())
        std::stable_partition(displays.begin(), displays.end(),
                              [&](const clsMonitor& m) { return m.Handle == primary->handle; });
    if (n >= 1 && n <= int(displays.size())) {
        const clsMonitor& m = displays[std::size_t(n - 1)];
        monitorRect = {m.Left, m.Top, m.Width, m.Height};
    }
}

} // namespace orvello
