/*
 * Checks the font picker Combo1 and the size picker Combo2 against the editor text through
 * EditorFixture. Moving the caret or selection shows the font and size found there. A mixed or
 * unlisted value leaves a picker as it was, and nothing is shown while SuppressEditorEvents is
 * set. Choosing from a picker, simulated by emitting activated, applies to the selection or to the
 * next typed text and hands the focus back, while setting a picker from code changes no text. The
 * last tests cover untaggedFamily and a font list that names a family once even when two foundries
 * provide it.
 */
#include "editor/pickers.h"
#include "editor/editor_command_table.h"
#include "editor/editor_startup.h"
#include "tests/editor/editor_fixture.h"
#include "vexel/vexel_button.h"

#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QtEndian>
#include <QFontComboBox>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvello;

namespace {

class PickersTest : public EditorFixture {
protected:
    // "big" in 26-point Liberation Sans, then "small" in 12-point Liberation Serif.
    void twoFonts()
    {
        // Afterwards the caret sits at 1, inside "big", so the pickers start on Liberation Sans at
        // 26.
        doc().setText(QStringLiteral("big small"));
        doc().selectAll();
        doc().setSelFontName(QStringLiteral("Liberation Sans"));
        doc().setSelFontSize(26);
        doc().select(4, 5);
        doc().setSelFontName(QStringLiteral("Liberation Serif"));
        doc().setSelFontSize(12);
        doc().setSelStart(1);
    }
    QString fontShown() const { return form->Combo1->currentFont().family(); }
    void chooseFont(const QString& family)
    {
        // Fails the test instead of choosing index -1 when the system lacks the family.
        const int i = form->Combo1->findText(family);
        ASSERT_GE(i, 0) << family.toStdString();
        // Setting the index alone applies nothing, so activated is emitted by hand to act as a
        // user's choice.
        form->Combo1->setCurrentIndex(i);
        emit form->Combo1->activated(i);
    }
    static QStringList fontTable(const QByteArray& rtf)
    {
        // Latin-1 keeps every RTF byte as one character. The table is cut from the font table's
        // opening group to the first double closing brace after it, and an entry such as
        // {\f0\fswiss Arial;} yields the text between the space and the semicolon, here Arial.
        const QString text = QString::fromLatin1(rtf);
        const int from = text.indexOf(QStringLiteral("{\\fonttbl"));
        const int to = text.indexOf(QStringLiteral("}}"), from);
        QStringList names;
        static const QRegularExpression entry(QStringLiteral("\\{\\\\f\\d+[^ ;]* ([^;]*);"));
        for (const auto& m : entry.globalMatch(text.mid(from, to - from + 1)))
            names << m.captured(1);
        return names;
    }
    QString sizeShown() const { return form->Combo2->currentText(); }
};

TEST_F(PickersTest, CaretMovesShowTheFontAndSizeAtTheCaret)
{
    twoFonts();
    EXPECT_EQ(fontShown(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(sizeShown(), QStringLiteral("26"));
    doc().setSelStart(6);
    EXPECT_EQ(fontShown(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(sizeShown(), QStringLiteral("12"));
}

TEST_F(PickersTest, MixedSelectionsLeaveThePickersAlone)
{
    twoFonts();
    doc().setSelStart(6);
    // The whole text holds two fonts and two sizes, so both pickers keep what the caret at 6
    // showed.
    doc().selectAll(); // two fonts, two sizes
    EXPECT_EQ(fontShown(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(sizeShown(), QStringLiteral("12"));

    // Two fonts of one size: the size still follows.
    doc().setSelFontSize(20);
    // Once the size is set to 20 over everything, the size is uniform and is shown, while the font
    // stays mixed and unchanged.
    doc().setSelStart(6);
    doc().selectAll();
    EXPECT_EQ(fontShown(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(sizeShown(), QStringLiteral("20"));
}

TEST_F(PickersTest, AHalfSizeIsShownWholeHalvesToEvenAndKeptInTheText)
{
    // Halves round to the even whole number: 10.5 shows 10 and 11.5 shows 12.
    for (auto [half, whole] : {std::pair{10.5, 10}, std::pair{11.5, 12}}) {
        doc().setText(QStringLiteral("half rest"));
        doc().select(5, 4);
        doc().setSelFontSize(30);
        doc().select(0, 4);
        doc().setSelFontSize(half);
        doc().setSelStart(7); // the list shows 30
        ASSERT_EQ(sizeShown(), QStringLiteral("30"));
        // The RTF is taken while the picker shows 30, so any change made by showing the half size
        // would differ from it.
        const QByteArray rtfBefore = doc().textRtf();
        doc().select(0, 4);
        EXPECT_EQ(sizeShown(), QString::number(whole)) << half;
        // Showing the size is no choice of it: the text keeps its half point.
        EXPECT_EQ(doc().selFontSize(), std::optional<double>(half)) << half;
        EXPECT_EQ(doc().textRtf(), rtfBefore) << half;
    }
}

TEST_F(PickersTest, SizesOutsideTheListKeepTheListsEntry)
{
    doc().setText(QStringLiteral("huge"));
    doc().selectAll();
    doc().setSelFontSize(20);
    doc().setSelStart(0);
    doc().selectAll();
    ASSERT_EQ(sizeShown(), QStringLiteral("20"));
    // 60 is not in the size list, so selecting it leaves the list on its earlier 20.
    doc().setSelFontSize(60);
    doc().setSelStart(1);
    doc().selectAll();
    EXPECT_EQ(sizeShown(), QStringLiteral("20"));
    EXPECT_EQ(doc().selFontSize(), std::optional<double>(60));
}

TEST_F(PickersTest, FontNamesMustMatchInLetterCase)
{
    twoFonts();
    doc().select(0, 3);
    // A lowercase name matches no list entry, so the picker keeps showing the previous font.
    doc().setSelFontName(QStringLiteral("liberation mono"));
    doc().setSelStart(6);
    ASSERT_EQ(fontShown(), QStringLiteral("Liberation Serif"));
    doc().setSelStart(1);
    EXPECT_EQ(fontShown(), QStringLiteral("Liberation Serif"));
}

TEST_F(PickersTest, ChoosingASizeWithNothingSelectedSetsTheNextTextAndTheZoom)
{
    doc().setText(QStringLiteral("abc"));
    doc().setSelStart(3);
    // The zoom is set away from its usual value first, so the check below shows that choosing a
    // size sets it back to editorZoom for ScaleX.
    form->rtb1->setZoom(1, 1);
    focusElsewhere();
    form->Combo2->setCurrentIndex(form->Combo2->findText(QStringLiteral("40")));
    emit form->Combo2->activated(form->Combo2->currentIndex());
    EXPECT_TRUE(editorFocused());
    const EditorZoom z = editorZoom(state.screen.ScaleX);
    EXPECT_DOUBLE_EQ(form->rtb1->zoom(), double(z.numerator) / z.denominator);
    // Text typed at the caret takes the chosen 40, while the earlier "abc" keeps its size.
    doc().replaceSelection(QStringLiteral("d"));
    doc().select(0, 3);
    EXPECT_NE(doc().selFontSize(), std::optional<double>(40));
    doc().select(3, 1);
    EXPECT_EQ(doc().selFontSize(), std::optional<double>(40));
}

TEST_F(PickersTest, ChoosingAFontSetsItOnTheSelectionAndPutsThePickerBack)
{
    doc().setText(QStringLiteral("abc def"));
    doc().select(4, 3);
    const QRect place = form->Combo1->geometry();
    // The picker is moved away so the check can show that choosing puts it back in its place.
    form->Combo1->move(0, 0);
    form->Combo1->setCurrentFont(QFont(QStringLiteral("Liberation Mono")));
    emit form->Combo1->activated(form->Combo1->currentIndex());
    EXPECT_EQ(doc().selFontName(), std::optional<QString>(QStringLiteral("Liberation Mono")));
    EXPECT_EQ(form->Combo1->geometry(), place);
    EXPECT_TRUE(editorFocused());
}

TEST_F(PickersTest, SettingThePickersFromTheProgramChangesNoText)
{
    doc().setText(QStringLiteral("abc"));
    doc().selectAll();
    const auto size = doc().selFontSize();
    const auto font = doc().selFontName();
    // Neither picker emits activated here, so the text's font and size stay.
    form->Combo2->setCurrentIndex(0);
    form->Combo1->setCurrentFont(QFont(QStringLiteral("Liberation Mono")));
    EXPECT_EQ(doc().selFontSize(), size);
    EXPECT_EQ(doc().selFontName(), font);
}

TEST_F(PickersTest, TheNamedFamilyKeepsItsNameWhereTheSystemDrawsASubstitute)
{
    // The default settings name Arial, which this system may draw as Liberation Sans.
    EXPECT_EQ(form->Combo1->currentText(), QStringLiteral("Arial"));
    doc().setText(QStringLiteral("typed chosen "));
    doc().select(6, 6);
    chooseFont(QStringLiteral("Liberation Mono"));
    // Choosing away and back shows that the chosen name, not the face the system draws, is written
    // into the selection.
    chooseFont(QStringLiteral("Arial"));
    EXPECT_EQ(doc().selFontName(), std::optional<QString>(QStringLiteral("Arial")));
    doc().setSelStart(doc().length());
    fake.clipboard.setText(QStringLiteral("pasted"));
    form->commands().run(EditorCommand::Paste);
    // The pasted text at the end and the chosen text all stay under Arial, so the RTF font table
    // holds that single name and no substitute.
    EXPECT_EQ(fontTable(doc().textRtf()), QStringList{QStringLiteral("Arial")});

    // A family the text names follows the selection the same way, and the list keeps offering Arial.
    doc().select(0, 5);
    doc().setSelFontName(QStringLiteral("Times New Roman"));
    doc().setSelStart(1);
    EXPECT_EQ(form->Combo1->currentText(), QStringLiteral("Times New Roman"));
    // Offset 8 lies in "chosen", which is set to Arial, and the entry shown is Arial's own row.
    doc().setSelStart(8);
    EXPECT_EQ(form->Combo1->currentText(), QStringLiteral("Arial"));
    EXPECT_EQ(form->Combo1->findText(QStringLiteral("Arial")), form->Combo1->currentIndex());
}

TEST_F(PickersTest, WhileTheProgramDrivesTheEditorThePickersStay)
{
    twoFonts();
    state.editor.SuppressEditorEvents = 1;
    // The caret moves into the Serif text, but the pickers keep Sans and 26.
    doc().setSelStart(6);
    EXPECT_EQ(fontShown(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(sizeShown(), QStringLiteral("26"));
    state.editor.SuppressEditorEvents = 0;
}

} // namespace

TEST(FontFamilies, FoundryTagsAreDropped)
{
    const struct {
        const char* listed;
        const char* name;
    } cases[] = {
        {"C059 [UKWN]", "C059"},
        {"Nimbus Sans [URW ]", "Nimbus Sans"},
        {"Arial", "Arial"},
        {"Font [a] [b]", "Font [a]"},
        {"[only]", "[only]"}, // nothing would be left: kept
    };
    // Only one trailing bracketed tag is removed, and a name that is nothing but a tag is kept.
    for (const auto& c : cases)
        EXPECT_EQ(untaggedFamily(QString::fromUtf8(c.listed)), QString::fromUtf8(c.name)) << c.listed;
}

namespace {

// DejaVu Sans Mono from a second foundry: a copy with another vendor in its
// OS/2 table. With both, the font database tags the family by foundry.
int addSecondFoundry()
{
    QFile f(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QByteArray data = f.readAll();
    // The font follows the TrueType layout: the table count is a big-endian 16-bit value at byte
    // 4, and the 16-byte table records start at byte 12, each with its tag first and its offset at
    // byte 8.
    const int tables = qFromBigEndian<quint16>(data.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        const char* record = data.constData() + 12 + 16 * i;
        // In the OS/2 table the four vendor bytes start at offset 58; overwriting them makes the
        // copy a font from another foundry.
        if (QByteArray(record, 4) == "OS/2")
            data.replace(int(qFromBigEndian<quint32>(record + 8)) + 58, 4, "ZZZZ");
    }
    // Returns the id Qt gives the added font, or -1 when the data could not be loaded.
    return QFontDatabase::addApplicationFontFromData(data);
}

} // namespace

TEST_F(PickersTest, TheFontListNamesEachFamilyOnceWithoutFoundryTags)
{
    const int id = addSecondFoundry();
    if (id < 0)
        GTEST_SKIP() << "fonts-dejavu-core missing";
    // With two foundries the database lists the family with a bracketed tag, which the picker must
    // not show.
    ASSERT_TRUE(QFontDatabase::families().contains("DejaVu Sans Mono [ZZZZ]")) << "the database tags the family";
    QStringList listed;
    for (int i = 0; i < form->Combo1->count(); ++i)
        listed << form->Combo1->itemText(i);
    EXPECT_EQ(listed.filter(QRegularExpression("\\[.*\\]$")), QStringList());
    EXPECT_EQ(listed.count("DejaVu Sans Mono"), 1);
    // removeDuplicates returns how many entries it dropped, so 0 means each name is listed once.
    EXPECT_EQ(listed.removeDuplicates(), 0);

    // Chosen, the family goes into the text and the font table by its name.
    doc().setText(QStringLiteral("mono"));
    doc().selectAll();
    chooseFont(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(doc().selFontName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(fontTable(doc().textRtf()).contains(QStringLiteral("DejaVu Sans Mono")));
    // No bracketed name reaches the RTF font table either.
    EXPECT_EQ(fontTable(doc().textRtf()).filter(QStringLiteral("[")), QStringList());
    EXPECT_EQ(fontShown(), QStringLiteral("DejaVu Sans Mono"));

    QFontDatabase::removeApplicationFont(id);
    // After the added font is removed, the untagged family is still listed and the tagged form
    // does not appear.
    EXPECT_GE(form->Combo1->findText(QStringLiteral("DejaVu Sans Mono")), 0);
    EXPECT_EQ(form->Combo1->findText(QStringLiteral("DejaVu Sans Mono [PfEd]")), -1);
}
