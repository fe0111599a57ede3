#include "platform/rtf/plaintext.h"

#include <gtest/gtest.h>

#include <vector>

using platform::rtf::decodePlainText;
using platform::rtf::encodePlainText;
using platform::rtf::TextEncoding;

namespace {

QByteArray utf16(const QString& text, bool littleEnd)
{
    QByteArray out;
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        out.append(littleEnd ? low : high).append(littleEnd ? high : low);
    }
    return out;
}

// UTF-8, a byte that is none reading as its Windows-1252 character; text
// mostly not UTF-8 is Windows-1252 throughout.
TEST(PlainText, DecodesUtf8WithOrWithoutBomElse1252)
{
    struct Case {
        QByteArray bytes;
        const char* text; // UTF-8
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"\xEF\xBB\xBF", ""},
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "café € 😀"},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", "café"},
        {"caf\xE9 \x80 \x93quoted\x94", "café € “quoted”"},  // no UTF-8 at all: Windows-1252
        {"\xC0\xAF", "À¯"},                                     // overlong form is not UTF-8
        {"\xED\xA0\x80", "í\u00a0€"},                           // encoded surrogate is not UTF-8
        {"\xF4\x90\x80\x80", "ô\u0090€€"},                      // beyond U+10FFFF
        {"\xE2\x82", "â‚"},                                     // nothing but a cut character says UTF-8
        // UTF-8 but for a few bytes pasted from elsewhere: each reads as Windows-1252.
        {"\xC3\xA9 then \xE9.", "é then é."},
        {"Caf\xC3\xA9, \x93\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\x94 \x96 ok", "Café, “Привет” – ok"},
        {"\x93" "Caf\xC3\xA9\x94", "“Café”"},
        {"\xEF\xBB\xBF" "ok \xE9 \xC3\xA9", "ok é é"},
        // Bytes that start a character but do not finish it, in the text: stray.
        {"\xD0\x9F\xD1\x80 \xE2\x80x \xC3 end", "Пр â€x Ã end"},
        // The last character cut short: one replacement mark.
        {"caf\xC3\xA9 \xE2\x82", "café \uFFFD"},
        {"\xD0\x9F\xD1\x80\xD0", "Пр\uFFFD"},
        {"\xEF\xBB\xBF" "a\xF0\x9F\x98", "a\uFFFD"},
        // Windows-1252 that forms a UTF-8 character by chance (É followed by ”) stays Windows-1252.
        {"\x93\xC9T\xC9\x94 caf\xE9, na\xEFve", "“ÉTÉ” café, naïve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        EXPECT_EQ(decodePlainText(c.bytes), QString::fromUtf8(c.text));
    }
}

