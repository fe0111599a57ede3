#include "platform/rtf/plaintext.h"

#include <gtest/gtest.h>

#include <vector>

using platform::rtf::decodePlainText;
using platform::rtf::encodePlainText;

namespace {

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
        {"caf\xE9 \x80 \x93quoted\x94", "café € “quoted”"},  // not UTF-8: Windows-1252
        {"\xC3\xA9 then \xE9", "Ã© then é"},                    // one bad byte: the whole file is 1252
        {"\xC0\xAF", "À¯"},                                      // overlong form is not UTF-8
        {"\xED\xA0\x80", "í\u00a0€"},                            // encoded surrogate is not UTF-8
        {"\xF4\x90\x80\x80", "ô\u0090€€"},                       // beyond U+10FFFF
        {"\xE2\x82", "â‚"},                                     // truncated sequence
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
