#include "shared_state/display_geometry.h"

#include "platform/system/screens.h"

#include <algorithm>

namespace orvello {

namespace {

QRect toQRect(const platform::ScreenRect& r) { return {r.left, r.top, r.width(), r.height()}; }

std::int64_t area(const QRect& r) { return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height(); }

bool holds(const QRect& r, QSize size) { return r.width() >= size.width() && r.height() >= size.height(); }

// The primary screen first, then the others in the platform's order.
std::vector<QRect> primaryFirst(const ScreenLayout& screens)
{
    std::vector<QRect> order{screens.primary};
    for (const QRect& m : screens.monitors)
        if (m != screens.primary)
            order.push_back(m);
    return order;
}

// What display 2 leaves of a screen: the screen when they do not meet, else
// the largest strip beside, above or below display 2's part of it.
QRect besideDisplay(const QRect& screen, const QRect& display2)
{
    const QRect taken = screen & display2;
    if (taken.isEmpty())
        return screen;
    const int screenRight = screen.x() + screen.width(), screenBottom = screen.y() + screen.height();
    const int takenRight = taken.x() + taken.width(), takenBottom = taken.y() + taken.height();
    const QRect sides[] = {
        {screen.x(), screen.y(), taken.x() - screen.x(), screen.height()},   // left
        {takenRight, screen.y(), screenRight - takenRight, screen.height()}, // right
        {screen.x(), screen.y(), screen.width(), taken.y() - screen.y()},    // above
        {screen.x(), takenBottom, screen.width(), screenBottom - takenBottom}, // below
    };
    QRect best;
    for (const QRect& side : sides)
        if (area(side) > area(best))
            best = side;
    return best;
}

} // namespace

ScreenLayout screenLayoutOf(platform::Screens& screens)
{
    ScreenLayout layout;
    for (const platform::MonitorInfo& m : screens.monitors()) {
        layout.monitors.push_back(toQRect(m.rect));
        layout.workAreas.push_back(m.work.isEmpty() ? toQRect(m.rect) : toQRect(m.work));
    }
    if (layout.monitors.empty())
        layout.monitors.push_back(toQRect(screens.virtualDesktop()));
    layout.primary = toQRect(screens.primaryRect());
    return layout;
}

QRect shownPart(const QRect& display, const ScreenLayout& screens)
{
    if (display.width() <= 0 || display.height() <= 0)
        return {};
    std::vector<QRect> parts;
    for (const QRect& m : screens.monitors)
        if (const QRect part = display & m; !part.isEmpty())
            parts.push_back(part);
    if (parts.size() <= 1)
        return parts.empty() ? QRect() : parts.front();

    // Monitors of unequal sizes leave corners of a display that none of them
    // shows. The parts' edges cut the display into cells, each shown or not:
    // the largest block of shown cells is the answer.
    std::vector<int> xs, ys;
    for (const QRect& p : parts) {
        xs.insert(xs.end(), {p.x(), p.x() + p.width()});
        ys.insert(ys.end(), {p.y(), p.y() + p.height()});
    }
    for (std::vector<int>* edges : {&xs, &ys}) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    const std::size_t nx = xs.size() - 1, ny = ys.size() - 1;
    // shownCells(i, j): how many of the cells left of column i and above row j are shown.
    std::vector<std::size_t> counts((nx + 1) * (ny + 1), 0);
    const auto shownCells = [&](std::size_t i, std::size_t j) -> std::size_t& { return counts[j * (nx + 1) + i]; };
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) {
            const QPoint corner(xs[i], ys[j]);
            const bool shown =
                std::any_of(parts.begin(), parts.end(), [&](const QRect& p) { return p.contains(corner); });
            shownCells(i + 1, j + 1) = shownCells(i, j + 1) + shownCells(i + 1, j) - shownCells(i, j) + (shown ? 1 : 0);
        }
    QRect best;
    for (std::size_t j0 = 0; j0 < ny; ++j0)
        for (std::size_t j1 = j0 + 1; j1 <= ny; ++j1)
            for (std::size_t i0 = 0; i0 < nx; ++i0)
                for (std::size_t i1 = i0 + 1; i1 <= nx; ++i1) {
                    const std::size_t cells =
                        shownCells(i1, j1) + shownCells(i0, j0) - shownCells(i0, j1) - shownCells(i1, j0);
                    if (cells != (i1 - i0) * (j1 - j0))
                        continue;
                    const QRect block(xs[i0], ys[j0], xs[i1] - xs[i0], ys[j1] - ys[j0]);
                    if (area(block) > area(best))
                        best = block;
                }
    return best;
}

