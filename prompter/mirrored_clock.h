#pragma once

#include "platform/surface/surface.h"

#include <QSize>
#include <QString>

namespace prompter {

// A clock of a mirrored window: the text is printed the normal way into a
// hidden source picture (in the source's font) and copied into the visible
// clock mirrored left to right, so that it reads correctly in the glass. The
// mirrored image ends rightMargin pixels left of the visible clock's right
// edge; the windows place it differently.
class MirroredClock {
public:
    MirroredClock(QSize sourceSize, QSize visibleSize, int rightMargin);

    // Clears the source, prints text at its top left and copies it mirrored.
    void show(const QString& text);

    // Both pictures take the colour and are cleared.
    void setBackground(platform::Color c);

    platform::Surface source;
    platform::Surface visible;
    platform::Color ink = platform::colors::black;

private:
    int rightMargin_;
};

} // namespace prompter
