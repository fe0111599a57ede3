/*
 * Prints a clock's text into the hidden source surface in bold Arial 12 and copies it, flipped,
 * into the visible surface. show() reprints and recopies, while copy() only recopies.
 */
#include "prompter_mirrored/mirrored_clock.h"

namespace prompter_mirrored {

MirroredClock::MirroredClock()
{
    platform::FontSpec f;
    f.name = QStringLiteral("Arial");
    f.pointSize = 12;
    f.bold = true;
    source.setFont(f);
}

void MirroredClock::setBackground(platform::Color c)
{
    source.setBackground(c);
    visible.setBackground(c);
    source.clear();
    visible.clear();
}

void MirroredClock::show(const QString& text)
{
    source.clear();
    source.drawText(0, 0, text, ink);
    copy();
}

void MirroredClock::copy()
{
    const int w = visible.width(), h = visible.height();
    // The negative destination width mirrors the copy, which starts at x w-2 and runs leftwards.
    // Only the first w source columns are copied, so the source's extra width is never shown.
    visible.stretchBlt(w - 2, 0, -w, h, source, 0, 0, w, h);
}

} // namespace prompter_mirrored
