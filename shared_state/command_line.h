#pragma once

#include "shared_state/shared_state.h"

#include <QString>

namespace orvello {

// Reads the display geometry from the command line: up to eight numbers
// separated by blanks (left, top, width, height of display 1, then of
// display 2), each as long as it is; numbers past the eighth are ignored.
CommandLineRects parseCommandLineRects(const QString& commandLine);

} // namespace orvello
