#pragma once

// What a file named as a Word document (.doc, .docx, .docm, .dot, .dotx,
// .dotm) holds, judged by its bytes rather than its name: starting the office
// suite costs seconds, and on what is no Word document at all, or one it
// cannot open without a password, it fails after them, or reads the bytes as
// text. RTF and plain text are read as what they are; what is clearly of
// another kind is refused saying what it is; what might be a Word document in
// a form not known here goes to the suite. The same knowledge of formats
// refuses a file read as text that plainly holds none.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

namespace platform {

struct WordContent {
    enum class Kind {
        Word,       // a Word document, or possibly one: for the office suite
        WebPage,    // HTML, which Word writes under a .doc name too
        WebArchive, // a web page in one file (MHTML), as Word saves one
        FlatXml,    // a document as one XML file, its package's parts inline
        RichText,   // RTF under a Word name: read as RTF, no conversion
        PlainText,  // text, as a TextVerdict judges all of it: read as text, no conversion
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
// What the structure of a file under a Word name tells, from its start and,
// for a ZIP archive or a compound file, its directory; nothing when only
// its text can tell, which a TextVerdict over all of it then does.
std::optional<WordContent> wordFormOf(QIODevice& file);

// Whether a file read as plain text holds text, judged from its bytes as the
// load reads them, piece by piece. It does unless its bytes give evidence no
// text can: the signature of a known binary format that the format's own
// header confirms (a text may begin with the same letters), or bytes no text
// holds (NUL and the controls no text uses) making up a real share of it.
// A run of NULs at the end, as a crashed write leaves, counts for nothing;
// UTF-16, with or without its byte order mark as the load tells it
// (rtf::encodingOf), is judged by its characters. RTF is text.
class TextVerdict {
public:
    // size: the file's, for a verdict known before its end.
    explicit TextVerdict(qint64 size);
    // The next bytes of the file, from its start on. False once the file
    // is known to hold no text, whatever follows.
    bool feed(QByteArrayView bytes);

    // After the last byte, or once feed() said so. Empty for text, else a
    // sentence for the operator that says what it is.
    QString notTextReason() const;
    // The same under a Word name: plain text, or refused saying what it is.
    WordContent asWordContent() const;

private:
    enum class Form { Bytes, Utf16LE, Utf16BE };
    static Form formOf(const QByteArray& head);
    void byte(quint8 b);
    void judgeHead();
    // A known format's name ("a PDF document"); else nullptr.
    const char* format() const;
    bool isText() const;

    qint64 size_;
    qint64 offset_ = 0;
    QByteArray head_;
    QByteArray tail_;
    // Judged once the head is whole (or at the end of a shorter file).
    bool headJudged_ = false;
    bool rtf_ = false;
    Form form_ = Form::Bytes;
    const char* headFormat_ = nullptr;
    // Bytes up to the last that is no NUL (NULs count once something
    // follows them), and those no text holds among them.
    qint64 end_ = 0;
    qint64 binary_ = 0;
    // The same of UTF-16 characters (two bytes from an even offset), in
    // either byte order; a character of two NULs counts once something
    // follows it.
    int lowByte_ = 0;
    qint64 unitsEnd_ = 0;
    qint64 binaryUnits_[2] = {0, 0}; // little end first, big end first
};

// A whole file as a TextVerdict judges it: empty for text, else what it is.
QString notTextReason(QIODevice& file);

} // namespace platform
