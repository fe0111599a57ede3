#include "rtf_test_util.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace rtftest;
using platform::rtf::readRtf;

namespace {

// Arial at 10 pt is the only font, so it is \f0, and \fs counts half-points, giving \fs20.
TEST(RtfWriter, WritesTheConventionalShape)
{
    DocBuilder b;
    b.para().text("Hello", DocBuilder::fmt("Arial", 10));
    // CR LF after the tables and after every \par, "}" CR LF at the end, no NUL.
    EXPECT_EQ(str(write(b.doc)),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
              "\\viewkind4\\uc1\\pard\\f0\\fs20 Hello\\par\r\n"
              "}\r\n");
}

TEST(RtfWriter, TablesHoldUsedFontsAndColoursInOrderOfFirstUse)
{
    DocBuilder b("Courier New", 10); // the default font is never used below
    QTextCharFormat times = DocBuilder::fmt("Times New Roman", 12);
    times.setForeground(QColor(0, 0, 255));
    QTextCharFormat arial = DocBuilder::fmt("Arial", 10.5);
    arial.setFontWeight(QFont::Bold);
    arial.setFontItalic(true);
    arial.setFontUnderline(true);
    arial.setForeground(QColor(255, 0, 0));
    arial.setBackground(QColor(255, 255, 0));
    QTextCharFormat plainTimes = DocBuilder::fmt("Times New Roman", 12);
    b.para().text("a", times).text("b", arial);
    b.para(Qt::AlignHCenter).text("c", plainTimes);
    b.para(Qt::AlignRight).text("d", times);
    b.para(Qt::AlignJustify).text("e", times);

    // The colour table's empty first entry makes \cf0 and \highlight0 mean no colour; blue, red
    // and yellow are 1, 2 and 3 by first use, and 10.5 pt gives \fs21. Only what changes from the
    // previous run is written: c turns colour, highlight, bold, italic and underline back off, d
    // needs just \cf1 since Times 12 carries over from c, and e needs nothing after \qj.
    EXPECT_EQ(str(write(b.doc)),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Times New Roman;}"
              "{\\f1\\fnil\\fcharset0 Arial;}}\r\n"
              "{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
              "\\viewkind4\\uc1\\pard\\cf1\\f0\\fs24 a\\cf2\\highlight3\\b\\i\\ul\\f1\\fs21 b\\par\r\n"
              "\\pard\\qc\\cf0\\highlight0\\b0\\i0\\ulnone\\f0\\fs24 c\\par\r\n"
              "\\pard\\qr\\cf1 d\\par\r\n"
              "\\pard\\qj e\\par\r\n"
              "}\r\n");
}

TEST(RtfWriter, EscapesTextAndWritesCharactersOutside1252AsUnicode)
{
    DocBuilder b;
    b.para().text(QString::fromUtf8("\\{}^~\t\u00e9\u20ac\u2014\u0416\u00a0") + QString::fromUcs4(U"\U0001F600") + "x",
                  DocBuilder::fmt("Arial", 10));
    const std::string out = str(write(b.doc));
    EXPECT_NE(out.find("\\fs20 \\\\\\{\\}^~\\tab\\'e9\\'80\\'97\\u1046?\\'a0\\u-10179?\\u-8704?x\\par"),
              std::string::npos)
        << out;
}

TEST(RtfWriter, RunsWithoutFamilyOrSizeTakeTheDocumentFont)
{
    DocBuilder b("Times New Roman", 13.5);
    // An empty QTextCharFormat falls back to the document font: Times New Roman becomes \f0 and
    // 13.5 pt becomes \fs27.
    b.para().text("x", QTextCharFormat());
    const std::string out = str(write(b.doc));
    EXPECT_NE(out.find("{\\f0\\fnil\\fcharset0 Times New Roman;}"), std::string::npos) << out;
    EXPECT_NE(out.find("\\f0\\fs27 x"), std::string::npos) << out;
}

