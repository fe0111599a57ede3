/*
 * Switches character styles of the selection on or off, and applies one alignment to the whole
 * document while keeping the user's selection.
 */
#include "editor/formatting.h"

#include <QWidget>

namespace orvello {

void toggleStyle(platform::RichText& doc, CharStyle style)
{
    switch (style) {
    // Bold, italic and underline are set on only when the getter compares equal to false, and off
    // otherwise.
    case CharStyle::Bold: doc.setSelBold(doc.selBold() == false); break;
    case CharStyle::Italic: doc.setSelItalic(doc.selItalic() == false); break;
    case CharStyle::Underline: doc.setSelUnderline(doc.selUnderline() == false); break;
    // Strikethrough is set on for any value other than true, and off only when it compares equal
    // to true.
    case CharStyle::StrikeThru: doc.setSelStrikeThru(doc.selStrikeThru() != true); break;
    }
}

void alignAll(platform::RichText& doc, platform::Alignment alignment, QWidget* box)
{
    // The selection is saved because selecting the whole text below replaces it.
    const int start = doc.selStart();
    const int length = doc.selLength();
    if (box)
        box->setEnabled(false);
    doc.setSelStart(0);
    doc.setSelLength(doc.length());
    doc.setSelAlignment(alignment);
    // Start is restored before length, so the length counts from the restored start.
    doc.setSelStart(start);
    doc.setSelLength(length);
    if (box)
        box->setEnabled(true);
}

} // namespace orvello