TEST(PlainText, DecodesUtf16ByItsByteOrderMark)
{
    struct Case {
        QByteArray bytes;
        const char* text; // UTF-8
    };
    const std::vector<Case> cases = {
        {QByteArray("\xFF\xFE", 2), ""},
        {QByteArray("\xFE\xFF", 2), ""},
        {QByteArray("\xFF\xFEH\0e\0l\0l\0o\0", 12), "Hello"},
        {QByteArray("\xFE\xFF\0H\0e\0l\0l\0o", 12), "Hello"},
        // CR LF ends a paragraph; é, € and a surrogate pair (😀) whole.
        {QByteArray("\xFF\xFE" "a\0\r\0\n\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 16), "a\né€😀"},
        {QByteArray("\xFE\xFF" "\0a\0\r\0\n\0\xE9\x20\xAC\xD8\x3D\xDE\x00", 16), "a\né€😀"},
        // Damage reads as U+FFFD and costs nothing else: a lone surrogate, an odd last byte.
        {QByteArray("\xFF\xFE\x3D\xD8x\0", 6), "\uFFFDx"},
        {QByteArray("\xFE\xFF\xDE\x00\xD8\x3D", 6), "\uFFFD\uFFFD"}, // halves in the wrong order
        {QByteArray("\xFF\xFEx\0y", 5), "x\uFFFD"},
        // Only a whole mark counts: one FF byte is a Windows-1252 file.
        {QByteArray("\xFFH", 2), "ÿH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        EXPECT_EQ(decodePlainText(c.bytes), QString::fromUtf8(c.text));
    }
    // A mark after the first one is text (a no-break space of zero width), not eaten.
    EXPECT_EQ(decodePlainText(QByteArray("\xFF\xFE\xFF\xFEx\0", 6)), QString(QChar(0xFEFF)) + u'x');
}

// UTF-16 without a byte order mark, as some programs write it, reads as
// its text in either byte order, whatever its script; text of bytes, ASCII
// of an even length above all, is never taken for it.
TEST(PlainText, TellsUtf16WithoutItsMarkFromTextOfBytes)
{
    const QString texts[] = {
        QStringLiteral("Good evening.\r\nSecond line.\r\n"),
        QString::fromUtf8("\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x93 and \xE2\x80\x94 dashes, it\xE2\x80\x99s\r\n"),
        QString::fromUtf8("Привет, мир!\r\nДобрый вечер, дорогие зрители.\r\n"),
        QString::fromUtf8("Привет"),
        QString::fromUtf8("Да"),
        QString::fromUtf8("Good evening \xE2\x80\x94 Добрый вечер \xE2\x80\x94 こんばんは、皆さん。\r\n"),
        QString::fromUtf8("今晩は。ニュースの時間です。\r\n天気は晴れ。\r\n"),
        QString::fromUtf8("你好世界\r\n"),
        QString::fromUtf8("Καλησπέρα σας.\nשלום לכולם.\n"),
        QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x8E\xA4 ") + QString(QChar(0xF0B7)) + " item\n",
        // A large script: one line with no ASCII in it at all; lines of few characters.
        QString::fromUtf8("ニュースの時間です「今晩は」天気は晴れ、明日も晴れ。").repeated(3),
        QString::fromUtf8("晚上好。\r\n现在是新闻时间。\r\n今天天气晴朗，明天也是晴天。\r\n"),
        QString::fromUtf8("नमस्ते दुनिया, आज मौसम अच्छा है।\r\n"),
        QString::fromUtf8("안녕하세요 여러분, 오늘 날씨가 좋습니다.\r\n"),
    };
    for (const QString& text : texts)
        for (const bool little : {true, false}) {
            SCOPED_TRACE(testing::Message() << text.toStdString() << (little ? ", LE" : ", BE"));
            const QByteArray bytes = utf16(text, little);
            EXPECT_EQ(platform::rtf::encodingOf(bytes), little ? TextEncoding::Utf16LE : TextEncoding::Utf16BE);
            EXPECT_EQ(decodePlainText(bytes), decodePlainText(text.toUtf8()));
            // Zeros a crashed write left after it are no part of the pattern.
            EXPECT_EQ(platform::rtf::encodingOf(bytes + QByteArray(600, '\0')),
                      little ? TextEncoding::Utf16LE : TextEncoding::Utf16BE);
        }

    QByteArray log; // a terminal's log: colour codes, a stray NUL
    for (int i = 0; log.size() < 5000; ++i)
        log += "[" + QByteArray::number(i) + "] \x1B[32mok\x1B[0m build step done\r\n";
    log[1001] = '\0';
    const QByteArray bytes[] = {
        "Good", "Good evening", QByteArray("Good evening, everybody.\r\n").repeated(40), "ab\x01" "cd",
        "caf\xE9 na\xEFve \x93r\xE9sum\xE9\x94 ", QByteArray("Caf\xE9 \x93open\x94, d\xE9j\xE0 vu.\r\n").repeated(20),
        "\xE9t\xE9s", QString::fromUtf8("Привет, мир!\r\nこんばんは、皆さん。\r\n").toUtf8().repeated(20),
        QString::fromUtf8("日本語のテキスト").toUtf8(), log, log.chopped(1),
    };
    for (const QByteArray& b : bytes) {
        SCOPED_TRACE(b.left(60).toHex().constData());
        EXPECT_EQ(platform::rtf::encodingOf(b), TextEncoding::Bytes);
    }

    // Windows-1252 of one pattern (a countdown, a score sheet): single digits
    // or letters between one separator, after a word whose accent makes the
    // text no UTF-8; every other byte is the same, at either parity, as
    // short texts and as heads of long ones.
    for (const QByteArray lead : {"D\xE9" "compte :", "\xC9quipe", "\xC9quipes"})
        for (const char separator : {' ', ';', '-', '\t', '|'})
            for (const QByteArray items : {"9876543210", "abcdefghijklmnopqrstuvwxyz", "EDCBA"})
                for (const int count : {35, 60, 2500}) {
                    QByteArray b = lead;
                    for (int i = 0; i < count; ++i)
                        b += separator + items.mid(i % items.size(), 1);
                    b += "\r\n";
                    SCOPED_TRACE(b.left(60).constData());
                    EXPECT_EQ(platform::rtf::encodingOf(b), TextEncoding::Bytes);
                    EXPECT_TRUE(decodePlainText(b).startsWith(QString::fromLatin1(lead)));
                }
}

TEST(PlainText, EveryLineEndIsOneParagraphBreak)
{
    EXPECT_EQ(decodePlainText("a\r\nb\nc\rd"), "a\nb\nc\nd");
    EXPECT_EQ(decodePlainText("a\r\n\r\nb"), "a\n\nb");
    EXPECT_EQ(decodePlainText("a\n\rb"), "a\n\nb"); // LF then CR: two ends
    EXPECT_EQ(decodePlainText("a\r\r\n"), "a\n\n");
    EXPECT_EQ(decodePlainText("\xE9\r\n"), "\u00e9\n");
    // A page break (form feed) and Word's line break (vertical tab) separate what they stand between.
    EXPECT_EQ(decodePlainText("ends.\fPage two\vline\r\n\f"), "ends.\nPage two\nline\n\n");
    EXPECT_EQ(decodePlainText(QByteArray("\xFF\xFE" "a\0\f\0b\0\v\0c\0", 12)), "a\nb\nc");
}

TEST(PlainText, WritesUtf8WithCrLf)
{
    EXPECT_EQ(encodePlainText(""), "");
    EXPECT_EQ(encodePlainText(QString::fromUtf8("café\nb\r\nc\rd") + QChar(QChar::ParagraphSeparator) + "e" +
                              QChar(QChar::LineSeparator) + "f"),
              "caf\xC3\xA9\r\nb\r\nc\r\nd\r\ne\r\nf");
    EXPECT_EQ(encodePlainText("a\n"), "a\r\n");
    const QString text = QString::fromUtf8("one\ntwo € 😀\n\nthree");
    EXPECT_EQ(decodePlainText(encodePlainText(text)), text);
}

// Text that begins with U+FEFF is written after a mark of its own, which a
// reader takes for the file's: the text's own character stays. Other text is
// written as before, with no mark.
TEST(PlainText, ALeadingZeroWidthNoBreakSpaceSurvivesASaveAndLoad)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const QChar mark(0xFEFF);
    const std::vector<Case> cases = {
        {QString(mark) + "Title\nx", "\xEF\xBB\xBF\xEF\xBB\xBFTitle\r\nx"},
        {QString(mark), "\xEF\xBB\xBF\xEF\xBB\xBF"},
        {QString(mark) + mark + "a", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" "a"},
        {QString(mark) + QChar(0xF0B7) + " item", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\x82\xB7 item"},
        {"a" + QString(mark), "a\xEF\xBB\xBF"},
        {QString(QChar(0xF0B7)) + " item\n" + QChar(0xF0FC) + " done", "\xEF\x82\xB7 item\r\n\xEF\x83\xBC done"},
        {"\nTitle", "\r\nTitle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        EXPECT_EQ(encodePlainText(c.text), c.bytes);
        EXPECT_EQ(decodePlainText(c.bytes), c.text);
    }
}

} // namespace