TEST(RtfWriter, EmptyParagraphsKeepTheirMarkFormat)
{
    DocBuilder b;
    b.para().text("big", DocBuilder::fmt("Arial", 72));
    b.para(Qt::AlignLeft, DocBuilder::fmt("Arial", 36));
    b.para(Qt::AlignLeft, DocBuilder::fmt("Arial", 72)).text("end", DocBuilder::fmt("Arial", 72));
    // The empty middle paragraph writes its 36 pt mark as \fs72 just before its \par, and the next
    // run switches to \fs144. No \pard appears because every paragraph keeps the left alignment of
    // the one before.
    EXPECT_NE(str(write(b.doc)).find("big\\par\r\n\\fs72\\par\r\n\\fs144 end\\par"), std::string::npos)
        << str(write(b.doc));
}

TEST(RtfWriter, EmptyDocumentStillNamesItsFont)
{
    DocBuilder b("Arial", 10);
    // With no text the document still holds one empty block, so its font and size precede the
    // final mark's \par.
    EXPECT_EQ(str(write(b.doc)),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
              "\\viewkind4\\uc1\\pard\\f0\\fs20\\par\r\n"
              "}\r\n");
}

TEST(RtfWriter, LineHeightAtLeastIsWrittenInTwips)
{
    DocBuilder b;
    b.para().text("x", DocBuilder::fmt("Arial", 10));
    QTextBlockFormat bf;
    bf.setLineHeight(20, QTextBlockFormat::MinimumHeight);
    b.cur.setBlockFormat(bf);
    // Each unit of line height becomes 15 twips, so 20 gives \sl300, and \slmult0 marks it as an
    // at-least height.
    EXPECT_NE(str(write(b.doc)).find("\\pard\\sl300\\slmult0\\f0"), std::string::npos) << str(write(b.doc));
}

// A range writes its own characters; a paragraph mark inside it is a \par,
// and the document's last mark only when the range reaches the very end.
TEST(RtfWriter, CharacterRanges)
{
    DocBuilder b;
    const QTextCharFormat a = DocBuilder::fmt("Arial", 10);
    QTextCharFormat t = DocBuilder::fmt("Times New Roman", 12);
    b.para().text("one", a);
    b.para(Qt::AlignHCenter).text("two", t); // "one" 0..2, mark 3, "two" 4..6, final mark 7

    struct Case {
        int from, to;
        const char* body;
        const char* font0;
    };
    // to is exclusive: 1..3 is just ne with no \par, while 1..4 takes mark 3 as a \par, and no
    // range that stops short of 7 writes a closing \par. The font table holds only fonts the range
    // uses, so a range opening in two names Times New Roman as \f0. The empty range 5..5 still
    // writes its paragraph's alignment and format, and 8..8 lies past the end, where only the last
    // mark's format, the document's Arial 10, is written.
    const std::vector<Case> cases = {
        {1, 3, "\\viewkind4\\uc1\\pard\\f0\\fs20 ne}\r\n", "Arial"},
        {1, 4, "\\viewkind4\\uc1\\pard\\f0\\fs20 ne\\par\r\n}\r\n", "Arial"},
        {4, 6, "\\viewkind4\\uc1\\pard\\qc\\f0\\fs24 tw}\r\n", "Times New Roman"},
        {2, 7, "\\viewkind4\\uc1\\pard\\f0\\fs20 e\\par\r\n\\pard\\qc\\f1\\fs24 two}\r\n", "Arial"},
        {0, -1, "\\viewkind4\\uc1\\pard\\f0\\fs20 one\\par\r\n\\pard\\qc\\f1\\fs24 two\\par\r\n}\r\n", "Arial"},
        {5, 5, "\\viewkind4\\uc1\\pard\\qc\\f0\\fs24}\r\n", "Times New Roman"},
        {8, 8, "\\viewkind4\\uc1\\f0\\fs20}\r\n", "Arial"}, // past the end: the last mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        const std::string out = str(write(b.doc, c.from, c.to));
        // The first font-table entry must be the range's own first font, not the document's.
        EXPECT_NE(out.find(std::string("\\f0\\fnil\\fcharset0 ") + c.font0 + ";"), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.find("\\viewkind4")), c.body);
    }
}

