#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace platform {

// A rectangle in pixels of the virtual desktop; right and bottom exclusive.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Identifies a monitor for as long as the monitor set does not change; 0 is
// "no monitor". Handles are positive and stable within one enumeration.
using MonitorHandle = std::int64_t;

struct MonitorInfo {
    MonitorHandle handle = 0;
    ScreenRect rect;
    ScreenRect work; // without panels and docks
    bool primary = false;
};

// What a monitor lookup answers where no monitor is.
enum class MonitorFallback { Null, Primary, Nearest };

class Screens {
public:
    virtual ~Screens() = default;

    // The primary screen.
    virtual int widthPixels() = 0;
    virtual int heightPixels() = 0;
    virtual double logicalDpiX() = 0;
    virtual double logicalDpiY() = 0;
    virtual int colorDepth() = 0; // bits per pixel

    // The monitors of the virtual desktop; empty where the platform cannot
    // enumerate them.
    virtual std::vector<MonitorInfo> monitors() = 0;

    double twipsPerPixelX() { return 1440.0 / logicalDpiX(); }
    double twipsPerPixelY() { return 1440.0 / logicalDpiY(); }

    int monitorCount() { return static_cast<int>(monitors().size()); }

    // Bounding rectangle of all monitors; the primary screen at (0, 0) when
    // there are none.
    ScreenRect virtualDesktop();

    // The primary monitor's rectangle (the desktop need not put it at
    // (0, 0)); the primary screen at (0, 0) where no monitor is primary.
    ScreenRect primaryRect();

    // The monitor that shares the largest area with rect (the first one on a
    // tie); where none does, the fallback decides: 0, the primary monitor, or
    // the monitor nearest to rect.
    MonitorHandle monitorFromRect(const ScreenRect& rect, MonitorFallback fallback);
    MonitorHandle monitorFromPoint(int x, int y, MonitorFallback fallback)
    {
        return monitorFromRect({x, y, x + 1, y + 1}, fallback);
    }

    std::optional<MonitorInfo> monitorInfo(MonitorHandle handle);

    // The area the program's windows and dialogs centre on, when the program
    // names one: asked at every centring, so it follows the monitors as
    // they change. Nothing leaves the choice to the system.
    void setDialogArea(std::function<std::optional<ScreenRect>()> area) { dialogArea_ = std::move(area); }
    std::optional<ScreenRect> namedDialogArea() const { return dialogArea_ ? dialogArea_() : std::nullopt; }
    // The named area, else the primary monitor.
    ScreenRect dialogArea();

    // Where a window's frame of the given size goes to be centred on area:
    // moved where it would hang off the work area of the monitor that shows
    // most of area (or lies nearest it), with its top left corner, and so its
    // title bar, on it where it is larger.
    ScreenRect centredFrame(const ScreenRect& area, int width, int height);

private:
    std::function<std::optional<ScreenRect>()> dialogArea_;
};

// Moves a top-level window to the centre of the screens' dialog area (see
// centredFrame). A window the desktop has not framed yet is placed by its own
// size, and once more when its frame is known.
void centreOnDialogArea(QWidget& window, Screens& screens);

// Moves a window to the centre of the area the program names for dialogs, as
// centreOnDialogArea does; where it names none, the window stays where it is.
void centreOnNamedDialogArea(QWidget& window, Screens& screens);

// Places and sizes a top-level window so that its frame covers rect: the
// window itself until the desktop has framed it, its frame from then on.
void coverWithFrame(QWidget& window, const ScreenRect& rect);

// The screens Qt knows (QGuiApplication::screens()); handles are positions in
// that list plus 1.
class QtScreens final : public Screens {
public:
    int widthPixels() override;
    int heightPixels() override;
    double logicalDpiX() override;
    double logicalDpiY() override;
    int colorDepth() override;
    std::vector<MonitorInfo> monitors() override;
};

} // namespace platform
