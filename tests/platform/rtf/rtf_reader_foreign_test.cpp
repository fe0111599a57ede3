// Constructs that other programs write and the reader once misread: each
// table holds a minimal file per cause. Every case is also written and read
// again, which must give the same text and the same bytes.
#include "rtf_test_util.h"

#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <vector>

using namespace rtftest;
using platform::rtf::readRtf;
using platform::rtf::writeRtf;

namespace {

QString rawText(const QTextDocument& doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join('\n');
}

struct Case {
    QByteArray rtf;
    const char* text; // UTF-8; paragraphs joined by '\n'
};

void expectTexts(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf.left(200).constData());
        QTextDocument doc;
        ASSERT_TRUE(readRtf(c.rtf, doc).ok);
        EXPECT_EQ(rawText(doc), QString::fromUtf8(c.text));
        const QByteArray once = writeRtf(doc);
        QTextDocument again;
        ASSERT_TRUE(readRtf(once, again).ok);
        EXPECT_EQ(rawText(again), rawText(doc));
        EXPECT_EQ(writeRtf(again), once);
    }
}

QByteArray nested(int depth, const QByteArray& inner)
{
    return QByteArray(depth, '{') + inner + QByteArray(depth, '}');
}

TEST(RtfForeignFiles, StarMarksADestinationOnlyAtTheStartOfAGroup)
{
    expectTexts({
        {"{\\rtf1\\ansi {\\b\\*\\cs7 quick brown} fox\\par}", "quick brown fox"},
        {"{\\rtf1 {\\b\\*\\unknownword kept}x}", "keptx"},
        {"{\\rtf1 {{\\*\\hidden a}b\\*\\cs2 c}d}", "bcd"}, // after a group inside, not at the start
        {"{\\rtf1 a\\*\\b c}", "ac"},
        // At the start it still hides what it marks, line ends before it included.
        {"{\\rtf1 {\\*\\cs7 hidden}shown}", "shown"},
        {"{\\rtf1 {\r\n\\*\\unknownword hidden}x}", "x"},
        {"{\\rtf1 {\\*\\*\\unknownword hidden}x}", "x"},
        // A destination known to hold no text is skipped wherever it stands.
        {"{\\rtf1 {\\b\\*\\fldinst HYPERLINK \"x\"}x}", "x"},
    });
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1\\ansi {\\b\\*\\cs7 quick brown} fox\\par}", doc).ok);
    EXPECT_EQ(formatAt(doc, 0).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, 12).fontWeight(), QFont::Normal);
}

TEST(RtfForeignFiles, GroupsDeeperThanTheLimitKeepTheirText)
{
    expectTexts({
        {"{\\rtf1\\ansi " + nested(600, "deep text") + " after\\par}", "deep text after"},
        // A message's HTML kept in RTF nests thousands deep around its text.
        {"{\\rtf1\\ansi " + nested(2714, "{\\*\\htmltag84 <p>}text{\\*\\htmltag92 </p>}\\par more") + "}",
         "text\nmore"},
        {"{\\rtf1 " + nested(700, "a{b{c}d}e") + nested(3, "f") + "}", "abcdef"},
        // Tables in such depths are not read, and the text after them stays text.
        {"{\\rtf1{\\fonttbl{\\f0 Shown;}}\\f0 " + nested(600, "{\\fonttbl{\\f0 Hidden;}}x") + "y}", "xy"},
        {"{\\rtf1 " + nested(600, "{\\colortbl;\\red255\\green0\\blue0;}c") + "d}", "cd"},
        // Their skipped destinations still close where they end.
        {"{\\rtf1 " + nested(600, "{\\*\\x {\\y}}a{\\pict 00}b{\\nonesttables c}") + "e}", "abe"},
    });

    // Formatting inside the flat groups lasts to the end of the group at the
    // limit, no further.
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1{\\fonttbl{\\f0 Shown;}}\\f0 " + nested(600, "a{\\b b}") + "c}", doc).ok);
    ASSERT_EQ(doc.toPlainText(), "abc");
    EXPECT_EQ(formatAt(doc, 1).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, 2).fontWeight(), QFont::Normal);
    EXPECT_EQ(family(formatAt(doc, 2)), "Shown");
}

// An equation field keeps its text in the instruction; files that convert
// ruby or overstrike to one leave the field's result empty.
QByteArray eqField(const QByteArray& instruction, const QByteArray& result = "{}")
{
    return "{\\field{\\*\\fldinst {" + instruction + "}}{\\fldrslt " + result + "}}";
}