// Fills b with one document for the round-trip tests. It has runs with bold, italic, underline,
// strike-out and both colours, an empty centred paragraph whose 48 pt mark sets its height, and
// escaped and non-1252 text. It also has a line separator inside a paragraph, a second empty
// paragraph, and an at-least line height on the last block. The returned pointer is b's own
// document and lives only as long as b.
QTextDocument* richDocument(DocBuilder& b)
{
    QTextCharFormat arial = DocBuilder::fmt("Arial", 10);
    QTextCharFormat times = DocBuilder::fmt("Times New Roman", 12.5);
    times.setFontWeight(QFont::Bold);
    times.setForeground(QColor(255, 0, 0));
    QTextCharFormat courier = DocBuilder::fmt("Courier New", 7.5);
    courier.setFontItalic(true);
    courier.setFontUnderline(true);
    courier.setBackground(QColor(0, 128, 0));
    QTextCharFormat struck = DocBuilder::fmt("Arial", 48);
    struck.setFontStrikeOut(true);
    struck.setForeground(QColor(0, 0, 0));
    struck.setBackground(QColor(255, 255, 255));
    b.para().text("Plain ", arial).text("bold red", times).text(" and ", arial).text("under", courier);
    b.para(Qt::AlignHCenter, struck);
    b.para(Qt::AlignRight).text(QString::fromUtf8("^ ~ \\ { } \t tab, caf\u00e9, \u0416, \u65e5\u672c, ") +
                                    QString::fromUcs4(U"\U0001F600"),
                                struck);
    b.para(Qt::AlignJustify).text("justified", courier).text(QString(QChar::LineSeparator) + "next line", arial);
    b.para(Qt::AlignLeft, times);
    b.para(Qt::AlignLeft, arial).text("last", arial);
    // Starting from the current block format keeps its left alignment while the line height is
    // added.
    QTextBlockFormat bf = b.cur.blockFormat();
    bf.setLineHeight(32, QTextBlockFormat::MinimumHeight);
    b.cur.setBlockFormat(bf);
    return &b.doc;
}

TEST(RtfWriter, WriteReadWriteIsByteIdentical)
{
    DocBuilder b;
    richDocument(b);
    const QByteArray first = write(b.doc);
    // 7-bit ASCII throughout: the string compares the same as bytes or characters.
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    QTextDocument read;
    ASSERT_TRUE(readRtf(first, read).ok);
    EXPECT_EQ(read.toPlainText(), b.doc.toPlainText());
    EXPECT_EQ(read.blockCount(), b.doc.blockCount());
    EXPECT_EQ(str(write(read)), str(first));

    // The same document built again gives the same bytes.
    DocBuilder b2;
    richDocument(b2);
    EXPECT_EQ(write(b2.doc), first);
}

