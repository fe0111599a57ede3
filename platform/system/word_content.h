#pragma once

// What a file named as a Word document (.doc, .docx, .docm, .dot, .dotx,
// .dotm) holds, judged by its bytes rather than its name: starting the office
// suite costs seconds, and on what is no Word document at all, or one it
// cannot open without a password, it fails after them, or reads the bytes as
// text. RTF and plain text are read as what they are; what is clearly of
// another kind is refused saying what it is; what might be a Word document in
// a form not known here goes to the suite. The same knowledge of formats
// refuses a file read as text that plainly holds none.

#include <QString>

class QIODevice;

namespace platform {

struct WordContent {
    enum class Kind {
        Word,       // a Word document, or possibly one: for the office suite
        WebPage,    // HTML, which Word writes under a .doc name too
        WebArchive, // a web page in one file (MHTML), as Word saves one
        FlatXml,    // a document as one XML file, its package's parts inline
        RichText,   // RTF under a Word name: read as RTF, no conversion
        PlainText,  // text as a plain-text load reads it, every byte of it: read as text, no conversion
        Refused,    // clearly no Word document, or locked by a password; reason says what it is
    };
    Kind kind = Kind::Word;
    QString reason; // a full sentence, for the operator
};

// Reads the start of the file and, for a ZIP archive, its directory; what
// may be plain text is read to its end.
WordContent wordContentOf(QIODevice& file);
// What is not a regular file is left to the load, which refuses it (a FIFO
// would block here); an unreadable file is refused with the system's reason.
WordContent wordContentOf(const QString& path);

// Whether a file read as plain text or RTF holds text. Where its bytes say
// plainly that it does not (a known binary format: a PDF, a picture, a
// program, an archive; or NUL bytes that no UTF-16 reading explains), a
// sentence for the operator that says what it is; empty for text, RTF and
// whatever may be either.
QString notTextReason(QIODevice& file);
// What is not a regular file, or cannot be opened, is left to the load.
QString notTextReason(const QString& path);

} // namespace platform
