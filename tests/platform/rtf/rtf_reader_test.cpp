/*
 * Tests the RTF reader through readRtf, insertRtf, isRtf and writeRtf by feeding it hand-built
 * byte strings. Each test then checks the resulting QTextDocument's text, block count, and
 * character and block formats. Most tests are tables of input and expected output, run under
 * SCOPED_TRACE so a failure names its input. Local helpers either wrap a body in a minimal
 * one-font document or flatten a document to raw block text. Larger generated documents check
 * paragraph batching, font lookup by number, and byte-identical round trips through writeRtf. The
 * last tests feed malformed or truncated input whose reading must not crash.
 */
#include "rtf_test_util.h"

#include <vector>

using namespace rtftest;
using platform::rtf::insertRtf;
using platform::rtf::isRtf;
using platform::rtf::readRtf;
using platform::rtf::writeRtf;

namespace {

// The document's characters as stored, paragraphs joined by '\n'.
QString rawText(const QTextDocument& doc)
{
    // Block text is used rather than QTextDocument::toPlainText, which would turn U+00A0 into a
    // space and U+2028 into '\n'. That would hide what \~ and \line produce.
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join('\n');
}

// A failed read fails the calling test and prints at most the first 80 bytes of the input. The
// text is still returned, so the remaining rows of a table keep running.
QString readText(const QByteArray& rtf)
{
    QTextDocument doc;
    EXPECT_TRUE(readRtf(rtf, doc).ok) << rtf.left(80).constData();
    return rawText(doc);
}

// Body text inside a minimal document with one font.
QString bodyText(const QByteArray& body)
{
    // The space after \f0 ends that control word, so the body's first byte is read as text. For
    // example, body "a\\tab b" becomes "...\\f0 a\\tab b}" and reads as "a\tb".
    return readText("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\f0 " + body + "}");
}

TEST(RtfReader, WhatIsNotRtfIsAnErrorAndLeavesTheDocument)
{
    // None of these starts with an opening brace followed directly by the \rtf word (\* before it
    // also counts). Both entry points must refuse each one and leave "keep" untouched; the insert
    // uses a cursor at position 0 with no selection.
    for (const char* bad : {"", "plain text", "{\\rt", "rtf1 x", "{rtf1}", "\\rtf1{}", "{\\*\\rtf1"}) {
        SCOPED_TRACE(bad);
        QTextDocument doc;
        doc.setPlainText("keep");
        const auto r = readRtf(bad, doc);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "not RTF");
        EXPECT_EQ(doc.toPlainText(), "keep");
        QTextCursor c(&doc);
        EXPECT_FALSE(insertRtf(bad, c).ok);
        EXPECT_EQ(doc.toPlainText(), "keep");
    }
    // isRtf accepts these leading bytes before the brace, as well as whitespace before and inside
    // the opening brace; readText shows such a file still reads.
    EXPECT_TRUE(isRtf("\xEF\xBB\xBF{\\rtf1 x}"));
    EXPECT_TRUE(isRtf(" \r\n{\n  \\rtf1 x}"));
    EXPECT_EQ(readText(" \r\n{\n  \\rtf1 x}"), "x");
}

TEST(RtfReader, SpecialCharactersAndEscapes)
{
    struct Case {
        const char* body;
        const char* text; // UTF-8
    };
    const std::vector<Case> cases = {
        {"\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet", "—–‘’“”•"},
        {"a\\~b\\-c\\_d", "a\u00a0b\u00adc\u2011d"},
        {"a\\tab b\tc", "a\tb\tc"},
        {"a\\line b", "a\u2028b"},
        {"a\\\\b\\{c\\}d", "a\\b{c}d"},
        {"a\r\nb\nc", "abc"},                       // source line ends are no text
        {"a \\b  b", "a  b"},                       // one blank delimits a control word
        {"\\'e9\\'E9\\'80\\'81\\'9f", "éé€\u0081Ÿ"}, // Windows-1252
        {"\\u233?\\u-1280?", "é\ufb00"},
        {"\\uc0\\u233 x", "éx"},
        {"\\uc2\\u26085\\'93\\'fax", "日x"},        // two fallback bytes
        {"\\u233\\'3fx", "éx"},
        {"\\u233\\tab x", "éx"},                    // a control word is one fallback character
        {"{\\u233}x", "éx"},                        // the group's end ends the skipping
        {"\\u345\\'3?x", "řx"},                     // a broken hex escape is still one character
        {"\\uc0\\u55357\\u56832 x", "😀x"},
        {"\\u55357 \\u56832  x", "😀x"},            // the pair's second half is not a fallback
        {"\\uc0\\u-10240 x\\u56832 y\\u-9216\\u-10240 z", "\ufffdx\ufffdy\ufffd\ufffdz"},
        {"a\\\nb\\\rc", "a\nb\nc"},                 // backslash and line end is \par
        {"a{\\*\\unknown hidden}b{\\*\\fldinst x}c", "abc"},
        {"a\\unknownword42 b", "ab"},
        {"a\\bin3 x}yb", "ab"},
        {"{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}", "link"},
        {"{\\upr{a}{\\*\\ud{\\u252?}}}", "ü"},
        {"a\\cell b\\cell\\row c", "a\tb\nc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(bodyText(c.body), QString::fromUtf8(c.text));
    }
}

TEST(RtfReader, CodePages)
{
    struct Case {
        const char* rtf;
        const char* text;
    };
    // \ansicpg picks the document's code page, and a font's \fcharset overrides it. So byte e8
    // reads as č under charset 238 but as è under charset 0. \pc and \mac pick other code pages,
    // and an unknown \ansicpg falls back to 1252.
    const std::vector<Case> cases = {
        {"{\\rtf1\\ansi\\ansicpg1251 \\'e0\\'e1}", "аб"},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 X;}{\\f1\\fcharset0 Y;}}\\f0\\'e8\\f1\\'e8}", "čè"},
        {"{\\rtf1\\ansi\\ansicpg932\\'82\\'a0\\'82\\'a2}", "あい"},
        {"{\\rtf1\\pc \\'f1\\'f2}", "±≥"},
        {"{\\rtf1\\mac \\'8e}", "é"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset161 G;}}\\f0\\'d9}", "Ω"},
        {"{\\rtf1\\ansi\\ansicpg99999 \\'e9}", "é"}, // unknown code page: 1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(readText(c.rtf), QString::fromUtf8(c.text));
    }
}