TEST(RtfWriter, WriteReadKeepsFormats)
{
    DocBuilder b;
    richDocument(b);
    QTextDocument read;
    ASSERT_TRUE(readRtf(write(b.doc), read).ok);
    // formatAt reads the character at each position: 0 is in Plain (Arial), 6 starts bold red
    // (Times), 15 is in and (Arial), 20 is in under (Courier).
    for (int pos : {0, 6, 15, 20}) {
        SCOPED_TRACE(pos);
        const QTextCharFormat want = formatAt(b.doc, pos);
        const QTextCharFormat got = formatAt(read, pos);
        EXPECT_EQ(family(got), family(want));
        EXPECT_DOUBLE_EQ(got.fontPointSize(), want.fontPointSize());
        EXPECT_EQ(got.fontWeight(), want.fontWeight());
        EXPECT_EQ(got.fontItalic(), want.fontItalic());
        EXPECT_EQ(got.fontUnderline(), want.fontUnderline());
        EXPECT_EQ(got.hasProperty(QTextFormat::ForegroundBrush), want.hasProperty(QTextFormat::ForegroundBrush));
        EXPECT_EQ(got.foreground().color().rgb(), want.foreground().color().rgb());
        EXPECT_EQ(got.hasProperty(QTextFormat::BackgroundBrush), want.hasProperty(QTextFormat::BackgroundBrush));
        EXPECT_EQ(got.background().color().rgb(), want.background().color().rgb());
        // The reader is expected to set no hinting on every run it creates.
        EXPECT_EQ(got.fontHintingPreference(), QFont::PreferNoHinting);
    }
    for (QTextBlock x = b.doc.begin(), y = read.begin(); x.isValid() && y.isValid(); x = x.next(), y = y.next()) {
        SCOPED_TRACE(x.blockNumber());
        EXPECT_EQ(align(y), align(x));
        if (x.length() == 1) { // an empty paragraph's height comes from its mark
            EXPECT_EQ(y.charFormat().fontPointSize(), x.charFormat().fontPointSize());
        }
        EXPECT_EQ(y.blockFormat().lineHeightType(), x.blockFormat().lineHeightType());
        EXPECT_DOUBLE_EQ(y.blockFormat().lineHeight(), x.blockFormat().lineHeight());
    }
}

// Font fitting as the prompter does it on the editor's RTF string: the font
// list from the font table, then every \fs multiplied.
QStringList scanFontTable(const QByteArray& rtf)
{
    QStringList fonts;
    qsizetype i = rtf.indexOf("\\fonttbl");
    if (i < 0)
        return fonts;
    // The written table closes with the last name's ;} followed by the table's own }, so the scan
    // stops there.
    const qsizetype end = rtf.indexOf(";}}", i);
    if (end < 0)
        return fonts;
    i = rtf.indexOf("\\f0", i);
    while (i >= 0 && i <= end) {
        // Skips \fN\fnil\fcharset0 up to the space before the name; the name may hold spaces, so
        // it runs to the next ;, as with Times New Roman in {\f1\fnil\fcharset0 Times New Roman;}.
        while (i <= end && rtf.at(i) != ' ')
            ++i;
        ++i;
        const qsizetype semi = rtf.indexOf(';', i);
        fonts << QString::fromLatin1(rtf.mid(i, semi - i));
        // The next entry is \f followed by the count found so far; a search that fails or lands
        // past the table ends the loop.
        i = rtf.indexOf("\\f" + QByteArray::number(fonts.size()), i);
    }
    return fonts;
}

QByteArray rescaleSizes(QByteArray rtf, double magnification)
{
    qsizetype p = 0;
    // Every \fs followed by digits gets floor(n × magnification): \fs21 at 2.5 is 52.5, floored to
    // 52, which reads back as 26 pt.
    while ((p = rtf.indexOf("\\fs", p)) >= 0) {
        qsizetype d = p + 3;
        qsizetype e = d;
        while (e < rtf.size() && rtf.at(e) >= '0' && rtf.at(e) <= '9')
            ++e;
        if (e > d) {
            const long n = rtf.mid(d, e - d).toLong();
            rtf.replace(d, e - d, QByteArray::number(static_cast<long>(std::floor(n * magnification))));
        }
        // Moving on one byte finds the next \fs; the rewritten digits cannot match again because
        // no \fs precedes them.
        p += 1;
    }
    return rtf;
}

