#pragma once

// Reading a script file from disk in pieces, so that a long read follows
// its progress and can be stopped, and a big file never sits in memory in
// more forms than it must.

#include "platform/rtf/read_progress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace platform {

// The largest script file the program reads. A script of this size is far
// beyond anything a person prompts; bigger files are refused before reading.
inline constexpr qint64 kMaxScriptFileBytes = qint64(512) * 1024 * 1024;

// Bytes are read and decoded this many at a time.
inline constexpr qint64 kFileReadPiece = qint64(1) << 20;

// The whole of file's remaining bytes, piece by piece; progress (units:
// bytes, of the file's size) may stop it. Nothing when reading fails or was
// stopped.
std::optional<QByteArray> readFileBytes(QIODevice& file, const rtf::ReadProgress& progress = {});

// Shown each byte of a file once, in order from its start, as a read takes
// it; false stops the read.
using ByteWatch = std::function<bool(QByteArrayView bytes)>;

// A plain-text file read and decoded piece by piece, as
// rtf::decodePlainText decodes the same bytes: UTF-8 (also after a byte
// order mark), UTF-16 with a byte order mark, else Windows-1252; paragraphs
// separated by '\n'. The file's bytes are never held whole beside the text
// (UTF-16, as compact as its text, excepted). progress counts bytes of the
// file's size, read again when the bytes turn out not to be UTF-8; watch
// sees every byte once, the first time it is read. Nothing when reading
// fails or either stopped it.
std::optional<QString> readPlainTextFile(QIODevice& file, const rtf::ReadProgress& progress = {},
                                         const ByteWatch& watch = {});

} // namespace platform
