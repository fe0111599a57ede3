#pragma once

#include "platform/surface/surface.h"

#include <QString>

namespace prompter_mirrored {

// One clock of the mirrored window: the text is printed the normal way into a
// hidden source picture and copied into the visible clock mirrored left to
// right, so that it reads correctly in the glass. The mirrored image ends two
// pixels left of the visible clock's right edge.
class MirroredClock {
public:
    MirroredClock();

    // Clears the source, prints text at its top left and copies it mirrored.
    void show(const QString& text);
    // Copies what the source holds without printing anew.
    void copy();

    // Both pictures take the colour and are cleared.
    void setBackground(platform::Color c);

    platform::Surface source{57, 15};  // elapsedsource / remainingsource
    platform::Surface visible{49, 15}; // ElapsedTime / Remainingtime
    platform::Color ink = platform::colors::black;
};

} // namespace prompter_mirrored