TEST(RtfWriter, FontTableScanAndSizeRewriteWorkOnWrittenRtf)
{
    DocBuilder b;
    b.para().text("a", DocBuilder::fmt("Arial", 12));
    b.para().text("b", DocBuilder::fmt("Times New Roman", 10.5));
    b.para().text("c", DocBuilder::fmt("Courier New", 20));
    const QByteArray rtf = write(b.doc);
    EXPECT_EQ(scanFontTable(rtf), (QStringList{"Arial", "Times New Roman", "Courier New"}));

    const QByteArray scaled = rescaleSizes(rtf, 2.5);
    QTextDocument read;
    ASSERT_TRUE(readRtf(scaled, read).ok);
    EXPECT_DOUBLE_EQ(formatAt(read, 0).fontPointSize(), 30);   // \fs24 -> \fs60
    EXPECT_DOUBLE_EQ(formatAt(read, 2).fontPointSize(), 26);   // \fs21 -> \fs52
    EXPECT_DOUBLE_EQ(formatAt(read, 4).fontPointSize(), 50);   // \fs40 -> \fs100
    EXPECT_EQ(family(formatAt(read, 2)), "Times New Roman");
    EXPECT_EQ(read.toPlainText(), "a\nb\nc");
}

} // namespace

namespace {

TEST(RtfWriter, FontNamesAreWrittenSoTheyReadBack)
{
    DocBuilder b("Arial", 10);
    b.para().text("a", DocBuilder::fmt(" Odd;Na\tme{x} ", 10)).text("b", DocBuilder::fmt("Caf\u00e9 \u65e5", 10));
    b.para().text("c", DocBuilder::fmt(";\t", 10)); // nothing left: the document's font
    const QByteArray rtf = write(b.doc);
    // Font names lose their semicolons, tabs and outer spaces, and braces are escaped. é and 日 are
    // escaped as in text. The name with nothing left gives way to the document's Arial as a third
    // entry.
    EXPECT_NE(str(rtf).find("{\\f0\\fnil\\fcharset0 OddName\\{x\\};}{\\f1\\fnil\\fcharset0 Caf\\'e9 \\u26085?;}"
                            "{\\f2\\fnil\\fcharset0 Arial;}}"),
              std::string::npos)
        << str(rtf);
    QTextDocument read;
    ASSERT_TRUE(readRtf(rtf, read).ok);
    EXPECT_EQ(family(formatAt(read, 0)), "OddName{x}");
    EXPECT_EQ(family(formatAt(read, 1)), QString::fromUtf8("Caf\u00e9 \u65e5"));
    // The read document must write the cleaned names back as the same bytes.
    EXPECT_EQ(write(read), rtf);
}

} // namespace

