#include "editor/bookmarks.h"

#include "platform/richedit/richtext.h"

#include <algorithm>

namespace orvello {

namespace {

constexpr QChar kBookmark = u'^';
constexpr QChar kStoryBreak = u'~';

// Bookmark Up first moves this far past the marker, so that the move back
// scrolls the marker's line to the top of the box.
constexpr int kUpOvershoot = 100;
// Bookmark Down goes by way of this many characters past the marker.
constexpr int kDownOvershoot = 500;

// Markers are found by 0-based index (-1 for none); the caret goes to the
// 1-based position just after the marker, which is kNoMarker when there is none.
constexpr int kNoMarker = 0;
int positionAfter(int index)
{
    return index + 1;
}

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
    const int a = positionAfter(range.lastIndexOf(kBookmark));
    const int b = positionAfter(range.lastIndexOf(kStoryBreak));
    if (a == kNoMarker && b == kNoMarker)
        return;
    if (a != kNoMarker && b != kNoMarker) {
        const int p = std::max(a, b);
        moveTo(doc, move, p + kUpOvershoot);
        moveTo(doc, move, p);
        return;
    }
    moveTo(doc, move, std::max(a, b));
}

void bookmarkDown(platform::RichText& doc, const CaretMove& move)
{
    const int c = doc.selStart();
    const QString text = doc.text();
    const int a = positionAfter(text.indexOf(kBookmark, c));
    const int b = positionAfter(text.indexOf(kStoryBreak, c));
    if (a == kNoMarker && b == kNoMarker)
        return;
    const int p = (a == kNoMarker) ? b : (b == kNoMarker) ? a : std::min(a, b);
    moveTo(doc, move, p + kDownOvershoot);
    moveTo(doc, move, p);
}

} // namespace orvello
