#pragma once

#include "platform/rtf/read_progress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace platform::rtf {

// Controls no text holds. Text holds tabs and line and page breaks;
// terminal output escapes, bells and backspaces; old files an end-of-file
// mark.
constexpr bool isBinaryControl(char32_t c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x07 && c != 0x08 &&
           c != 0x1A && c != 0x1B;
}

// How a plain text's bytes hold its characters.
enum class TextEncoding {
    Bytes,   // UTF-8, or 8-bit text (Windows-1252)
    Utf16LE, // UTF-16, little end first
    Utf16BE, // UTF-16, big end first
};

// The first bytes of a file that tell its encoding.
inline constexpr qsizetype kEncodingHeadBytes = 4096;

// The encoding of a text, from its first kEncodingHeadBytes (all of a
// shorter one). UTF-16 after its byte order mark; without one, by its
// pattern: characters of one script or a few share the high byte of their
// two, which takes a few values where the low byte takes many (a NUL for
// ASCII), every character is one a text holds, and they show what 8-bit
// text never does: NULs between words, high bytes no text holds, or the
// characters of a large script (ideographs, kana, Hangul) whose other byte
// ranges over all values. Text that reads as UTF-8 and holds no control
// that text does not is 8-bit whatever its pattern (any two ASCII bytes
// make a valid UTF-16 character).
TextEncoding encodingOf(QByteArrayView head);

// Plain-text scripts (.TXT). Reading takes UTF-16 (LE or BE) as encodingOf
// tells it, else UTF-8 with or without a byte order mark, where a byte that
// is none (a Windows-1252 quote pasted in, say) reads as its Windows-1252
// character; text that is mostly not UTF-8 is Windows-1252 throughout (see
// Utf8Reader). CR LF, LF and CR all end a paragraph, and so do a form feed
// and a vertical tab: the result separates paragraphs with '\n' only.
QString decodePlainText(const QByteArray& bytes);

// Replaces the document's content by text (paragraphs separated by '\n') in
// the default formats. It goes in piece by piece so that progress can follow
// and stop it; stopped, the document is as it was and the result is false.
bool readPlainText(const QString& text, QTextDocument& document, const ReadProgress& progress = {});

// The choice between UTF-8 and Windows-1252 of decodePlainText, with the
// line breaks left as they are.
QString decodeText8(const QByteArray& bytes);

// UTF-8 that may hold stray bytes, decoded piece by piece. Each well-formed
// character reads as itself; each byte that starts none (a lone continuation
// byte, a lead byte without its followers, an overlong or surrogate form)
// reads as its Windows-1252 character. A character still incomplete at the
// end of a piece waits for the next; at the end of the text it was cut off.
//
// Whether the text is UTF-8 at all: when no byte is stray; or when its
// well-formed characters beyond ASCII take at least as many bytes as the
// stray ones. Windows-1252 text next to never forms UTF-8 by chance (a
// capital with an accent followed by a quote), while a UTF-8 text with a few
// pasted bytes has far more of its own. Text failing that reads as
// Windows-1252 throughout.
class Utf8Reader {
public:
    // marked: the text came after a UTF-8 byte order mark, which says it is UTF-8 whatever follows.
    explicit Utf8Reader(bool marked = false)
        : marked_(marked)
    {
    }

    // Appends the characters of the next bytes to out.
    void read(QByteArrayView bytes, QString& out);
    // After the last bytes: a character cut off at the end reads as one
    // U+FFFD when the text is UTF-8, its bytes as Windows-1252 when not.
    void finish(QString& out);

    bool isUtf8() const;
    // Whether what was read reads the same as Windows-1252 (no well-formed
    // character beyond ASCII), so that a text found not to be UTF-8 needs
    // no second reading (after finish).
    bool same1252() const { return utf8Bytes_ == 0; }
    // Whether every byte so far was ASCII, but for a character not yet complete.
    bool ascii() const { return utf8Bytes_ == 0 && strayBytes_ == 0; }

private:
    void decode(const unsigned char* p, const unsigned char* end, QString& out);

    bool marked_;
    bool cut_ = false;
    qint64 utf8Bytes_ = 0; // of well-formed characters beyond ASCII
    qint64 strayBytes_ = 0;
    unsigned char pending_[4] = {};
    int pendingSize_ = 0;
};

// Writes UTF-8 without a byte order mark; paragraph ends ('\n', '\r', CR LF,
// U+2029) and line separators (U+2028) become CR LF. Text that itself begins
// with U+FEFF goes after a mark: a reader takes the first for the file's
// mark and keeps the text's own.
QByteArray encodePlainText(const QString& text);

} // namespace platform::rtf
