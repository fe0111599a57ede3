#include "editor/bookmarks.h"

#include "platform/richedit/richtext.h"

#include <algorithm>

namespace orvello {

namespace {

constexpr QChar kBookmark = u'^';
constexpr QChar kStoryBreak = u'~';

void moveTo(platform::RichText& doc, const CaretMove& move, int pos)
{
    if (move)
        move(pos);
    else
        doc.setSelStart(pos);
}

} // namespace

void insertBookmark(platform::RichText& doc)
{
    doc.setSelStart(doc.selStart());
    doc.replaceSelection(QString(kBookmark));
}

void bookmarkUp(platform::RichText& doc, const CaretMove& move)
{
    const int c = doc.selStart();
    if (c <= 1)
        return;
    // Characters 1 .. c - 1, counted from 1: the one before the caret is left out.
    const QString range = doc.text().left(c - 1);
    const int a = range.lastIndexOf(kBookmark) + 1;
    const int b = range.lastIndexOf(kStoryBreak) + 1;
    if (a == 0 && b == 0)
        return;
    if (a != 0 && b != 0) {
        const int p = std::max(a, b);
        moveTo(doc, move, p + 100);
        moveTo(doc, move, p);
        return;
    }
    moveTo(doc, move, std::max(a, b));
}

void bookmarkDown(platform::RichText& doc, const CaretMove& move)
{
    const int c = doc.selStart();
    const QString text = doc.text();
    const int a = text.indexOf(kBookmark, c) + 1;
    const int b = text.indexOf(kStoryBreak, c) + 1;
    if (a == 0 && b == 0)
        return;
    const int p = (a == 0) ? b : (b == 0) ? a : std::min(a, b);
    moveTo(doc, move, p + 500);
    moveTo(doc, move, p);
}

} // namespace orvello