QRect windowOnScreens(const QRect& display, const ScreenLayout& screens, QSize smallest)
{
    const QRect shown = shownPart(display, screens);
    if (shown.isEmpty() || holds(shown, smallest))
        return shown;
    // Grown, it keeps to the screen that holds most of what it grew from.
    QRect screen;
    for (const QRect& m : screens.monitors)
        if (area(m & shown) > area(screen & shown))
            screen = m;
    const QSize size = shown.size().expandedTo(smallest).boundedTo(screen.size());
    const int x = std::clamp(shown.x(), screen.x(), screen.x() + screen.width() - size.width());
    const int y = std::clamp(shown.y(), screen.y(), screen.y() + screen.height() - size.height());
    return {QPoint(x, y), size};
}

std::optional<QRect> commandLineOperatorDisplay(const CommandLineRects& commandLine, const ScreenLayout& screens,
                                                bool twoDisplays)
{
    if (commandLine.CmdLineRectsGiven != 1)
        return std::nullopt;
    const CommandLineRect& d1 = commandLine.CmdLineRect1;
    const QRect display1 = windowOnScreens(QRect(d1.Left, d1.Top, d1.Width, d1.Height), screens,
                                           kSmallestOperatorDisplay);
    if (!display1.isEmpty())
        return display1;

    // Display 1 is of no use. Where two displays are in use, the speaker's
    // display keeps its picture: the operator's window never covers it.
    const CommandLineRect& d2 = commandLine.CmdLineRect2;
    const QRect display2 = twoDisplays ? shownPart(QRect(d2.Left, d2.Top, d2.Width, d2.Height), screens) : QRect();
    const std::vector<QRect> candidates = primaryFirst(screens);
    QRect best;
    for (const QRect& screen : candidates) {
        if (!screen.intersects(display2))
            return screen;
        if (const QRect left = besideDisplay(screen, display2); area(left) > area(best))
            best = left;
    }
    if (holds(best, kSmallestOperatorDisplay))
        return best;
    return std::nullopt;
}

std::optional<QRect> operatorDialogArea(const CommandLineRects& commandLine, platform::Screens& screens)
{
    return commandLineOperatorDisplay(commandLine, screenLayoutOf(screens), true);
}

QRect editorScreen(const DisplayRect& display1, const CommandLineRects& commandLine, const ScreenLayout& screens)
{
    const QRect area = commandLine.CmdLineRectsGiven == 1
                           ? commandLineOperatorDisplay(commandLine, screens, true).value_or(QRect())
                           : shownPart(toQRect(display1), screens);
    return area.isEmpty() ? screens.primary : area;
}

EditorPlacement editorPlacement(const DisplayRect& display1, const CommandLineRects& commandLine,
                                const ScreenLayout& screens)
{
    QRect area = editorScreen(display1, commandLine, screens);
    if (std::find(screens.monitors.begin(), screens.monitors.end(), area) != screens.monitors.end())
        return {area, true};
    // The desktop would maximise it over the whole monitor: it covers the
    // display itself, and leaves the panels their place as maximising would.
    if (!screens.workAreas.empty()) {
        const QRect clear = shownPart(area, ScreenLayout{screens.workAreas, screens.primary, {}});
        if (holds(clear, kSmallestOperatorDisplay))
            area = clear;
    }
    return {area, false};
}

bool display2Missing(const DisplayRect& display2, const CommandLineRects& commandLine, const ScreenLayout& screens)
{
    if (shownPart(toQRect(display2), screens).isEmpty())
        return true;
    return commandLine.CmdLineRectsGiven == 1 && !commandLineOperatorDisplay(commandLine, screens, true);
}

} // namespace orvello
