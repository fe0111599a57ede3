#pragma once

#include "platform/surface/surface.h"

#include <QSize>
#include <QString>

#include <optional>

namespace prompter {

// A clock of a mirrored window: the text is printed the normal way into a
// hidden source picture (in the source's font) and copied into the visible
// clock mirrored left to right, so that it reads correctly in the glass. The
// mirrored image ends rightMargin pixels left of the visible clock's right
// edge; the windows place it differently.
class MirroredClockPicture {
public:
    MirroredClockPicture(QSize sourceSize, QSize visibleSize, int rightMargin);

    // Clears the source, prints text at its top left and copies it mirrored;
    // does nothing when the clock shows that text in that ink and font already.
    void show(const QString& text);

    // Both pictures take the colour and are cleared.
    void setBackground(platform::Color c);

    platform::Surface source;
    platform::Surface visible;
    platform::Color ink = platform::colors::black;

private:
    struct Shown {
        QString text;
        platform::Color ink;
        platform::FontSpec font;
        int dpi = 0;
        QSize size;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    int rightMargin_;
    std::optional<Shown> shown_;
};

} // namespace prompter