TEST(RtfReader, FootnoteMarksAreNumberedInOrder)
{
    struct Case {
        const char* body;
        const char* text;
    };
    // Only marks outside a footnote's own group are counted, and the footnote text never reaches
    // the output. \ftnstart9 makes the first mark 9, so the second is 10.
    const std::vector<Case> cases = {
        // The mark's group holds the footnote, whose own mark and text are not the script's.
        {"aaa{\\super \\chftn{\\*\\footnote \\pard {\\super \\chftn} note one}} bbb", "aaa1 bbb"},
        // As word processors write it: the footnote after the mark, unstarred.
        {"a{\\cs15\\super \\chftn}{\\footnote \\pard\\plain {\\super \\chftn} one}"
         " b{\\super \\chftn}{\\footnote {\\super \\chftn} two}"
         " c{\\super \\chftn{\\*\\footnote {\\super \\chftn} three}}",
         "a1 b2 c3"},
        {"\\ftnstart9 x{\\super \\chftn{\\*\\footnote n}}y{\\super \\chftn{\\*\\footnote n}}", "x9y10"},
        // The separator's "current footnote" word is no number.
        {"{\\*\\ftnsep\\chftnsep}t", "t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(bodyText(c.body), QString::fromUtf8(c.text));
    }
}

TEST(RtfReader, SymbolFontBulletsReadAsBullets)
{
    // f1 and f3 are symbol fonts by charset 2, and f2 is one by name alone. f4 is named Symbol
    // with no charset; its \falt group must not replace that name.
    const QByteArray fonts = "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}"
                             "{\\f2\\fnil OpenSymbol;}{\\f3\\fnil\\fcharset2 Wingdings;}{\\f4\\fnil Symbol{\\*\\falt x};}}";
    struct Case {
        const char* body;
        const char* text;
    };
    // U+F0B7 is 61623; U+F096 is -3946 + 65536. In the last row, 'a' and \'41 in the symbol font
    // become α and Α, then \'96 in Arial is an en dash again.
    const std::vector<Case> cases = {
        {"{\\pntext\\f1\\'b7\\tab}item", "•\titem"},
        {"{\\listtext\\pard\\plain \\f2 \\'96\\tab}item", "•\titem"},
        {"\\f3\\'b7\\f4\\'96\\f1 \xb7", "•••"},     // by charset, by name, as a raw byte
        {"\\f1\\u61623?\\f2\\u-3946?", "••"},          // as the symbol area of Unicode (U+F0B7, U+F096)
        {"\\f0\\'96\\'b7", "–·"},                   // in a text font the same bytes are text
        {"\\f1 a\\'41\\f0\\'96", "αΑ–"},                 // a symbol font's other bytes are its glyphs too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each body starts after \f0, so any symbol font is entered only by the row's own switch.
        EXPECT_EQ(readText("{\\rtf1\\ansi\\deff0" + fonts + "\\f0 " + c.body + "}"), QString::fromUtf8(c.text));
    }
}

// The decoders are kept between documents: a byte a code page leaves
// undefined must not change how later documents in that code page read.
TEST(RtfReader, AnUndefinedByteDoesNotSpoilLaterDocuments)
{
    const char* omega = "{\\rtf1\\ansi\\ansicpg1253 \\'d9}";
    EXPECT_EQ(readText(omega), QString::fromUtf8("Ω"));
    // Only the side effect matters: this read must not change the decoder reused by the next
    // document in code page 1253.
    readText("{\\rtf1\\ansi\\ansicpg1253 \\'ff}");
    EXPECT_EQ(readText(omega), QString::fromUtf8("Ω"));
}

TEST(RtfReader, WordPadStyleFile)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset238 Calibri;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\lang9\\f0\\fs22 "
        "Plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\strike struck\\strike0\\par\r\n"
        "\\pard\\qc\\cf1\\f1\\fs33 Centred red\\cf0\\par\r\n"
        "\\pard\\qr\\highlight2\\f2\\fs17 \\'c8\\'e1st\\highlight0\\par\r\n"
        "\\pard\\qj\\f0\\fs20 Justified\\par\r\n"
        "}\r\n";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    // \fs is in half-points, so \fs22 gives 11 pt and \fs33 gives 16.5 pt. \cf1 is red because the
    // colour table starts with an empty entry. In the first line, index 6 starts "bold", 11
    // "italic", 18 "under" and 24 "struck".
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("Plain bold italic under struck\nCentred red\nČást\nJustified"));
    ASSERT_EQ(doc.blockCount(), 4);

    const QTextCharFormat plain = formatAt(doc, 0);
    EXPECT_EQ(family(plain), "Arial");
    EXPECT_DOUBLE_EQ(plain.fontPointSize(), 11);
    EXPECT_EQ(plain.fontWeight(), QFont::Normal);
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(formatAt(doc, 6).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(doc, 11).fontItalic());
    EXPECT_TRUE(formatAt(doc, 18).fontUnderline());
    EXPECT_TRUE(formatAt(doc, 25).fontStrikeOut());
    EXPECT_FALSE(formatAt(doc, 24).fontUnderline());

    const QTextBlock b1 = doc.findBlockByNumber(1);
    const QTextCharFormat red = formatAt(doc, b1.position());
    EXPECT_EQ(family(red), "Times New Roman");
    EXPECT_DOUBLE_EQ(red.fontPointSize(), 16.5);
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(align(b1), Qt::AlignHCenter);

    const QTextBlock b2 = doc.findBlockByNumber(2);
    const QTextCharFormat hl = formatAt(doc, b2.position());
    EXPECT_EQ(family(hl), "Calibri");
    EXPECT_EQ(hl.background().color(), QColor(0, 0, 255));
    EXPECT_FALSE(hl.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(align(b2), Qt::AlignRight);
    EXPECT_EQ(align(doc.findBlockByNumber(3)), Qt::AlignJustify);
    EXPECT_EQ(align(doc.firstBlock()), Qt::AlignLeft);
    // \sl276\slmult1 is a multiple of 240 twips: 276 / 240 = 1.15, stored as a proportional height
    // of 115.
    EXPECT_EQ(doc.firstBlock().blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(doc.firstBlock().blockFormat().lineHeight(), 115);
}

TEST(RtfReader, OfficeSuiteStyleFile)
{
    const QByteArray rtf = R"({\rtf1\ansi\deff3\adeflang1025
{\fonttbl{\f0\froman\fprq2\fcharset0 Times New Roman;}{\f1\froman\fprq2\fcharset2 Symbol;}{\f3\fswiss\fprq2\fcharset0 Liberation Sans{\*\falt Arial};}{\f4\fnil\fprq2\fcharset0 DejaVu Sans;}}
{\colortbl;\red0\green0\blue0;\red0\green128\blue0;}
{\stylesheet{\s0\snext0\ql\widctlpar\hyphpar0\ltrpar\cf0\kerning1\dbch\af5\langfe2052\loch\f3\fs24\lang1033 Default Style;}
{\s15\sbasedon0\snext16\sb240\sa120\keepn\loch\f4\fs28 Heading;}}
{\*\generator LibreOffice/7.4}{\info{\author Someone}{\creatim\yr2024\mo1\dy2\hr3\min4}{\title Secret title}}{\*\userprops{\propname x}\proptype30{\staticval y}}
\deftab709
{\*\pgdsctbl
{\pgdsc0\pgdscuse451\pgwsxn11906\pghsxn16838\pgdscnxt0 Default Page Style;}}
\formshade{\*\pgdscno0}\paperh16838\paperw11906\sectd\sbknone\pgwsxn11906
{\*\ftnsep\chftnsep}\pgndec\pard\plain \s0\ql\widctlpar\hyphpar0\ltrpar\cf0\kerning1\dbch\af5\langfe2052\loch\f3\fs24\lang1033{\rtlch \ltrch\loch
Gr\u252\'fc\u223\'df \u8364\'80 caf\u233\'e9 }{\rtlch \ltrch\loch\cf2\b\fs28 green}
\par \pard\plain \s15\qc\sb240\sa120\keepn\loch\f4\fs28{\*\bkmkstart h1}{\rtlch \ltrch\loch
Heading }{\*\bkmkend h1}{\field{\*\fldinst HYPERLINK "http://x.example/" }{\fldrslt {\ul link}}}
\par \pard\plain \s0\ql\loch\f3\fs24 {\uc2 \u26085\'93\'fa\u26412\'96\'7b}{\*\annotation{\*\atnauthor A}{\*\atndate 0}\pard\plain comment text}end\par })";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("Grüß € café green\nHeading link\n日本end"));

    const QTextCharFormat first = formatAt(doc, 0);
    EXPECT_EQ(family(first), "Liberation Sans");
    EXPECT_DOUBLE_EQ(first.fontPointSize(), 12);
    // "Grüß € café green" puts 'g' at index 12. \fs28 gives 14 pt.
    const QTextCharFormat green = formatAt(doc, 12);
    EXPECT_EQ(green.foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(green.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(green.fontPointSize(), 14);

    const QTextBlock heading = doc.findBlockByNumber(1);
    EXPECT_EQ(align(heading), Qt::AlignHCenter);
    EXPECT_EQ(family(formatAt(doc, heading.position())), "DejaVu Sans");
    EXPECT_FALSE(formatAt(doc, heading.position()).fontUnderline());
    EXPECT_TRUE(formatAt(doc, heading.position() + 8).fontUnderline());
    EXPECT_EQ(align(doc.findBlockByNumber(2)), Qt::AlignLeft);
}

TEST(RtfReader, PicturesAndObjectsAreSkipped)
{
    // Hex picture data is skipped even across the empty group "{}" inside it. \shppict,
    // \nonshppict and \object groups (with their \result picture) are skipped too. "\\bin5 " skips
    // the five raw bytes "}}}{{", and the next "}" closes the picture group.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\n"
        "\\pard\\f0\\fs24 Before {\\pict\\pngblip\\picw10\\pich10 89504e47{}0d0a1a0a}after"
        "{\\*\\shppict{\\pict\\wmetafile8 0100}}{\\nonshppict{\\pict\\wmetafile8 0200}}"
        "{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0105}{\\result{\\pict\\emfblip 00}}}"
        " and{\\pict\\bin5 }}}{{} done\\par\n"
        "a\\bin3 x}yb\\par}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    EXPECT_EQ(rawText(doc), "Before after and done\nab");
    // Index 8 is the 'f' in "after", right after a skipped picture; it still has the Arial font
    // and \fs24, which is 12 pt.
    EXPECT_EQ(family(formatAt(doc, 8)), "Arial");
    EXPECT_DOUBLE_EQ(formatAt(doc, 8).fontPointSize(), 12);
}

TEST(RtfReader, ColourTable)
{
    // Entry 0 is empty (automatic), 1 is red and 2 is black. The letters a to i sit at indexes 0
    // to 8. \cf99 and \cf-3 fall outside the table and read as automatic. \plain clears the
    // background set by \cb2.
    const QByteArray rtf = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;}"
                           "\\cf1 a\\cf0 b\\highlight1 c\\highlight0 d\\cb2 e\\cf2 f\\cf99 g\\cf-3 h\\plain i}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    auto fg = [&](int pos) {
        const QTextCharFormat f = formatAt(doc, pos);
        return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString("auto");
    };
    auto bg = [&](int pos) {
        const QTextCharFormat f = formatAt(doc, pos);
        return f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().name() : QString("none");
    };
    EXPECT_EQ(fg(0), "#ff0000");
    EXPECT_EQ(fg(1), "auto");
    EXPECT_EQ(bg(2), "#ff0000");
    EXPECT_EQ(bg(3), "none");
    EXPECT_EQ(bg(4), "#000000");
    EXPECT_EQ(fg(5), "#000000"); // black is a colour, not "automatic"
    EXPECT_EQ(fg(6), "auto");
    EXPECT_EQ(fg(7), "auto");
    EXPECT_EQ(fg(8), "auto");
    EXPECT_EQ(bg(8), "none");

    // Without the leading empty entry, index 0 is a real colour.
    QTextDocument other;
    // Here index 0 is the blue entry, so \cf0 sets an explicit blue foreground.
    ASSERT_TRUE(readRtf("{\\rtf1{\\colortbl\\red0\\green0\\blue255;}\\cf0 a}", other).ok);
    EXPECT_EQ(formatAt(other, 0).foreground().color(), QColor(0, 0, 255));
}

TEST(RtfReader, CharacterStateFollowsGroupsPlainAndDefaults)
{
    const QByteArray rtf = "{\\rtf1\\deff1{\\fonttbl{\\f0 Zero;}{\\f1 One;}}"
                           "a{\\b\\i\\ul\\strike\\f0\\fs40 b}c\\b\\f0\\fs40 d\\plain e\\fs0 f\\fs99999 g}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    EXPECT_EQ(family(formatAt(doc, 0)), "One");
    EXPECT_DOUBLE_EQ(formatAt(doc, 0).fontPointSize(), 12); // RTF's default size
    EXPECT_EQ(formatAt(doc, 1).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(doc, 1).fontStrikeOut());
    EXPECT_EQ(family(formatAt(doc, 1)), "Zero");
    EXPECT_EQ(formatAt(doc, 2).fontWeight(), QFont::Normal);
    EXPECT_EQ(family(formatAt(doc, 2)), "One");
    EXPECT_EQ(formatAt(doc, 3).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, 4).fontWeight(), QFont::Normal); // \plain
    EXPECT_EQ(family(formatAt(doc, 4)), "One");
    EXPECT_DOUBLE_EQ(formatAt(doc, 4).fontPointSize(), 12);
    EXPECT_DOUBLE_EQ(formatAt(doc, 5).fontPointSize(), 12);  // \fs0 ignored
    EXPECT_DOUBLE_EQ(formatAt(doc, 6).fontPointSize(), 1638); // clamped

    QTextDocument bare;
    ASSERT_TRUE(readRtf("{\\rtf1 x}", bare).ok);
    EXPECT_TRUE(family(formatAt(bare, 0)).isEmpty()); // no font table: the document's font
}

TEST(RtfReader, ManyFontsEachKeepTheirFamilyForLayoutAndLaterEdits)
{
    // Three hundred numbered entries followed by 600 switches. Since 7 and 300 share no factor, (i
    // * 7) % 300 visits every font; for example, character 25 uses font 175.
    QByteArray rtf = "{\\rtf1{\\fonttbl";
    for (int f = 0; f < 300; ++f)
        rtf += "{\\f" + QByteArray::number(f) + " Font " + QByteArray::number(f) + ";}";
    rtf += "}";
    // The space after each \fN ends the control word, so every x is one character and character i
    // sits at position i.
    for (int i = 0; i < 600; ++i)
        rtf += "\\f" + QByteArray::number((i * 7) % 300) + " x";
    rtf += "}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    for (int i = 0; i < 600; ++i) {
        const QString want = QStringLiteral("Font %1").arg((i * 7) % 300);
        const QTextCharFormat f = formatAt(doc, i);
        ASSERT_EQ(family(f), want) << i;
        // Both the stored family and QFont::families are checked, so the name must also reach the
        // font used for layout.
        ASSERT_EQ(f.font().families(), QStringList{want}) << "the family reaches the laid-out font, at " << i;
    }
    // A family set later by the editor replaces the read one.
    QTextCursor c(&doc);
    // The selection covers characters 10 to 19. Position 15 must take the merged Arial, while 25
    // keeps its read family.
    c.setPosition(10);
    c.setPosition(20, QTextCursor::KeepAnchor);
    QTextCharFormat arial;
    arial.setFontFamilies({QStringLiteral("Arial")});
    c.mergeCharFormat(arial);
    EXPECT_EQ(formatAt(doc, 15).font().families(), QStringList{"Arial"});
    EXPECT_EQ(family(formatAt(doc, 15)), "Arial");
    EXPECT_EQ(family(formatAt(doc, 25)), QStringLiteral("Font %1").arg((25 * 7) % 300));
}

// Font numbers as files write them: in order, out of order, far apart,
// negative, redefined. Each switch finds its own font's family and code page.
TEST(RtfReader, FontsAreFoundByNumberHoweverTheyAreNumbered)
{
    // \f300 comes before 0 to 299. The later \f7 entry replaces the first, and 302 and 999999 are
    // absent, so they get an empty family. The \'e0 under charset 204 gives the Cyrillic а in the
    // expected text.
    QByteArray table = "{\\fonttbl{\\f300 F300;}";
    for (int f = 0; f < 300; ++f)
        table += "{\\f" + QByteArray::number(f) + " F" + QByteArray::number(f) + ";}";
    table += "{\\f301 F301;}{\\f2147483647 Max;}{\\f-3 Negative;}{\\f1000000 Far;}"
             "{\\f7 Seven again;}{\\f5000\\fcharset204 Cyrillic;}{\\f6000\\fcharset2 Symbol;}{\\f299 Last;}}";
    struct Case {
        const char* font;
        const char* family; // empty: not in the table, the document's font
        const char* text;
    };
    const std::vector<Case> cases = {
        {"0", "F0", "a"},          {"299", "Last", "a"},       {"300", "F300", "a"},
        {"301", "F301", "a"},      {"2147483647", "Max", "a"}, {"-3", "Negative", "a"},
        {"1000000", "Far", "a"},   {"7", "Seven again", "a"},  {"302", "", "a"},
        {"999999", "", "a"},       {"5000", "Cyrillic", "\\'e0"},
        {"6000", "Cyrillic", "\\'b7"}, // Symbol's bullet, in the font of the text before it
    };
    QByteArray body;
    for (const Case& c : cases)
        body += QByteArray("\\f") + c.font + " " + c.text;
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1\\ansi" + table + body + "}", doc).ok);
    // Ten Latin a's, then the Cyrillic а, then the bullet. The bullet keeps the preceding text's
    // family "Cyrillic" instead of Symbol.
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("aaaaaaaaaaа•"));
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        SCOPED_TRACE(cases[i].font);
        EXPECT_EQ(family(formatAt(doc, i)), QString::fromUtf8(cases[i].family));
    }
}

