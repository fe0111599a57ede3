/*
 * Keeps the font picker and the size list in step with a rich-text selection. Family names pass
 * through untaggedFamily both ways, so foundry tags neither show in the list nor reach the
 * document. Setting a font goes through the picker's current text, while following a selection
 * moves the picker by index and the size list only to an entry it already has.
 */
#include "editor/pickers.h"

#include "platform/numbers.h"
#include "platform/richedit/richtext.h"

#include <QFontComboBox>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStringListModel>

namespace orvello {

QString untaggedFamily(const QString& family)
{
    // Strips one trailing bracketed group and the spaces around it; a name that is only a tag is
    // returned as given, since an empty result falls back to family.
    static const QRegularExpression tag(QStringLiteral("\\s*\\[[^\\[\\]]*\\]\\s*$"));
    QString name = family;
    name.remove(tag);
    return name.isEmpty() ? family : name;
}

namespace {

void untagList(QFontComboBox& combo1)
{
    // Only a picker backed by a string-list model is rewritten; any other model is left alone.
    auto* model = qobject_cast<QStringListModel*>(combo1.model());
    if (!model)
        return;
    const QStringList listed = model->stringList();
    QStringList once;
    QSet<QString> seen;
    for (const QString& family : listed) {
        const QString name = untaggedFamily(family);
        if (!seen.contains(name)) {
            seen.insert(name);
            once << name;
        }
    }
    // An unchanged list is not set again, since setting it resets the model and its current entry.
    if (once == listed)
        return;
    // The shown name is taken untagged before the reset and chosen again by its position in the
    // new list.
    const QString shown = untaggedFamily(combo1.currentText());
    model->setStringList(once);
    if (const int at = once.indexOf(shown); at >= 0)
        combo1.setCurrentIndex(at);
}

} // namespace

void listFamiliesOnce(QFontComboBox& combo1)
{
    untagList(combo1);
    // Connected after the picker's own refresh, so it runs after it.
    QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, &combo1, [&combo1] { untagList(combo1); });
}

void placeFontPicker(QFontComboBox& combo1, const QWidget& redo, const QWidget& combo2)
{
    combo1.setGeometry(redo.x() + redo.width() + 2, combo2.y(), 150, combo1.height());
}

QString pickerFamily(const QFontComboBox& combo1)
{
    // The font's family is the one the system resolved it to.
    return untaggedFamily(combo1.currentIndex() >= 0 ? combo1.currentText() : combo1.currentFont().family());
}

void showPickerFamily(QFontComboBox& combo1, const QString& family)
{
    if (family.isEmpty() || family == combo1.currentText())
        return;
    // An exact, case-sensitive entry wins; otherwise the name goes before the first entry that
    // sorts at or after it ignoring case, so a sorted list stays sorted.
    int at = combo1.findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        if (combo1.findText(family, Qt::MatchFixedString) >= 0)
            return;
        at = 0;
        while (at < combo1.count() && combo1.itemText(at).compare(family, Qt::CaseInsensitive) < 0)
            ++at;
        combo1.insertItem(at, family);
    }
    // Not setCurrentFont: it would list the installed families again and show the substitute.
    combo1.setCurrentIndex(at);
}

void applyPickerFont(platform::RichText& doc, const QFontComboBox& combo1)
{
    doc.setSelFontName(pickerFamily(combo1));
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
    if (const auto name = doc.selFontName())
        showPickerFamily(combo1, name->trimmed());
    // With no size reported, the size list is left alone.
    const auto size = doc.selFontSize();
    if (!size)
        return false;
    // The size is rounded to a whole number and matched as text; a size with no entry leaves the
    // list where it is and returns false.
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
