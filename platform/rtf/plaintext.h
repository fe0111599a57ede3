#pragma once

#include "platform/rtf/read_progress.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace platform::rtf {

// Plain-text scripts (.TXT). Reading takes UTF-8, with or without a byte
// order mark, UTF-16 (LE or BE) with a byte order mark, and falls back to Windows-1252 when the bytes are not valid
// UTF-8. CR LF, LF and CR all end a paragraph, and so do a form feed and a
// vertical tab: the result separates paragraphs with '\n' only.
QString decodePlainText(const QByteArray& bytes);

// Replaces the document's content by text (paragraphs separated by '\n') in
// the default formats. It goes in piece by piece so that progress can follow
// and stop it; stopped, the document is as it was and the result is false.
bool readPlainText(const QString& text, QTextDocument& document, const ReadProgress& progress = {});

// The same choice of encoding, with the line breaks left as they are.
QString decodeText8(const QByteArray& bytes);

// Writes UTF-8 without a byte order mark; paragraph ends ('\n', '\r', CR LF,
// U+2029) and line separators (U+2028) become CR LF. Text that itself begins
// with U+FEFF goes after a mark: a reader takes the first for the file's
// mark and keeps the text's own.
QByteArray encodePlainText(const QString& text);

} // namespace platform::rtf
