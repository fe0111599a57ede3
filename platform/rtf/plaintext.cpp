#include "platform/rtf/plaintext.h"

#include "platform/rtf/codepage.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace platform::rtf {

namespace {

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (end - p <= n)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += n + 1;
    }
    return true;
}

// What Windows editors save as "Unicode": the mark says the byte order. A
// lone trailing byte or an unpaired surrogate reads as U+FFFD, not as loss
// of the rest.
QString decodeUtf16(const QByteArray& bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes).sliced(2));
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

// The text after a UTF-8 mark. A second mark is the text's own U+FEFF,
// which QString::fromUtf8 would take for a mark too and drop.
QString afterUtf8Mark(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(bytes).sliced(3));
}

} // namespace

QString decodeText8(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return afterUtf8Mark(bytes);
    if (isUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeCodePage(kCodePage1252, bytes.constData(), bytes.size());
}

QString decodePlainText(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = afterUtf8Mark(bytes);
    else if (bytes.startsWith("\xFF\xFE"))
        text = decodeUtf16(bytes, QStringDecoder::Utf16LE);
    else if (bytes.startsWith("\xFE\xFF"))
        text = decodeUtf16(bytes, QStringDecoder::Utf16BE);
    else
        text = decodeText8(bytes);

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