TEST(RtfForeignFiles, EquationFieldsWithAnEmptyResultShowTheirBaseText)
{
    const QByteArray ruby = "EQ \\\\* jc2 \\\\* \"Font:DejaVu Sans\" \\\\* hps11 \\\\o\\\\ad(\\\\s\\\\up 10("
                            "\\u12392\\'3f\\u12358\\'3f\\u12365\\'3f\\u12423\\'3f\\u12358\\'3f),\\u26481\\'3f\\u20140\\'3f)";
    expectTexts({
        // Ruby as an office suite writes it: the base, not its reading.
        {"{\\rtf1\\ansi Before {\\dbch " + eqField(ruby) + "} after\\par}", "Before 東京 after"},
        {"{\\rtf1 " + eqField("EQ \\\\o\\\\ac(\\\\s\\\\up 9(reading),base)") + "}", "base"},
        {"{\\rtf1 " + eqField("eq \\\\o\\\\ar(base,\\\\s\\\\up9(reading))") + "}", "base"},
        // Overstrike: its characters, one after another.
        {"{\\rtf1 " + eqField("EQ \\\\o(a,b)") + "}", "ab"},
        {"{\\rtf1 " + eqField("EQ \\\\o(\\\\s\\\\up2(x),\\\\s\\\\do2(y))") + "}", "xy"},
        // Raised and lowered text stays in line; other commands show their parts.
        {"{\\rtf1 " + eqField("EQ x\\\\s\\\\up8(2)\\\\s\\\\do4(i)") + "}", "x2i"},
        {"{\\rtf1 " + eqField("EQ \\\\f(1,2) \\\\b \\\\bc\\\\\\{ (x) \\\\b(y) \\\\r(3,z)") + "}", "1/2 {x} (y) 3\u221Az"},
        // Escaped commas, parentheses and backslashes are the base's own.
        {"{\\rtf1 " + eqField("EQ \\\\o\\\\ad(\\\\s\\\\up 10(r),a\\\\,b\\\\(c\\\\)\\\\\\\\d)") + "}", "a,b(c)\\d"},
        // Unescaped, as one office suite writes a base holding them.
        {"{\\rtf1 " + eqField("EQ \\\\o(\\\\s\\\\up 10(a,b(c)),x,y(z))") + "}", "x,y(z)"},
        // An instruction split over groups, in another code page, with \u
        // fallbacks that are not text.
        {"{\\rtf1 {\\field{\\*\\fldinst {EQ \\\\o\\\\ad(\\\\s\\\\up 9(}{r),}{base)}}{\\fldrslt }}}", "base"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 A;}{\\f1\\fcharset128 MS Mincho;}}\\f0 "
         "{\\field{\\*\\fldinst {\\f1 EQ \\\\o\\\\ad(\\\\s\\\\up 9(\\'82\\'c6\\'82\\'a4),\\'93\\'8c\\'8b\\'9e)}}{\\fldrslt }}}",
         "東京"},
        {"{\\rtf1\\uc2 " + eqField("EQ \\\\o(\\u26481xx\\u20140\\'3f\\'3f)") + "}", "東京"},
        // Inside another field's result, as a hyperlink around a ruby.
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt {" + eqField("EQ \\\\o(a,b)") + "}}}}", "ab"},
        // A result that holds text is what shows, as for every other field.
        {"{\\rtf1 " + eqField("EQ \\\\o(a,b)", "{shown}") + "}", "shown"},
        {"{\\rtf1 " + eqField("EQ \\\\o(a,b)", "\\par") + "x}", "\nx"},
        {"{\\rtf1 " + eqField("HYPERLINK \"http://example.com\"") + "x}", "x"},
        {"{\\rtf1 " + eqField("SEQUENCE \\\\o(a,b)") + "x}", "x"},
        {"{\\rtf1 {\\*\\fldinst EQ \\\\o(a,b)}x}", "x"}, // no field around it
    });

    // The base keeps the formats its instruction gives it.
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1{\\fonttbl{\\f0 Outer;}{\\f1 Base;}}\\f0 a{\\field{\\*\\fldinst "
                        "{EQ \\\\o\\\\ad(\\\\s\\\\up 9(r),}{\\f1\\b\\fs40 b}{c)}}{\\fldrslt }}d}",
                        doc)
                    .ok);
    ASSERT_EQ(doc.toPlainText(), "abcd");
    EXPECT_EQ(family(formatAt(doc, 0)), "Outer");
    EXPECT_EQ(family(formatAt(doc, 1)), "Base");
    EXPECT_EQ(formatAt(doc, 1).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, 1).fontPointSize(), 20);
    EXPECT_EQ(formatAt(doc, 2).fontWeight(), QFont::Normal);
    EXPECT_EQ(family(formatAt(doc, 3)), "Outer");
}

