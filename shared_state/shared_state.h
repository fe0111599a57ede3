#pragma once

// The state every window of the program shares. Plain data only: the code that
// reads and changes it lives beside the windows. One AppState is created at
// start and handed to windows by reference; tests build a fresh one.

#include "platform/surface/color.h"

#include <QString>

#include <array>
#include <cstdint>

namespace orvello {

// The values Settings::DisplayMode names. The file may hold any number; the
// start-up's checks read any other as OneDisplay.
enum DisplayModeKind : std::int16_t {
    OneDisplay = 0,
    OneDisplayMirrored = 1,
    TwoDisplays = 4,
};

// The speed controllers Settings::SpeedController names: 10, 20 and 21; any
// other value (0 and 11 are written) means none.
enum class SpeedControllerKind {
    None = 0,
    Foot = 10,
    UsbTrigger = 20,
    RfWireless = 21,
};

inline SpeedControllerKind speedControllerKind(double speedController)
{
    for (SpeedControllerKind k : {SpeedControllerKind::Foot, SpeedControllerKind::UsbTrigger,
                                  SpeedControllerKind::RfWireless})
        if (speedController == static_cast<int>(k))
            return k;
    return SpeedControllerKind::None;
}

// The hand controllers steer the run through the pointer.
inline bool isHandController(double speedController)
{
    const SpeedControllerKind k = speedControllerKind(speedController);
    return k == SpeedControllerKind::UsbTrigger || k == SpeedControllerKind::RfWireless;
}

// The operator's lasting choices, one per line of "orvellolite.ini" (see
// settings_file.h for the line order, the defaults and the checks).
//
// Lines 1, 3, 4, 5, 8 and 9 may hold text in a damaged or hand-edited file;
// we keep only numbers there: text on line 1 fails the read, text on the others
// gives that line's default. Line 17 is a folder and kept as text.
struct Settings {
    double PrompterWidthLoaded = 0;  // line 1 as read; the slider takes it at start
    std::int16_t PrompterWidth = 0;  // line 1 as written: the slider's value
    std::int16_t AutoLoop = 0;       // 2
    double ScrollSpeed = 0;          // 3, 0..255; fractions from the wheel are kept
    double StartAtCurrentLine = 0;   // 4
    double SpeedController = 0;      // 5: 0/11 none, 10 foot, 20 USB trigger, 21 RF wireless
    std::int16_t SpareSetting6 = 0;  // 6
    std::int16_t DisplayMode = 0;    // 7: 0 one display, 1 mirrored, 4 two displays
    double LineSpacingIndex = 0;     // 8, 1..36 after the checks
    double FullScreenMode = 0;       // 9
    std::int16_t IgnoreTwoDisplayNotice = 0; // 10
    std::int16_t IgnoreNoticeFlag2 = 0;      // 11
    std::int16_t CueArrowTop = 0;            // 12
    double ScreenColor = 0;                  // 13, red + 256 × green + 65536 × blue
    double TextColor = 0;                    // 14
    QString EditorFontName;                  // 15
    std::int16_t EditorFontSize = 0;         // 16
    QString ScriptFolder;                    // 17
    std::int16_t ControllerButton1Action = 0; // 18
    std::int16_t ControllerButton2Action = 0; // 19
    std::int16_t PrintPlacement = 0;          // 20
    std::int16_t PrintFont = 0;               // 21
    std::int16_t TurboScroll = 0;             // 22
    std::int16_t SpeedFullRange = 0;          // 23
    std::int16_t ShowCueArrow = 0;            // 24
    std::int16_t PrintLineNumbers = 0;        // 25
    std::int16_t TimedDisplaySeconds = 0;     // 26
    std::int16_t TimedDisplay = 0;            // 27
    std::int16_t ShuttleButton1Action = 0;    // 28
    std::int16_t ShuttleButton2Action = 0;    // 29
    std::int16_t ShuttleButton3Action = 0;    // 30
    std::int16_t ShuttleButton4Action = 0;    // 31
    std::int16_t ShuttleButton5Action = 0;    // 32
    std::int16_t CCActive = 0;                // 33
    std::int16_t CCPort = 0;                  // 34
    std::int16_t CCSpeed = 0;                 // 35
    std::int16_t CCParity = 0;                // 36
    std::int16_t CCDataBits = 0;              // 37
    std::int16_t CCStopBits = 0;              // 38
    std::int16_t CCFlow = 0;                  // 39
    QString CCStartCode;                      // 40
    QString CCStopCode;                       // 41
    QString CCLineStartCode;                  // 42
    QString CCLineStopCode;                   // 43
    QString CCResetCode;                      // 44
    QString DefaultScriptFolder;              // 45
    double MaxSpeedFactor = 0;                // 46, 0.1..5 after the checks

