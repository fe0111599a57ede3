#pragma once

// The stored look of a button, and the flat look of 8-bit screens.

#include "platform/surface/color.h"

#include <QString>

namespace vexel {
class VexelButton;
}

namespace orvello {

// A button's look as its window's design stores it.
struct ButtonDesign {
    QString caption;
    QString fontName = QStringLiteral("Arial");
    double pointSize = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int buttonType = 7;
    int colorScheme = 1;
    platform::Color backColor{0xF0F0F0};
    platform::Color backOver{0xF0F0F0};
    platform::Color foreColor{0x000000};
    platform::Color maskColor{0xC0C0C0};
    bool showFocusRect = false;
};

// Reads the design into the button, as a window does when it loads.
void applyDesign(vexel::VexelButton& button, const ButtonDesign& design);

// The look every window gives its buttons on screens of 8 bits of colour or fewer.
void useFlatLook(vexel::VexelButton& button);

} // namespace orvello