// An office suite's file converted from a Word document with ruby: each
// base where the ruby stood, the suite's unescaped base whole.
TEST(RtfForeignFiles, RubyFileReadsAsItsBaseText)
{
    QFile f(QStringLiteral(ORVELLO_SOURCE_DIR "/tests/platform/rtf/corpus/ruby-eq-fields.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    expectTexts({{rtf, "Before 東京 after\nx,y(z)\\w\n東京 =/ shown"}});
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    const int base = doc.toPlainText().lastIndexOf(u'東');
    EXPECT_EQ(family(formatAt(doc, base)), "MS Mincho");
    EXPECT_EQ(formatAt(doc, base).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, base).foreground().color(), QColor(255, 0, 0));
}

TEST(RtfForeignFiles, HostileEquationFieldsStayBounded)
{
    QByteArray deep = "EQ ";
    for (int i = 0; i < 20; ++i)
        deep += "\\\\s\\\\up2(";
    deep += "x" + QByteArray(20, ')');
    expectTexts({
        {"{\\rtf1 " + eqField(deep) + "}", "x"},
        // Beyond the nesting limit a command shows nothing, and the text after it stays.
        {"{\\rtf1 " + eqField("EQ " + QByteArray(100000, 'x').replace("x", "\\\\o(") + "a") + "b}", "b"},
        // A longer instruction is cut where it passes 65,536 characters.
        {"{\\rtf1 " + eqField("EQ \\\\o(" + QByteArray(100000, 'x').replace("x", "\\\\(") + ")") + "b}",
         QString((65536 - 6) / 2, '(').append("b").toUtf8().constData()},
        {"{\\rtf1 " + eqField("EQ \\\\o\\\\ad(\\\\s\\\\up 10(\\u55357?),\\u55357?)") + "x}", "\uFFFDx"},
        {"{\\rtf1 " + eqField("EQ \\\\o(a") + "x}", "ax"},
        {"{\\rtf1 " + eqField("EQ \\\\b \\\\lc\\\\") + "x}", "x"},
        {"{\\rtf1 " + eqField("EQ \\\\* \"unterminated") + "x}", "x"},
        {"{\\rtf1 " + eqField("EQ \\\\") + "x}", "x"},
    });
    // Fields nested in each other's results, far past the fields kept: the
    // deepest kept shows its base, as the deepest of all would.
    QTextDocument doc;
    QByteArray fields;
    for (int i = 0; i < 3000; ++i)
        fields += "{\\field{\\*\\fldinst EQ \\\\o(a)}{\\fldrslt ";
    fields += QByteArray(6000, '}');
    ASSERT_TRUE(readRtf("{\\rtf1 " + fields + "b}", doc).ok);
    EXPECT_EQ(doc.toPlainText(), "ab");
}

TEST(RtfForeignFiles, FontCharacterSetsAndCodePages)
{
    expectTexts({
        // \fcharset0 is Windows-1252 whatever the document's code page.
        {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset0 Times;}}\\f0 J\\'e4rvi \\'a9\\par}", "Järvi ©"},
        {"{\\rtf1\\ansi\\ansicpg950{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\\f0 caf\\'e9 \\'93q\\'94}", "café “q”"},
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 A;}{\\f1 B;}{\\f2\\fcharset1 C;}}"
         "\\f0\\'e0\\f1\\'e0\\f2\\'e0}",
         "àаа"}, // no \fcharset and \fcharset1: the document's
        {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset0 Times;}{\\f1\\fcharset128 MS Mincho;}}"
         "\\f0\\'e4\\f1\\'82\\'a0\\f0\\'e4}",
         "äあä"},
        // Mac Japanese, by the document's code page and by the font's character set.
        {"{\\rtf1\\mac\\ansicpg10001{\\fonttbl\\f0\\fnil\\fcharset78 Hira;}\\f0 \\'82\\'a8\\'93\\'c7\\par}", "お読"},
        {"{\\rtf1\\mac\\ansicpg10001 \\'82\\'a0}", "あ"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset78 Osaka;}}\\f0 \\'93\\'fa\\'96\\'7b}", "日本"},
        {"{\\rtf1\\mac{\\fonttbl{\\f0\\fcharset89 Cyr;}}\\f0 \\'80\\'e0}", "Аа"},
        {"{\\rtf1\\mac{\\fonttbl{\\f0\\fcharset77 Roman;}}\\f0 \\'8e}", "é"},
        // A font's own code page, UTF-8 among them, comes before its character set.
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg65001 U;}}\\f0 \\'e3\\'81\\'82\\'e2\\'82\\'ac x}", "あ€ x"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0\\cpg1253 G;}}\\f0 \\'d9}", "Ω"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg1251 R;}{\\f1 L;}}\\f0 \\'e0\\f1\\'e0}", "аà"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg0\\fcharset204 R;}}\\f0 \\'e0}", "а"},
    });
}

TEST(RtfForeignFiles, NestedTableRowsAreParagraphsOfTheirOwn)
{
    expectTexts({
        {"{\\rtf1\\ansi\\trowd\\cellx4000\\pard\\intbl\\itap2 A\\nestcell{\\nonesttables\\par}B\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}\\itap1 C\\cell\\row}",
         "A\tB\nC"},
        // Two nested rows in the first of two outer cells.
        {"{\\rtf1\\trowd\\cellx5000\\cellx9000\\pard\\intbl\\itap2 a\\nestcell b\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
         "c\\nestcell d\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
         "\\pard\\intbl\\itap1\\cell e\\cell\\row after\\par}",
         "a\tb\nc\td\n\te\nafter"},
        // The fallback's own text is not read twice.
        {"{\\rtf1 x\\nestcell{\\nonesttables fallback x\\tab}y\\nestcell{\\nesttableprops\\nestrow}z}", "x\ty\nz"},
        // Row properties hold no text.
        {"{\\rtf1 a\\nestcell{\\*\\nesttableprops\\trowd hidden{\\b hidden}\\cellx1\\nestrow}b}", "a\nb"},
    });
}

TEST(RtfForeignFiles, ListDefinitionsAndControlBytesAreNoText)
{
    expectTexts({
        {"{\\rtf1\\ansi {\\list{\\listlevel{\\leveltext \\'02\\'00.;}}{\\listname L1;}}Text\\par}", "Text"},
        {"{\\rtf1 {\\listoverride\\listid1\\listoverridecount0{\\lfolevel x}\\ls1}a{\\listpicture{\\pict 00}}b}", "ab"},
        {"{\\rtf1 {\\leveltext\\'01\\'00.;}{\\levelnumbers\\'01;}c}", "c"},
        // The file's own list labels are text.
        {"{\\rtf1 {\\listtext\\pard\\plain 1.\\tab}Item\\par}", "1.\tItem"},
        // Control bytes are dropped, a tab stays a tab, line ends read as blanks.
        {"{\\rtf1\\ansi a\\'01b\\'09c\\'00d\\'1fe\\'0bf\\par}", "ab\tcdef"},
        {"{\\rtf1\\ansi a\\'0db\\'0ac}", "a b c"},
        {"{\\rtf1\\ansi\\uc0 a\\u1 b\\u0 c\\u9 d\\u31 e}", "abc\tde"},
        {"{\\rtf1\\ansi\\ansicpg932 a\\'00\\'82\\'a0\\'07b}", "aあb"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg65001 U;}}\\f0 a\\'01\\'e2\\'82\\'ac\\'1b}", "a€"},
    });
}

