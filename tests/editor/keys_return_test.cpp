// Return in the editor window: a paragraph every time, in the paragraph's
// formats, as one ordinary edit.

#include "editor/undo_tracker.h"
#include "tests/editor/editor_fixture.h"
#include "vexel/vexel_button.h"

#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using namespace orvello;
using platform::Color;

namespace {

const QByteArray kHeader = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Georgia;}}"
                           "{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}";

// The formats of text in the editor, and its paragraph's alignment.
struct Look {
    QString font;
    double size = 0;
    Color color;
    Color back;
    Qt::Alignment align;
    bool operator==(const Look&) const = default;
};

void PrintTo(const Look& l, std::ostream* os)
{
    *os << l.font.toStdString() << ' ' << l.size << "pt colour " << l.color.value() << " on " << l.back.value()
        << " align " << int(l.align);
}

class EditorReturnTest : public EditorFixture {
protected:
    // Length 0: the format of the text typed next at pos.
    Look lookAt(int pos, int length)
    {
        doc().select(pos, length);
        return {doc().selFontName().value_or("mixed"), doc().selFontSize().value_or(-1),
                doc().selColor().value_or(Color(1)), doc().selBackColor().value_or(Color(1)),
                doc().document()->findBlock(pos).blockFormat().alignment() & Qt::AlignHorizontal_Mask};
    }
    QTextBlock paragraph(int n) { return doc().document()->findBlockByNumber(n); }
    void click(const char* name) { QTest::mouseClick(form->button(name), Qt::LeftButton, {}, QPoint(5, 5)); }
    void enterTwiceAndType()
    {
        key(Qt::Key_Return);
        key(Qt::Key_Return);
        QTest::keyClicks(form->rtb1, QStringLiteral("ZED"));
    }
    // Saved, read back and saved again: the same bytes.
    void expectSavedAsShown()
    {
        const QByteArray saved = doc().textRtf();
        platform::RichText again;
        ASSERT_TRUE(again.setTextRtf(saved));
        EXPECT_EQ(again.text(), doc().text());
        EXPECT_EQ(again.textRtf(), saved);
    }
};

// The paragraph Return is pressed in, as loaded or formatted with the
// toolbar, and where the caret is: two presses and typing give that
// paragraph split at the caret, an empty paragraph and the typed text, all
// in the paragraph's alignment, the typed text in the format at the caret.
TEST_F(EditorReturnTest, ReturnTwiceKeepsBothBreaksAndTheFormats)
{
    const Color blue = Color::fromRgb(0, 0, 255);
    const Color red = Color::fromRgb(255, 0, 0);
    const Color none(0);
    struct Case {
        const char* name;
        std::function<void()> prepare; // leaves the paragraph as paragraph 1
        int caret;                     // within paragraph 1; -1 its end
        Look look;                     // what the typed text looks like, and its paragraph
    };
    const Look white{doc().defaultFontName(), doc().defaultFontSize(), state.colorTable[15], none, Qt::AlignHCenter};
    const Case cases[] = {
        {"loaded, centred Georgia blue, at the end",
         [&] { doc().setTextRtf(kHeader + "\\pard\\qc\\f1\\fs48\\cf1 First\\par\\pard\\qc Second line\\par}"); }, -1,
         {"Georgia", 24, blue, none, Qt::AlignHCenter}},
        {"loaded, right, red on yellow, an empty paragraph",
         [&] { doc().setTextRtf(kHeader + "\\pard\\f0 First\\par\\pard\\qr\\f1\\fs40\\cf2\\cb3\\par\\pard Last\\par}"); },
         0, {"Georgia", 20, red, Color::fromRgb(255, 255, 0), Qt::AlignRight}},
        {"loaded, justified, in the middle of a word",
         [&] { doc().setTextRtf(kHeader + "\\pard\\f0 First\\par\\pard\\qj\\f1\\fs30\\cf1 Justified words\\par}"); }, 4,
         {"Georgia", 15, blue, none, Qt::AlignJustify}},
        {"typed, centred by the toolbar, at the end",
         [&] {
             QTest::keyClicks(form->rtb1, QStringLiteral("First"));
             key(Qt::Key_Return);
             QTest::keyClicks(form->rtb1, QStringLiteral("Second"));
             click("Centered");
         },
         -1, white},
        {"typed, red by Ctrl+5, right by the toolbar, at the start",
         [&] {
             QTest::keyClicks(form->rtb1, QStringLiteral("First"));
             key(Qt::Key_Return);
             QTest::keyClicks(form->rtb1, QStringLiteral("Red text"));
             doc().select(6, 8);
             key(Qt::Key_5, Qt::ControlModifier);
             click("RightAlign");
         },
         0, {doc().defaultFontName(), doc().defaultFontSize(), state.colorTable[12], none, Qt::AlignRight}},
        {"loaded centred, left by the toolbar, at the end",
         [&] {
             doc().setTextRtf(kHeader + "\\pard\\qc\\f0 First\\par\\pard\\qc\\f1\\fs48\\cf1 Second\\par}");
             click("LeftAlign");
         },
         -1, {"Georgia", 24, blue, none, Qt::AlignLeft}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc().clear();
        c.prepare();
        const int count = doc().paragraphCount();
        const QString text = paragraph(1).text();
        const int k = c.caret < 0 ? int(text.size()) : c.caret;
        doc().setSelStart(paragraph(1).position() + k);

        enterTwiceAndType();

        ASSERT_EQ(doc().paragraphCount(), count + 2);
        EXPECT_EQ(paragraph(1).text(), text.left(k));
        EXPECT_EQ(paragraph(2).text(), QString());
        EXPECT_EQ(paragraph(3).text(), "ZED" + text.mid(k));
        const int zed = paragraph(3).position();
        EXPECT_EQ(doc().selStart(), zed + 3);
        const QPoint caret = form->rtb1->posFromChar(zed + 3);
        EXPECT_TRUE(caret.y() >= 0 && caret.y() < form->rtb1->viewport()->height()) << "in view";
        EXPECT_EQ(lookAt(zed, 3), c.look);
        EXPECT_EQ(lookAt(zed - 1, 0), c.look) << "the empty paragraph";
        if (k > 0) {
            EXPECT_EQ(lookAt(paragraph(1).position(), k), c.look) << "the text before the caret";
        }
        expectSavedAsShown();
    }
}

// A loaded script with centred paragraphs, Return twice at its end and typed on: the
// saved text has both breaks and the typed text centred, blue and Georgia.
TEST_F(EditorReturnTest, TheLoadedScriptKeepsBothBreaksWhenSaved)
{
    ASSERT_TRUE(doc().setTextRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Georgia;}}{\\colortbl;\\red0\\green0\\blue255;}"
                                 "\\pard\\qc\\f1\\fs48\\cf1 Centered Georgia line\\par\\pard\\qc Second line\\par}"));
    doc().setSelStart(doc().length());
    enterTwiceAndType();
    EXPECT_EQ(doc().text(), QStringLiteral("Centered Georgia line\nSecond line\n\nZED"));
    const QByteArray saved = doc().textRtf();
    EXPECT_TRUE(saved.contains("Second line\\par\r\n\\par\r\nZED\\par")) << saved.toStdString();
    EXPECT_EQ(saved.count("\\pard"), 1) << "every paragraph centred: " << saved.toStdString();
    EXPECT_TRUE(saved.contains("\\pard\\qc")) << saved.toStdString();
    platform::RichText again;
    ASSERT_TRUE(again.setTextRtf(saved));
    again.select(again.length() - 3, 3);
    EXPECT_EQ(again.selFontName(), std::optional<QString>("Georgia"));
    EXPECT_EQ(again.selFontSize(), std::optional<double>(24));
    EXPECT_EQ(again.selColor(), std::optional(Color::fromRgb(0, 0, 255)));
    EXPECT_EQ(again.selAlignment(), std::optional(platform::Alignment::Center));
    expectSavedAsShown();
}

