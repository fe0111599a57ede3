#include "prompter/line_spacing.h"

#include "platform/numbers.h"

namespace prompter {

std::string lineSpacingText(int index)
{
    // Built by appending: GCC 12 misreports a literal + std::string temporary.
    std::string text;
    if (index >= 1 && index <= 25) {
        text = ".";
        text += std::to_string(74 + index);
        return text;
    }
    if (index == 26)
        return "1.0";
    if (index >= 27 && index <= 35) {
        text = "1.";
        text += std::to_string(index - 26);
        return text;
    }
    return "2.0";
}

double lineSpacingFactor(const std::string& text)
{
    const double v = platform::lenientNumber(QString::fromStdString(text));
    const double t = v * 10;
    return t >= 10 ? 1 + (t - 10) * 0.06 : v;
}

} // namespace prompter
