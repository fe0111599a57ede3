#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The outcome of replacing a file: written, or why not.
struct FileWriteResult {
    bool written = false;
    QString reason; // the system's words for the failure; empty when written

    explicit operator bool() const { return written; }
};

// Replaces the file at path by bytes. The bytes go to a temporary file beside
// it, which replaces the file only after every byte has reached the disk: the
// file is afterwards either the complete new one or the untouched old one, and
// no temporary file is left behind. Nothing is written when the folder cannot
// take a new file (the old file is never emptied and rewritten in place).
FileWriteResult writeFileSafely(const QString& path, const QByteArray& bytes);

// A write past the file-size limit (ulimit -f) then fails with its error, as a
// full disk does, instead of ending the program by SIGXFSZ. For the whole
// process: call once at start.
void reportFileSizeLimitAsError();

} // namespace platform
