#include "platform/richedit/file_text.h"

#include "platform/rtf/codepage.h"
#include "platform/rtf/plaintext.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>

namespace platform {

namespace {

bool report(const rtf::ReadProgress& progress, qint64 done, qint64 total)
{
    return !progress || progress(std::min(done, total), total);
}

// Appends text with CR LF, lone CR, form feed and vertical tab turned into
// '\n'; a CR at the end of one piece and an LF at the start of the next are
// one break.
class BreakNormalizer {
public:
    explicit BreakNormalizer(QString& out)
        : out_(out)
    {
    }
    void restart()
    {
        out_.clear();
        afterCr_ = false;
    }
    void append(QStringView text)
    {
        for (const QChar c : text) {
            if (c == u'\n' && afterCr_) {
                afterCr_ = false;
                continue;
            }
            afterCr_ = c == u'\r';
            out_.append(afterCr_ || c == u'\f' || c == u'\v' ? QChar(u'\n') : c);
        }
    }

private:
    QString& out_;
    bool afterCr_ = false;
};

// How many bytes at the end of tail belong to a UTF-8 sequence cut off
// there: its lead byte announces more bytes than follow it. 0 when none. A
// byte that leads no character (C0, C1, F5 to FF) holds nothing back: the
// decoder has already taken it for a bad byte.
qsizetype cutOffUtf8Bytes(QByteArrayView tail)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, tail.size()); ++back) {
        const auto c = static_cast<unsigned char>(tail[tail.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const int length = c < 0xC2 || c > 0xF4 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return length > back ? back : 0;
    }
    return 0;
}

bool hasHighBytes(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

QString decode1252(QByteArrayView bytes)
{
    return rtf::decodeCodePage(rtf::kCodePage1252, bytes.data(), bytes.size());
}

} // namespace

std::optional<QByteArray> readFileBytes(QIODevice& file, const rtf::ReadProgress& progress)
{
    const qint64 total = std::max<qint64>(0, file.size() - file.pos());
    QByteArray bytes;
    bytes.reserve(total);
    for (;;) {
        const qint64 before = bytes.size();
        bytes.resize(before + kFileReadPiece);
        const qint64 n = file.read(bytes.data() + before, kFileReadPiece);
        if (n < 0)
            return std::nullopt;
        bytes.resize(before + n);
        if (n == 0)
            break;
        if (!report(progress, bytes.size(), std::max(total, qint64(bytes.size()))))
            return std::nullopt;
    }
    bytes.squeeze();
    return bytes;
}

std::optional<QString> readPlainTextFile(QIODevice& file, const rtf::ReadProgress& progress, const ByteWatch& watch)
{
    const QByteArray head = file.peek(3);
    // UTF-16 takes two bytes a character, as its text does: read it whole.
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        const auto bytes = readFileBytes(file, progress);
        if (!bytes || (watch && !watch(*bytes)))
            return std::nullopt;
        return rtf::decodePlainText(*bytes);
    }

    const bool marked = head.startsWith("\xEF\xBB\xBF");
    if (marked) {
        if (watch && !watch(head))
            return std::nullopt;
        file.skip(3);
    }
    const qint64 start = file.pos();
    const qint64 size = std::max<qint64>(0, file.size() - start);

    QString text;
    text.reserve(size); // one character a byte at the most
    BreakNormalizer breaks(text);
    // UTF-8 unless a byte shows otherwise (a marked file is UTF-8 whatever
    // follows); then Windows-1252 for the whole file. Text that was all ASCII
    // up to there reads the same in both and stays; other text is read again.
    bool utf8 = true;
    bool asciiSoFar = true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Progress in bytes of the file's size; a second reading covers only
    // what the first had not shown, so it never goes back.
    qint64 done = 0;
    qint64 watched = 0; // how far watch has seen, from start
    double shownBefore = 0, shown = 0;
    QByteArray piece, tail;
    auto readAgain = [&] {
        breaks.restart();
        utf8 = false;
        done = 0;
        shownBefore = shown;
        return file.seek(start);
    };
    for (;;) {
        piece.resize(kFileReadPiece);
        const qint64 n = file.read(piece.data(), kFileReadPiece);
        if (n < 0)
            return std::nullopt;
        piece.resize(n);
        if (watch && done + n > watched) {
            if (!watch(QByteArrayView(piece).sliced(std::max<qint64>(0, watched - done))))
                return std::nullopt;
            watched = done + n;
        }
        if (n == 0) {
            // A file that is UTF-8 up to a character cut off at its end.
            const qsizetype cut = utf8 ? cutOffUtf8Bytes(tail) : 0;
            if (cut == 0)
                break;
            if (marked) {
                breaks.append(QString(cut, QChar::ReplacementCharacter));
                break;
            }
            if (!readAgain())
                return std::nullopt;
            continue;
        }
        done += n;
        if (!utf8) {
            breaks.append(decode1252(piece));
        } else {
            const QString decoded = decoder(piece);
            if (!decoder.hasError() || marked) {
                breaks.append(decoded);
                asciiSoFar = asciiSoFar && !hasHighBytes(piece);
                tail = (tail + piece).right(4);
            } else if (asciiSoFar) {
                utf8 = false;
                breaks.append(decode1252(piece));
            } else {
                if (!readAgain())
                    return std::nullopt;
                continue;
            }
            // Read to its size and cut off inside a character: not UTF-8
            // after all, which is known before the progress says "done".
            if (done >= size && !marked && cutOffUtf8Bytes(tail) > 0) {
                if (!readAgain())
                    return std::nullopt;
                continue;
            }
        }
        const double share = size > 0 ? double(done) / double(size) : 1.0;
        shown = share >= 1 ? 1.0 : shownBefore + (1 - shownBefore) * share;
        if (!report(progress, qint64(shown * double(size)), size))
            return std::nullopt;
    }
    if (text.capacity() > text.size() + text.size() / 4)
        text.squeeze();
    return text;
}

} // namespace platform
