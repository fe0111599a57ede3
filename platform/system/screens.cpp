/*
 * Derives screen geometry from a list of monitors. QtScreens builds that list from Qt's screens,
 * with handles 1 upward so that 0 means none. The base class finds the primary rect, the virtual
 * desktop, the monitor for a rectangle and a monitor's details. The centring helpers keep a window
 * inside the work area of the monitor nearest its area. Through placeNowAndOnceFramed they place
 * the window now and again once its frame margins are known.
 */
#include "platform/system/screens.h"

#include "platform/system/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace platform {

namespace {

// Right and bottom edges are exclusive. E.g. {0,0,100,100} and {50,50,200,200} overlap by 50 × 50
// = 2500; touching edges give 0.
std::int64_t overlapArea(const ScreenRect& a, const ScreenRect& b)
{
    const std::int64_t w = std::int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const std::int64_t h = std::int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return (w > 0 && h > 0) ? w * h : 0;
}

// Gap between two rectangles along one axis; 0 when they overlap on it.
std::int64_t gap(int aLow, int aHigh, int bLow, int bHigh)
{
    // E.g. [0,100) and [150,300) are 51 apart. Touching ranges are 1 apart, not 0, so a touching
    // rectangle still ranks behind an overlapping one.
    if (aHigh <= bLow)
        return std::int64_t(bLow) - aHigh + 1;
    if (bHigh <= aLow)
        return std::int64_t(aLow) - bHigh + 1;
    return 0;
}

ScreenRect toRect(const QRect& r)
{
    // Right and bottom are exclusive: left + width, unlike QRect::right().
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QScreen* primary()
{
    return QGuiApplication::primaryScreen();
}

} // namespace

ScreenRect Screens::primaryRect()
{
    for (const MonitorInfo& m : monitors())
        if (m.primary)
            return m.rect;
    // With no monitor marked primary, the rect is the origin with the primary screen's size.
    return {0, 0, widthPixels(), heightPixels()};
}

// The bounding box of all monitors; it can include area that lies on none. E.g. {0,0,1920,1080}
// and {1920,-200,3200,824} give {0,-200,3200,1080}.
ScreenRect Screens::virtualDesktop()
{
    const auto all = monitors();
    if (all.empty())
        return {0, 0, widthPixels(), heightPixels()};
    ScreenRect box = all.front().rect;
    for (const auto& m : all) {
        box.left = std::min(box.left, m.rect.left);
        box.top = std::min(box.top, m.rect.top);
        box.right = std::max(box.right, m.rect.right);
        box.bottom = std::max(box.bottom, m.rect.bottom);
    }
    return box;
}

// The largest overlap wins, and on a tie the monitor listed first. The fallback applies only when
// no monitor overlaps and at least one exists. Nearest uses the squared gaps and keeps the first
// smallest.
MonitorHandle Screens::monitorFromRect(const ScreenRect& rect, MonitorFallback fallback)
{
    const auto all = monitors();
    MonitorHandle best = 0;
    std::int64_t bestArea = 0;
    for (const auto& m : all) {
        const std::int64_t area = overlapArea(rect, m.rect);
        if (area > bestArea) {
            best = m.handle;
            bestArea = area;
        }
    }
    if (best != 0 || all.empty())
        return best;

    switch (fallback) {
    case MonitorFallback::Null:
        return 0;
    case MonitorFallback::Primary: {
        const auto it = std::find_if(all.begin(), all.end(), [](const MonitorInfo& m) { return m.primary; });
        return it != all.end() ? it->handle : all.front().handle;
    }
    case MonitorFallback::Nearest: {
        std::int64_t bestDistance = LLONG_MAX;
        for (const auto& m : all) {
            const std::int64_t dx = gap(rect.left, rect.right, m.rect.left, m.rect.right);
            const std::int64_t dy = gap(rect.top, rect.bottom, m.rect.top, m.rect.bottom);
            const std::int64_t d = dx * dx + dy * dy;
            if (d < bestDistance) {
                bestDistance = d;
                best = m.handle;
            }
        }
        return best;
    }
    }
    // Reached only for a fallback value outside the enumerators.
    return 0;
}

std::optional<MonitorInfo> Screens::monitorInfo(MonitorHandle handle)
{
    // Handle 0 never matches, so it always yields nothing.
    for (const auto& m : monitors())
        if (m.handle == handle && handle != 0)
            return m;
    return std::nullopt;
}

int QtScreens::widthPixels()
{
    // Without a primary screen the size is 0.
    return primary() ? primary()->geometry().width() : 0;
}

int QtScreens::heightPixels()
{
    return primary() ? primary()->geometry().height() : 0;
}

double QtScreens::logicalDpiX()
{
    const double dpi = primary() ? primary()->logicalDotsPerInchX() : 0.0;
    // A missing or zero DPI is taken as 96.
    return dpi > 0 ? dpi : 96.0;
}

double QtScreens::logicalDpiY()
{
    const double dpi = primary() ? primary()->logicalDotsPerInchY() : 0.0;
    return dpi > 0 ? dpi : 96.0;
}

int QtScreens::colorDepth()
{
    return primary() ? primary()->depth() : 0;
}

std::vector<MonitorInfo> QtScreens::monitors()
{
    std::vector<MonitorInfo> result;
    const auto screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen* s = screens[i];
        // A handle is the screen's position in Qt's list plus one, so it stays valid only while
        // that order holds.
        result.push_back({static_cast<MonitorHandle>(i + 1), toRect(s->geometry()), toRect(s->availableGeometry()),
                          s == primary()});
    }
    return result;
}

