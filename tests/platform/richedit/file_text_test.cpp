#include "platform/richedit/file_text.h"

#include "platform/richedit/richtext.h"
#include "platform/rtf/plaintext.h"

#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using platform::kFileReadPiece;
using platform::readFileBytes;
using platform::readPlainTextFile;

namespace {

// piece - offset bytes of ASCII, so that what follows starts offset bytes
// before a piece boundary.
QByteArray asciiUpTo(qint64 offset, char fill = 'a')
{
    return QByteArray(kFileReadPiece - offset, fill);
}

std::optional<QString> readFrom(const QByteArray& bytes, const platform::rtf::ReadProgress& progress = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readPlainTextFile(buffer, progress);
}

} // namespace

// Read piece by piece, a file gives the text that decoding its bytes whole
// gives: wherever a character, a line break or the first byte that is not
// UTF-8 falls against the pieces.
TEST(FileText, PlainTextReadInPiecesIsTheTextOfTheWholeBytes)
{
    const QByteArray e = "\xC3\xA9";         // é in UTF-8
    const QByteArray euro = "\xE2\x82\xAC";  // € in UTF-8
    const QByteArray clef = "\xF0\x9D\x84\x9E"; // a character beyond 16 bits
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"ASCII with every line end", "one\r\ntwo\nthree\rfour\r\n\r\nend"},
        {"UTF-8 across a piece boundary", asciiUpTo(1) + euro + "\r\nafter" + e},
        {"four bytes across a piece boundary", asciiUpTo(2) + clef + "x"},
        {"CR LF across a piece boundary", asciiUpTo(1) + "\r\nnext line\r"},
        {"CR at a piece's end, CR after it", asciiUpTo(1) + "\r\rx"},
        // A stray byte in UTF-8 reads as its 1252 character, wherever it falls.
        {"1252 byte in the second piece", asciiUpTo(0) + "Caf\xE9\r\n" + e},
        {"1252 byte after UTF-8", e + asciiUpTo(2) + "\xE9 and " + euro},
        {"1252 in the first piece", "Caf\xE9 " + e + "\r\n" + asciiUpTo(0)},
        {"a lead byte at a piece's end, broken off by the next", asciiUpTo(1) + "\xE2" + "x" + euro},
        {"a lead byte and a follower at a piece's end, broken off", asciiUpTo(2) + "\xE2\x82" + "x" + euro},
        // Mostly not UTF-8: 1252 throughout, read again where UTF-8 was read.
        {"1252 with a UTF-8 character by chance", "\xC9\x94" + asciiUpTo(2) + "caf\xE9 na\xEFve \x93"},
        {"1252 all through", QByteArray("Caf\xE9 \x93open\x94.\r\n").repeated(100000)},
        {"1252 ending in a lead byte", "Caf\xE9 " + asciiUpTo(0) + "\xE9"},
        {"a character cut off at the end", e + "text \xE2\x82"},
        {"a cut-off character after ASCII pieces", asciiUpTo(0) + asciiUpTo(0) + "\xF0\x9D"},
        {"overlong and surrogate forms", "a\xC0\xAF b\xED\xA0\x80 c"},
        {"marked UTF-8", "\xEF\xBB\xBF" + e + asciiUpTo(3) + euro + "\r\n"},
        {"marked UTF-8 with a stray byte", "\xEF\xBB\xBFok \xE9 then " + e},
        {"marked UTF-8 cut off", "\xEF\xBB\xBF" + e + "\xE2\x82"},
        // Bytes that start no UTF-8 character hold nothing back at the end.
        {"marked UTF-8 ending in stray bytes", "\xEF\xBB\xBF" "a\xEF\x30\xFE\xFF"},
        {"marked UTF-8 ending in an overlong lead byte", "\xEF\xBB\xBF" "a\xC1"},
        {"a second mark inside", "\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b"},
        {"UTF-16 LE", QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(
                          QStringLiteral("Hello\r\nw\u00f6rld\r"))},
        {"UTF-16 BE, odd length", QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom)(
                                      QStringLiteral("Hi\nthere")) + QByteArray("\x00", 1)},
        {"UTF-16 LE without its mark", QStringEncoder(QStringEncoder::Utf16LE)(
                                           QString::fromUtf8("Привет, мир!\r\n").repeated(100000))},
        {"UTF-16 BE without its mark", QStringEncoder(QStringEncoder::Utf16BE)(QString::fromUtf8("Привет"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = readFrom(c.bytes);
        ASSERT_TRUE(text.has_value());
        const QString whole = platform::rtf::decodePlainText(c.bytes);
        EXPECT_EQ(text->size(), whole.size());
        EXPECT_TRUE(*text == whole) << "first difference at "
                                    << std::mismatch(text->begin(), text->end(), whole.begin(), whole.end()).first
                                           - text->begin();
    }
}

// What a plain save writes, a load reads back as the same text: private-use
// characters and a leading U+FEFF included, in a file of one piece or more.
TEST(FileText, PlainTextSavedReadsBackAsTheSameText)
{
    const QChar mark(0xFEFF);
    const QString bullets = QString(QChar(0xF0B7)) + " one\n" + QChar(0xF0D8) + " two\n" + QChar(0xF0FC) + " three";
    const QString texts[] = {
        bullets,
        QString(mark) + bullets,
        QString(mark),
        QString(mark) + mark + "x",
        QString(mark) + QString(asciiUpTo(0)) + mark,
        "a" + QString(mark) + "b\n\nc",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        const QByteArray bytes = platform::rtf::encodePlainText(text);
        EXPECT_TRUE(readFrom(bytes) == text);
        EXPECT_TRUE(platform::rtf::decodePlainText(bytes) == text);
    }
}

// Progress follows the bytes read, never goes back, ends at the whole, and
// stopping it stops the reading at once.
TEST(FileText, ReadingFollowsItsProgressAndStopsWhenToldTo)
{
    const QByteArray ascii = asciiUpTo(0) + asciiUpTo(0) + asciiUpTo(kFileReadPiece / 2);
    // Read twice: as UTF-8, then as 1252 (one UTF-8 character, by chance, against three stray bytes).
    const QByteArray reread = "\xC9\x94" + ascii + "\xE9\xE9\xE9";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool text; // readPlainTextFile, else readFileBytes
    };
    const Case cases[] = {
        {"bytes", ascii, false},
        {"text", ascii, true},
        {"text read again", reread, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        std::vector<std::pair<qint64, qint64>> reports;
        const auto follow = [&](qint64 done, qint64 total) {
            reports.emplace_back(done, total);
            return true;
        };
        buffer.open(QIODevice::ReadOnly);
        if (c.text)
            ASSERT_TRUE(readPlainTextFile(buffer, follow).has_value());
        else
            ASSERT_EQ(readFileBytes(buffer, follow), c.bytes);
        ASSERT_GE(reports.size(), 3u);
        for (std::size_t i = 1; i < reports.size(); ++i)
            EXPECT_GT(double(reports[i].first) / double(reports[i].second),
                      double(reports[i - 1].first) / double(reports[i - 1].second));
        EXPECT_EQ(reports.back().first, reports.back().second);

        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        int asked = 0;
        const auto stopAtOnce = [&](qint64, qint64) { return ++asked < 1; };
        if (c.text)
            EXPECT_FALSE(readPlainTextFile(buffer, stopAtOnce).has_value());
        else
            EXPECT_FALSE(readFileBytes(buffer, stopAtOnce).has_value());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(buffer.pos(), kFileReadPiece) << "nothing read after the stop";
    }
}

// A file beyond the limit is not read at all, however it is loaded.
TEST(FileText, AFileAboveTheLimitIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(platform::kMaxScriptFileBytes + 1)); // sparse: no disk space taken
    f.close();
    platform::RichText box;
    box.setText(QStringLiteral("kept"));
    for (const auto type : {platform::RichText::FileType::Text, platform::RichText::FileType::Rtf}) {
        int asked = 0;
        EXPECT_FALSE(box.loadFile(path, type, [&](qint64, qint64) { return ++asked > 0; }));
        EXPECT_EQ(asked, 0) << "not a byte read";
        EXPECT_EQ(box.text(), QStringLiteral("kept"));
    }
}
