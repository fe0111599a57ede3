#pragma once

#include "shared_state/shared_state.h"

#include <QString>

namespace orvello {

// Reads the display geometry from the command line: eight four-character
// fields (left, top, width, height of display 1, then of display 2), one
// separator character between fields.
CommandLineRects parseCommandLineRects(const QString& commandLine);

} // namespace orvello
