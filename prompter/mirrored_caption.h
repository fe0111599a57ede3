#pragma once

#include "platform/surface/color.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace prompter {

// How a mirrored window writes one caption. The windows differ in size,
// ground and hinting, and their pixels with them.
struct MirroredCaptionStyle {
    int pixelSize = 11;
    platform::Color ink = platform::colors::black;
    // None: a transparent ground, for pictures laid over other colours.
    std::optional<platform::Color> ground;
    // The picture's size with the text centred in it; empty: the text's own
    // advance and height, the text at its top left.
    QSize size;
    QFont::HintingPreference hinting = QFont::PreferDefaultHinting;
};

// Bold Arial text drawn the normal way and then mirrored left to right, so
// that it reads correctly in the glass.
QImage mirroredCaption(const QString& text, const MirroredCaptionStyle& style);

} // namespace prompter