ScreenRect Screens::dialogArea()
{
    // A named dialog area wins; otherwise the primary monitor's rect is used.
    if (const std::optional<ScreenRect> named = namedDialogArea())
        return *named;
    return primaryRect();
}

namespace {

// The part of the screens a window centred on area keeps to; nothing where
// there are no monitors to keep to.
std::optional<ScreenRect> keptTo(Screens& screens, const ScreenRect& area)
{
    // Nothing when the list has no monitors; otherwise the nearest monitor's work area, or its
    // whole rect where no work area is given.
    const std::optional<MonitorInfo> monitor =
        screens.monitorInfo(screens.monitorFromRect(area, MonitorFallback::Nearest));
    if (!monitor)
        return std::nullopt;
    return monitor->work.isEmpty() ? monitor->rect : monitor->work;
}

ScreenRect centred(const ScreenRect& area, const std::optional<ScreenRect>& on, int width, int height)
{
    // E.g. area {0,0,1920,1080} with an 800×600 frame gives left 560 and top 240.
    int left = area.left + (area.width() - width) / 2;
    int top = area.top + (area.height() - height) / 2;
    if (on) {
        // The right edge is clamped first and the left edge last, so a frame wider than the work
        // area keeps its left edge on screen.
        left = std::max(std::min(left, on->right - width), on->left);
        top = std::max(std::min(top, on->bottom - height), on->top);
    }
    return {left, top, left + width, top + height};
}

// Not framed yet, the window is moved by its own size: move() puts it where
// its frame will go. Framed, it is placed inside its frame.
void centreOn(QWidget& window, Screens& screens, const ScreenRect& area)
{
    // The monitor to keep to is found once, when the placement is set up, and not at each call.
    placeNowAndOnceFramed(window, [&window, area, on = keptTo(screens, area)](const QMargins& frame) {
        const QSize size = window.size().grownBy(frame);
        const ScreenRect at = centred(area, on, size.width(), size.height());
        if (frame.isNull())
            window.move(at.left, at.top);
        else
            window.setGeometry(QRect(QPoint(at.left + frame.left(), at.top + frame.top()), window.size()));
    });
}

} // namespace

ScreenRect Screens::centredFrame(const ScreenRect& area, int width, int height)
{
    // The same arithmetic on a frame size alone, without a window.
    return centred(area, keptTo(*this, area), width, height);
}

void centreOnDialogArea(QWidget& window, Screens& screens) { centreOn(window, screens, screens.dialogArea()); }

void centreOnNamedDialogArea(QWidget& window, Screens& screens)
{
    // Without a named area the window is left where it is.
    if (const std::optional<ScreenRect> area = screens.namedDialogArea())
        centreOn(window, screens, *area);
}

// The outer edge of the frame covers rect. Unframed, the window takes the whole rect; framed, its
// inside is rect less the frame margins.
void coverWithFrame(QWidget& window, const ScreenRect& rect)
{
    placeNowAndOnceFramed(window, [&window, rect](const QMargins& frame) {
        const QRect r(rect.left, rect.top, rect.width(), rect.height());
        if (frame.isNull()) {
            window.move(r.topLeft());
            window.resize(r.size());
        } else {
            window.setGeometry(r.marginsRemoved(frame));
        }
    });
}

} // namespace platform
