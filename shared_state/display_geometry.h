#pragma once

// Where windows go on the displays: what the screens show of a display, the
// rectangle a window sized from one gets, the operator's display when the
// command line gives the displays, and when display 2 counts as missing.

#include "shared_state/shared_state.h"

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace platform {
class Screens;
}

namespace orvello {

// The screens as these rules see them.
struct ScreenLayout {
    std::vector<QRect> monitors; // never empty
    QRect primary;
    // What each monitor leaves windows beside the desktop's panels, in the
    // monitors' order; none given: the monitors whole.
    std::vector<QRect> workAreas;
};
// The platform's monitors; where it lists none, the primary screen alone.
ScreenLayout screenLayoutOf(platform::Screens& screens);

inline QRect toQRect(const DisplayRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }

// The frame the prompter's control strip is laid out in: no operator's
// window is smaller.
inline constexpr QSize kSmallestOperatorDisplay{640, 480};

// What the screens show of a display: the largest rectangle of it that lies
// wholly on the monitors (all of its parts on them, unless monitors of
// unequal sizes leave corners unshown). Empty when it has no width or height
// or lies wholly off them.
QRect shownPart(const QRect& display, const ScreenLayout& screens);

// The rectangle of a window sized from a display: what the screens show of
// it, at least `smallest`. A window that had to grow lies wholly on the
// monitor that shows most of the display, moved back onto it where it would
// hang off (and no larger than a monitor smaller than `smallest`). Empty when
// the screens show nothing of the display.
QRect windowOnScreens(const QRect& display, const ScreenLayout& screens, QSize smallest = {});

// The rectangle the operator's windows cover when the command line gives the
// displays: display 1 as a window sized from it (at least the control strip's
// frame). A display 1 without an area, or wholly off the screens, gives way
// to the primary screen; with two displays, to the first screen (the primary
// first) that display 2 leaves free, else to the largest part of one that it
// leaves, when that holds the frame. Nothing without a command line, or when
// two displays leave the operator's window no room.
std::optional<QRect> commandLineOperatorDisplay(const CommandLineRects& commandLine, const ScreenLayout& screens,
                                                bool twoDisplays);

// Where dialogs centre: the operator's display of the command line, never
// display 2 whatever the arrangement (dialogs show before the settings are
// read); nothing (the screens' own choice) without a command line.
std::optional<QRect> operatorDialogArea(const CommandLineRects& commandLine, platform::Screens& screens);

// The screen the editor lays itself out for and covers, for display 1 as
// GetMonitorRect gave it: with a command line, the operator's display as
// dialogs take it (the primary screen where two displays leave it no room);
// without one, what the screens show of display 1 (the primary screen where
// they show nothing of it).
QRect editorScreen(const DisplayRect& display1, const CommandLineRects& commandLine, const ScreenLayout& screens);

// Where the editor window goes, for display 1 as GetMonitorRect gave it.
struct EditorPlacement {
    QRect frame;            // what the window covers, its frame included
    bool maximised = false; // maximised by the desktop on the monitor `frame` is
    friend bool operator==(const EditorPlacement&, const EditorPlacement&) = default;
};
// Over the editor's screen: maximised where that is a whole monitor; else the
// frame covers it, clear of the panels where they leave it room.
EditorPlacement editorPlacement(const DisplayRect& display1, const CommandLineRects& commandLine,
                                const ScreenLayout& screens);

// Display 2 of the two-display arrangement (as GetMonitorRect gave it) is
// missing when it was not found or has no width or height, when the screens
// show nothing of it, or when it leaves the operator's window no room (see
// commandLineOperatorDisplay). The start-up check, Setup and every prompter
// window ask this, and say so with display2MissingTitle and display2MissingText.
bool display2Missing(const DisplayRect& display2, const CommandLineRects& commandLine, const ScreenLayout& screens);

inline constexpr char display2MissingTitle[] = "Display 2 Not Available";
inline constexpr char display2MissingText[] =
    "I can only detect 1 available display, and you have specified two displays in the Setup.  "
    "Please enable Display 2 using the Display Properties Settings, or select a single monitor "
    "setting in the Setup Menu.";

} // namespace orvello