TEST(RtfForeignFiles, SymbolAreaCharactersReadAsTheCharactersTheyShow)
{
    const QByteArray fonts = "{\\fonttbl{\\f0 DejaVu Sans;}{\\f1\\fcharset2 Symbol;}{\\f2\\fcharset2 Wingdings;}"
                             "{\\f3 Webdings;}{\\f4\\fcharset2 Webdings;}{\\f5\\fcharset2 Symbol MT;}"
                             "{\\f6 Symbol;}{\\f7 Wingdings;}{\\f8 Sym\\'3bbol;}{\\f9\\fcharset2 Wingdings 2;}"
                             "{\\f10 Wingdings 3;}{\\f11\\fcharset2 Monotype Sorts;}{\\f12\\fcharset2 Standard Symbols PS;}}";
    auto doc = [&](const char* body) { return "{\\rtf1\\ansi" + fonts + body + "}"; };
    expectTexts({
        {doc("\\f1\\u61623?\\u61636?\\u61654?"), "•⊗√"},
        {doc("\\f2\\u61607?\\u61656?\\u61692?\\u61548?\\u61623?"), "▪➢✓●•"},
        // A symbol font by its character set, whatever its name; or by its name alone.
        {doc("\\f5\\u-3913?\\u61537?\\u61552?\\u61603?\\u61618?\\u61480?"), "•απ≤″("},
        {doc("\\f6\\u61623?\\u61656?\\f7\\u61692?"), "•¬✓"},
        // The name as it is written back decides: read again, it is "Symbol".
        {doc("\\f8\\u61623?"), "•"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\listtext\\f1 \\u61623\\'3f\\tab}Item\\par}", "•\tItem"},
        // Fonts with glyphs of their own keep them; by \\fcharset2 a bullet is still a bullet.
        {doc("\\f3\\u61623?\\u61473?"), "\uF0B7\uF021"},
        {doc("\\f4\\u61623?\\u61473?"), "•\uF021"},
        // A later font table renames a font that text before it in the
        // paragraph still uses: the text is read as in the font it is given
        // (and "b", a byte in Symbol, is its beta).
        {"{\\rtf1{\\fonttbl{\\f3 Webdings;}}\\f3 a\\u61607?{\\fonttbl{\\f3 Symbol;}}b\\par}", "a♣β"},
        // A byte shows as the font it was written in did.
        {"{\\rtf1{\\fonttbl{\\f3 Symbol;}}\\f3 a{\\fonttbl{\\f3 Arial;}}b\\par}", "αb"},
        // Symbol has no glyph there; and outside the area nothing changes.
        {doc("\\f1\\u61568?\\u61680?\\u61471?\\u63743?\\u61440?"), "\uF080\uF0F0\uF01F\uF8FF\uF000"},
        // A blank is a blank in every symbol font, as a byte or as \u, marked or by name.
        {doc("\\f3\\u61473?\\u61472?\\f4\\'21\\'20\\f9\\'21 \\f10\\u61473?\\u61472?\\u61473?"),
         "\uF021 \uF021 \uF021 \uF021 \uF021"},
        {doc("\\f1\\u61472?\\'20\\f2\\u61472? \\f5\\'20.\\f7\\u61472?"), "     . "},
        // A symbol font of another name keeps its own characters ("■ ◆" in
        // Monotype Sorts), not Symbol's Greek letters at their bytes; Symbol's
        // stand-ins are Symbol.
        {doc("\\f11 n u\\'6e\\u61557?\\f12 a\\'b7"), "\uF06E \uF075\uF06E\uF075α•"},
    });
}

// Private-use characters in a text font are the text's own (a word
// processor's plain text of a list holds them in an ordinary font): no
// symbol font's glyphs, whatever font the text is in, named or not.
TEST(RtfForeignFiles, SymbolAreaCharactersInATextFontStay)
{
    const char* kept = "\uF0B7 \uF0D8 \uF0FC \uF021";
    const QByteArray body = "\\u-3913? \\u61656? \\u61692? \\u61473?";
    expectTexts({
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\f0 " + body + "}", kept},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\f0 " + body + "}", kept},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\listtext\\f0 " + body + "\\tab}Item\\par}",
         "\uF0B7 \uF0D8 \uF0FC \uF021\tItem"},
        {"{\\rtf1 " + body + "}", kept},                                          // no font table
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f9 " + body + "}", kept},                  // a font the table lacks
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset2 ;}}\\f0 \\u61623?}", "•"},              // unnamed, but marked
        {"{\\rtf1{\\fonttbl{\\f0 Symbola;}{\\f1 Symbol Sans;}}\\f0 " + body + "\\f1 \\u61623?}", "\uF0B7 \uF0D8 \uF0FC \uF021\uF0B7"},
    });
}

