#include "platform/rtf/plaintext.h"

#include "platform/rtf/codepage.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform::rtf {

namespace {

// The first byte of a well-formed UTF-8 character beyond ASCII: how many
// bytes follow it, and the range of the first of them (which rules out
// overlong forms, surrogates and what lies above U+10FFFF). 0 for a byte
// that starts none.
struct Lead {
    int follow = 0;
    int lo = 0x80, hi = 0xBF;
};

Lead leadOf(unsigned char c)
{
    if (c >= 0xC2 && c <= 0xDF)
        return {1};
    if (c >= 0xE0 && c <= 0xEF)
        return {2, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF};
    if (c >= 0xF0 && c <= 0xF4)
        return {3, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF};
    return {};
}

// What Windows editors save as "Unicode", from its first character on
// (after the mark, when there is one). A lone trailing byte or an unpaired
// surrogate reads as U+FFFD, not as loss of the rest.
QString decodeUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    // The decoder passes unpaired surrogates through.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    if (bytes.size() % 2 != 0 && !text.endsWith(QChar::ReplacementCharacter))
        text += QChar::ReplacementCharacter;
    return text;
}

// A character that a text holds: none of the controls no text holds or the
// C1 controls, no noncharacter, nothing Unicode leaves unassigned.
bool isTextCharacter(char32_t c)
{
    if (isBinaryControl(c) || (c >= 0x80 && c < 0xA0))
        return false;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
        return false;
    return QChar::category(c) != QChar::Other_NotAssigned;
}

// How many of units (UTF-16 in the byte order whose high byte comes at
// odd offsets, high = 1, or at even ones, high = 0) are no text: unpaired
// surrogates and what isTextCharacter refuses. A pair cut by the end of the
// bytes counts for nothing.
qsizetype unitsNoTextHolds(QByteArrayView bytes, int high)
{
    const qsizetype units = bytes.size() / 2;
    const auto unit = [&](qsizetype i) {
        return char16_t(quint8(bytes[2 * i + high]) << 8 | quint8(bytes[2 * i + 1 - high]));
    };
    qsizetype bad = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 == units)
                break;
            if (QChar::isLowSurrogate(unit(i + 1))) {
                ++i;
                continue;
            }
            ++bad;
        } else if (QChar::isLowSurrogate(u) || !isTextCharacter(u)) {
            ++bad;
        }
    }
    return bad;
}

// Whether the units (high byte at offset `high`, as above) read as text in
// the scripts texts are written in, in a way 8-bit text read two bytes at a
// time never does. Its pairs come out as what its bytes stand for: a blank
// or a separator as the high byte gives punctuation (U+20xx) or letters of
// scripts no text uses (U+2Dxx, U+3Bxx); a tab, a line break or a bar gives
// letters of an Indic script or common ideographs, yet the other byte is
// always one the same text holds (a digit, a letter) and the ideographs
// share one high byte. Text in UTF-16 is mostly letters of real scripts and
// ASCII between them, and a real share of its characters holds a byte no
// 8-bit text does: a NUL (ASCII blanks and line breaks), another control (the
// high byte of Greek, Cyrillic, Hebrew, Arabic, Thai; the low byte of many
// letters of other alphabets), or, for kana and a large script's ideographs
// and Hangul spread over many high bytes, a byte beyond ASCII.
bool readsAsScripts(QByteArrayView bytes, int high)
{
    const qsizetype units = bytes.size() / 2;
    const auto byteOf = [&](qsizetype unit, int which) { return quint8(bytes[2 * unit + which]); };
    qsizetype highs[256] = {};
    for (qsizetype i = 0; i < units; ++i)
        ++highs[byteOf(i, high)];
    const auto commonest = quint8(std::max_element(std::begin(highs), std::end(highs)) - std::begin(highs));
    qsizetype letters = 0, evidence = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const quint8 h = byteOf(i, high), l = byteOf(i, 1 - high);
        const auto u = char16_t(h << 8 | l);
        if (QChar::isHighSurrogate(u) && i + 1 < units &&
            QChar::isLowSurrogate(char16_t(byteOf(i + 1, high) << 8 | byteOf(i + 1, 1 - high)))) {
            letters += 2; // beyond the first plane: 8-bit text next to never makes the pair
            evidence += 2;
            ++i;
            continue;
        }
        if (QChar::category(u) == QChar::Other_NotAssigned)
            continue;
        const bool noTextByte = isBinaryControl(h) || isBinaryControl(l);
        if (h < 0x20) { // ASCII, and the alphabets from Latin's extensions to Greek's
            ++letters;
            evidence += noTextByte;
        } else if (h == 0x30 || h == 0xFF) { // kana and the signs beside them, full-width forms
            ++letters;
            evidence += noTextByte || l >= 0x7F;
        } else if ((h >= 0x4E && h <= 0x9F) || (u >= 0xAC00 && u <= 0xD7A3)) { // ideographs, Hangul
            ++letters;
            evidence += noTextByte || (l >= 0x7F && h != commonest);
        }
    }
    return letters * 4 >= units * 3 && evidence * 16 >= letters;
}

