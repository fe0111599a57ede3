/*
 * Tests the clipboard commands on an EditContext whose editor is rtb1 and whose clipboard is a
 * fake one. Pasted text, plain or rich, takes the font name and size from the two picker callbacks
 * and turns each tab into one blank. Any run whose colour matches the editor's background is
 * flipped between black and white. The last tests call BlackWhiteFlip directly; it does that flip
 * over a box in chunks.
 */
#include "editor/clipboard_commands.h"

#include "platform/richedit/richedit.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

using namespace orvello;
using platform::Color;
namespace colors = platform::colors;

namespace {

constexpr Color kRed = Color::fromRgb(255, 0, 0);
constexpr Color kDarkBlue = Color::fromRgb(0, 0, 128);

class Clipboard : public ::testing::Test {
protected:
    platform::RichText& doc() { return rtb1.doc(); }

    // Rich text with the given runs of colour on the clipboard.
    void putOnClipboard(std::initializer_list<std::pair<QString, Color>> runs)
    {
        platform::RichText source;
        for (const auto& [text, colour] : runs) {
            // Each run is appended at the end and then selected and coloured, so the runs keep
            // their own colours when the whole text is copied as rich text.
            const int at = source.length();
            source.setSelStart(at);
            source.replaceSelection(text);
            source.select(at, int(text.size()));
            source.setSelColor(colour);
        }
        source.selectAll();
        source.copy(fake.clipboard);
    }
    void putPlainText(const QString& text) { fake.clipboard.setText(text); }

    // Colour of each character of the editor.
    std::vector<std::optional<Color>> colours()
    {
        std::vector<std::optional<Color>> out;
        // This selects one character at a time, so the editor's selection is changed afterwards.
        for (int i = 0; i < doc().length(); ++i) {
            doc().select(i, 1);
            out.push_back(doc().selColor());
        }
        return out;
    }

    fakes::FakePlatform fake;
    orvello::AppState state;
    platform::RichEdit rtb1{fake.clipboard};
    platform::RichText rtb2;
    // The font and size callbacks return Times New Roman and 30, and every paste below applies
    // them to the pasted text.
    EditContext c{fake.platform, state, rtb1, rtb2, [] { return QString("Times New Roman"); },
                  [] { return QString("30"); }, nullptr};
};

TEST_F(Clipboard, PlainTextOnABlackEditorComesInWhiteInThePickersFontAndSize)
{
    doc().setBackColor(colors::black);
    putPlainText("Hello\tthere\t\tyou");
    Paste_Click(c);
    // Each tab becomes one blank, so the two tabs in a row give two blanks.
    EXPECT_EQ(doc().text(), "Hello there  you");
    doc().selectAll();
    // Plain text pasted on black comes in white, and rtb2 stays empty.
    EXPECT_EQ(doc().selColor(), std::optional(colors::white));
    EXPECT_EQ(doc().selFontName(), std::optional<QString>("Times New Roman"));
    EXPECT_EQ(doc().selFontSize(), std::optional<double>(30));
    EXPECT_EQ(rtb2.length(), 0);
}

TEST_F(Clipboard, TabsOfRichTextBecomeBlanksInTheirOwnColours)
{
    doc().setBackColor(kDarkBlue);
    putOnClipboard({{"a\tb", kRed}, {"\tc\t", colors::white}});
    Paste_Click(c);
    EXPECT_EQ(doc().text(), "a b c ");
    const auto got = colours();
    // Each blank takes the colour of its tab's run: 'a', blank and 'b' are red, then blank, 'c'
    // and blank are white.
    const std::vector<std::optional<Color>> want = {kRed, kRed, kRed, colors::white, colors::white, colors::white};
    EXPECT_EQ(got, want);
}

TEST_F(Clipboard, OnlyTheColourThatWouldVanishIsFlipped)
{
    struct Case {
        Color background;
        Color first, second;
        std::optional<Color> wantFirst, wantSecond;
    };
    // Only a run equal to the background flips. White on white turns black and black on black
    // turns white. Red stays, and so do both runs on dark blue.
    const Case cases[] = {
        {colors::white, colors::white, kRed, colors::black, kRed},
        {colors::black, colors::black, kRed, colors::white, kRed},
        {kDarkBlue, colors::black, colors::white, colors::black, colors::white},
    };
    for (const Case& k : cases) {
        doc().clear();
        doc().setBackColor(k.background);
        putOnClipboard({{"ab", k.first}, {"cd", k.second}});
        Paste_Click(c);
        ASSERT_EQ(doc().text(), "abcd");
        const auto got = colours();
        EXPECT_EQ(got[0], k.wantFirst);
        EXPECT_EQ(got[1], k.wantFirst);
        EXPECT_EQ(got[2], k.wantSecond);
        EXPECT_EQ(got[3], k.wantSecond);
    }
}

TEST_F(Clipboard, PasteReplacesTheSelectionAndLeavesTheCaretBeforeThePastedText)
{
    doc().setText("abcdefgh");
    putPlainText("XY");
    doc().select(2, 3);
    Paste_Click(c);
    // The paste replaces 'cde' (positions 2 to 4) with 'XY', and the caret stays at 2, before the
    // pasted text.
    EXPECT_EQ(doc().text(), "abXYfgh");
    EXPECT_EQ(doc().selStart(), 2);
    EXPECT_EQ(doc().selLength(), 0);
}

TEST_F(Clipboard, PastedTextKeepsItsStylesButTakesTheEditorsFont)
{
    platform::RichText source;
    source.replaceSelection("bold plain");
    source.select(0, 4);
    source.setSelBold(true);
    source.setSelFontName("DejaVu Sans");
    source.setSelFontSize(9);
    source.selectAll();
    source.copy(fake.clipboard);
    Paste_Click(c);
    doc().select(0, 4);
    // The bold style comes across from the source, while its DejaVu Sans at 9 points gives way to
    // the pickers' font and size.
    EXPECT_EQ(doc().selBold(), std::optional<bool>(true));
    doc().selectAll();
    EXPECT_EQ(doc().selFontName(), std::optional<QString>("Times New Roman"));
    EXPECT_EQ(doc().selFontSize(), std::optional<double>(30));
}

// A word processor's plain text of a bulleted list holds private-use
// characters in an ordinary font; a text may begin with U+FEFF of its own.
// Pasted as plain text or as this editor's own copy, they stay as they are.
TEST_F(Clipboard, PrivateUseCharactersAndALeadingMarkArePastedAsTheyAre)
{
    const QString bullets = QString(QChar(0xF0B7)) + " One\n" + QChar(0xF0D8) + " Two\n" + QChar(0xF0FC) + " Three";
    const QString texts[] = {bullets, QChar(0xFEFF) + bullets};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(3).toStdString());
        doc().setText("[]");
        doc().setSelStart(1);
        putPlainText(text);
        Paste_Click(c);
        EXPECT_EQ(doc().text(), "[" + text + "]");

