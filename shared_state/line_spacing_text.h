#pragma once

#include <QString>

namespace orvello {

// The text form of the line-spacing setting: whole indices 1 to 25 read ".75"
// to ".99", 26 "1.0", 27 to 35 "1.1" to "1.9"; anything else "2.0".
QString lineSpacingText(double lineSpacingIndex);

} // namespace orvello
