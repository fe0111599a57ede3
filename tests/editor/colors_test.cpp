/*
 * Tests the colour commands against the standard colour table. They cover text and background
 * colour by entry, the numbered palette choices, and the palette window's size and place. Through
 * the editor fixture they also cover the Form29 palette opened by the ColorFormat button. The
 * modal palette is driven by onModal, which clicks a swatch or Exit so that the modal call
 * returns.
 */
#include "editor/colors.h"
#include "editor/form29.h"
#include "editor/editor_startup.h"
#include "tests/editor/editor_fixture.h"
#include "vexel/vexel_button.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvello;

namespace {

const ColorTable kTable = standardColorTable();


TEST(Colors, BackgroundItemColoursTheSelectionOnly)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("one two three"));
    doc.select(4, 3);
    const auto textBefore = doc.selColor();
    // This sets only the selection's background, to entry 1. The text colour, and the unselected
    // 'one', keep their colours.
    EXPECT_TRUE(setTextBackColor(doc, kTable, 1));
    EXPECT_EQ(doc.selBackColor(), std::optional(kTable[1]));
    EXPECT_EQ(doc.selColor(), textBefore);
    doc.select(0, 3);
    EXPECT_EQ(doc.selBackColor(), std::optional(platform::Color(0)));
    // Applied twice, the last one holds.
    doc.select(4, 3);
    setTextBackColor(doc, kTable, 5);
    EXPECT_EQ(doc.selBackColor(), std::optional(kTable[5]));
}

TEST(Colors, WithNothingSelectedOnlyTheTextTypedNextIsColoured)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("abc"));
    doc.setSelStart(3);
    setTextColor(doc, kTable, 12);
    setTextBackColor(doc, kTable, 3);
    doc.replaceSelection(QStringLiteral("d"));
    doc.select(0, 3);
    // Both colours are set with an empty selection at the end, so they go only to the 'd' typed
    // next.
    EXPECT_NE(doc.selColor(), std::optional(kTable[12]));
    EXPECT_EQ(doc.selBackColor(), std::optional(platform::Color(0)));
    doc.select(3, 1);
    EXPECT_EQ(doc.selColor(), std::optional(kTable[12]));
    EXPECT_EQ(doc.selBackColor(), std::optional(kTable[3]));
}

TEST(Colors, PaletteChoiceByNumber)
{
    struct Case {
        int choice;
        bool applied;
        std::optional<int> textEntry, backEntry;
    };
    // Choices 9 to 16 give text entry choice - 1, choices 17 to 24 give background entry choice -
    // 17, and 0, 8 and 25 apply nothing. For example, 13 gives text entry 12 and 21 gives
    // background entry 4.
    const Case cases[] = {
        {0, false, {}, {}}, {8, false, {}, {}}, {9, true, 8, {}}, {13, true, 12, {}}, {16, true, 15, {}},
        {17, true, {}, 0},  {21, true, {}, 4},  {24, true, {}, 7}, {25, false, {}, {}},
    };
    for (const Case& c : cases) {
        platform::RichText doc;
        doc.setText(QStringLiteral("word"));
        doc.selectAll();
        doc.setBackColor(platform::Color(0x123456));
        EXPECT_EQ(applyPaletteChoice(doc, kTable, c.choice), c.applied) << c.choice;
        // The box's background is entry 0 after every use of the palette.
        EXPECT_EQ(doc.backColor(), kTable[0]) << c.choice;
        if (c.textEntry) {
            EXPECT_EQ(doc.selColor(), std::optional(kTable[std::size_t(*c.textEntry)])) << c.choice;
        }
        // Without a background entry, the selection's background stays 0.
        const platform::Color back = c.backEntry ? kTable[std::size_t(*c.backEntry)] : platform::Color(0);
        EXPECT_EQ(doc.selBackColor(), std::optional(back)) << c.choice;
    }
}

