/*
 * Checks the rich-text style toggles and paragraph alignment helpers against a platform::RichText
 * document. It covers toggleStyle on a mixed, a plain and an empty selection, and alignAll over
 * several paragraphs and over an empty editor.
 */
#include "editor/formatting.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace orvello;
using platform::Alignment;

namespace {

// "plain BOLD" with the second word styled.
void halfStyled(platform::RichText& doc, CharStyle style)
{
    // Characters 6 to 9 are "BOLD", so only they get the style, and selecting all afterwards gives
    // a selection that is half on and half off.
    doc.setText(QStringLiteral("plain BOLD"));
    doc.select(6, 4);
    switch (style) {
    case CharStyle::Bold: doc.setSelBold(true); break;
    case CharStyle::Italic: doc.setSelItalic(true); break;
    case CharStyle::Underline: doc.setSelUnderline(true); break;
    case CharStyle::StrikeThru: doc.setSelStrikeThru(true); break;
    }
    doc.selectAll();
}

// Reads one style of the selection, where an empty optional means the selection is mixed.
std::optional<bool> read(const platform::RichText& doc, CharStyle style)
{
    switch (style) {
    case CharStyle::Bold: return doc.selBold();
    case CharStyle::Italic: return doc.selItalic();
    case CharStyle::Underline: return doc.selUnderline();
    case CharStyle::StrikeThru: return doc.selStrikeThru();
    }
    return std::nullopt;
}

TEST(Format, AMixedSelectionLosesBoldItalicUnderlineButGetsStruckThrough)
{
    // Each pair holds a style and the value it must read after one toggle of a mixed selection:
    // the first three come out off, and strike-through comes out on.
    const std::pair<CharStyle, bool> cases[] = {
        {CharStyle::Bold, false},
        {CharStyle::Italic, false},
        {CharStyle::Underline, false},
        {CharStyle::StrikeThru, true},
    };
    for (auto [style, after] : cases) {
        platform::RichText doc;
        halfStyled(doc, style);
        // A mixed reading is the precondition here; without it the toggle from a mixed state would
        // not be exercised.
        ASSERT_FALSE(read(doc, style).has_value());
        toggleStyle(doc, style);
        EXPECT_EQ(read(doc, style), std::optional<bool>(after)) << int(style);
    }
}

TEST(Format, TogglingTwiceGivesPlainTextBack)
{
    // Two toggles starting from plain text must end at plain again, for every style.
    for (CharStyle style : {CharStyle::Bold, CharStyle::Italic, CharStyle::Underline, CharStyle::StrikeThru}) {
        platform::RichText doc;
        doc.setText(QStringLiteral("plain"));
        doc.selectAll();
        toggleStyle(doc, style);
        EXPECT_EQ(read(doc, style), std::optional<bool>(true)) << int(style);
        toggleStyle(doc, style);
        EXPECT_EQ(read(doc, style), std::optional<bool>(false)) << int(style);
    }
}

TEST(Format, WithNothingSelectedOnlyTheNextTypedTextChanges)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("abc"));
    // With the caret at 3, the end of "abc", nothing is selected, so the toggle can only affect
    // text typed next.
    doc.setSelStart(3);
    toggleStyle(doc, CharStyle::Bold);
    // The typed "d" must take bold while the three characters before it stay plain.
    doc.replaceSelection(QStringLiteral("d"));
    doc.select(0, 3);
    EXPECT_EQ(doc.selBold(), std::optional<bool>(false));
    doc.select(3, 1);
    EXPECT_EQ(doc.selBold(), std::optional<bool>(true));
}

TEST(Format, AlignmentReachesEveryParagraphAndKeepsTheSelection)
{
    // Each alignment is paired with the integer the document reports for it: Left 0, Center 2,
    // Right 1.
    const std::pair<Alignment, int> cases[] = {{Alignment::Left, 0}, {Alignment::Center, 2}, {Alignment::Right, 1}};
    for (auto [alignment, stored] : cases) {
        platform::RichText doc;
        doc.setText(QStringLiteral("first paragraph\nsecond one\nthird"));
        // Offset 18 lies inside "second one"; this selection must come back unchanged after the
        // alignment.
        doc.select(18, 4);
        QWidget box;
        // The widget passed in must be enabled again once alignAll returns.
        alignAll(doc, alignment, &box);
        EXPECT_TRUE(box.isEnabled());
        EXPECT_EQ(doc.selStart(), 18);
        EXPECT_EQ(doc.selLength(), 4);
        doc.selectAll();
        ASSERT_TRUE(doc.selAlignment().has_value());
        EXPECT_EQ(int(*doc.selAlignment()), stored);
    }
}

TEST(Format, AlignmentOfAnEmptyEditorHoldsForTheTextTypedNext)
{
    platform::RichText doc;
    // With no text present, alignAll must set the alignment that the next inserted text takes.
    alignAll(doc, Alignment::Center);
    doc.replaceSelection(QStringLiteral("typed"));
    doc.selectAll();
    EXPECT_EQ(doc.selAlignment(), std::optional<Alignment>(Alignment::Center));
}

} // namespace
