#include "editor/pickers.h"

#include "platform/numbers.h"
#include "platform/richedit/richtext.h"

#include <QFontComboBox>
#include <QSignalBlocker>

namespace orvello {

void placeFontPicker(QFontComboBox& combo1, const QWidget& redo, const QWidget& combo2)
{
    combo1.setGeometry(redo.x() + redo.width() + 2, combo2.y(), 150, combo1.height());
}

void applyPickerFont(platform::RichText& doc, const QFontComboBox& combo1)
{
    doc.setSelFontName(combo1.currentFont().family());
}

bool applyPickerSize(platform::RichText& doc, const QComboBox& combo2)
{
    const auto size = platform::parseLeadingNumber(combo2.currentText());
    if (!size)
        return false;
    return doc.setSelFontSize(*size);
}

bool followSelection(const platform::RichText& doc, QFontComboBox& combo1, QComboBox& combo2)
{
    if (const auto name = doc.selFontName()) {
        if (name->trimmed() != combo1.currentFont().family()) {
            for (int i = 0; i < combo1.count(); ++i) {
                if (combo1.itemText(i) == *name) {
                    // The picker's own change would only set the same font again.
                    const QSignalBlocker quiet(combo1);
                    combo1.setCurrentFont(QFont(*name));
                    break;
                }
            }
        }
    }
    const auto size = doc.selFontSize();
    if (!size)
        return false;
    const QString text = QString::number(platform::nearestInt(*size));
    if (text == combo2.currentText())
        return false;
    for (int i = 0; i < combo2.count(); ++i) {
        if (combo2.itemText(i) == text) {
            combo2.setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

} // namespace orvello