// A symbol font's byte is the glyph its \u form names (U+F000 plus the
// byte), however it is written: as Word writes its list bullets and Insert >
// Symbol characters, as an escape, as a raw byte, as \u either way round;
// never as a letter of the document's code page.
TEST(RtfForeignFiles, SymbolFontBytesShowTheGlyphsOfTheirUnicodeForms)
{
    const struct {
        unsigned char byte;
        const char* symbol; // UTF-8
        const char* wingdings;
    } glyphs[] = {
        {0xB7, "•", "•"}, {0xA7, "♣", "▪"}, {0xD8, "¬", "➢"}, {0xFC, "⎫", "✓"}, {0xFB, "⎦", "✗"},
        {0xA8, "♦", "◻"}, {0x61, "α", "♋"}, {0x6C, "λ", "●"}, {0x6E, "ν", "■"}, {0x71, "θ", "❑"},
        {0x76, "ϖ", "❖"}, {0x4A, "ϑ", "☺"}, {0x41, "Α", "✌"}, {0x20, " ", " "},
    };
    // Word's font table: Symbol and Wingdings marked as symbol fonts; lists
    // whose labels are in either (\ls3, \ls10).
    const QByteArray fonts = "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}"
                             "{\\f3\\fbidi \\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}Symbol;}"
                             "{\\f10\\fbidi \\fnil\\fcharset2\\fprq2{\\*\\panose 05000000000000000000}Wingdings;}}"
                             "{\\*\\listtable{\\list{\\listlevel\\levelnfc23\\f3}\\listid1}{\\list{\\listlevel\\levelnfc23\\f10}\\listid2}}"
                             "{\\*\\listoverridetable{\\listoverride\\listid1\\ls3}{\\listoverride\\listid2\\ls10}}";
    std::vector<Case> cases;
    std::vector<QByteArray> texts; // keeps each case's expected text alive
    texts.reserve(std::size(glyphs) * 4);
    for (const auto& g : glyphs) {
        const int unit = 0xF000 + g.byte;
        const QByteArray hex = QByteArray::number(g.byte, 16);
        const QByteArray forms[] = {
            "\\'" + hex,
            QByteArray(1, static_cast<char>(g.byte)),
            "\\u" + QByteArray::number(unit) + "\\'3f",     // the office suite's
            "\\u" + QByteArray::number(unit - 0x10000) + "?", // Word's
        };
        for (const auto& [font, glyph] : {std::pair{"3", g.symbol}, std::pair{"10", g.wingdings}}) {
            // A list label and a symbol in the text, each in the font; and a
            // label that names no font, in a list whose label is in the font.
            texts.push_back(QByteArray(glyph) + "\tItem " + glyph);
            texts.push_back(QByteArray(glyph) + "\tItem");
            for (const char* page : {"", "\\ansicpg1251"})
                for (const QByteArray& form : forms) {
                    const QByteArray head = "{\\rtf1\\ansi" + QByteArray(page) + "\\deff0" + fonts;
                    cases.push_back({head + "{\\listtext\\pard\\plain\\f" + font + "\\fs24 " + form + "\\tab}Item {\\f" +
                                         font + " " + form + "}\\par}",
                                     texts.end()[-2].constData()});
                    cases.push_back({head + "\\pard\\ls" + font + "{\\listtext\\pard\\plain " + form + "\\tab}Item\\par}",
                                     texts.back().constData()});
                }
        }
    }
    expectTexts(cases);

    // What the table gives shows in the font of the text around it (this
    // system's Symbol may draw none of it); ASCII, and what the table does
    // not give, stay in the font.
    QTextDocument shown;
    ASSERT_TRUE(readRtf("{\\rtf1\\ansi\\deff0" + fonts + "\\f0 x\\f3\\'61(\\u61623?\\f10\\'fc\\'24}", shown).ok);
    EXPECT_EQ(rawText(shown), QString::fromUtf8("xα(•✓\uF024"));
    const char* families[] = {"Times New Roman", "Times New Roman", "Symbol", "Times New Roman", "Times New Roman", "Wingdings"};
    for (int i = 0; i < static_cast<int>(std::size(families)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(family(formatAt(shown, i)), QString::fromLatin1(families[i]));
    }

    // Every byte of either font, however marked, reads to what writes and
    // reads back the same.
    for (const char* table : {"{\\f1\\fcharset2 Symbol;}", "{\\f1 Symbol;}", "{\\f1\\fcharset2 Wingdings;}",
                              "{\\f1 Wingdings;}", "{\\f1\\fcharset2 Webdings;}", "{\\f1\\fcharset2 Symbol MT;}",
                              "{\\f1\\fcharset2 Wingdings 2;}", "{\\f1\\fcharset2 Monotype Sorts;}"}) {
        SCOPED_TRACE(table);
        QByteArray body;
        for (int b = 0x20; b < 0x100; ++b)
            body += "\\'" + QByteArray::number(b, 16);
        QTextDocument doc;
        ASSERT_TRUE(readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}" + QByteArray(table) + "}\\f1 " + body + "\\f0 a\\par}", doc).ok);
        const QByteArray once = writeRtf(doc);
        QTextDocument again;
        ASSERT_TRUE(readRtf(once, again).ok);
        EXPECT_EQ(rawText(again), rawText(doc));
        EXPECT_EQ(writeRtf(again), once);
    }
}

