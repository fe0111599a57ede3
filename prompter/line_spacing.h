#pragma once

#include <string>

namespace prompter {

// The text form of a line-spacing setting: 1 to 25 give ".75" to ".99",
// 26 gives "1.0", 27 to 35 give "1.1" to "1.9", anything else "2.0".
std::string lineSpacingText(int lineSpacingIndex);

// The factor applied to measured line heights for a line-spacing text: below
// 1.0 the value itself; from 1.0 on, 1 + (10 v - 10) × 0.06, so "1.5" gives
// 1.3 and "2.0" gives 1.6.
double lineSpacingFactor(const std::string& lineSpacingText);

} // namespace prompter
