#pragma once

#include "platform/rtf/read_progress.h"

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace platform::rtf {

struct RtfReadResult {
    bool ok = false;
    QString error; // empty when ok
    bool cancelled = false; // the progress callback stopped the read

    explicit operator bool() const { return ok; }
};

// True when the bytes start (after blanks) with "{" and "\rtf".
bool isRtf(const QByteArray& data);

// Replaces the whole document. A final \par is the document's own last
// paragraph mark and adds no empty paragraph. What is not RTF leaves the
// document as it was and gives the error "not RTF". progress follows the
// read and may stop it: the document is then as it was, and the result says
// cancelled.
RtfReadResult readRtf(const QByteArray& rtf, QTextDocument& document, const ReadProgress& progress = {});

// Replaces the cursor's selection with the RTF's text (a paste). Every \par
// inserts a paragraph break here, so a copied paragraph mark survives; the
// paragraph formats apply to the paragraphs they end, as the text of the
// last, unterminated paragraph joins the paragraph at the cursor. progress
// only follows: an insertion is never left half done, so its answer is not
// heeded.
RtfReadResult insertRtf(const QByteArray& rtf, QTextCursor& cursor, const ReadProgress& progress = {});

} // namespace platform::rtf
