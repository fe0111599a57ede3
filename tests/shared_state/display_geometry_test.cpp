/*
 * Checks the rules that fit windows to a layout of monitors. windowOnScreens trims a rectangle to
 * what the monitors show, or grows it to a smallest size. commandLineOperatorDisplay and
 * display2Missing judge the two command-line displays. editorPlacement and editorScreen place the
 * editor frame. Unless a case builds its own layout, it uses two side-by-side monitors of unequal
 * height, and each window a case expects is also checked to lie wholly on the monitors.
 */
#include "shared_state/display_geometry.h"

#include "shared_state/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace orvello;

// QRect lives in the global namespace, so GoogleTest finds this overload by argument-dependent
// lookup and prints failed rectangles as "x,y wxh".
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

// Two monitors side by side, of unequal size; A is the primary unless a case
// says otherwise.
const QRect A(0, 0, 1920, 1080), B(1920, 0, 1280, 1024);
// B is shorter than A, so no monitor shows the strip x 1920 to 3199, y 1024 to 1079.
const ScreenLayout AB{{A, B}, A};
const ScreenLayout ABPrimaryB{{A, B}, B};

// Every pixel of r is on a monitor.
bool onTheScreens(const QRect& r, const ScreenLayout& screens)
{
    // Sums r's area on each monitor in 64 bits to avoid overflow. The sum equals r's area only if
    // all of r is shown, provided the monitors do not overlap. An empty r has area 0 and passes.
    std::int64_t covered = 0;
    for (const QRect& m : screens.monitors) {
        const QRect part = r & m;
        covered += part.isEmpty() ? 0 : std::int64_t(part.width()) * part.height();
    }
    return covered == std::int64_t(r.width()) * r.height();
}

} // namespace

TEST(DisplayGeometry, AWindowSizedFromADisplayKeepsToTheScreens)
{
    // A non-empty smallest size makes a window that is too small grow to it; the cases with {}
    // only trim.
    const QSize frame = kSmallestOperatorDisplay;
    struct Case {
        const char* what;
        QRect display;
        QSize smallest;
        QRect window;
    } cases[] = {
        {"a monitor", B, frame, B},
        {"both monitors", {0, 0, 3200, 1024}, frame, {0, 0, 3200, 1024}},
        // Not the corner below B, which no monitor shows.
        {"larger than the screens", {-500, -500, 9999, 9999}, {}, {0, 0, 3200, 1024}},
        {"across both, the wider block the larger", {1000, 0, 1000, 1080}, {}, {1000, 0, 1000, 1024}},
        {"across both, the taller block the larger", {1000, 0, 960, 1080}, {}, {1000, 0, 920, 1080}},
        {"partly off", {3000, 500, 1000, 1000}, {}, {3000, 500, 200, 524}},
        {"grown at the right edge", {3100, 900, 50, 50}, frame, {2560, 544, 640, 480}},
        {"grown at the top left", {-300, -300, 400, 400}, frame, {0, 0, 640, 480}},
        {"grown on the monitor showing most of it", {1900, 1000, 100, 100}, frame, {1920, 544, 640, 480}},
        {"grown in one direction", {100, 1000, 1500, 300}, frame, {100, 600, 1500, 480}},
        {"grown on a monitor smaller than the frame", {10, 10, 20, 20}, {2000, 2000}, A},
        {"no width", {0, 0, 0, 1080}, frame, {}},
        {"negative height", {0, 0, 1920, -1080}, frame, {}},
        {"wholly off", {5000, 0, 1920, 1080}, frame, {}},
        {"in the corner no monitor shows", {2000, 1030, 100, 40}, frame, {}},
    };
    // Trimming keeps the larger shown block. At x 1000, width 1000, the full-width block of 1000 ×
    // 1024 = 1,024,000 beats A's 920 × 1080 = 993,600. At width 960, the 960 × 1024 = 983,040
    // block loses to A's part. Growing at B's corner gives x 3200 − 640 = 2560 and y 1024 − 480 =
    // 544.
    for (const Case& c : cases) {
        const QRect window = windowOnScreens(c.display, AB, c.smallest);
        EXPECT_EQ(window, c.window) << c.what;
        EXPECT_TRUE(onTheScreens(window, AB)) << c.what;
    }
}

// When display 1 is unusable, display 2's area is taken away. "0 0 3200 600" leaves A's rows 600
// to 1079, 480 high, which just meets the 640 × 480 minimum. With 700, only 380 rows remain and no
// display is found.
TEST(DisplayGeometry, TheOperatorsDisplayFromTheCommandLine)
{
    // An empty optional means no operator display is found.
    const std::optional<QRect> none;
    struct Case {
        const char* commandLine;
        ScreenLayout screens;
        bool twoDisplays;
        std::optional<QRect> display;
    } cases[] = {
        {"", AB, true, none},
        {"0 0 1920 1080 1920 0 1280 1024", AB, true, A},
        {"3100 900 50 50 0 0 1920 1080", AB, true, QRect(2560, 544, 640, 480)},
        // Display 1 of no use: the primary screen, or with two displays the
        // first screen that display 2 leaves alone, else what it leaves of one.
        {"0 0 0 0 1920 0 1280 1024", AB, true, A},
        {"0 0 0 0 1920 0 1280 1024", ABPrimaryB, true, A},
        {"0 0 0 0 1920 0 1280 1024", ABPrimaryB, false, B},
        {"5000 0 1920 1080 0 0 1000 1080", AB, true, B},
        {"0 0 -5 -5 0 0 3200 600", AB, true, QRect(0, 600, 1920, 480)},
        {"0 0 -5 -5 0 0 3200 1080", AB, true, none},
        {"0 0 -5 -5 0 0 3200 1080", AB, false, A},
        {"0 0 -5 -5 0 0 3200 700", AB, true, none},
        // A display 2 the screens do not show takes nothing.
        {"0 0 -5 -5 9000 0 3200 1080", AB, true, A},
    };
    for (const Case& c : cases) {
        const std::optional<QRect> display =
            commandLineOperatorDisplay(parseCommandLineRects(QLatin1String(c.commandLine)), c.screens, c.twoDisplays);
        EXPECT_EQ(display, c.display) << c.commandLine << (c.screens.primary == B ? ", primary B" : "")
                                      << (c.twoDisplays ? ", two displays" : ", one display");
    }
}

