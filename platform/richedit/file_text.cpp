#include "platform/richedit/file_text.h"

#include "platform/rtf/codepage.h"
#include "platform/rtf/plaintext.h"

#include <QIODevice>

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
    const QByteArray head = file.peek(rtf::kEncodingHeadBytes);
    // UTF-16 takes two bytes a character, as its text does: read it whole.
    if (rtf::encodingOf(head) != rtf::TextEncoding::Bytes) {
        const auto bytes = readFileBytes(file, progress);
        if (!bytes || (watch && !watch(*bytes)))
            return std::nullopt;
        return rtf::decodePlainText(*bytes);
    }

    const bool marked = head.startsWith("\xEF\xBB\xBF");
    if (marked) {
        if (watch && !watch(head.first(3)))
            return std::nullopt;
        file.skip(3);
    }
    const qint64 start = file.pos();
    const qint64 size = std::max<qint64>(0, file.size() - start);

    QString text;
    text.reserve(size); // one character a byte at the most
    BreakNormalizer breaks(text);
    // UTF-8, each stray byte its Windows-1252 character, unless the whole
    // shows it is no UTF-8 (a marked file is UTF-8 whatever follows): then
    // Windows-1252 throughout, read again unless what was read reads the
    // same in both.
    rtf::Utf8Reader utf8(marked);
    bool finished = false;
    bool as1252 = false;
    // Progress in bytes of the file's size; a second reading covers only
    // what the first had not shown, so it never goes back.
    qint64 done = 0;
    qint64 watched = 0; // how far watch has seen, from start
    double shownBefore = 0, shown = 0;
    QByteArray piece;
    QString decoded;
    // After the last byte: false when the file must be read again as Windows-1252.
    auto finish = [&] {
        finished = true;
        utf8.finish(decoded);
        return utf8.isUtf8() || utf8.same1252();
    };
    auto readAgain = [&] {
        breaks.restart();
        as1252 = true;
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
            // A file shorter than its size said: its end is known only now.
            if (as1252 || finished)
                break;
            decoded.clear();
            if (finish()) {
                breaks.append(decoded);
                break;
            }
            if (!readAgain())
                return std::nullopt;
            continue;
        }
        done += n;
        if (as1252) {
            breaks.append(decode1252(piece));
        } else {
            decoded.clear();
            utf8.read(piece, decoded);
            // Read to its size: whether it is UTF-8 is known before the
            // progress says "done".
            if (done >= size && !finish()) {
                if (!readAgain())
                    return std::nullopt;
                continue;
            }
            breaks.append(decoded);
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