TEST(Colors, PaletteHangsFromTheButtonsBottomRightCorner)
{
    // 15 twips per pixel and 12 (120 dpi).
    EXPECT_EQ(paletteSize(15, 15), QSize(339, 342));
    // At 12 twips per pixel, the same size in twips gives 15/12 as many pixels, rounded to the
    // nearest.
    EXPECT_EQ(paletteSize(12, 12), QSize(424, 428)); // 423.75 and 427.5 to the nearest
    const QSize palette(339, 342);
    const QPoint at = palettePosition(QPoint(700, 2), QSize(32, 30), palette);
    // The button is at (700, 2) and is 32 by 30. The palette's right edge meets x 700 + 32 = 732
    // and its top meets y 2 + 30 = 32.
    EXPECT_EQ(at.x() + palette.width(), 732);
    EXPECT_EQ(at.y(), 32);
}

class PaletteTest : public EditorFixture {};

TEST_F(PaletteTest, SwatchesColourTheSelectionAndExitOnlyResetsTheBackground)
{
    doc().setText(QStringLiteral("some words here"));
    vexel::VexelButton* colorButton = form->button("ColorFormat");
    ASSERT_NE(colorButton, nullptr);

    struct Case {
        const char* swatch;
        int choice;
    };
    // TC5 maps to choice 13 (text entry 12), TB5 to choice 21 (background entry 4), and Exit to 0.
    for (const Case c : {Case{"TC5", 13}, Case{"TB5", 21}, Case{"ExitButton", 0}}) {
        doc().select(5, 5);
        // A green box background shows the reset to entry 0 after every close, Exit included.
        doc().setBackColor(platform::Color(0x00FF00));
        QRect shownAt;
        onModal = [&](QWidget& w) {
            auto* palette = qobject_cast<Form29*>(&w);
            ASSERT_NE(palette, nullptr);
            shownAt = palette->frameGeometry();
            auto* b = palette->findChild<vexel::VexelButton*>(QString::fromLatin1(c.swatch));
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        };
        // This moves the focus off the editor, so editorFocused tells whether the command gave the
        // focus back.
        focusElsewhere();
        QTest::mouseClick(colorButton, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(commands->paletteChoice(), c.choice) << c.swatch;
        EXPECT_EQ(doc().backColor(), state.colorTable[0]) << c.swatch;
        const QPoint corner = colorButton->mapToGlobal(QPoint(colorButton->width(), colorButton->height()));
        EXPECT_EQ(shownAt.right() + 1, corner.x()) << c.swatch;
        EXPECT_EQ(shownAt.top(), corner.y()) << c.swatch;
        if (c.choice == 13) {
            EXPECT_EQ(doc().selColor(), std::optional(state.colorTable[12]));
            EXPECT_TRUE(editorFocused());
        } else if (c.choice == 21) {
            EXPECT_EQ(doc().selBackColor(), std::optional(state.colorTable[4]));
            EXPECT_TRUE(editorFocused());
        } else {
            EXPECT_FALSE(editorFocused()); // no choice: the focus stays where it was
        }
    }
    // Exit changed no text.
    doc().select(5, 5);
    EXPECT_EQ(doc().selColor(), std::optional(state.colorTable[12]));
    EXPECT_EQ(doc().selBackColor(), std::optional(state.colorTable[4]));
}

TEST_F(PaletteTest, EscDoesNotCloseThePalette)
{
    bool stillOpen = false;
    onModal = [&](QWidget& w) {
        QTest::keyClick(&w, Qt::Key_Escape);
        // Visibility is read right after Escape. Then Exit is clicked so the modal call can
        // return.
        stillOpen = w.isVisible();
        QTest::mouseClick(static_cast<Form29&>(w).ExitButton, Qt::LeftButton, {}, QPoint(5, 5));
    };
    commands->colorPalette();
    EXPECT_TRUE(stillOpen);
}

} // namespace
