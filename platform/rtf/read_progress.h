#pragma once

// Progress of a long read, and a way to stop it part way.

#include <QByteArray>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QtGlobal>

#include <functional>

class QTextDocument;

namespace platform::rtf {

// How far a read has come: done of total, in units of its input (bytes of
// RTF, characters of plain text). Returning false stops the read.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

// Asks a ReadProgress once per kStep units, so that a reader can ask on
// every turn of its loop for the price of a comparison.
class ProgressGate {
public:
    static constexpr qint64 kStep = 64 * 1024;

    // progress may be empty: the read then always goes on.
    ProgressGate(const ReadProgress& progress, qint64 total);

    // remaining: units not read yet. False once the read is to stop.
    bool keepGoing(qint64 remaining) { return remaining > due_ || report(remaining); }
    bool stopped() const { return stopped_; }

private:
    bool report(qint64 remaining);

    const ReadProgress& progress_;
    qint64 total_;
    qint64 due_; // asks again once no more than this remains
    bool stopped_ = false;
};

// The content a whole-document read replaces, taken before it starts so that
// a stopped read can put it back. Takes nothing (and costs nothing) unless
// asked to keep: only a read that can be stopped needs it.
class KeptDocument {
public:
    KeptDocument(QTextDocument& document, bool keep);
    // The document as it was when this was made.
    void restore();

private:
    QTextDocument& document_;
    QByteArray rtf_; // empty for a document without text
    QTextBlockFormat block_;
    QTextCharFormat blockChar_;
};

} // namespace platform::rtf
