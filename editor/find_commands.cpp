/*
 * Runs find and replace on the editor box's document, whose find call selects each match it
 * reports. Both button handlers share searchLoop. The loop shows the window modally, reads the
 * operator's answer from the shared DialogAnswers, runs one pass, and shows the window again until
 * the search text comes back empty. LastSearchText carries the text from one pass to the next and
 * back into SearchText on leaving.
 */
#include "editor/find_commands.h"

#include "platform/richedit/richedit.h"

namespace orvello {

bool findNext(platform::RichText& doc, const QString& what)
{
    // Starts one past the selection's start so the match already selected is skipped. For example,
    // a selection at 10 scans from 11. The wrap back to 0 finds the same match again when it is
    // the only one.
    if (doc.find(what, doc.selStart() + 1) != -1)
        return true;
    return doc.find(what, 0) != -1; // wrap around
}

bool findFirst(platform::RichText& doc, const QString& what)
{
    return doc.find(what, 0) != -1;
}

bool findPrevious(platform::RichText& doc, const QString& what, std::int16_t& suppressEditorEvents)
{
    const int s0 = doc.selStart();
    const int l0 = doc.selLength();
    // With the caret at 0 nothing lies before it, so the selection and the suppress flag are left
    // untouched.
    if (s0 == 0)
        return false;
    // The scan moves the selection many times; nobody need follow it.
    suppressEditorEvents = 1;
    bool found = false;
    int pos = 0;
    int last = -1;
    // Scans forward from 0 and remembers the last match that starts before s0. For example, with
    // matches at 3, 12 and 20 and s0 = 15, last becomes 12. Then r = 20 stops the scan, and 12 is
    // found again to select it.
    for (;;) {
        const int r = doc.find(what, pos);
        if (r == -1 || r >= s0) {
            if (last != -1) {
                doc.find(what, last);
                found = true;
            } else if (r != -1) {
                // The scan's last find selected a match at or after the caret, so the operator's
                // selection is put back.
                doc.select(s0, l0);
            }
            break;
        }
        last = r;
        pos = r + 1;
    }
    suppressEditorEvents = 0;
    return found;
}

bool replaceNext(platform::RichText& doc, const QString& what, const QString& with)
{
    // Scans from one past the selection's end. For example, a selection starting at 5 with length
    // 3 scans from 9. On a miss it wraps to 0.
    int r = doc.find(what, doc.selStart() + doc.selLength() + 1);
    if (r == -1)
        r = doc.find(what, 0);
    if (r == -1)
        return false;
    doc.select(r, int(what.size()));
    doc.replaceSelection(with);
    return true;
}

int replaceAll(platform::RichText& doc, const QString& what, const QString& with)
{
    return doc.replaceAll(what, with);
}

namespace {

// The window's loop: shown until it hands back no search text, each answer
// acted on (false: leave at once) and the window shown again with its text
// selected.
template <class Act>
void searchLoop(EditContext& c, SearchWindow& window, Act act)
{
    DialogAnswers& d = c.state.dialog;
    // Set before the first showing because the window fills its box from LastSearchText.
    d.LastSearchText = d.SearchText;
    d.DialogDone = 0;
    window.showModal();
    while (!d.SearchText.isEmpty()) {
        d.LastSearchText = d.SearchText;
        // A false answer ends the loop; only the replace window's non-replace command gives one.
        if (!act(d))
            break;
        d.DialogDone = 0;
        window.selectSearchText();
        window.showModal();
    }
    // Leaving clears SearchText, so the last text is restored here for the next time.
    d.SearchText = d.LastSearchText;
    c.rtb1.setFocus();
}

} // namespace

void FindButton_Click(EditContext& c, SearchWindow& form18)
{
    platform::RichText& doc = c.rtb1.doc();
    searchLoop(c, form18, [&](const DialogAnswers& d) {
        bool found = false;
        switch (d.SearchCommand) {
        case search_command::FindNext: found = findNext(doc, d.LastSearchText); break;
        case search_command::FindPrevious:
            found = findPrevious(doc, d.LastSearchText, c.state.editor.SuppressEditorEvents);
            break;
        default: found = findFirst(doc, d.LastSearchText); break;
        }
        if (!found)
            form18.setMessage(QString::fromLatin1(kNoMoreMatches));
        // The find window always goes on; only leaving it, which empties the search text, ends the
        // loop.
        return true;
    });
}

void ReplaceButton_Click(EditContext& c, SearchWindow& form19)
{
    platform::RichText& doc = c.rtb1.doc();
    searchLoop(c, form19, [&](const DialogAnswers& d) {
        if (d.SearchCommand == search_command::Replace) {
            if (!replaceNext(doc, d.LastSearchText, form19.replacement()))
                form19.setMessage(QString::fromLatin1(kNoMoreMatches));
        } else if (d.SearchCommand == search_command::ReplaceAll) {
            // Checked first so that "No Matches." can be shown; the replacement count is not used.
            if (doc.find(d.LastSearchText, 0) == -1)
                form19.setMessage(QString::fromLatin1(kNoMatches));
            else
                replaceAll(doc, d.LastSearchText, form19.replacement());
        } else {
            // Any other command, including Leave, ends the dialogue.
            return false;
        }
        return true;
    });
}

} // namespace orvello
