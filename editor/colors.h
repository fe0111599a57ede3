#pragma once

// Text and text-background colours of the selection, from the colour table:
// entries 8..15 are the text colours, 0..7 the background colours.

#include "shared_state/shared_state.h"

#include <QPoint>
#include <QSize>

namespace platform {
class RichText;
}

namespace orvello {

// The entry's colour; an entry outside the table gives nothing (false).
bool setTextColor(platform::RichText& doc, const ColorTable& table, int entry);
bool setTextBackColor(platform::RichText& doc, const ColorTable& table, int entry);

// What the palette's choice does once the palette has closed: the box's
// background becomes entry 0 whatever was chosen; 9..16 colour the text
// with entries 8..15, 17..24 its background with entries 0..7. Returns
// whether a colour was applied (only then does the editor get the focus).
bool applyPaletteChoice(platform::RichText& doc, const ColorTable& table, int paletteChoice);

// The palette window's size in pixels (5085 × 5130 twips) and its top-left
// for a button at buttonTopLeft (screen pixels) of buttonSize: the
// palette's top-right corner on the button's bottom-right corner.
QSize paletteSize(double twipsPerPixelX, double twipsPerPixelY);
QPoint palettePosition(QPoint buttonTopLeft, QSize buttonSize, QSize palette);

} // namespace orvello