        // This reselects exactly the pasted text, just after '[', and sends it round through the
        // editor's own copy.
        doc().select(1, int(text.size()));
        Copy_Click(c);
        doc().setText("<>");
        doc().setSelStart(1);
        Paste_Click(c);
        EXPECT_EQ(doc().text(), "<" + text + ">");
    }
}

TEST_F(Clipboard, AnEmptyClipboardPastesNothing)
{
    doc().setText("keep");
    doc().setSelStart(2);
    Paste_Click(c);
    EXPECT_EQ(doc().text(), "keep");
    EXPECT_EQ(doc().selStart(), 2);
}

TEST_F(Clipboard, CutAndCopyWithNothingSelectedKeepTheClipboard)
{
    putPlainText("old");
    doc().setText("text");
    doc().setSelStart(2);
    Copy_Click(c);
    EXPECT_EQ(fake.clipboard.plain, std::optional<QString>(QStringLiteral("old")));
    Cut_Click(c);
    EXPECT_EQ(fake.clipboard.plain, std::optional<QString>(QStringLiteral("old")));
    EXPECT_EQ(doc().text(), "text");
    EXPECT_EQ(doc().selStart(), 2);

    doc().select(1, 2);
    Cut_Click(c);
    // Cutting 'ex' at (1, 2) from 'text' leaves 'tt' and puts 'ex' on the clipboard.
    EXPECT_EQ(fake.clipboard.plain, std::optional<QString>("ex"));
    EXPECT_EQ(doc().text(), "tt");
    doc().select(0, 1);
    Copy_Click(c);
    EXPECT_EQ(fake.clipboard.plain, std::optional<QString>("t"));
    EXPECT_EQ(doc().text(), "tt");
}

TEST_F(Clipboard, SelectAllSelectsTheWholeText)
{
    SelectAll_Click(c);
    // On an empty editor the selection stays empty. Then 'one\ntwo' selects all 7 characters, with
    // the line break counted as one.
    EXPECT_EQ(doc().selLength(), 0);
    doc().setText("one\ntwo");
    SelectAll_Click(c);
    EXPECT_EQ(doc().selStart(), 0);
    EXPECT_EQ(doc().selLength(), 7);
}

TEST(BlackWhiteFlip, ChunksOfOneColourAreSetWholeAndMixedChunksCharacterByCharacter)
{
    platform::RichText box;
    // 50 white, then 50 mixing black and red.
    QString white(50, 'w'), mixed;
    for (int i = 0; i < 50; ++i)
        mixed += (i % 2 ? 'r' : 'b');
    box.replaceSelection(white + mixed);
    box.select(0, 50);
    box.setSelColor(colors::white);
    for (int i = 50; i < 100; ++i) {
        box.select(i, 1);
        box.setSelColor(i % 2 ? kRed : colors::black);
    }
    // This turns black into white in chunks of 50. The all-white first chunk stays white. In the
    // mixed second chunk, each black character turns white and each red one stays red.
    BlackWhiteFlip(box, colors::black, colors::white, 50);
    for (int i = 0; i < 100; ++i) {
        box.select(i, 1);
        const Color want = i >= 50 && i % 2 ? kRed : colors::white;
        ASSERT_EQ(box.selColor(), std::optional(want)) << i;
    }
}

TEST(BlackWhiteFlip, AWholeTextOfOneColourTakesTheTarget)
{
    platform::RichText box;
    box.replaceSelection(QString(120, 'x')); // default colour black
    // The 120 characters are done in chunks of 50 and then of 30, and they still turn entirely,
    // including the shorter last chunk.
    BlackWhiteFlip(box, colors::black, colors::white, 50);
    box.selectAll();
    EXPECT_EQ(box.selColor(), std::optional(colors::white));
    BlackWhiteFlip(box, colors::white, colors::black, 30);
    box.selectAll();
    EXPECT_EQ(box.selColor(), std::optional(colors::black));
}

} // namespace
