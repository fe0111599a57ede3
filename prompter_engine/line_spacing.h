#pragma once

#include "shared_state/line_spacing_text.h"

#include <string>

namespace prompter {

// The factor applied to measured line heights for a line-spacing text: below
// 1.0 the value itself; from 1.0 on, 1 + (10 v - 10) × 0.06, so "1.5" gives
// 1.3 and "2.0" gives 1.6.
double lineSpacingFactor(const std::string& lineSpacingText);

} // namespace prompter