namespace {

// A reader takes a symbol font's bytes for the font's own glyphs: text in a
// font of such a name goes out as \u, so it reads back as the same characters.
TEST(RtfWriter, TextInASymbolFontReadsBackAsWritten)
{
    const QString text = QString::fromUtf8("\u00b7\u2013\u2022\u00e9\u03b1 a");
    // Symbol, OpenSymbol, lowercase symbol and Wingdings are expected to be treated as symbol
    // fonts; Arial is the text-font case.
    for (const char* font : {"Symbol", "OpenSymbol", "symbol", "Arial", "Wingdings"}) {
        SCOPED_TRACE(font);
        DocBuilder b("Arial", 10);
        b.para().text(text, DocBuilder::fmt(font, 10)).text("x", DocBuilder::fmt("Arial", 10));
        const QByteArray rtf = write(b.doc);
        QTextDocument read;
        ASSERT_TRUE(readRtf(rtf, read).ok);
        EXPECT_EQ(read.toPlainText(), text + "x");
        EXPECT_EQ(write(read), rtf);
        // The conventional shape elsewhere: byte escapes for Windows-1252.
        const bool symbol = QString(font) != "Arial";
        EXPECT_EQ(str(rtf).find("\\'b7") == std::string::npos, symbol) << str(rtf);
        EXPECT_EQ(str(rtf).find("\\u183?") != std::string::npos, symbol) << str(rtf);
    }

    // A file's own: read, written, read, written is stable.
    QTextDocument doc;
    // Here \f1 is declared \fcharset2; after \f0 the first space ends the control word and the
    // second is text, giving " x".
    ASSERT_TRUE(readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f1\\u183?\\u8211?\\f0  x\\par}", doc).ok);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("\u00b7\u2013 x"));
    const QByteArray once = write(doc);
    QTextDocument again;
    ASSERT_TRUE(readRtf(once, again).ok);
    EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    EXPECT_EQ(write(again), once);
}

// Private-use characters of the symbol area: in a text font they are the
// text's own and go out as they are; in a font a reader takes for a symbol
// font they go out as the characters the reader shows for them. Either way
// what reads back is what was written, and writes the same bytes again.
TEST(RtfWriter, SymbolAreaCharactersReadBackAsWritten)
{
    const QString text = QString::fromUtf8("\uF0B7 \uF0D8 \uF0FC \uF021 \uF080");
    const struct {
        const char* font;
        const char* read; // UTF-8
        const char* body;
    } cases[] = {
        {"Arial", "\uF0B7 \uF0D8 \uF0FC \uF021 \uF080", "\\u-3913? \\u-3880? \\u-3844? \\u-4063? \\u-3968?"},
        {"DejaVu Sans", "\uF0B7 \uF0D8 \uF0FC \uF021 \uF080", "\\u-3913? \\u-3880?"},
        {"Symbol", "\u2022 \u00AC \u23AB ! \uF080", "\\u8226? \\u172? \\u9131? ! \\u-3968?"},
        {"Wingdings", "\u2022 \u27A2 \u2713 \u270F \u24EA", "\\u8226? \\u10146? \\u10003? \\u9999? \\u9450?"},
        {"Webdings", "\uF0B7 \uF0D8 \uF0FC \uF021 \uF080", "\\u-3913? \\u-3880?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        DocBuilder b("Arial", 10);
        b.para().text(text, DocBuilder::fmt(c.font, 10));
        const QByteArray rtf = write(b.doc);
        EXPECT_NE(str(rtf).find(c.body), std::string::npos) << str(rtf);
        QTextDocument read;
        ASSERT_TRUE(readRtf(rtf, read).ok);
        EXPECT_EQ(read.toPlainText(), QString::fromUtf8(c.read));
        EXPECT_EQ(str(write(read)), str(rtf));
    }
}

// Control characters that reach a document some other way are no text to a
// reader: they are not written, and what reads back writes the same bytes.
TEST(RtfWriter, ControlCharactersAreNotWritten)
{
    struct Case {
        QString text;
        const char* body;
    };
    // U+0001, U+001F, NUL and vertical tab are dropped while the tab still becomes \tab; DEL
    // (0x7F) is written as its own byte.
    const std::vector<Case> cases = {
        {QString("a") + QChar(1) + "b" + QChar(0x1f) + QChar(0) + "c\td", "\\f0\\fs20 abc\\tab d\\par"},
        {QString("a") + QChar(0x0b) + QChar(0x7f), "\\f0\\fs20 a\x7f\\par"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        DocBuilder b("Arial", 10);
        b.para().text(c.text, DocBuilder::fmt("Arial", 10));
        const QByteArray rtf = write(b.doc);
        EXPECT_NE(str(rtf).find(c.body), std::string::npos) << str(rtf);
        QTextDocument read;
        ASSERT_TRUE(readRtf(rtf, read).ok);
        EXPECT_EQ(write(read), rtf);
    }

    // A run of nothing but control characters leaves no trace of its format.
    DocBuilder b("Arial", 10);
    // The lone U+0002 in Courier New 30 writes nothing, so Courier never enters the font table and
    // a and b read back side by side.
    b.para().text("a", DocBuilder::fmt("Arial", 10)).text(QString(QChar(2)), DocBuilder::fmt("Courier New", 30))
        .text("b", DocBuilder::fmt("Arial", 10));
    const QByteArray rtf = write(b.doc);
    EXPECT_EQ(str(rtf).find("Courier"), std::string::npos) << str(rtf);
    QTextDocument read;
    ASSERT_TRUE(readRtf(rtf, read).ok);
    EXPECT_EQ(read.toPlainText(), "ab");
    EXPECT_EQ(write(read), rtf);
}

} // namespace