// Bullets and symbols of Word's symbol fonts draw in the editor: every
// character has a glyph in the font it resolves to (where the system's
// "Symbol" is a font of its own encoding, which draws no Unicode bullet or
// Greek letter, the characters do not stay in it).
TEST(RtfForeignFiles, SymbolFontCharactersDrawWithGlyphs)
{
    QTextDocument doc;
    QFont font("Arial");
    font.setPointSize(12);
    doc.setDefaultFont(font);
    ASSERT_TRUE(readRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}{\\f3\\fcharset2 Symbol;}{\\f10\\fcharset2 Wingdings;}}"
                        "{\\listtext\\pard\\plain\\f3 \\'b7\\tab}A\\par{\\listtext\\pard\\plain\\f10 \\'a7\\tab}B\\par"
                        "{\\listtext\\pard\\plain \\u61623\\'3f\\tab}C {\\f3 a\\'b1\\'d8\\u61636?}{\\f10\\'fc\\'d8\\'76\\'6e\\'71}\\par}",
                        doc)
                    .ok);
    EXPECT_EQ(rawText(doc), QString::fromUtf8("•\tA\n▪\tB\n•\tC α±¬⊗✓➢❖■❑"));
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QTextLayout layout(frag.text(), frag.charFormat().font().resolve(doc.defaultFont()));
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns()) {
                SCOPED_TRACE(frag.text().toStdString() + " in " + run.rawFont().familyName().toStdString());
                for (const quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u);
            }
        }
    }
}

// Symbols set apart by blanks go in as one run: in the text font around
// them, their blanks with them, however the file writes them. A run for
// every character makes a long file of them slow to load and to edit.
TEST(RtfForeignFiles, SymbolsSetApartByBlanksAreOneRun)
{
    const QByteArray fonts = "{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}{\\f2\\fcharset2 Wingdings;}"
                             "{\\f3 Symbol;}{\\f4\\fcharset2 Webdings;}}";
    const struct {
        const char* shape;
        QByteArray start, unit;
        const char* shown; // UTF-8, the unit as read
    } shapes[] = {
        {"Symbol's bytes", "\\f1 ", "\\'a7 ", "♣ "},
        {"Wingdings' raw bytes", "\\f2 ", "\xfc ", "✓ "},
        {"by \\u, after text", "\\f0 x\\f3 ", "\\u61607? ", "♣ "},
        {"Greek letters", "\\f1 ", "a b ", "α β "},
        {"each in a group of its own", "\\f0 ", "{\\f1\\'b7} ", "• "},
        {"a font's own glyphs", "\\f4 ", "\\'21 ", "\uF021 "},
    };
    constexpr int kUnits = 2000;
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.shape);
        const QByteArray paragraph = s.start + s.unit.repeated(kUnits);
        QTextDocument doc;
        ASSERT_TRUE(readRtf("{\\rtf1\\ansi\\deff0" + fonts + paragraph + "\\par" + paragraph + "}", doc).ok);
        const QByteArray written = writeRtf(doc);
        QTextDocument again;
        ASSERT_TRUE(readRtf(written, again).ok);
        EXPECT_EQ(writeRtf(again), written);
        for (const QTextDocument* d : {&doc, &again}) {
            ASSERT_EQ(d->blockCount(), 2);
            for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
                EXPECT_TRUE(b.text().endsWith(QString::fromUtf8(s.shown).repeated(kUnits)));
                int runs = 0;
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    ++runs;
                EXPECT_LE(runs, 2); // the text before them, and the symbols
            }
        }
    }
}

