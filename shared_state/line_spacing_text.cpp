#include "shared_state/line_spacing_text.h"

#include <cmath>

namespace orvello {

QString lineSpacingText(double value)
{
    // Only a whole index of the list has a text of its own.
    const int index = (value >= 1 && value <= 35 && value == std::floor(value)) ? int(value) : 0;
    if (index >= 1 && index <= 25)
        return QStringLiteral(".%1").arg(index + 74);
    if (index == 26)
        return QStringLiteral("1.0");
    if (index >= 27 && index <= 35)
        return QStringLiteral("1.%1").arg(index - 26);
    return QStringLiteral("2.0");
}

} // namespace orvello