// Below this many characters, a text that holds no control and is no UTF-8
// is too short to tell UTF-16 by: it is 8-bit.
constexpr qsizetype kFewestUnits = 32;
// Characters that are no text allowed in a head taken for UTF-16 without
// its mark: one in this many (none in a short text).
constexpr qsizetype kStrayUnitShare = 256;

} // namespace

TextEncoding encodingOf(QByteArrayView head)
{
    head = head.first(std::min(head.size(), kEncodingHeadBytes));
    if (head.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (head.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    if (head.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Bytes;
    // The NULs a crashed write leaves at the end are no pattern.
    qsizetype end = head.size();
    while (end > 0 && head[end - 1] == '\0')
        --end;
    head = head.first(end);
    const qsizetype units = end / 2;
    constexpr TextEncoding kOrder[2] = {TextEncoding::Utf16BE, TextEncoding::Utf16LE}; // by the high byte's offset
    qsizetype nulAt[2] = {0, 0};
    bool controls = false;
    for (qsizetype i = 0; i < end; ++i) {
        nulAt[i & 1] += head[i] == '\0';
        controls = controls || isBinaryControl(quint8(head[i]));
    }
    // Mostly ASCII: a NUL as every other byte, the high byte of each
    // character, and hardly one between. Stray NULs are no pattern, whatever
    // the length of the file.
    for (const int high : {1, 0})
        if (nulAt[high] * 2 >= std::max<qsizetype>(units, 1) && nulAt[1 - high] * 4 <= nulAt[high])
            return kOrder[high];
    if (!controls) {
        if (units < kFewestUnits)
            return TextEncoding::Bytes;
        Utf8Reader utf8;
        QString scratch;
        utf8.read(head, scratch);
        if (utf8.ascii() || utf8.isUtf8())
            return TextEncoding::Bytes;
    }
    // Other scripts: the high byte takes few values, one a script (and NUL
    // for ASCII between), the low byte many; or the blanks and line breaks
    // put their NULs at the high byte's offsets. Either shape alone an 8-bit
    // text of one pattern has too (a digit or a letter between blanks): the
    // characters must read as scripts as well.
    int distinct[2] = {0, 0};
    {
        bool seen[2][256] = {};
        for (qsizetype i = 0; i < 2 * units; ++i) {
            bool& s = seen[i & 1][quint8(head[i])];
            distinct[i & 1] += !s;
            s = true;
        }
    }
    int best = -1;
    for (const int high : {1, 0}) {
        const bool spaced = nulAt[high] > 0 && nulAt[1 - high] * 4 <= nulAt[high];
        const bool fewHigh = distinct[high] * 2 <= distinct[1 - high] + 1;
        if (!spaced && !fewHigh)
            continue;
        if (unitsNoTextHolds(head, high) * kStrayUnitShare > units || !readsAsScripts(head, high))
            continue;
        if (best < 0 || distinct[high] < distinct[best])
            best = high;
    }
    return best < 0 ? TextEncoding::Bytes : kOrder[best];
}

namespace {

// Appends the character c (beyond U+FFFF as a surrogate pair) at d.
QChar* put(QChar* d, char32_t c)
{
    if (c > 0xFFFF) {
        *d++ = QChar(QChar::highSurrogate(c));
        *d++ = QChar(QChar::lowSurrogate(c));
    } else {
        *d++ = QChar(char16_t(c));
    }
    return d;
}

// The character of a whole, well-formed sequence of n bytes.
char32_t characterOf(const unsigned char* p, int n)
{
    char32_t c = p[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i)
        c = c << 6 | (p[i] & 0x3F);
    return c;
}

} // namespace

void Utf8Reader::read(QByteArrayView bytes, QString& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    // A character begun in the bytes before: what these bytes add to it.
    if (pendingSize_ > 0) {
        const Lead lead = leadOf(pending_[0]);
        const int whole = 1 + lead.follow;
        for (; pendingSize_ < whole && p < end; ++p) {
            const unsigned char c = *p;
            if (pendingSize_ == 1 ? c < lead.lo || c > lead.hi : (c & 0xC0) != 0x80)
                break;
            pending_[pendingSize_++] = c;
        }
        if (pendingSize_ < whole && p == end)
            return;
        if (pendingSize_ == whole) {
            const char32_t c = characterOf(pending_, whole);
            out += c > 0xFFFF ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
            utf8Bytes_ += whole;
        } else {
            // Broken off: the lead byte and its followers are stray, each
            // (a follower starts no character).
            for (int i = 0; i < pendingSize_; ++i)
                out += QChar(cp1252ToUnicode(pending_[i]));
            strayBytes_ += pendingSize_;
        }
        pendingSize_ = 0;
    }
    decode(p, end, out);
}

void Utf8Reader::decode(const unsigned char* p, const unsigned char* end, QString& out)
{
    const qsizetype before = out.size();
    out.resize(before + (end - p)); // one character a byte at the most
    QChar* const first = out.data() + before;
    QChar* d = first;
    while (p < end) {
        // The bulk of most texts: ASCII, eight bytes at a time.
        if (end - p >= 8) {
            quint64 eight;
            std::memcpy(&eight, p, 8);
            if ((eight & 0x8080808080808080) == 0) {
                for (int i = 0; i < 8; ++i)
                    *d++ = QChar(char16_t(p[i]));
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            *d++ = QChar(char16_t(c));
            ++p;
            continue;
        }
        const Lead lead = leadOf(c);
        int n = 0; // bytes of the character that are there and fit
        if (lead.follow > 0) {
            n = 1;
            for (; n <= lead.follow && p + n < end; ++n) {
                const unsigned char f = p[n];
                if (n == 1 ? f < lead.lo || f > lead.hi : (f & 0xC0) != 0x80)
                    break;
            }
        }
        if (n == 1 + lead.follow && n > 1) {
            d = put(d, characterOf(p, n));
            utf8Bytes_ += n;
            p += n;
        } else if (n > 0 && p + n == end) {
            // Cut off by the end of these bytes: the next ones may finish it.
            std::copy(p, end, pending_);
            pendingSize_ = n;
            p = end;
        } else {
            *d++ = QChar(cp1252ToUnicode(c));
            ++strayBytes_;
            ++p;
        }
    }
    out.truncate(before + (d - first));
}

void Utf8Reader::finish(QString& out)
{
    if (pendingSize_ == 0)
        return;
    cut_ = true;
    if (isUtf8()) {
        out += QChar::ReplacementCharacter;
    } else {
        for (int i = 0; i < pendingSize_; ++i)
            out += QChar(cp1252ToUnicode(pending_[i]));
    }
    pendingSize_ = 0;
}

bool Utf8Reader::isUtf8() const
{
    if (marked_)
        return true;
    if (utf8Bytes_ > 0)
        return strayBytes_ <= utf8Bytes_;
    // Nothing beyond ASCII says UTF-8; a character cut off at the end
    // alone does not.
    return strayBytes_ == 0 && !cut_ && pendingSize_ == 0;
}

QString decodeText8(const QByteArray& bytes)
{
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    Utf8Reader utf8(marked);
    QString text;
    // A second mark is the text's own U+FEFF.
    utf8.read(QByteArrayView(bytes).sliced(marked ? 3 : 0), text);
    utf8.finish(text);
    if (utf8.isUtf8() || utf8.same1252())
        return text;
    return decodeCodePage(kCodePage1252, bytes.constData(), bytes.size());
}

QString decodePlainText(const QByteArray& bytes)
{
    QString text;
    switch (encodingOf(bytes)) {
    case TextEncoding::Utf16LE:
        text = decodeUtf16(QByteArrayView(bytes).sliced(bytes.startsWith("\xFF\xFE") ? 2 : 0),
                           QStringDecoder::Utf16LE);
        break;
    case TextEncoding::Utf16BE:
        text = decodeUtf16(QByteArrayView(bytes).sliced(bytes.startsWith("\xFE\xFF") ? 2 : 0),
                           QStringDecoder::Utf16BE);
        break;
    case TextEncoding::Bytes:
        text = decodeText8(bytes);
        break;
    }

    // One pass: CR LF, lone CR, form feed and vertical tab become '\n'.
    QString out(text.size(), Qt::Uninitialized);
    QChar* d = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            d[n++] = u'\n';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\f' || c == u'\v') {
            d[n++] = u'\n';
        } else {
            d[n++] = c;
        }
    }
    out.truncate(n);
    return out;
}

bool readPlainText(const QString& text, QTextDocument& document, const ReadProgress& progress)
{
    KeptDocument kept(document, bool(progress));
    ProgressGate gate(progress, text.size());
    QTextCursor c(&document);
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(QTextCharFormat());
    c.removeSelectedText();
    const QTextCharFormat plain;
    if (!progress) {
        c.insertText(text, plain);
    } else {
        for (qsizetype at = 0; at < text.size();) {
            if (!gate.keepGoing(text.size() - at))
                break;
            qsizetype n = std::min<qsizetype>(ProgressGate::kStep, text.size() - at);
            if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
                ++n; // a pair goes in whole
            c.insertText(text.mid(at, n), plain);
            at += n;
        }
    }
    c.endEditBlock();
    if (gate.stopped()) {
        kept.restore();
        return false;
    }
    return true;
}

QByteArray encodePlainText(const QString& text)
{
    QString s;
    s.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            s += u"\r\n";
        } else if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            s += u"\r\n";
        } else {
            s += c;
        }
    }
    if (s.startsWith(QChar(0xFEFF)))
        return "\xEF\xBB\xBF" + s.toUtf8();
    return s.toUtf8();
}

} // namespace platform::rtf
