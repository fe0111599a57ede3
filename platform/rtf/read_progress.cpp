/*
 * Throttles a reader's progress callback to one call per kStep units of input, and snapshots a
 * document before a whole-document read so that a stopped read can put it back: as RTF when it
 * holds text, else only as its first block's formats.
 */
#include "platform/rtf/read_progress.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QTextCursor>
#include <QTextDocument>

#include <limits>

namespace platform::rtf {

// With no callback due_ is -1, which remaining never reaches, so keepGoing never calls report;
// with total 200000 the first call comes once 134464 or less remains.
ProgressGate::ProgressGate(const ReadProgress& progress, qint64 total)
    : progress_(progress)
    , total_(total)
    , due_(progress ? total - kStep : -1)
{
}

bool ProgressGate::report(qint64 remaining)
{
    if (!stopped_)
        stopped_ = !progress_(total_ - remaining, total_);
    // Once stopped, due_ is the largest value, so every keepGoing calls report, which returns
    // false without asking the callback again.
    due_ = stopped_ ? std::numeric_limits<qint64>::max() : remaining - kStep;
    return !stopped_;
}

KeptDocument::KeptDocument(QTextDocument& document, bool keep)
    : document_(document)
{
    if (!keep)
        return;
    // Our own RTF is the document's exact copy (the undo steps rely on it).
    if (!document.isEmpty())
        rtf_ = writeRtf(document, 0, -1);
    const QTextCursor first(&document);
    block_ = first.blockFormat();
    blockChar_ = first.blockCharFormat();
}

void KeptDocument::restore()
{
    if (!rtf_.isEmpty()) {
        readRtf(rtf_, document_);
        return;
    }
    QTextCursor c(&document_);
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.setBlockFormat(block_);
    c.setBlockCharFormat(blockChar_);
    c.endEditBlock();
}

} // namespace platform::rtf