// Return is one edit like any other: it ends a run of typing for undo, its
// own step undoes and redoes to the same bytes, and it marks the script changed.
TEST_F(EditorReturnTest, ReturnIsAnOrdinaryEditForUndoAndTheChangeHandler)
{
    clsUndo* undo = form->UndoRTB();
    ASSERT_NE(undo, nullptr);
    doc().setTextRtf(kHeader + "\\pard\\qc\\f1\\fs48\\cf1 Centred\\par}");
    state.editor.ScriptDirty = 0;
    undo->Reset();
    const QByteArray loaded = doc().textRtf();
    const int base = undo->getUndoCount();
    doc().setSelStart(doc().length());
    QTest::keyClicks(form->rtb1, QStringLiteral("ab"));
    EXPECT_EQ(state.editor.ScriptDirty, 1);
    const QByteArray typed = doc().textRtf();
    key(Qt::Key_Return);
    EXPECT_EQ(undo->getUndoCount(), base + 1) << "the typing before Return is a step of its own";
    key(Qt::Key_Return);
    EXPECT_EQ(undo->getUndoCount(), base + 2) << "so is each Return";
    QTest::keyClicks(form->rtb1, QStringLiteral("ZED"));
    undo->TakeUndoSnapShot();
    const QByteArray entered = doc().textRtf();
    ASSERT_EQ(undo->getUndoCount(), base + 3);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().text(), QStringLiteral("Centredab\n"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().textRtf(), typed);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().textRtf(), loaded);
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc().textRtf(), entered);
    EXPECT_EQ(doc().paragraphCount(), 3);
}

// Return where there is no text, at its very end and in a marker's line:
// a paragraph each time, saved and read back as shown.
TEST_F(EditorReturnTest, EmptyEditorEndOfTextAndMarkerLines)
{
    key(Qt::Key_Return);
    EXPECT_EQ(doc().paragraphCount(), 2);
    EXPECT_EQ(state.editor.ScriptDirty, 1) << "a break is text";
    QTest::keyClicks(form->rtb1, QStringLiteral("a"));
    EXPECT_EQ(doc().text(), QStringLiteral("\na"));
    EXPECT_EQ(lookAt(1, 1), lookAt(0, 0)) << "the editor's own font and colour on both lines";
    expectSavedAsShown();

    doc().setText(QStringLiteral("one\n^---\ntwo"));
    doc().setSelStart(doc().length());
    key(Qt::Key_Enter, Qt::KeypadModifier);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(doc().text(), QStringLiteral("one\n^---\ntwo\n\n"));
    doc().setSelStart(6); // "^-|--"
    key(Qt::Key_Return);
    doc().setSelStart(4); // "|^-"
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(doc().text(), QStringLiteral("one\n\n^-\n--\ntwo\n\n"));
    key(Qt::Key_M, Qt::ControlModifier);
    key(Qt::Key_Return);
    EXPECT_EQ(doc().text(), QStringLiteral("one\n\n^\n^-\n--\ntwo\n\n")) << "a bookmark typed, then a break";
    expectSavedAsShown();
}

} // namespace
