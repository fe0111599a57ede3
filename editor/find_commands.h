#pragma once

// The editor's find and replace commands: a dialogue with the find or the
// replace window, one pass per button the operator presses, until the window
// is left. The search is the editor box's own: case-insensitive, anywhere in
// a word, and it selects what it finds.

#include "editor/edit_context.h"

#include <QString>

namespace orvello {

// What the commands need of their window.
class SearchWindow {
public:
    virtual ~SearchWindow() = default;
    // Shows the window modally; returns once a button or Esc has set
    // DialogDone and the window has hidden itself.
    virtual void showModal() = 0;
    virtual void setMessage(const QString& text) = 0; // Label1
    virtual void selectSearchText() = 0;              // all of Text1, when it holds any
    virtual QString replacement() const = 0;          // Text2 (the replace window)
};

inline constexpr char kNoMoreMatches[] = "No More Matches.";
inline constexpr char kNoMatches[] = "No Matches.";

// SearchCommand values.
namespace search_command {
inline constexpr std::int16_t FindNext = 1, FindFirst = 2, FindPrevious = -1;
inline constexpr std::int16_t Replace = 1, ReplaceAll = 2, Leave = 0;
} // namespace search_command

void FindButton_Click(EditContext& c, SearchWindow& form18);
void ReplaceButton_Click(EditContext& c, SearchWindow& form19);

// One pass of each; true when it found (and selected or replaced) a match.
bool findNext(platform::RichText& doc, const QString& what);
bool findFirst(platform::RichText& doc, const QString& what);
// Selects the last match that begins before the caret; the selection stays
// when there is none.
bool findPrevious(platform::RichText& doc, const QString& what, std::int16_t& suppressEditorEvents);
bool replaceNext(platform::RichText& doc, const QString& what, const QString& with);
// Returns the number of replacements.
int replaceAll(platform::RichText& doc, const QString& what, const QString& with);

} // namespace orvello
