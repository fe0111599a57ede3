#pragma once

// Bookmark markers in the script: inserting "^" and jumping the caret from
// marker to marker ("^" and "~" both count).

#include <functional>

namespace platform {
class RichText;
}

namespace orvello {

// Puts the caret at pos (past the end: at the end) and scrolls it into view.
using CaretMove = std::function<void(int pos)>;

// Inserts "^" before the selection, keeping what was selected; the caret
// ends just after the marker.
void insertBookmark(platform::RichText& doc);

// Caret to just after the previous marker, skipping the one right before
// the caret. When both kinds lie before the caret, a first move 100
// characters on lets the second put the marker's line at the top.
void bookmarkUp(platform::RichText& doc, const CaretMove& move);

// Caret to just after the next marker, by way of 500 characters further on.
void bookmarkDown(platform::RichText& doc, const CaretMove& move);

} // namespace orvello