// Display 2 counts as missing when it has no area, when no monitor shows any of it, or when it
// leaves an unusable display 1 nothing to take. A partly shown display 2 is not missing.
TEST(DisplayGeometry, Display2IsMissingWhereTheScreensCannotShowIt)
{
    const CommandLineRects detected;
    const CommandLineRects display1 = parseCommandLineRects(QStringLiteral("0 0 1920 1080"));
    const CommandLineRects noDisplay1 = parseCommandLineRects(QStringLiteral("0 0 0 0 0 0 3200 1080"));
    struct Case {
        const char* what;
        DisplayRect display2;
        const CommandLineRects& commandLine;
        bool missing;
    } cases[] = {
        {"not found", {}, detected, true},
        {"a monitor", {1920, 0, 1280, 1024}, detected, false},
        {"no width", {1920, 0, 0, 1024}, display1, true},
        {"no height", {1920, 0, 1280, 0}, display1, true},
        {"negative width", {1920, 0, -100, 1024}, display1, true},
        {"partly shown", {3000, 900, 1280, 1024}, display1, false},
        {"wholly off", {3200, 0, 1280, 1024}, display1, true},
        {"where no monitor is", {2000, 1030, 100, 40}, display1, true},
        {"leaving display 1 no room", {0, 0, 3200, 1080}, noDisplay1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display2Missing(c.display2, c.commandLine, AB), c.missing) << c.what;
}

// The editor is maximised only when its frame is a whole real monitor. Splitting one wide monitor
// by the command line gives unmaximised halves, while two real monitors give maximised ones.
TEST(DisplayGeometry, TheEditorCoversDisplay1MaximisedOnlyOverAWholeMonitor)
{
    const QRect wide(0, 0, 3840, 1080), left(0, 0, 1920, 1080), right(1920, 0, 1920, 1080);
    const ScreenLayout oneWide{{wide}, wide};
    const ScreenLayout twoMonitors{{left, right}, left};
    const ScreenLayout one{{left}, left};
    // A panel along the bottom of the monitor.
    const ScreenLayout panel{{left}, left, {QRect(0, 0, 1920, 1040)}};
    struct Case {
        const char* commandLine;
        DisplayRect display1; // as the monitors give it, without a command line
        const ScreenLayout& screens;
        EditorPlacement placement;
    } cases[] = {
        {"", {0, 0, 1920, 1080}, twoMonitors, {left, true}},
        {"", {}, twoMonitors, {left, true}}, // no display found: the primary screen
        {"", {1920, 0, 1920, 1080}, twoMonitors, {right, true}},
        {"0 0 1920 1080 1920 0 1920 1080", {}, oneWide, {left, false}},
        {"1920 0 1920 1080 0 0 1920 1080", {}, oneWide, {right, false}},
        {"0 0 1920 1080 1920 0 1920 1080", {}, twoMonitors, {left, true}},
        {"1920 0 1920 1080 0 0 1920 1080", {}, twoMonitors, {right, true}},
        {"0 0 3840 1080", {}, twoMonitors, {wide, false}},
        {"0 0 640 480 640 0 1280 1080", {}, one, {QRect(0, 0, 640, 480), false}},
        {"1000 600 1920 1080 0 0 1920 1080", {}, one, {QRect(1000, 600, 920, 480), false}},
        {"0 0 300 200", {}, one, {QRect(0, 0, 640, 480), false}},
        // Display 1 of no use: where display 2 leaves room.
        {"0 0 0 0 1920 0 1920 1080", {}, twoMonitors, {left, true}},
        {"0 0 0 0 0 0 1920 1080", {}, oneWide, {right, false}},
        // Clear of the panel, unless that leaves less than the smallest display.
        {"0 0 960 1080", {}, panel, {QRect(0, 0, 960, 1040), false}},
        {"0 600 960 480", {}, panel, {QRect(0, 600, 960, 480), false}},
    };
    for (const Case& c : cases) {
        const CommandLineRects commandLine = parseCommandLineRects(QLatin1String(c.commandLine));
        const EditorPlacement p = editorPlacement(c.display1, commandLine, c.screens);
        EXPECT_EQ(p.frame, c.placement.frame) << c.commandLine;
        EXPECT_EQ(p.maximised, c.placement.maximised) << c.commandLine;
        EXPECT_TRUE(onTheScreens(p.frame, c.screens)) << c.commandLine;
        // Laid out for the screen it covers.
        const QRect screen = editorScreen(c.display1, commandLine, c.screens);
        // A maximised frame must equal its screen; otherwise it must lie inside the screen it is
        // laid out for.
        EXPECT_TRUE(p.maximised ? screen == p.frame : screen.contains(p.frame)) << c.commandLine;
    }
}