// A glyph a symbol font's table gives goes in in the font of the text
// around it, so it draws and saves in the file's own font, not in the one the
// document happens to have. What stays in a symbol font is ASCII, what the
// table does not give, and any character of a symbol font not Symbol's or
// Wingdings'.
TEST(RtfForeignFiles, SymbolGlyphsTakeTheFontOfTheTextAroundThem)
{
    const QByteArray fonts = "{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}{\\f2 Courier New;}"
                             "{\\f3\\fcharset2 Monotype Sorts;}{\\f4\\fcharset2 Wingdings;}}";
    const struct {
        QByteArray rtf;
        int pos;
        const char* family; // empty: the document's font
    } cases[] = {
        {"\\f2 x\\f1\\'b7", 1, "Courier New"},                 // the text before it
        {"\\f1\\'b7\\f2 x", 0, "Courier New"},                 // at the paragraph's start: the text after it
        {"\\f2 x\\f0 y\\f1\\'b7\\f2 z", 2, "Times New Roman"}, // the nearer before it
        {"\\f2 x\\par\\f1\\'b7\\'20\\'b7", 4, "Courier New"},   // a paragraph of glyphs: the text before it
        {"\\f1\\'b7", 0, "Times New Roman"},                   // no text: the default font
        {"{\\listtext\\pard\\plain\\f1 \\'b7\\tab}\\f2 Item", 0, "Courier New"}, // a label's bullet: its item's
        {"\\f2 x\\f1 ( )", 1, "Symbol"},
        {"\\f2 x\\f4\\'24", 1, "Wingdings"},
        {"\\f2 x\\f3\\'6e", 1, "Monotype Sorts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf.constData());
        QTextDocument doc;
        doc.setDefaultFont(QFont("Sans Serif"));
        ASSERT_TRUE(readRtf("{\\rtf1\\ansi\\deff0" + fonts + c.rtf + "}", doc).ok);
        EXPECT_EQ(family(formatAt(doc, c.pos)), QString::fromUtf8(c.family));
        EXPECT_FALSE(writeRtf(doc).contains("Sans Serif"));
    }
    // Only where no text font is known does a glyph take the document's font.
    QTextDocument symbolsOnly;
    ASSERT_TRUE(readRtf("{\\rtf1\\ansi\\deff1" + fonts + "\\'b7}", symbolsOnly).ok);
    EXPECT_EQ(family(formatAt(symbolsOnly, 0)), "");
}

// A list label holds its bullet as the symbol font's character (U+F0B7 for
// Symbol's, U+F0A7 for Wingdings' square), at times without that font: the
// office suite writes a Word document's labels with no font, or only an
// associated one, and a list table whose level fonts its font table may
// lack. The label shows the bullet by what the file does say, else as
// Word's usual bullets; the text outside labels keeps its characters.
TEST(RtfForeignFiles, ListLabelsShowTheirBulletsWhateverNamesTheFont)
{
    const QByteArray fonts = "{\\fonttbl{\\f0\\froman\\fcharset0 Calibri;}{\\f1\\froman\\fcharset2 Symbol;}"
                             "{\\f2\\fnil\\fcharset2 Wingdings;}{\\f3\\fmodern\\fcharset0 Courier New;}{\\f4\\fnil Wingdings;}}";
    // Lists 1 (levels in Symbol, Courier New, Wingdings) and 2 (in fonts
    // the table lacks), overridden as \ls1 and \ls2; an override's own
    // level does not change its list's.
    const QByteArray lists =
        "{\\*\\listtable{\\list\\listtemplateid5{\\listlevel\\levelnfc23{\\leveltext \\'01\\u-3913 ?;}{\\levelnumbers;}\\f1\\fi-360}"
        "{\\listlevel\\levelnfc23{\\leveltext \\'01o;}{\\levelnumbers;}\\f3}{\\listlevel\\levelnfc23{\\leveltext \\'01\\u-3929 ?;}"
        "{\\levelnumbers;}\\f2}\\listid7}"
        "{\\list\\listtemplateid6{\\listlevel{\\leveltext \\'01\\u61623 ?;}\\f9}{\\listlevel\\f10}{\\listlevel\\f11}\\listid8}}"
        "{\\listoverridetable{\\listoverride\\listid7\\listoverridecount1{\\lfolevel{\\listlevel\\f2}}\\ls1}"
        "{\\listoverride\\listid8\\listoverridecount0\\ls2}}";
    auto doc = [&](const QByteArray& body) { return "{\\rtf1\\ansi\\deff0" + fonts + lists + body + "}"; };
    const QByteArray bullet = "\\u61623\\'3f", square = "\\u61607\\'3f";
    expectTexts({
        // The office suite's labels of a Word document, after \plain with no
        // font, before the paragraph's list: by its list table's fonts where
        // the font table holds them, else as Word's bullets.
        {doc("\\pard\\plain{\\listtext\\pard\\plain " + bullet + "\\tab}\\ilvl0\\ls1 One\\par"
             "\\pard\\plain{\\listtext\\pard\\plain " + square + "\\tab}\\ilvl0\\ls1 Two\\par"
             "\\pard\\plain{\\listtext\\pard\\plain " + square + "\\tab}\\ilvl2\\ls1 Three\\par"
             "\\pard\\plain{\\listtext\\pard\\plain " + bullet + "\\tab}\\ilvl0\\ls2 Four\\par"
             "\\pard\\plain{\\listtext\\pard\\plain o\\tab}\\ilvl1\\ls2 Five\\par"
             "\\pard\\plain{\\listtext\\pard\\plain " + square + "\\tab}\\ilvl2\\ls2 Six\\par"),
         "•\tOne\n♣\tTwo\n▪\tThree\n•\tFour\no\tFive\n▪\tSix"},
        // Word's order: the paragraph's list first, then its label.
        {doc("\\pard\\ls1\\ilvl2{\\listtext\\pard\\plain " + square + "\\tab}A\\par\\pard\\ls1\\ilvl1{\\listtext\\pard\\plain " +
             square + "\\tab}B\\par"),
         "▪\tA\n▪\tB"},
        // Only an associated font: its glyphs (Symbol's club), by name too.
        {doc("{\\listtext\\pard\\plain \\rtlch\\af1 \\ltrch " + square + "\\tab}A\\par"
             "{\\listtext\\pard\\plain \\rtlch\\af4 \\ltrch " + square + "\\tab}B\\par"
             "{\\listtext\\pard\\plain \\rtlch\\af0 \\ltrch " + square + "\\tab}C\\par"),
         "♣\tA\n▪\tB\n▪\tC"},
        // A label in the font of its glyphs reads as that font shows them.
        {doc("\\ls1{\\listtext\\pard\\plain\\f2 " + bullet + "\\tab}A\\par"), "•\tA"},
        // Old-style numbering's label, with no font and no list.
        {doc("{\\pntext\\pard\\plain " + bullet + "\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}A\\par"), "•\tA"},
        // Outside the label the same characters in a text font stay.
        {doc("{\\listtext\\pard\\plain " + bullet + "\\tab}" + bullet + " A\\par"), "•\t\uF0B7 A"},
        // A label's bytes, escaped or raw, before or after its list: the
        // glyphs of its level's font. Where that font shows no glyph for one
        // (a digit in Wingdings), and where the level's font is a text font or
        // none the table holds, or there is no list, the code page's
        // characters stay.
        {doc("\\pard\\plain{\\listtext\\pard\\plain \\'b7\\tab}\\ilvl0\\ls1 One\\par"
             "\\pard\\plain{\\listtext\\pard\\plain \\'a7\\tab}\\ilvl2\\ls1 Two\\par"
             "\\pard\\ls1\\ilvl2{\\listtext\\pard\\plain \xa7 l\\tab}Three\\par"
             "\\pard\\ls1\\ilvl2{\\listtext\\pard\\plain 1.\\tab}Four\\par"
             "\\pard\\ls1\\ilvl1{\\listtext\\pard\\plain \\'b7\\tab}Five\\par"
             "\\pard\\ls2\\ilvl0{\\listtext\\pard\\plain \\'b7\\tab}Six\\par"
             "\\pard{\\listtext\\pard\\plain \\'b7\\tab}Seven\\par"),
         "•\tOne\n▪\tTwo\n▪ ●\tThree\n1.\tFour\n·\tFive\n·\tSix\n·\tSeven"},
    });
}

// Font tables as word processors write them: sub-groups before, inside or
// after a name belong to the entry and never end it or join its name.
TEST(RtfForeignFiles, FontTablesKeepEveryNameWhateverSubGroupsSurroundIt)
{
    struct Shape {
        const char* writer;
        QByteArray table; // fonts 0 and 1
    };
    const std::vector<Shape> shapes = {
        {"word",
         "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
         "{\\f1\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial{\\*\\falt Helvetica};}}"},
        {"word theme fonts",
         "{\\fonttbl{\\flomajor\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
         "{\\fhiminor\\f1\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}Arial;}}"},
        {"alternative first", "{\\fonttbl{\\f0{\\*\\falt Times}Times New Roman;}{\\f1{\\*\\falt X}Arial;}}"},
        {"real name and embedded data",
         "{\\fonttbl{\\f0\\fnil{\\*\\fname TNR;}Times New Roman;}"
         "{\\f1\\fnil Arial{\\*\\fontemb\\fttruetype{\\*\\fontfile 0102}0a0b};}}"},
        {"office suite", "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fprq2\\fcharset0 Arial;}}"},
        {"wordpad", "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}"},
        {"textedit, no groups", "{\\fonttbl\\f0\\froman\\fcharset0 Times New Roman;\\f1\\fswiss\\fcharset0 Arial;}"},
        {"no final semicolon", "{\\fonttbl{\\f0 Times New Roman}{\\f1{\\*\\panose 00}Arial}}"},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.writer);
        QTextDocument doc;
        ASSERT_TRUE(readRtf("{\\rtf1\\ansi\\deff0" + s.table + "\\f0 Hello {\\f1 World}\\par}", doc).ok);
        EXPECT_EQ(rawText(doc), "Hello World");
        EXPECT_EQ(family(formatAt(doc, 0)), "Times New Roman");
        EXPECT_EQ(family(formatAt(doc, 6)), "Arial");
        const QByteArray written = writeRtf(doc);
        EXPECT_TRUE(written.contains("Times New Roman;") && written.contains("Arial;")) << written.constData();
    }

    // A symbol font is known by its name behind a sub-group, so its glyphs read as what they show.
    expectTexts({
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0\\fprq2"
         "{\\*\\panose 05000000000000000000}Wingdings;}}\\f1\\u-3929?\\u-3844?\\par}",
         "▪✓"},
    });
}

