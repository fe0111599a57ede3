#pragma once

// The font picker (Combo1) and the size list (Combo2): they set the font of
// the selection and follow the font of whatever is selected.

#include <QString>

class QComboBox;
class QFontComboBox;
class QWidget;

namespace platform {
class RichText;
}

namespace orvello {

// A family name without the foundry tag the font database adds when two
// foundries make the same family ("C059 [UKWN]" is "C059"): the tag is no
// name another program knows.
QString untaggedFamily(const QString& family);

// Lists every family of the font picker once, without foundry tags, now and
// whenever the installed fonts change; the shown family stays.
void listFamiliesOnce(QFontComboBox& combo1);

// Puts the font picker back in its place: right of Redo, level with Combo2, 150 wide.
void placeFontPicker(QFontComboBox& combo1, const QWidget& redo, const QWidget& combo2);

// The family the picker shows, by the name it was given: a family the system
// draws through a substitute (Arial as Liberation Sans) keeps its own name.
QString pickerFamily(const QFontComboBox& combo1);

// Shows the family by its name. A name the list lacks is offered at its
// sorted place, unless it differs from a listed name only in letter case:
// then the picker keeps its font.
void showPickerFamily(QFontComboBox& combo1, const QString& family);

// The selection (or the text typed next) takes the picker's font.
void applyPickerFont(platform::RichText& doc, const QFontComboBox& combo1);

// The selection takes the size of the list's text; false when the text is
// no size.
bool applyPickerSize(platform::RichText& doc, const QComboBox& combo2);

// Follows the selection: the picker shows its font as showPickerFamily does; the size list chooses the entry of its
// whole size (halves to even) when there is one. Returns true when the size
// list moved. The selection itself is never changed.
bool followSelection(const platform::RichText& doc, QFontComboBox& combo1, QComboBox& combo2);

} // namespace orvello
