/*
 * Converts a line-spacing text to its height factor; from 1.0 up, each tenth adds 0.06.
 */
#include "prompter_engine/line_spacing.h"

#include "platform/numbers.h"

namespace prompter {

double lineSpacingFactor(const std::string& text)
{
    const double v = platform::lenientNumber(QString::fromStdString(text));
    const double t = v * 10;
    return t >= 10 ? 1 + (t - 10) * 0.06 : v;
}

} // namespace prompter
