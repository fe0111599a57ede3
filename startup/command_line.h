#pragma once

#include <QString>

#include <cstdint>

namespace startup {

struct Rect16 {
    std::int16_t Left = 0;
    std::int16_t Top = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    friend bool operator==(const Rect16&, const Rect16&) = default;
};

// The display geometry given on the command line: eight four-character
// fields (left, top, width, height of display 1, then of display 2), one
// separator character between fields.
struct CommandLineRects {
    Rect16 CmdLineRect1;
    Rect16 CmdLineRect2;
    std::int16_t CmdLineRectsGiven = 0;
};

CommandLineRects parseCommandLineRects(const QString& commandLine);

} // namespace startup