TEST(RtfForeignFiles, EndnotesAreNumberedInTheirOwnSequenceAndFormat)
{
    auto fn = [](const char* label) { return "{\\super\\chftn}{\\footnote {\\super\\chftn} " + QByteArray(label) + "}"; };
    auto en = [](const char* label) {
        return "{\\super\\chftn}{\\footnote\\ftnalt {\\super\\chftn} " + QByteArray(label) + "}";
    };
    auto doc = [](const QByteArray& body) { return "{\\rtf1\\ansi " + body + "\\par}"; };
    expectTexts({
        {doc("\\aftnnrlc a" + en("e1") + "b" + en("e2") + "c" + fn("f1") + "d" + en("e3")), "aibiic1diii"},
        {doc("a" + en("e") + "b" + fn("f") + "c" + en("e")), "aib1cii"}, // lower roman unless told
        {doc("\\aftnnar a" + en("e") + en("e") + fn("f")), "a121"},
        {doc("\\aftnnauc\\ftnnalc a" + en("e") + fn("f") + en("e") + fn("f")), "aAaBb"},
        {doc("\\aftnnruc\\aftnstart4 x" + en("e") + en("e")), "xIVV"},
        {doc("\\ftnnrlc\\ftnstart9 x" + fn("f") + fn("f")), "xixx"},
        {doc("\\ftnnchi x" + fn("f") + fn("f") + fn("f") + fn("f") + fn("f")), "x*†‡§**"},
        {doc("\\fet1 x" + fn("f") + fn("f")), "xiii"}, // endnotes only
        // As word processors write them: the note inside the mark's group, starred, \ftnalt later on.
        {doc("a{\\cs15\\super \\chftn{\\*\\footnote\\ftnalt\\pard\\plain {\\super\\chftn} n}}"
             "b{\\super\\chftn{\\footnote \\ltrpar\\pard\\plain\\ftnalt n}}c{\\super\\chftn}{\\*\\footnote n}"),
         "aibiic1"},
        // \ftnalt far from the mark, after text, belongs to a later note.
        {doc("a{\\super\\chftn} b {\\footnote\\ftnalt n}"), "a1 b "},
        // Numbers past the formats' reach are written in figures, without overflow.
        {doc("\\aftnnrlc\\aftnstart3999 x" + en("e") + en("e")), "xmmmcmxcix4000"},
        {doc("\\ftnnalc\\ftnstart260 x" + fn("f") + fn("f")), "xzzzzzzzzzz261"},
        {doc("\\ftnstart2147483647 x" + fn("f") + fn("f")), "x21474836472147483648"},
    });
}

} // namespace