// A second font or colour table replaces the first: the same reader state
// then means another format, also where that state was used just before.
TEST(RtfReader, ALaterTableChangesWhatTheSameStateMeans)
{
    QTextDocument doc;
    // \pard\qc changes only the paragraph. So 'c' at index 4 still has \f0 and \cf1, now meaning
    // Second and blue. 'y' has \cf0 (automatic), and 'x' has \f1, which is in no table.
    ASSERT_TRUE(readRtf("{\\rtf1{\\fonttbl{\\f0 First;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\cf1 a\\par\\pard\\qc b\\par"
                        "{\\fonttbl{\\f0 Second;}}{\\colortbl;\\red0\\green0\\blue255;}c\\cf0 y\\f1 x\\par}",
                        doc)
                    .ok);
    ASSERT_EQ(doc.toPlainText(), "a\nb\ncyx");
    EXPECT_EQ(family(formatAt(doc, 0)), "First");
    EXPECT_EQ(formatAt(doc, 0).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(family(formatAt(doc, 4)), "Second");
    EXPECT_EQ(formatAt(doc, 4).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(family(formatAt(doc, 5)), "Second");
    EXPECT_FALSE(formatAt(doc, 5).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_TRUE(family(formatAt(doc, 6)).isEmpty());
}

// A control word is matched whole: a prefix or an extension of a known word
// is an unknown word and is skipped.
TEST(RtfReader, ControlWordsMatchWhole)
{
    struct Case {
        const char* body;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"a\\pa b\\parx c\\par d", "abc\nd"},
        {"a\\tabx b\\ta c\\tab d", "abc\td"},
        {"\\bulletx a\\bulle b\\bullet c", "ab•c"},
        {"\\emdas a\\emdashes b\\emdash c", "ab—c"},
        {"a\\lin b\\line c", "ab\u2028c"},
        {"\\uc0\\u233x\\ux99 y", "éxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(bodyText(c.body), QString::fromUtf8(c.text));
    }
}

// Thousands of paragraphs whose formats change in every way the reader
// batches: each paragraph keeps its own text, alignment, spacing and runs,
// and an empty paragraph keeps its mark's size.
TEST(RtfReader, ManyParagraphsKeepTheirOwnFormats)
{
    const int n = 3000;
    const char* aligns[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    const Qt::Alignment qtAligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int f = 0; f < 7; ++f)
        rtf += "{\\f" + QByteArray::number(f) + " Font" + QByteArray::number(f) + ";}";
    rtf += "}{\\colortbl;\\red255\\green0\\blue0;}";
    auto empty = [](int i) { return i % 11 == 5; };
    for (int i = 0; i < n; ++i) {
        // Alignment changes every few paragraphs, so runs of equal paragraphs
        // alternate with changes.
        rtf += "\\pard" + QByteArray(aligns[(i / 3) % 4]);
        if (i % 5 == 0)
            rtf += "\\sl" + QByteArray::number(240 + 15 * (i % 4));
        if (empty(i)) {
            // Paragraphs with i % 11 == 5 are empty and only set a size. For i = 5, \fs30 must be
            // kept as 15 pt on the empty block.
            rtf += "\\plain\\fs" + QByteArray::number(20 + 2 * (i % 9)) + "\\par\n";
            continue;
        }
        rtf += "\\plain\\f" + QByteArray::number(i % 7);
        if (i % 3 == 0)
            rtf += "{\\b\\cf1 cue" + QByteArray::number(i) + "} ";
        else
            rtf += " ";
        rtf += "line " + QByteArray::number(i) + "\\par\n";
    }
    rtf += "}";

    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    ASSERT_EQ(doc.blockCount(), n);
    int i = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(align(b), qtAligns[(i / 3) % 4]);
        const QTextBlockFormat bf = b.blockFormat();
        if (i % 5 == 0) {
            EXPECT_EQ(bf.lineHeightType(), QTextBlockFormat::MinimumHeight);
            EXPECT_DOUBLE_EQ(bf.lineHeight(), (240 + 15 * (i % 4)) / 15.0);
        } else {
            // \pard must drop the previous paragraph's spacing. A block without \sl may carry no
            // line-height type, or at most single height.
            EXPECT_FALSE(bf.hasProperty(QTextFormat::LineHeightType) && bf.lineHeightType() != QTextBlockFormat::SingleHeight);
        }
        if (empty(i)) {
            EXPECT_TRUE(b.text().isEmpty());
            EXPECT_DOUBLE_EQ(b.charFormat().fontPointSize(), (20 + 2 * (i % 9)) / 2.0);
            continue;
        }
        const QString line = QStringLiteral("line %1").arg(i);
        const QString font = QStringLiteral("Font%1").arg(i % 7);
        if (i % 3 == 0) {
            const QString cue = QStringLiteral("cue%1").arg(i);
            ASSERT_EQ(b.text(), cue + " " + line);
            const QTextCharFormat c = formatAt(doc, b.position());
            EXPECT_EQ(c.fontWeight(), QFont::Bold);
            EXPECT_EQ(c.foreground().color(), QColor(255, 0, 0));
            EXPECT_EQ(family(c), font);
            // Index cue.size() is the space after the cue group. It must be back to normal weight
            // with no foreground, but keep the paragraph's font.
            const QTextCharFormat rest = formatAt(doc, b.position() + cue.size());
            EXPECT_EQ(rest.fontWeight(), QFont::Normal);
            EXPECT_FALSE(rest.hasProperty(QTextFormat::ForegroundBrush));
            EXPECT_EQ(family(rest), font);
        } else {
            ASSERT_EQ(b.text(), line);
            const QTextCharFormat c = formatAt(doc, b.position());
            EXPECT_EQ(c.fontWeight(), QFont::Normal);
            EXPECT_EQ(family(c), font);
        }
    }
}

TEST(RtfReader, LongRunsReadWholeAndWriteTheSameBytes)
{
    // Runs far longer than the reader's insertion buffer, with astral
    // characters at every offset, in one format and across paragraphs.
    QString text;
    // Words are added until the text passes 70000 UTF-16 units. Every third word adds an emoji,
    // which takes two units, so surrogate pairs land at changing offsets. Word 0 and every 997th
    // word end with a paragraph separator, which insertText turns into a new block.
    for (int i = 0; text.size() < 70000; ++i) {
        text += QStringLiteral("word %1 ").arg(i);
        if (i % 3 == 0)
            text += QString::fromUcs4(U"\U0001F600");
        if (i % 997 == 0)
            text += QChar::ParagraphSeparator;
    }
    QTextDocument source;
    QTextCursor(&source).insertText(text);
    const QByteArray rtf = writeRtf(source);
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    EXPECT_EQ(doc.toPlainText(), source.toPlainText());
    // Writing the read document must reproduce the first output byte for byte.
    EXPECT_EQ(writeRtf(doc), rtf);
}

TEST(RtfReader, ParagraphFormats)
{
    // "b\\pard\\par" resets alignment before b's mark, so b is left-aligned. \sl-240 is an exact
    // height of 240 / 15 = 16 px. The \qj inside "{\\qj e\\par}" ends with its group, so f is
    // left-aligned again. The six blocks are a to f.
    const QByteArray rtf = "{\\rtf1\\qc a\\par b\\pard\\par\\qr\\sl360\\slmult0 c\\par\\sl-240 d\\par"
                           "\\pard{\\qj e\\par}f}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    ASSERT_EQ(doc.blockCount(), 6);
    EXPECT_EQ(align(doc.findBlockByNumber(0)), Qt::AlignHCenter);
    EXPECT_EQ(align(doc.findBlockByNumber(1)), Qt::AlignLeft); // \pard before its \par
    const QTextBlockFormat c = doc.findBlockByNumber(2).blockFormat();
    EXPECT_EQ(align(doc.findBlockByNumber(2)), Qt::AlignRight);
    EXPECT_EQ(c.lineHeightType(), QTextBlockFormat::MinimumHeight);
    EXPECT_DOUBLE_EQ(c.lineHeight(), 24); // 360 twips at 15 per pixel
    EXPECT_EQ(doc.findBlockByNumber(3).blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(doc.findBlockByNumber(3).blockFormat().lineHeight(), 16);
    EXPECT_EQ(align(doc.findBlockByNumber(4)), Qt::AlignJustify);
    EXPECT_EQ(align(doc.findBlockByNumber(5)), Qt::AlignLeft);
}

// The last \par of a document is its final paragraph mark.
TEST(RtfReader, FinalParAddsNoParagraph)
{
    struct Case {
        const char* body;
        const char* text;
        int blocks;
    };
    // The last \par ends the final block rather than opening a new one. So "a\\par\\par" gives
    // "a\n" in 2 blocks. An empty body still leaves the one block every QTextDocument has.
    // Trailing control words, line ends or empty groups change nothing.
    const std::vector<Case> cases = {
        {"a\\par", "a", 1},        {"a\\par\\par", "a\n", 2}, {"a\\par b", "a\nb", 2},
        {"", "", 1},               {"\\par", "", 1},          {"\\par\\par", "\n", 2},
        {"a\\par \\b\r\n", "a", 1}, {"a\\par{}", "a", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        QTextDocument doc;
        ASSERT_TRUE(readRtf(QByteArray("{\\rtf1 ") + c.body + "}", doc).ok);
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.text));
        EXPECT_EQ(doc.blockCount(), c.blocks);
    }
}

TEST(RtfReader, EmptyParagraphKeepsItsMarkSize)
{
    QTextDocument doc;
    // \fs144 is 72 pt and must stay on the empty middle block's character format. The next \qc
    // applies to b's paragraph alone.
    ASSERT_TRUE(readRtf("{\\rtf1\\fs20 a\\par\\fs144\\par\\qc\\fs40 b\\par}", doc).ok);
    ASSERT_EQ(doc.blockCount(), 3);
    EXPECT_DOUBLE_EQ(doc.findBlockByNumber(1).charFormat().fontPointSize(), 72);
    EXPECT_EQ(align(doc.findBlockByNumber(2)), Qt::AlignHCenter);
}

TEST(RtfReader, ReadingReplacesTheWholeDocument)
{
    QTextDocument doc;
    doc.setPlainText("old\nstuff");
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // The centred format set here must not survive the read.
    c.setBlockFormat(centred);
    ASSERT_TRUE(readRtf("{\\rtf1 new}", doc).ok);
    EXPECT_EQ(doc.toPlainText(), "new");
    EXPECT_EQ(align(doc.firstBlock()), Qt::AlignLeft);
}

TEST(RtfReader, InsertAtCursorReplacesTheSelection)
{
    struct Case {
        int anchor, position;
        const char* body;
        const char* text;
        int caret;
    };
    // Unlike readRtf, a pasted trailing \par is kept as a break. So "a\\par" at position 2 gives
    // "XYa\nZ", with the caret after the break at 4. Inserting an empty body over 0 to 3 deletes
    // the selection.
    const std::vector<Case> cases = {
        {2, 2, "a\\par b", "XYa\nbZ", 5},
        {2, 2, "a\\par", "XYa\nZ", 4}, // a copied paragraph mark is pasted
        {1, 2, "q", "XqZ", 2},
        {0, 3, "", "", 0},
        {3, 3, "\\par\\par", "XYZ\n\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        QTextDocument doc;
        doc.setPlainText("XYZ");
        QTextCursor cur(&doc);
        cur.setPosition(c.anchor);
        cur.setPosition(c.position, QTextCursor::KeepAnchor);
        ASSERT_TRUE(insertRtf(QByteArray("{\\rtf1 ") + c.body + "}", cur).ok);
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.text));
        EXPECT_EQ(cur.position(), c.caret);
    }
}

TEST(RtfReader, InsertedParagraphFormatsApplyToTheParagraphsTheyEnd)
{
    QTextDocument doc;
    doc.setPlainText("XYZ");
    QTextCursor cur(&doc);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cur.setBlockFormat(right);
    cur.setPosition(2);
    // The cursor sits inside "XYZ". "XYa" ends with a pasted \par and takes \qc, and b takes \qj.
    // The pasted text c joins "Z", whose block ends with the old mark, so it stays right-aligned.
    ASSERT_TRUE(insertRtf("{\\rtf1\\qc a\\par\\pard\\qj b\\par c}", cur).ok);
    EXPECT_EQ(doc.toPlainText(), "XYa\nb\ncZ");
    EXPECT_EQ(align(doc.findBlockByNumber(0)), Qt::AlignHCenter);
    EXPECT_EQ(align(doc.findBlockByNumber(1)), Qt::AlignJustify);
    EXPECT_EQ(align(doc.findBlockByNumber(2)), Qt::AlignRight); // ends with the old mark

    // With nothing after the cursor the last paragraph is the paste's alone
    // and keeps its own format; a single paragraph still joins the line.
    cur.movePosition(QTextCursor::End);
    // A single pasted paragraph only joins the current line, so block 2 keeps its right alignment.
    ASSERT_TRUE(insertRtf("{\\rtf1\\qc d}", cur).ok);
    EXPECT_EQ(align(doc.findBlockByNumber(2)), Qt::AlignRight);
    // e joins "cZd", and its \par now ends block 2, which takes \qc. f opens the last block, and
    // nothing follows the cursor there, so f keeps its own \qj.
    ASSERT_TRUE(insertRtf("{\\rtf1\\qc e\\par\\pard\\qj f}", cur).ok);
    EXPECT_EQ(doc.toPlainText(), "XYa\nb\ncZde\nf");
    EXPECT_EQ(align(doc.findBlockByNumber(2)), Qt::AlignHCenter);
    EXPECT_EQ(align(doc.findBlockByNumber(3)), Qt::AlignJustify);
}

TEST(RtfReader, WrittenRangePastesBack)
{
    DocBuilder b;
    QTextCharFormat bold = DocBuilder::fmt("Times New Roman", 14);
    bold.setFontWeight(QFont::Bold);
    b.para().text("one ", DocBuilder::fmt("Arial", 10)).text("two", bold);
    b.para(Qt::AlignHCenter).text("three", DocBuilder::fmt("Arial", 10));
    // The source text is "one two\nthree", so positions 4 to 8 cover "two", the mark and "t".
    const QByteArray copied = write(b.doc, 4, 9); // "two" + mark + "t"

    QTextDocument target;
    target.setPlainText("[]");
    QTextCursor cur(&target);
    cur.setPosition(1);
    ASSERT_TRUE(insertRtf(copied, cur).ok);
    // In "[two\nt]", index 1 is the bold 't' and index 5 is the Arial 't' from the second
    // paragraph.
    EXPECT_EQ(target.toPlainText(), "[two\nt]");
    EXPECT_EQ(formatAt(target, 1).fontWeight(), QFont::Bold);
    EXPECT_EQ(family(formatAt(target, 1)), "Times New Roman");
    EXPECT_EQ(family(formatAt(target, 5)), "Arial");
}

TEST(RtfReader, HostileInputReadsWithoutCrash)
{
    // Inputs include 200000 nested groups; \bin counts that are huge, negative or run past the
    // end; numbers too large for an int; colour and font indexes far out of range; files cut off
    // mid-escape or mid-table; surplus closing braces; and a lone surrogate. The explicit length
    // 17 keeps the NUL byte, and the bytes after it, in the input.
    std::vector<QByteArray> inputs = {
        "{\\rtf1 " + QByteArray(200000, '{') + "deep" + QByteArray(200000, '}') + "}",
        "{\\rtf1 a\\bin2147483647 xyz}",
        "{\\rtf1 a\\bin-5 b}",
        "{\\rtf1 \\fs99999999999999999999 a\\f-2147483648 b\\u99999999999 c\\uc99999999 \\u65 abc}",
        "{\\rtf1 \\cf2147483647\\highlight-2147483647 x}",
        "{\\rtf1 {\\fonttbl{\\f2147483647\\fcharset2147483647 A;}}\\f2147483647 x}",
        "{\\rtf1 \\'",
        "{\\rtf1 \\",
        "{\\rtf1 {\\*",
        "{\\rtf1 {\\fonttbl{\\f0 unterminated",
        "{\\rtf1 {\\colortbl\\red999\\green-5\\blue;;;",
        "{\\rtf1 abc",
        "{\\rtf1 " + QByteArray(100000, '}'),
        QByteArray("{\\rtf1 a\0b\x01\x7f\xff\xfe c}", 17),
        "{\\rtf1\\ansicpg932 \\'82}",
        "{\\rtf1\\uc0\\u55357}",
        "{\\rtf1 " + QByteArray(5000, 'x').replace("x", "\\aVeryLongControlWordThatGoesOnAndOnAndOnForeverxyz") + "}",
    };
    for (const QByteArray& in : inputs) {
        SCOPED_TRACE(in.left(60).constData());
        QTextDocument doc;
        // Each input must read as ok. Then writing it, reading that output and writing again must
        // give the same bytes.
        EXPECT_TRUE(readRtf(in, doc).ok);
        QTextDocument again;
        EXPECT_TRUE(readRtf(write(doc), again).ok);
        EXPECT_EQ(write(again), write(doc));
    }
    QTextDocument doc;
    // Text inside 100000 nested groups and text after they all close must both be kept.
    ASSERT_TRUE(readRtf("{\\rtf1 " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "kept}", doc).ok);
    EXPECT_EQ(doc.toPlainText(), "deepkept");
}

TEST(RtfReader, EveryPrefixOfAFileReads)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                           "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\qc\\cf1\\b\\f0\\fs24 "
                           "x\\'e9\\u8212?{\\*\\x y}{\\pict\\bin2 }}}\\tab\\par\r\n}\r\n";
    for (int n = 0; n <= rtf.size(); ++n) {
        QTextDocument doc;
        readRtf(rtf.left(n), doc);
    }
    SUCCEED();
}

} // namespace
