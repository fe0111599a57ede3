#include "prompter/line_spacing.h"

#include "prompter/numeric.h"

namespace prompter {

std::string lineSpacingText(int index)
{
    if (index >= 1 && index <= 25)
        return "." + std::to_string(74 + index);
    if (index == 26)
        return "1.0";
    if (index >= 27 && index <= 35)
        return "1." + std::to_string(index - 26);
    return "2.0";
}

double lineSpacingFactor(const std::string& text)
{
    const double v = leadingNumber(text);
    const double t = v * 10;
    return t >= 10 ? 1 + (t - 10) * 0.06 : v;
}

} // namespace prompter
