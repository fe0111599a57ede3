/*
 * Applies colour-table entries to a rich-text selection and places the colour palette window. A
 * palette choice is mapped to a text or background entry, and the palette's size in twips is
 * turned into pixels and hung below the right edge of its button.
 */
#include "editor/colors.h"

#include "platform/numbers.h"
#include "platform/richedit/richtext.h"

namespace orvello {

namespace {

bool inTable(int entry)
{
    return entry >= 0 && entry < int(ColorTable{}.size());
}

} // namespace

bool setTextColor(platform::RichText& doc, const ColorTable& table, int entry)
{
    if (!inTable(entry))
        return false;
    doc.setSelColor(table[std::size_t(entry)]);
    return true;
}

bool setTextBackColor(platform::RichText& doc, const ColorTable& table, int entry)
{
    if (!inTable(entry))
        return false;
    doc.setSelBackColor(table[std::size_t(entry)]);
    return true;
}

bool applyPaletteChoice(platform::RichText& doc, const ColorTable& table, int choice)
{
    doc.setBackColor(table[0]);
    // Choice 9 maps to entry 8 and choice 16 to entry 15; in the next range, choice 17 maps to
    // entry 0.
    if (choice >= 9 && choice <= 16)
        return setTextColor(doc, table, choice - 1);
    if (choice >= 17 && choice <= 24)
        return setTextBackColor(doc, table, choice - 17);
    return false;
}

QSize paletteSize(double twipsPerPixelX, double twipsPerPixelY)
{
    // At 15 twips per pixel this gives 5085 / 15 = 339 pixels wide and 5130 / 15 = 342 pixels
    // high.
    return {int(platform::nearestInt(5085 / twipsPerPixelX)), int(platform::nearestInt(5130 / twipsPerPixelY))};
}

QPoint palettePosition(QPoint buttonTopLeft, QSize buttonSize, QSize palette)
{
    return {buttonTopLeft.x() + buttonSize.width() - palette.width(), buttonTopLeft.y() + buttonSize.height()};
}

} // namespace orvello