    // Derived from SpeedController by the start-up checks; not in the file.
    std::int16_t HandControllerInUse = 0;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// Measured at start and again when the editor lays itself out.
struct ScreenMetrics {
    float ScreenWidthPixels = 640;
    float ScreenHeightPixels = 480;
    // Against the 640 × 480 design frame. Kept in double: 640 × ScaleX must give
    // the screen width back exactly, which single precision does not.
    double ScaleX = 1;
    double ScaleY = 1;
    std::int32_t ColorDepth = 32;       // bits per pixel
    std::int16_t HighColorDisplay = 1;  // 1 when ColorDepth > 8
    double TwipsPerPixelX = 15;         // 1440 / logical DPI
    double TwipsPerPixelY = 15;
};

// A display rectangle in pixels of the virtual desktop.
struct DisplayRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const DisplayRect&, const DisplayRect&) = default;
};

// The display geometry given on the command line (eight numbers).
struct CommandLineRect {
    std::int16_t Left = 0;
    std::int16_t Top = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;

    friend bool operator==(const CommandLineRect&, const CommandLineRect&) = default;
};

struct CommandLineRects {
    CommandLineRect CmdLineRect1;
    CommandLineRect CmdLineRect2;
    std::int16_t CmdLineRectsGiven = 0;
};

// 0..7 the dark set (text backgrounds, screen colour), 8..15 the bright set (text colours).
using ColorTable = std::array<platform::Color, 16>;

// Shared by the prompter windows and their input handlers during a run, and
// handing the start and end of a run between the editor and the prompter.
struct RunVariables {
    std::int16_t Direction = 1;           // 1 forward, -1 reverse
    std::int16_t RowStep = 1;             // Direction × ScrollStep
    std::int16_t ScrollStep = 1;          // 1, or 2 with TurboScroll
    std::int32_t CurrentRow = 0;
    std::int16_t RunState = 0;            // 0 running, 1 paused, 3 waiting for the first start
    std::int16_t ExitRequest = 0;         // 0 none, 1 leave, 3 reset to the top (timed)
    std::int16_t ForwardRequest = 0;
    std::int16_t ReverseRequest = 0;
    std::int16_t BookmarkJumpRequest = 0; // 1 next, 2 previous
    std::int16_t JogKeysEnabled = 0;
    std::int32_t StartLine = 0;           // character position or 0-based line, see StartFromCursor
    std::int16_t StartFromCursor = 0;
    double StopLine = 0;                  // 1-based line at the display's top edge when the run ended
};

// Answers of the modal windows, handed back through shared values.
struct DialogAnswers {
    std::int16_t DialogDone = 0;     // 1 once a button or Esc ended the question
    std::int16_t MessageAnswer = 0;  // 6 Yes, 7 No, 1 OK, 2 Cancel
    std::int16_t SaveNotDone = 0;    // 1 while a save started from the close is not complete
    std::int16_t TwoDisplayNoticeDone = 0;
    QString SearchText;
    QString LastSearchText;          // also searched again by the prompter's F3
    std::int16_t SearchCommand = 0;
    std::int16_t PrintCommand = 0;
};

// Message-box answer codes.
namespace answer {
inline constexpr std::int16_t OK = 1;
inline constexpr std::int16_t Cancel = 2;
inline constexpr std::int16_t Yes = 6;
inline constexpr std::int16_t No = 7;
} // namespace answer

struct EditorFlags {
    std::int16_t SuppressEditorEvents = 0; // the program itself is changing the editor
    std::int16_t ScriptDirty = 0;          // the text changed since it was last saved
};

struct AppState {
    Settings settings;
    ScreenMetrics screen;
    CommandLineRects commandLine;
    DisplayRect MonitorRect;
    DisplayRect SpeakerRect;
    ColorTable colorTable{};
    RunVariables run;
    DialogAnswers dialog;
    EditorFlags editor;
    QString AppFolder;     // the program's folder, case kept, with a trailing "/"
    QString SettingsFolder; // where "orvellolite.ini" lives, with a trailing "/"
};

} // namespace orvello
