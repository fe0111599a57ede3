#include "platform/richedit/paragraph_layout.h"
#include "platform/richedit/richedit.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/system/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "tests/platform/richedit/richedit_fixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using platform::Color;
using platform::KeyDownEvent;
using platform::MouseDownEvent;
using platform::RichEdit;
using platform::RichText;

namespace {

QString numberedLines(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("Line number %1\n").arg(i);
    s.chop(1);
    return s;
}

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCursor::setPos(1000, 1000);
        box = std::make_unique<RichEdit>(clipboard);
        box->resize(420, 240);
        box->doc().setDefaultFont(QStringLiteral("Arial"), 12);
        show();
    }
    void show()
    {
        box->show();
        box->activateWindow();
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    }
    int viewportWidth() const { return box->viewport()->width(); }
    int viewportHeight() const { return box->viewport()->height(); }

    // The desktop's clipboard: these tests check what reaches it.
    platform::QtClipboard clipboard;
    std::unique_ptr<RichEdit> box;
};

std::vector<int> lineStarts(const RichText& t)
{
    std::vector<int> v;
    for (int i = 0; i < t.lineCount(); ++i)
        v.push_back(t.lineIndex(i));
    return v;
}

// Height of the rows that hold dark pixels in the image's first columns.
int inkHeight(const QImage& img, int columns)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < columns; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

} // namespace

TEST_F(RichEditTest, TrueZoomWrapsAtWidthOverZoomAndKeepsStoredSizes)
{
    if (viewportWidth() % 2 != 0) // so that width / zoom is whole
        box->resize(box->width() + 1, box->height());
    ASSERT_EQ(viewportWidth() % 2, 0);
    box->doc().setText(kParagraph);
    ASSERT_TRUE(box->setZoom(2, 1));
    EXPECT_EQ(box->doc().viewWidth(), viewportWidth());

    RichText reference(RichText::Layout::DisplayLines);
    reference.setDefaultFont(QStringLiteral("Arial"), 12);
    reference.setViewWidth(viewportWidth() / 2);
    reference.setText(kParagraph);
    ASSERT_GE(reference.lineCount(), 3);
    EXPECT_EQ(lineStarts(box->doc()), lineStarts(reference));
    EXPECT_NEAR(box->doc().posFromChar(reference.lineIndex(2)).y(), 2 * reference.posFromChar(reference.lineIndex(2)).y(), 1);
    box->doc().selectAll();
    EXPECT_EQ(box->doc().selFontSize(), 12.0) << "the zoom leaves stored sizes alone";

    // The text is drawn zoomed as well.
    box->doc().setText(QStringLiteral("Hg"));
    box->doc().setDefaultColor(Color(0));
    auto render = [&] {
        QImage img(box->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        static_cast<QWidget*>(box.get())->render(&img);
        return img;
    };
    ASSERT_TRUE(box->setZoom(0, 0));
    const int h1 = inkHeight(render(), viewportWidth());
    ASSERT_TRUE(box->setZoom(3, 1));
    const int h3 = inkHeight(render(), viewportWidth());
    ASSERT_GT(h1, 5);
    EXPECT_NEAR(h3, 3 * h1, 4);
}

TEST_F(RichEditTest, ClientPositionsFirstVisibleLineAndLineScroll)
{
    box->doc().setText(numberedLines(100));
    ASSERT_TRUE(box->setZoom(3, 2));
    EXPECT_EQ(box->firstVisibleLine(), 0);
    EXPECT_EQ(box->posFromChar(0), box->doc().posFromChar(0));

    box->lineScroll(10);
    EXPECT_EQ(box->firstVisibleLine(), 10);
    const int start10 = box->doc().lineIndex(10);
    EXPECT_NEAR(box->posFromChar(start10).y(), 0, 1) << "line 10 is at the top";
    EXPECT_LT(box->posFromChar(0).y(), -100) << "positions are valid off screen";
    EXPECT_EQ(box->posFromChar(start10).y() - box->posFromChar(0).y(), box->doc().posFromChar(start10).y() - box->doc().posFromChar(0).y());

    box->lineScroll(-4);
    EXPECT_EQ(box->firstVisibleLine(), 6);
    ASSERT_TRUE(box->setZoom(3, 1));
    EXPECT_EQ(box->firstVisibleLine(), 6) << "a zoom keeps the first visible line";
    ASSERT_TRUE(box->setZoom(3, 2));
    EXPECT_EQ(box->firstVisibleLine(), 6);
    box->lineScroll(-100);
    EXPECT_EQ(box->firstVisibleLine(), 0);
    box->lineScroll(1000);
    const int last = box->firstVisibleLine();
    EXPECT_GT(last, 80);
    EXPECT_LT(last, 99) << "scrolling stops with the last line at the bottom";
    const int lastStart = box->doc().lineIndex(99);
    EXPECT_LE(box->posFromChar(lastStart).y(), viewportHeight());
}

// The first visible character is found without counting lines (the undo
// tracker marks the view with it): it starts the first visible line
// wherever the view stands, between lines too.
TEST_F(RichEditTest, TheFirstVisibleCharacterStartsTheFirstVisibleLine)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += (i % 3 == 0 ? kParagraph : QStringLiteral("Line %1").arg(i)) + QLatin1Char('\n');
    RichText& doc = box->doc();
    doc.setText(text);
    for (auto [n, d] : {std::pair{1, 1}, std::pair{5, 2}, std::pair{2, 3}}) {
        ASSERT_TRUE(box->setZoom(n, d));
        QScrollBar* bar = box->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += 37) {
            bar->setValue(value);
            SCOPED_TRACE(value);
            EXPECT_EQ(box->firstVisibleChar(), doc.lineIndex(box->firstVisibleLine()));
        }
    }
}

TEST_F(RichEditTest, CaretMovesScrollOnlyAsFarAsNeeded)
{
    box->doc().setText(numberedLines(200));
    ASSERT_TRUE(box->setZoom(2, 1));
    const int line = 120;
    box->doc().setSelStart(box->doc().lineIndex(line));
    const int first = box->firstVisibleLine();
    EXPECT_GT(first, 100);
    EXPECT_LT(first, line) << "the caret's line comes in at the bottom";
    const QPoint p = box->posFromChar(box->doc().lineIndex(line));
    EXPECT_GE(p.y(), 0);
    EXPECT_LE(p.y(), viewportHeight());

    // Walking the caret down from a line brings that line to the top, one step at a time.
    const int stop = 30;
    box->doc().setSelStart(0);
    EXPECT_EQ(box->firstVisibleLine(), 0);
    for (int i = stop; i < box->doc().lineCount() && box->firstVisibleLine() != stop; ++i)
        box->doc().setSelStart(box->doc().lineIndex(i));
    EXPECT_EQ(box->firstVisibleLine(), stop);

    // New content starts at the top.
    box->doc().setText(numberedLines(150));
    EXPECT_EQ(box->firstVisibleLine(), 0);
    EXPECT_EQ(box->doc().selStart(), 0);
}

TEST_F(RichEditTest, TypingGoesThroughHooksAndNotifiesSelectionBeforeChange)
{
    std::vector<QString> log;
    QObject::connect(&box->doc(), &RichText::changed, [&] { log.push_back(QStringLiteral("change")); });
    QObject::connect(&box->doc(), &RichText::selectionChanged,
                     [&] { log.push_back(QStringLiteral("sel %1").arg(box->doc().selStart())); });
    std::vector<int> keys;
    QObject::connect(box.get(), &RichEdit::keyDown, [&](KeyDownEvent& e) {
        keys.push_back(e.key);
        if (e.key == Qt::Key_F5)
            e.consumed = true;
        if (e.key == Qt::Key_X && e.modifiers == Qt::NoModifier)
            e.consumed = true;
    });

    QTest::keyClicks(box.get(), QStringLiteral("ab"));
    EXPECT_EQ(box->doc().text(), QStringLiteral("ab"));
    EXPECT_EQ(log, (std::vector<QString>{"sel 1", "change", "sel 2", "change"}));

    QTest::keyClick(box.get(), Qt::Key_X); // consumed by the handler
    EXPECT_EQ(box->doc().text(), QStringLiteral("ab"));
    QTest::keyClick(box.get(), Qt::Key_Tab);
    QTest::keyClick(box.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(box->doc().text(), QStringLiteral("ab\t\t"));
    QTest::keyClick(box.get(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(box.get(), Qt::Key_C);
    EXPECT_EQ(box->doc().text(), QStringLiteral("ab\t\t\nc")) << "a paragraph break, one character";
    EXPECT_EQ(box->doc().document()->blockCount(), 2);

    QTest::keyClick(box.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->doc().text(), QStringLiteral("ab\t\t\nc")) << "no undo of the box's own";
    EXPECT_EQ(keys.front(), Qt::Key_A);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), Qt::Key_Tab), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), Qt::Key_Backtab), 1);
}

TEST_F(RichEditTest, MouseDownHookMiddleClickAndClickBelowTheText)
{
    box->doc().setText(QStringLiteral("one\ntwo"));
    QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
    if (QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"), QClipboard::Selection);

    int presses = 0;
    bool consume = true;
    QObject::connect(box.get(), &RichEdit::mouseDown, [&](MouseDownEvent& e) {
        ++presses;
        e.consumed = consume;
    });
    const QPoint below(50, viewportHeight() - 5);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(box->doc().selStart(), 0) << "a consumed press leaves the caret";

    consume = false;
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(box->doc().selStart(), box->doc().length()) << "a click below the last line goes to the end";

    QTest::mouseClick(box->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(box->doc().text(), QStringLiteral("one\ntwo"));
}

TEST_F(RichEditTest, ClipboardCutCopyPasteAndKeys)
{
    box->doc().setText(QStringLiteral("alpha beta"));
    QGuiApplication::clipboard()->clear();
    box->doc().setSelStart(3);
    box->copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "nothing selected, nothing copied";

    box->doc().select(0, 5);
    box->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
    box->doc().setSelStart(box->doc().length());
    box->paste();
    EXPECT_EQ(box->doc().text(), QStringLiteral("alpha betaalpha"));

    box->doc().select(6, 4);
    QTest::keyClick(box.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box->doc().text(), QStringLiteral("alpha alpha"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
    box->doc().setSelStart(0);
    QTest::keyClick(box.get(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(box->doc().text(), QStringLiteral("betaalpha alpha"));
    EXPECT_EQ(box->doc().selStart(), 4);
}

TEST_F(RichEditTest, PageDownAndUpMoveTheCaretAPage)
{
    box->doc().setText(numberedLines(200));
    box->doc().setSelStart(0);
    QTest::keyClick(box.get(), Qt::Key_PageDown);
    const int line = box->doc().lineFromChar(box->doc().selStart());
    const int perPage = int(viewportHeight() / (box->doc().posFromChar(box->doc().lineIndex(1)).y()
                                                - box->doc().posFromChar(0).y()));
    EXPECT_NEAR(line, perPage, 1);
    EXPECT_NEAR(box->firstVisibleLine(), perPage, 2);
    QTest::keyClick(box.get(), Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_GT(box->doc().selLength(), 0);
    QTest::keyClick(box.get(), Qt::Key_PageUp);
    QTest::keyClick(box.get(), Qt::Key_PageUp);
    QTest::keyClick(box.get(), Qt::Key_PageUp);
    EXPECT_EQ(box->doc().lineFromChar(box->doc().selStart()), 0);
    EXPECT_EQ(box->firstVisibleLine(), 0);
}

TEST_F(RichEditTest, RichTextResetsTheViewAndTheClipboardCarriesRichText)
{
    RichText source;
    source.setText(numberedLines(120));
    source.select(0, 4);
    source.setSelBold(true);
    const QByteArray rtf = source.textRtf();

    box->doc().setText(numberedLines(200));
    box->lineScroll(50);
    box->doc().select(box->doc().lineIndex(60), 3);
    ASSERT_GT(box->firstVisibleLine(), 40);
    ASSERT_TRUE(box->doc().setTextRtf(rtf));
    EXPECT_EQ(box->firstVisibleLine(), 0);
    EXPECT_EQ(box->doc().selStart(), 0);
    EXPECT_EQ(box->doc().selLength(), 0);

    box->doc().select(0, 6); // "Line n", partly bold
    box->copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_EQ(data->text(), QStringLiteral("Line n"));

    box->doc().setText(QStringLiteral("[]"));
    box->doc().setSelStart(1);
    box->paste();
    EXPECT_EQ(box->doc().text(), QStringLiteral("[Line n]"));
    box->doc().select(1, 4);
    EXPECT_EQ(box->doc().selBold(), true) << "paste prefers the rich text";
    box->doc().select(5, 2);
    EXPECT_EQ(box->doc().selBold(), false);
}

TEST_F(RichEditTest, LineScrollLandsOnTheLineAtAnyZoom)
{
    box->doc().setText(numberedLines(300));
    for (auto [n, d] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{7, 3}, std::pair{13, 10}, std::pair{6, 1}}) {
        ASSERT_TRUE(box->setZoom(n, d));
        box->lineScroll(-1000);
        for (int step = 1; step <= 9; ++step) {
            const int before = box->firstVisibleLine();
            box->lineScroll(1);
            EXPECT_EQ(box->firstVisibleLine(), before + 1) << "zoom " << n << "/" << d << " step " << step;
        }
    }
}

TEST_F(RichEditTest, BackColourAndNoContextMenu)
{
    box->doc().setBackColor(Color::fromRgb(0, 0, 128));
    box->doc().setText(QStringLiteral("text"));
    QImage img(box->size(), QImage::Format_RGB32);
    static_cast<QWidget*>(box.get())->render(&img);
    EXPECT_EQ(Color::fromQRgb(img.pixel(viewportWidth() - 5, viewportHeight() - 5)), Color::fromRgb(0, 0, 128));

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), box->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(box->viewport(), &menu);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(RichEditTest, CaretMovedAboveTheViewBecomesTheFirstVisibleLine)
{
    box->doc().setText(numberedLines(300));
    for (auto [n, d] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{7, 3}, std::pair{13, 10}}) {
        ASSERT_TRUE(box->setZoom(n, d));
        box->lineScroll(1000);
        for (int line : {250, 201, 137, 60, 17}) {
            box->doc().setSelStart(box->doc().lineIndex(line));
            EXPECT_EQ(box->firstVisibleLine(), line) << "zoom " << n << "/" << d;
        }
    }
}

TEST_F(RichEditTest, ArrowKeysScrollLineByLine)
{
    box->doc().setText(numberedLines(100));
    ASSERT_TRUE(box->setZoom(3, 2));
    box->doc().setSelStart(box->doc().lineIndex(60));
    const int first = box->firstVisibleLine();
    box->doc().setSelStart(box->doc().lineIndex(first));
    QTest::keyClick(box.get(), Qt::Key_Up);
    EXPECT_EQ(box->firstVisibleLine(), first - 1);
    QTest::keyClick(box.get(), Qt::Key_Up);
    EXPECT_EQ(box->firstVisibleLine(), first - 2);
    EXPECT_EQ(box->doc().lineFromChar(box->doc().selStart()), first - 2);
}

TEST_F(RichEditTest, TypingAtTheBottomKeepsTheCaretInView)
{
    box->doc().setText(numberedLines(30));
    box->doc().setSelStart(box->doc().length());
    for (int i = 0; i < 25; ++i) {
        QTest::keyClick(box.get(), Qt::Key_Return);
        QTest::keyClick(box.get(), Qt::Key_A);
    }
    const int y = box->posFromChar(box->doc().selStart()).y();
    EXPECT_GE(y, 0);
    EXPECT_LT(y, viewportHeight());
    EXPECT_EQ(box->doc().lineFromChar(box->doc().selStart()), 54);
}

TEST_F(RichEditTest, CaretIsOneDevicePixelWideAtAnyZoom)
{
    box->doc().setDefaultColor(Color(0));
    box->doc().setText(QStringLiteral("    "));
    box->doc().setSelStart(2);
    ASSERT_TRUE(box->setZoom(4, 1));
    box->setFocus();
    QImage img(box->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    static_cast<QWidget*>(box.get())->render(&img);
    std::vector<int> columns;
    int height = 0;
    for (int x = 0; x < viewportWidth(); ++x) {
        int dark = 0;
        for (int y = 0; y < viewportHeight(); ++y)
            dark += qGray(img.pixel(x, y)) < 128;
        if (dark > 0) {
            columns.push_back(x);
            height = dark;
        }
    }
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_NEAR(columns[0], box->posFromChar(2).x(), 1);
    EXPECT_GT(height, 4 * 14) << "as tall as the zoomed line";
}

// However the keys empty the box, what is typed next keeps the deleted
// text's colour and weight; new content set as a whole comes in plain.
TEST_F(RichEditTest, TextTypedIntoAnEmptiedBoxKeepsTheDeletedTextsFormat)
{
    const Color red = Color::fromRgb(255, 0, 0);
    const std::vector<std::pair<const char*, std::function<void()>>> emptyings = {
        {"select all, Delete", [&] {
             QTest::keyClick(box.get(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(box.get(), Qt::Key_Delete);
         }},
        {"Backspace", [&] {
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(box.get(), Qt::Key_Backspace);
         }},
        {"cut", [&] {
             QTest::keyClick(box.get(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(box.get(), Qt::Key_X, Qt::ControlModifier);
         }},
    };
    for (const auto& [name, empty] : emptyings) {
        SCOPED_TRACE(name);
        box->doc().clear();
        box->doc().setSelBold(true);
        box->doc().setSelColor(red);
        QTest::keyClicks(box.get(), QStringLiteral("abc"));
        empty();
        ASSERT_EQ(box->doc().length(), 0);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(30, 30)); // the caret moves on the way
        QTest::keyClicks(box.get(), QStringLiteral("de"));
        box->doc().selectAll();
        EXPECT_EQ(box->doc().selText(), QStringLiteral("de"));
        EXPECT_EQ(box->doc().selColor(), red);
        EXPECT_EQ(box->doc().selBold(), true);
        EXPECT_TRUE(box->doc().textRtf().contains("\\cf1")) << box->doc().textRtf().toStdString();
    }
    box->doc().setText(QString());
    QTest::keyClicks(box.get(), QStringLiteral("f"));
    box->doc().selectAll();
    EXPECT_EQ(box->doc().selBold(), false);
    EXPECT_FALSE(box->doc().textRtf().contains("\\cf1"));
}

TEST_F(RichEditTest, FormatSetOnTheCaretAppliesToTypedText)
{
    box->doc().setText(QStringLiteral("abc"));
    box->doc().setSelStart(3);
    box->doc().setSelBold(true);
    box->doc().setSelColor(Color::fromRgb(255, 0, 0));
    QTest::keyClicks(box.get(), QStringLiteral("de"));
    box->doc().select(3, 2);
    EXPECT_EQ(box->doc().selBold(), true);
    EXPECT_EQ(box->doc().selColor(), Color::fromRgb(255, 0, 0));
    box->doc().select(0, 3);
    EXPECT_EQ(box->doc().selBold(), false);

    // Set at the end of a paragraph, it goes on into the paragraph Return makes.
    box->doc().setSelStart(5);
    box->doc().setSelItalic(true);
    QTest::keyClick(box.get(), Qt::Key_Return);
    QTest::keyClicks(box.get(), QStringLiteral("f"));
    ASSERT_EQ(box->doc().text(), QStringLiteral("abcde\nf"));
    box->doc().select(6, 1);
    EXPECT_EQ(box->doc().selItalic(), true);
    EXPECT_EQ(box->doc().selBold(), true);
    EXPECT_EQ(box->doc().selColor(), Color::fromRgb(255, 0, 0));
}

namespace {

// What text at a place looks like: its character formats and its paragraph's
// alignment (length 0: the format of the text typed next at pos).
struct Look {
    QString font;
    double size = 0;
    Color color;
    Color back;
    bool bold = false;
    Qt::Alignment align;
    bool operator==(const Look&) const = default;
};

void PrintTo(const Look& l, std::ostream* os)
{
    *os << l.font.toStdString() << ' ' << l.size << "pt colour " << l.color.value() << " on " << l.back.value()
        << (l.bold ? " bold" : "") << " align " << int(l.align);
}

Look lookAt(RichText& doc, int pos, int length = 0)
{
    doc.select(pos, length);
    return {doc.selFontName().value_or("mixed"), doc.selFontSize().value_or(-1), doc.selColor().value_or(Color(1)),
            doc.selBackColor().value_or(Color(1)), doc.selBold().value_or(false),
            doc.document()->findBlock(pos).blockFormat().alignment() & Qt::AlignHorizontal_Mask};
}

const QByteArray kEnterHeader = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Georgia;}{\\f2 Courier New;}}"
                                "{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}";
const Color kBlue = Color::fromRgb(0, 0, 255);
const Color kRed = Color::fromRgb(255, 0, 0);
const Color kYellow = Color::fromRgb(255, 255, 0);
const Color kNone = Color(0);

} // namespace

// Return adds a paragraph in every paragraph format: pressed twice, then
// typed on, it leaves the paragraph it was pressed in split at the caret,
// an empty paragraph and the typed text, all three with the paragraph's own
// format and the typed text (and the empty paragraph's mark) in the
// character format at the caret; the text around keeps its formats.
TEST_F(RichEditTest, ReturnAddsAParagraphInTheParagraphsFormat)
{
    struct Case {
        const char* name;
        QByteArray paragraph; // RTF of the paragraph Return is pressed in
        bool last;            // it ends the text
        int caret;            // within it; -1 its end
        std::optional<platform::Alignment> toolbar; // the whole text aligned afterwards, as the toolbar does
        Look look;            // of the text typed at the caret
    };
    const Qt::Alignment center = Qt::AlignHCenter, right = Qt::AlignRight, left = Qt::AlignLeft;
    const Case cases[] = {
        {"centred Georgia blue, at the end of the text", "\\pard\\qc\\f1\\fs48\\cf1 Second line\\par", true, -1, {},
         {"Georgia", 24, kBlue, kNone, false, center}},
        {"centred, in the middle of the text", "\\pard\\qc\\f1\\fs48\\cf1 Second line\\par", false, -1, {},
         {"Georgia", 24, kBlue, kNone, false, center}},
        {"right, red on yellow, caret in a word", "\\pard\\qr\\f2\\fs20\\cf2\\cb3 Right aligned words\\par", false, 8, {},
         {"Courier New", 10, kRed, kYellow, false, right}},
        {"justified, highlighted, caret at the start", "\\pard\\qj\\f0\\fs36\\cf3\\highlight1 Justified text\\par", true,
         0, {}, {"Arial", 18, kYellow, kBlue, false, Qt::AlignJustify}},
        {"explicitly left, bold", "\\pard\\ql\\f1\\fs28\\cf2\\b Left line\\par", false, -1, {},
         {"Georgia", 14, kRed, kNone, true, left}},
        {"empty centred paragraph", "\\pard\\qc\\f1\\fs48\\cf1\\par", false, 0, {},
         {"Georgia", 24, kBlue, kNone, false, center}},
        {"empty centred last paragraph", "\\pard\\qc\\f1\\fs48\\cf1\\par", true, 0, {},
         {"Georgia", 24, kBlue, kNone, false, center}},
        // At the start of a paragraph typed text takes the format of what follows.
        {"between two formats", "\\pard\\qc\\f0\\fs24 plain {\\f1\\fs40\\cf2 big red}\\par", false, 6, {},
         {"Georgia", 20, kRed, kNone, false, center}},
        {"after the second format", "\\pard\\qc\\f0\\fs24 plain {\\f1\\fs40\\cf2 big red}\\par", true, -1, {},
         {"Georgia", 20, kRed, kNone, false, center}},
        {"centred by the toolbar, at the end", "\\pard\\f1\\fs32\\cf1 Toolbar line\\par", true, -1,
         platform::Alignment::Center, {"Georgia", 16, kBlue, kNone, false, center}},
        {"right by the toolbar, at the start", "\\pard\\f1\\fs32\\cf1 Toolbar line\\par", false, 0,
         platform::Alignment::Right, {"Georgia", 16, kBlue, kNone, false, right}},
        {"left by the toolbar after centred", "\\pard\\qc\\f2\\fs20\\cf2 Toolbar line\\par", true, 4,
         platform::Alignment::Left, {"Courier New", 10, kRed, kNone, false, left}},
    };
    RichText& doc = box->doc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = "\\pard\\f0\\fs24 Before\\par";
        const QByteArray after = "\\pard\\qr\\f2\\fs30\\cf2 After\\par";
        ASSERT_TRUE(doc.setTextRtf(kEnterHeader + before + c.paragraph + (c.last ? QByteArray() : after) + "}"));
        if (c.toolbar) {
            doc.selectAll();
            doc.setSelAlignment(*c.toolbar);
        }
        const int count = doc.paragraphCount();
        const QTextBlock block = doc.document()->findBlockByNumber(1);
        const int start = block.position();
        const QString text = block.text();
        const int k = c.caret < 0 ? int(text.size()) : c.caret;
        const QTextBlockFormat format = block.blockFormat();
        std::vector<Look> chars;
        for (int i = 0; i < text.size(); ++i)
            chars.push_back(lookAt(doc, start + i, 1));
        const Look afterLook = c.last ? Look() : lookAt(doc, doc.document()->findBlockByNumber(2).position(), 5);

        doc.setSelStart(start + k);
        QTest::keyClick(box.get(), Qt::Key_Return);
        QTest::keyClick(box.get(), Qt::Key_Return);
        QTest::keyClicks(box.get(), QStringLiteral("ZED"));

        ASSERT_EQ(doc.paragraphCount(), count + 2);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(doc.document()->findBlockByNumber(n).blockFormat(), format) << "paragraph " << n;
        EXPECT_EQ(doc.document()->findBlockByNumber(1).text(), text.left(k));
        EXPECT_EQ(doc.document()->findBlockByNumber(2).text(), QString());
        EXPECT_EQ(doc.document()->findBlockByNumber(3).text(), "ZED" + text.mid(k));
        const int zed = doc.document()->findBlockByNumber(3).position();
        EXPECT_EQ(doc.selStart(), zed + 3);
        EXPECT_EQ(lookAt(doc, zed, 3), c.look) << "the typed text";
        EXPECT_EQ(lookAt(doc, zed - 1), c.look) << "the empty paragraph's mark";
        for (int i = 0; i < text.size(); ++i)
            EXPECT_EQ(lookAt(doc, i < k ? start + i : zed + 3 + i - k, 1), chars[size_t(i)]) << "character " << i;
        if (!c.last) {
            EXPECT_EQ(lookAt(doc, doc.document()->findBlockByNumber(4).position(), 5), afterLook);
        }

        // Saved and read again, the text comes back as it is.
        const QByteArray saved = doc.textRtf();
        RichText reread;
        ASSERT_TRUE(reread.setTextRtf(saved));
        EXPECT_EQ(reread.text(), doc.text());
        EXPECT_EQ(reread.textRtf(), saved);
        EXPECT_EQ(lookAt(reread, zed, 3), c.look);
    }
}

// Keypad Enter and Shift+Return are Return; a selection goes, and the
// paragraphs it joined keep the first one's format.
TEST_F(RichEditTest, EnterAndShiftReturnAreReturnAndReplaceTheSelection)
{
    RichText& doc = box->doc();
    const QByteArray rtf = kEnterHeader + "\\pard\\qc\\f1\\fs48\\cf1 Centred\\par\\pard\\qr\\f2\\fs20\\cf2 Right\\par}";
    const Look georgia{"Georgia", 24, kBlue, kNone, false, Qt::AlignHCenter};
    const Look courier{"Courier New", 10, kRed, kNone, false, Qt::AlignHCenter};
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Return, Qt::ShiftModifier}};
    for (const auto& [key, mods] : keys) {
        SCOPED_TRACE(QKeySequence(key | mods).toString().toStdString());
        ASSERT_TRUE(doc.setTextRtf(rtf));
        doc.setSelStart(doc.length());
        QTest::keyClick(box.get(), key, mods);
        QTest::keyClick(box.get(), key, mods);
        EXPECT_EQ(doc.text(), QStringLiteral("Centred\nRight\n\n"));
        doc.select(3, 9); // "tred\nRigh"
        QTest::keyClick(box.get(), key, mods);
        QTest::keyClicks(box.get(), QStringLiteral("x"));
        EXPECT_EQ(doc.text(), QStringLiteral("Cen\nxt\n\n"));
        EXPECT_EQ(lookAt(doc, 0, 3), georgia);
        EXPECT_EQ(lookAt(doc, 4, 2), courier) << "typed at the start of a paragraph: the format of what follows";
    }
}

namespace {

// A new width wraps the text again: the caret's paragraph stays where it was
// on screen, or, with the caret out of sight, the paragraph at the top; of a
// long text only what lies above it is laid out at once.
TEST_F(RichEditTest, ANewWidthKeepsTheCaretsParagraphInPlace)
{
    QString script;
    for (int i = 0; i < 3000; ++i)
        script += (i % 4 == 1 ? kParagraph : QStringLiteral("Short paragraph %1").arg(i)) + QLatin1Char('\n');
    RichText& doc = box->doc();
    struct Case {
        const char* name;
        int caretParagraph;
        bool caretInView;
        int widthChange;
    };
    const Case cases[] = {
        {"caret in view, narrower", 1501, true, -60},
        {"caret in view, wider", 1501, true, 80},
        {"caret out of sight", 1201, false, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->resize(420, 240);
        doc.setText(script);
        doc.setSelStart(doc.document()->findBlockByNumber(c.caretParagraph).position());
        // Selecting scrolled the caret's line to the bottom of the view.
        box->lineScroll(c.caretInView ? 3 : 400);
        const int caret = doc.selStart();
        const int top = doc.lineIndex(box->firstVisibleLine());
        const int firstOfTop = doc.document()->findBlock(top).position();
        const int anchor = c.caretInView ? caret : firstOfTop;
        const int y = box->posFromChar(anchor).y();
        if (c.caretInView) {
            ASSERT_TRUE(y > 0 && y < viewportHeight()) << y;
        }

        box->resize(420 + c.widthChange, 240);
        EXPECT_EQ(box->posFromChar(anchor).y(), y);
        EXPECT_EQ(doc.selStart(), caret);
        const auto* layout = static_cast<const platform::ParagraphLayout*>(doc.document()->documentLayout());
        EXPECT_FALSE(layout->complete());
        // Once the rest is measured it has its exact place, and the view went with it.
        for (int i = 0; i < 10000 && !layout->complete(); ++i)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(layout->complete());
        EXPECT_NEAR(box->posFromChar(anchor).y(), y, 1);
    }
}

// Ctrl+End right after a long text came in shows the end at once, without
// the text before it laid out; when the rest is measured the end moves to
// its exact place and the view follows, so the caret stays where it is.
TEST_F(RichEditTest, CtrlEndAfterALoadShowsTheEndBeforeTheRestIsLaidOut)
{
    QString script;
    for (int i = 0; i < 3000; ++i)
        script += (i % 4 == 1 ? kParagraph : QStringLiteral("Short paragraph %1").arg(i)) + QLatin1Char('\n');
    RichText& doc = box->doc();
    doc.setText(script);
    QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
    const auto* layout = static_cast<const platform::ParagraphLayout*>(doc.document()->documentLayout());
    EXPECT_FALSE(layout->complete());
    EXPECT_LT(layout->measuredCount(), 200);
    ASSERT_EQ(doc.selStart(), doc.length());
    const int y = box->posFromChar(doc.selStart()).y();
    EXPECT_GE(y, 0);
    EXPECT_LT(y, viewportHeight());

    for (int i = 0; i < 10000 && !layout->complete(); ++i)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(layout->complete());
    EXPECT_NEAR(box->posFromChar(doc.selStart()).y(), y, 1);
}

} // namespace

namespace {

// A script as scripts are written: five families in ten sizes, bold, colours,
// alignments, empty paragraphs, and some long paragraphs set in a
// monospaced font, whose height a guess from the length alone gets short.
QByteArray mixedScript(int paragraphs)
{
    static const char* const families[] = {"Arial", "Times New Roman", "Courier New", "Verdana", "Georgia"};
    static const double sizes[] = {10, 11.5, 12, 14, 16, 18, 20, 24, 28, 36};
    static const char* const words[] = {"the", "studio", "camera", "speaker", "script", "evening", "news",
                                        "council", "morning", "gathered", "fell", "night", "pause", "a", "of"};
    std::uint32_t r = 0x5C819;
    const auto below = [&r](int n) {
        r = r * 1103515245u + 12345u;
        return int((r >> 8) % std::uint32_t(n));
    };
    QTextDocument doc;
    QTextCursor c(&doc);
    c.beginEditBlock();
    for (int i = 0; i < paragraphs; ++i) {
        const bool longOne = i % 25 == 12;
        QTextCharFormat f;
        f.setFontFamilies({QString::fromLatin1(families[longOne ? 2 : below(5)])});
        f.setFontPointSize(longOne ? 20 : sizes[below(10)]);
        f.setForeground(QColor(255, 255 - 30 * below(8), 255));
        f.setFontWeight(below(6) == 0 ? QFont::Bold : QFont::Normal);
        QTextBlockFormat bf;
        bf.setAlignment(below(10) < 7 ? Qt::AlignLeft : below(2) ? Qt::AlignHCenter : Qt::AlignRight);
        if (i > 0)
            c.insertBlock(bf, f);
        else
            c.setBlockFormat(bf);
        const int count = longOne ? 90 + below(50) : below(12) == 0 ? 0 : 3 + below(12);
        QString text = QStringLiteral("P%1").arg(i);
        for (int w = 0; w < count; ++w)
            text += QLatin1Char(' ') + QString::fromLatin1(words[below(15)]);
        c.insertText(text, f);
    }
    c.endEditBlock();
    return platform::rtf::writeRtf(doc);
}

// The box with a loaded script whose layout runs in the background.
class LoadedScriptTest : public RichEditTest {
protected:
    void SetUp() override
    {
        RichEditTest::SetUp();
        box->resize(600, 400);
    }
    platform::ParagraphLayout& layout() const
    {
        return *static_cast<platform::ParagraphLayout*>(box->doc().document()->documentLayout());
    }
    // One step of the background layout: what is due on the event loop, a
    // batch measured elsewhere among it, and the repaint that follows.
    void step()
    {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        box->viewport()->repaint();
    }
    // The repaint a window makes between two keys, and what it left to do.
    void paint()
    {
        QApplication::processEvents();
        box->viewport()->repaint();
        QApplication::processEvents();
    }
    // The script anew, its background held, and the thumb dragged to the middle.
    void loadHeldAndDragThumb()
    {
        layout().holdBackground(true);
        box->doc().setText(QString()); // nothing of the last case's layout kept
        box->doc().setTextRtf(mixedScript(6000));
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
    }
    void finish()
    {
        for (int i = 0; i < 10000 && !layout().complete(); ++i)
            step();
        ASSERT_TRUE(layout().complete());
    }
    int yOf(int pos) const { return box->posFromChar(pos).y(); }
    bool inView(int pos) const { return yOf(pos) >= 0 && yOf(pos) < viewportHeight(); }
    int middleOfLongParagraph(int near) const
    {
        const QTextBlock b = box->doc().document()->findBlockByNumber(near - near % 25 + 12);
        return b.position() + b.length() * 2 / 3;
    }
};

} // namespace

// A new width keeps the caret's line where it was on screen (with the caret
// out of sight, the line at the top), however far the layout has come: the
// paragraphs shown are laid out around it, never placed anew by an estimate
// that changed since, and keep their places as the rest is measured.
TEST_F(LoadedScriptTest, ANewWidthKeepsTheCaretsLineInPlaceAtAnyStageOfTheLayout)
{
    struct Case {
        const char* name;
        bool laidOutBefore;
        bool caretInView;
        bool firstPaintLater; // the first paint at the new width after a sample is measured
        int widthChange;
    };
    const Case cases[] = {
        {"caret in a long paragraph, narrower", true, true, false, -60},
        {"caret in a long paragraph, wider", true, true, false, 80},
        {"caret low in the view, painted once the estimate sharpened", true, true, true, -2},
        {"during the layout", false, true, false, -60},
        {"caret out of sight", true, false, false, -60},
    };
    const QByteArray script = mixedScript(6000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->resize(600, 400);
        RichText& doc = box->doc();
        doc.setTextRtf(script);
        if (c.laidOutBefore)
            finish();
        // A long paragraph reaches above the view: the caret in a short one
        // has paragraphs above it in view.
        doc.setSelStart(c.firstPaintLater ? doc.document()->findBlockByNumber(3000).position() : middleOfLongParagraph(3000));
        if (!c.caretInView)
            box->lineScroll(-40);
        box->viewport()->repaint();
        const int anchor = c.caretInView ? doc.selStart() : box->firstVisibleChar();
        const int y = yOf(anchor);
        ASSERT_EQ(inView(doc.selStart()), c.caretInView) << yOf(doc.selStart());

        if (c.firstPaintLater)
            box->setRedraw(false);
        box->resize(600 + c.widthChange, 400);
        if (c.firstPaintLater) {
            for (int i = 0; i < 10000 && layout().measuredCount() < 200; ++i)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            box->setRedraw(true);
        }
        box->viewport()->repaint();
        EXPECT_NEAR(yOf(anchor), y, 1);
        EXPECT_FALSE(layout().complete());
        while (!layout().complete() && !HasFailure()) {
            step();
            EXPECT_NEAR(yOf(anchor), y, 1) << layout().measuredCount();
        }
    }
}

// Page Up and Page Down after a jump into a script laid out in the
// background move the view by one page, at every stage of the layout: what
// lies above the paragraphs shown is laid out upwards from them, and where
// that meets the text laid out in order they move to their exact places,
// the view with them. The background measures its batches between the keys,
// where each case says.
TEST_F(LoadedScriptTest, PageUpAndDownAfterAJumpMoveTheViewOnePageAtAnyStage)
{
    struct Case {
        const char* name;
        int before; // batches measured before the first key (the sample for the estimate first)
        int pages;  // pages up from one batch to the next; 0: none until the view meets the text laid out in order
    };
    const Case cases[] = {
        {"a batch after every page", 0, 1},
        {"a batch every ten pages", 0, 10},
        {"the view meets the text laid out in order", 2, 0},
    };
    RichText& doc = box->doc();
    int shifts = 0;
    const QObject counting;
    QObject::connect(&layout(), &platform::ParagraphLayout::placesShifted, &counting, [&shifts] { ++shifts; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadHeldAndDragThumb();
        box->viewport()->repaint();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(200, viewportHeight() / 2));
        ASSERT_TRUE(inView(doc.selStart()));
        for (int k = 0; k < c.before; ++k)
            layout().stepBackground();
        paint();
        ASSERT_FALSE(layout().complete());
        shifts = 0;
        int stages = 0;
        for (; !layout().complete() && !HasFailure() && stages < 1000; ++stages) {
            // Up into text not shown before, down, and up again.
            const int top = box->firstVisibleChar();
            const int y = yOf(top);
            QTest::keyClick(box.get(), Qt::Key_PageUp);
            EXPECT_NEAR(yOf(top), y + viewportHeight(), 2) << stages;
            EXPECT_TRUE(inView(doc.selStart())) << stages;
            QTest::keyClick(box.get(), Qt::Key_PageDown);
            EXPECT_NEAR(yOf(top), y, 2) << stages;
            EXPECT_EQ(box->firstVisibleChar(), top) << stages; // the same text, not a place the estimate found anew
            EXPECT_TRUE(inView(doc.selStart())) << stages;
            QTest::keyClick(box.get(), Qt::Key_PageUp);
            if (c.pages > 0 ? stages % c.pages == 0 : shifts > 0)
                layout().stepBackground();
            paint();
        }
        EXPECT_TRUE(layout().complete());
        EXPECT_GT(stages, 2);
        if (c.pages == 0) {
            EXPECT_GT(stages, 20); // pages up before they met
        }
        layout().holdBackground(false);
    }
}

// Following paragraphs that moved to their exact places by a distance
// with a fraction of a pixel leaves the view that fraction off whole pixels;
// the next scroll moves it as far as asked, not re-centred on what it
// showed.
TEST_F(LoadedScriptTest, AScrollAfterFollowingAMoveByAFractionGoesAsFarAsAsked)
{
    struct Case {
        const char* name;
        std::function<void(RichEdit&)> scroll;
        int by; // pixels, down
    };
    const int page = viewportHeight();
    const Case cases[] = {
        {"Page Up", [](RichEdit& b) { QTest::keyClick(&b, Qt::Key_PageUp); }, -page},
        {"the thumb dragged", [](RichEdit& b) { b.verticalScrollBar()->setValue(b.verticalScrollBar()->value() + 100); }, 100},
    };
    QScrollBar* bar = box->verticalScrollBar();
    std::optional<double> moved;
    const QObject watching;
    QObject::connect(&layout(), &platform::ParagraphLayout::placesShifted, &watching, [&moved](double, double by) { moved = by; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadHeldAndDragThumb();
        paint();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(200, viewportHeight() / 2));
        moved.reset();
        while (layout().stepBackground())
            paint();
        ASSERT_TRUE(moved);
        ASSERT_NE(*moved, std::round(*moved));
        const int value = bar->value();
        const int top = box->firstVisibleChar();
        const int y = yOf(top);
        c.scroll(*box);
        EXPECT_EQ(bar->value(), value + c.by);
        EXPECT_NEAR(yOf(top), y - c.by, 1);
        layout().holdBackground(false);
    }
}

// Page Up and Page Down move the view by exactly one page, and a caret
// moved within the view moves it not at all, wherever the lines fall
// against the view's edges: a sliver of a line left in sight at the top is
// scrolled away only when the view scrolled to show the caret, and where
// the edge of the page the view moves to cuts the line a page from the
// caret, the caret goes to the line next to it that the page shows whole.
TEST_F(LoadedScriptTest, PageKeysMoveTheViewExactlyOnePageAndCaretMovesInViewNotAtAll)
{
    RichText& doc = box->doc();
    doc.setTextRtf(mixedScript(600));
    QScrollBar* bar = box->verticalScrollBar();
    const int page = viewportHeight();
    struct Case {
        const char* name;
        int y;      // where the caret is put, in the view
        bool whole; // the view shows its line whole there (an edge may cut it)
    };
    const Case cases[] = {
        {"caret in the middle", page / 2, true},
        {"caret on the top line", 3, false},
        {"caret on the bottom line", page - 3, false},
    };
    for (const auto& [numerator, denominator] : {std::pair{1, 1}, std::pair{5, 2}}) {
        ASSERT_TRUE(box->setZoom(numerator, denominator));
        finish();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", zoom " << numerator << "/" << denominator);
            const int first = bar->maximum() / 2;
            for (int v = first; v < first + 150 && !HasFailure(); ++v) {
                bar->setValue(v);
                QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(200, c.y));
                if (c.whole) {
                    // Along its line, and to where it is.
                    QTest::keyClick(box.get(), Qt::Key_Home);
                    EXPECT_EQ(bar->value(), v);
                    QTest::keyClick(box.get(), Qt::Key_End);
                    EXPECT_EQ(bar->value(), v);
                    doc.setSelStart(doc.selStart());
                    EXPECT_EQ(bar->value(), v);
                }
                box->scrollToCaret(); // its line whole in view, where an edge cut it
                if (c.whole) {
                    EXPECT_EQ(bar->value(), v);
                }
                const int start = bar->value();
                QTest::keyClick(box.get(), Qt::Key_PageUp);
                EXPECT_EQ(bar->value(), start - page) << v;
                EXPECT_TRUE(inView(doc.selStart())) << v << " " << yOf(doc.selStart());
                QTest::keyClick(box.get(), Qt::Key_PageDown);
                EXPECT_EQ(bar->value(), start) << v;
                EXPECT_TRUE(inView(doc.selStart())) << v << " " << yOf(doc.selStart());
            }
        }
    }
}

// Ctrl+End right after a load places the end where the estimate puts it;
// from then on the scroll range ends where the text ends, so Page Down
// keeps the last line at the bottom, never a blank box, however the
// estimate of the rest changes as it is measured.
TEST_F(LoadedScriptTest, TheScrollRangeEndsWithTheTextOnceItsEndIsPlaced)
{
    RichText& doc = box->doc();
    doc.setTextRtf(mixedScript(6000));
    QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_FALSE(layout().complete());
    const int end = doc.selStart();
    ASSERT_EQ(end, doc.length());
    ASSERT_TRUE(inView(end)) << yOf(end);
    QTest::keyClick(box.get(), Qt::Key_PageDown); // the margin below the text comes into view
    const int y = yOf(end);
    // The last line is at most a line of 36 points above the bottom.
    ASSERT_GE(y, viewportHeight() - 60);
    for (int stage = 0; !HasFailure(); ++stage) {
        QTest::keyClick(box.get(), Qt::Key_PageDown);
        EXPECT_EQ(doc.selStart(), end);
        EXPECT_EQ(yOf(end), y) << stage << " " << layout().measuredCount();
        if (layout().complete())
            break;
        step();
    }
}
// The text shown after Ctrl+End right after a load stays put, to the
// pixel, while the rest is laid out and the paragraphs shown move to their
// exact places: the view follows them exactly, not to the nearest pixel
// (which would move some lines a pixel against their neighbours).
TEST_F(LoadedScriptTest, TheTextShownStaysToThePixelWhenTheLayoutCompletes)
{
    for (const auto& [numerator, denominator] : {std::pair{1, 1}, std::pair{5, 2}}) {
        SCOPED_TRACE(numerator);
        RichText& doc = box->doc();
        box->setZoom(numerator, denominator);
        doc.setBackColor(platform::Color(0));
        doc.setTextRtf(mixedScript(6000));
        QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
        box->clearFocus(); // no caret blinking in the pictures
        QApplication::processEvents();
        const QImage shown = box->viewport()->grab().toImage();
        ASSERT_FALSE(layout().complete());
        while (!layout().complete() && !HasFailure()) {
            step();
            EXPECT_EQ(box->viewport()->grab().toImage(), shown) << layout().measuredCount();
        }
        box->setFocus();
    }
}

namespace {

// Plain text as it is often pasted: long lines, some of them wrapping,
// short ones, and empty lines between.
QString plainLines(int lines)
{
    QString s;
    for (int i = 0; i < lines; ++i) {
        switch (i % 6) {
        case 0: s += QStringLiteral("%1 ").arg(i) + kParagraph.left(60 + i % 11); break;
        case 2: s += QStringLiteral("%1 ").arg(i) + kParagraph; break;
        case 4: s += QStringLiteral("%1 ok").arg(i); break;
        default: break; // empty
        }
        s += QLatin1Char('\n');
    }
    s.chop(1);
    return s;
}

// Paragraphs that wrap over several lines, with nothing between them.
QString wrappedParagraphs(int paragraphs)
{
    QStringList all;
    for (int i = 0; i < paragraphs; ++i)
        all << QStringLiteral("%1 ").arg(i) + kParagraph.left(kParagraph.size() - i % 40);
    return all.join(QLatin1Char('\n'));
}

} // namespace

// Pages down and as many pages up bring back the view and the caret, to the
// line and the column, however the lines fall against the page's edges and
// however far the layout has come: each page aims at the same place in the
// view, and the caret keeps its x over short and empty lines.
TEST_F(LoadedScriptTest, PagesDownThenAsManyUpBringBackTheViewAndTheCaret)
{
    enum class Stage { Complete, HeldFromTheTop, HeldAfterAThumbDrag };
    enum class Column { Middle, Start, NearTheEnd };
    struct Case {
        const char* name;
        int text; // 0 plain lines, 1 wrapped paragraphs, 2 the mixed script
        Stage stage;
        int y; // where the caret is put, in the view
        Column column;
        std::pair<int, int> zoom{1, 1};
    };
    const int page = viewportHeight();
    const Case cases[] = {
        {"plain lines, mid-line", 0, Stage::Complete, page / 2, Column::Middle},
        {"plain lines, start of a line near the bottom", 0, Stage::Complete, page - 12, Column::Start},
        {"plain lines, near a line's end near the top", 0, Stage::Complete, 12, Column::NearTheEnd},
        {"plain lines from the top, held", 0, Stage::HeldFromTheTop, page / 3, Column::Middle},
        {"plain lines after a thumb drag, held", 0, Stage::HeldAfterAThumbDrag, page - 12, Column::NearTheEnd},
        {"plain lines zoomed", 0, Stage::Complete, page / 2, Column::Middle, {5, 2}},
        {"wrapped paragraphs, mid-line", 1, Stage::Complete, page - 12, Column::Middle},
        {"wrapped paragraphs, the top line, which the edge cut", 1, Stage::Complete, 3, Column::Middle},
        {"wrapped paragraphs zoomed, the top line, which the edge cut", 1, Stage::Complete, 3, Column::NearTheEnd, {5, 2}},
        {"wrapped paragraphs, the bottom line, which the edge cut", 1, Stage::Complete, page - 3, Column::Start},
        {"wrapped paragraphs after a thumb drag, held", 1, Stage::HeldAfterAThumbDrag, 12, Column::Start},
        {"mixed script, mid-line", 2, Stage::Complete, page / 2, Column::Middle},
        {"mixed script after a thumb drag, held", 2, Stage::HeldAfterAThumbDrag, page - 12, Column::NearTheEnd},
    };
    const QString plain = plainLines(3000);
    const QString wrapped = wrappedParagraphs(1500);
    const QByteArray mixed = mixedScript(1200);
    RichText& doc = box->doc();
    QScrollBar* bar = box->verticalScrollBar();
    constexpr int pages = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(box->setZoom(c.zoom.first, c.zoom.second));
        layout().holdBackground(true);
        doc.setText(QString());
        if (c.text == 2)
            doc.setTextRtf(mixed);
        else
            doc.setText(c.text == 0 ? plain : wrapped);
        if (c.stage == Stage::Complete) {
            while (layout().stepBackground() > 0) {
            }
            ASSERT_TRUE(layout().complete());
        }
        if (c.stage != Stage::HeldFromTheTop)
            bar->setValue(bar->maximum() / 2);
        paint();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(200, c.y));
        // On a line long enough to have columns past the middle.
        for (int i = 0; i < 6 && doc.document()->findBlock(doc.selStart()).length() < 40; ++i)
            QTest::keyClick(box.get(), c.y < page / 2 ? Qt::Key_Down : Qt::Key_Up);
        if (c.column == Column::Middle) {
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(200, std::clamp(yOf(doc.selStart()) + 2, 1, page - 1)));
        } else if (c.column == Column::Start) {
            QTest::keyClick(box.get(), Qt::Key_Home);
        } else if (c.column == Column::NearTheEnd) {
            QTest::keyClick(box.get(), Qt::Key_End);
            QTest::keyClick(box.get(), Qt::Key_Left);
            QTest::keyClick(box.get(), Qt::Key_Left);
        }
        box->scrollToCaret();
        if (c.y < 5) {
            // Up until the view scrolls: the caret on the top line, which
            // the edge may cut by a fraction of a pixel.
            for (const int v = bar->value(); bar->value() == v;)
                QTest::keyClick(box.get(), Qt::Key_Up);
        }
        paint();
        const int start = doc.selStart();
        const int value = bar->value();
        const int top = box->firstVisibleChar();
        ASSERT_GT(start - doc.document()->findBlock(start).position(), c.column == Column::Start ? -1 : 5);
        for (int i = 0; i < pages; ++i) {
            QTest::keyClick(box.get(), Qt::Key_PageDown);
            EXPECT_TRUE(inView(doc.selStart())) << i;
            paint();
        }
        ASSERT_EQ(bar->value(), value + pages * page) << "no page met the end of the text";
        for (int i = 0; i < pages; ++i) {
            QTest::keyClick(box.get(), Qt::Key_PageUp);
            EXPECT_TRUE(inView(doc.selStart())) << i;
            paint();
        }
        EXPECT_EQ(doc.selStart(), start) << "paragraph " << doc.document()->findBlock(start).blockNumber() << " now "
                                          << doc.document()->findBlock(doc.selStart()).blockNumber();
        EXPECT_EQ(bar->value(), value);
        EXPECT_EQ(box->firstVisibleChar(), top);
        layout().holdBackground(false);
    }
}

// The caret keeps its x across Up, Down, Page Up and Page Down, over short
// and empty lines, until a click, a move along the line or typing gives it
// a new one: on every line a vertical move reaches, the caret stands at
// that x, or at the line's end where the line is shorter.
TEST_F(LoadedScriptTest, VerticalMovesKeepTheCaretsXOverShortAndEmptyLines)
{
    // Digits all have one advance, so a column is an x on every line; no line wraps.
    static const int lengths[] = {48, 0, 2, 48, 0, 0, 17, 48, 35, 0, 48, 1};
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("0123456789").repeated(5).left(lengths[i % std::size(lengths)]);
    RichText& doc = box->doc();
    doc.setText(lines.join(QLatin1Char('\n')));
    finish();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
    paint();

    const auto column = [&doc] { return doc.selStart() - doc.document()->findBlock(doc.selStart()).position(); };
    const auto lineLength = [&doc] { return doc.document()->findBlock(doc.selStart()).length() - 1; };
    const auto toLongLine = [&] {
        while (lineLength() < 48)
            QTest::keyClick(box.get(), Qt::Key_Down);
    };
    // The caret on a long line, at column 30.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(200, viewportHeight() / 2));
    toLongLine();
    doc.setSelStart(doc.selStart() - column() + 30);
    int goal = 30;
    const auto keys = [&](std::initializer_list<Qt::Key> sequence) {
        int i = 0;
        for (Qt::Key key : sequence) {
            QTest::keyClick(box.get(), key);
            EXPECT_EQ(column(), std::min(goal, lineLength())) << "key " << i << " of the sequence, goal " << goal;
            ++i;
        }
    };
    using Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp;
    keys({Key_PageDown, Key_Down, Key_Down, Key_PageDown, Key_PageDown, Key_Up, Key_PageUp, Key_Up, Key_Up,
          Key_PageUp, Key_Down, Key_PageDown, Key_Down, Key_Down, Key_Down, Key_PageUp});

    toLongLine();
    QTest::keyClick(box.get(), Qt::Key_Left);
    goal = 29;
    keys({Key_PageDown, Key_Down, Key_PageUp, Key_PageUp, Key_Up, Key_Down, Key_Down, Key_Down, Key_PageDown});

    toLongLine();
    QTest::keyClicks(box.get(), QStringLiteral("45"));
    goal = 31;
    keys({Key_PageUp, Key_Down, Key_Down, Key_PageDown, Key_Up, Key_PageDown, Key_Down, Key_Down, Key_Down});

    toLongLine();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->posFromChar(doc.selStart() - column() + 7) + QPoint(1, 4));
    ASSERT_EQ(column(), 7);
    goal = 7;
    keys({Key_PageDown, Key_Down, Key_PageDown, Key_Down, Key_Down, Key_PageUp, Key_Up, Key_Up});
}

// A paragraph of hundreds of thousands of characters, a file of one line,
// is laid out only as far as the view and the caret need: the caret moves
// over its lines with Up, Down, Home and End, into it and out of it, and
// lands where Qt's layout of the whole text puts it; the caret's line
// number, place and typing there are those of the whole text too.
TEST_F(RichEditTest, TheCaretMovesOverTheLinesOfAParagraphLongerThanAnyScript)
{
    QString words;
    static const char* const kWords[] = {"Good", "evening", "and", "welcome", "to", "the", "news", "at", "ten,", "everybody."};
    for (int i = 0; words.size() < 3 * platform::ParagraphLayout::kLongParagraph; ++i)
        words += QString::fromLatin1(kWords[(i * 7 + i / 3) % std::size(kWords)]) + u' ';
    RichText& doc = box->doc();
    doc.setText(QStringLiteral("A short paragraph first.\n") + words + QStringLiteral("\nA short paragraph after it."));
    // Qt's own layout of the same text, at the same width, is the measure.
    std::unique_ptr<QTextDocument> whole(doc.document()->clone());
    whole->setDocumentMargin(doc.document()->documentMargin());
    whole->setPageSize(doc.document()->pageSize());
    whole->documentLayout()->documentSize();
    const QTextBlock longBlock = doc.document()->findBlockByNumber(1);
    ASSERT_TRUE(platform::ParagraphLayout::isLong(longBlock));
    EXPECT_EQ(longBlock.layout()->lineCount(), 0) << "its own layout is never laid out";

    // The line numbers and the places of characters deep inside it.
    const QTextBlock wholeLong = whole->findBlockByNumber(1);
    for (const int rel : {0, 5000, 100000, int(words.size()) - 1}) {
        SCOPED_TRACE(rel);
        const QTextLine line = wholeLong.layout()->lineForTextPosition(rel);
        EXPECT_EQ(doc.lineFromChar(longBlock.position() + rel), 1 + line.lineNumber());
        const QPointF at = whole->documentLayout()->blockBoundingRect(wholeLong).topLeft()
                           + QPointF(line.cursorToX(rel), line.y());
        EXPECT_EQ(doc.charPlace(longBlock.position() + rel), at);
    }

    QTextCursor expected(whole.get());
    const auto press = [&](Qt::Key key, QTextCursor::MoveOperation op, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(box.get(), key, mods);
        expected.movePosition(op, mods & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        ASSERT_EQ(doc.selStart(), std::min(expected.position(), expected.anchor()));
        ASSERT_EQ(doc.selStart() + doc.selLength(), std::max(expected.position(), expected.anchor()));
    };
    const auto from = [&](int pos) {
        doc.setSelStart(pos);
        expected.setPosition(pos);
    };
    from(longBlock.position() + 100003);
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Down, QTextCursor::Down);
    press(Qt::Key_Up, QTextCursor::Up);
    press(Qt::Key_End, QTextCursor::EndOfLine);
    press(Qt::Key_Home, QTextCursor::StartOfLine);
    press(Qt::Key_Down, QTextCursor::Down, Qt::ShiftModifier);
    press(Qt::Key_End, QTextCursor::EndOfLine, Qt::ShiftModifier);
    // Out of it at both ends, and back into it.
    from(longBlock.position() + 20);
    press(Qt::Key_Up, QTextCursor::Up);
    press(Qt::Key_Down, QTextCursor::Down);
    press(Qt::Key_Down, QTextCursor::Down);
    from(longBlock.position() + longBlock.length() - 30);
    press(Qt::Key_Down, QTextCursor::Down);
    press(Qt::Key_Up, QTextCursor::Up);
    press(Qt::Key_Up, QTextCursor::Up);

    // Typed there, a word shows where Qt's layout of the whole puts it.
    from(longBlock.position() + 70001);
    QTest::keyClicks(box.get(), QStringLiteral("inserted "));
    expected.insertText(QStringLiteral("inserted "));
    EXPECT_EQ(doc.text().mid(longBlock.position() + 69990, 30), whole->toPlainText().mid(longBlock.position() + 69990, 30));
    const int typed = longBlock.position() + 70001 + 4;
    const QTextLine line = wholeLong.layout()->lineForTextPosition(70001 + 4);
    EXPECT_EQ(doc.lineFromChar(typed), 1 + line.lineNumber());
    ASSERT_EQ(doc.selStart(), longBlock.position() + 70001 + 9);
    EXPECT_EQ(doc.charPlace(doc.selStart()).y(), whole->documentLayout()->blockBoundingRect(wholeLong).top()
                                                     + wholeLong.layout()->lineForTextPosition(70001 + 9).y());
}

// Typed at the end of a long paragraph, the text shows there with the caret,
// at once after the load and once the paragraph is measured elsewhere.
TEST_F(RichEditTest, TypingAtTheEndOfAParagraphLongerThanAnyScriptShowsTheCaret)
{
    RichText& doc = box->doc();
    // Wide letters: the paragraph's estimated height falls short of its real one.
    const QString words = QStringLiteral("WWMW ").repeated(3 * platform::ParagraphLayout::kLongParagraph / 5);
    const auto* layout = static_cast<const platform::ParagraphLayout*>(doc.document()->documentLayout());
    for (const bool measured : {false, true}) {
        SCOPED_TRACE(measured);
        doc.setText(words);
        for (int i = 0; measured && i < 10000 && !layout->complete(); ++i)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
        for (const char* typed : {"X", "Y", "Z"}) {
            QTest::keyClicks(box.get(), QString::fromLatin1(typed));
            QApplication::processEvents();
            EXPECT_TRUE(doc.text().endsWith(QString::fromLatin1(typed)));
            const QPoint caret = box->posFromChar(doc.selStart());
            EXPECT_GE(caret.y(), 0);
            EXPECT_LT(caret.y(), viewportHeight());
        }
        // The letters run on as one word, as Qt's layout of the whole text has them.
        std::unique_ptr<QTextDocument> whole(doc.document()->clone());
        whole->setDocumentMargin(doc.document()->documentMargin());
        whole->setPageSize(doc.document()->pageSize());
        whole->documentLayout()->documentSize();
        const QTextLayout* lines = whole->begin().layout();
        EXPECT_EQ(doc.lineCount(), lines->lineCount());
        EXPECT_EQ(doc.lineIndex(doc.lineCount() - 1), lines->lineAt(lines->lineCount() - 1).textStart());
        EXPECT_EQ(doc.lineFromChar(doc.selStart()), doc.lineCount() - 1);
    }
}

// Ctrl+End right after the load of a text of one long line waits for the
// line measured elsewhere: the view shows its end at once, drawn, not the
// room the estimate left for it.
TEST_F(RichEditTest, CtrlEndInALongLineMeasuredElsewhereShowsItsEnd)
{
    RichText& doc = box->doc();
    doc.setDefaultColor(Color::fromRgb(0, 0, 0));
    doc.setBackColor(Color::fromRgb(255, 255, 255));
    // Wide letters: the estimate falls short of the line's real height.
    doc.setText(QStringLiteral("WWMW ").repeated(3 * platform::ParagraphLayout::kLongParagraph / 5) + u'X');
    const auto* layout = static_cast<const platform::ParagraphLayout*>(doc.document()->documentLayout());
    box->viewport()->repaint(); // the first lines, as the window's first paint lays them out
    // The rest starts to be measured elsewhere; what it measured is not taken in yet.
    QApplication::processEvents();
    ASSERT_FALSE(layout->complete());
    QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(doc.selStart(), doc.length());
    const QPoint caret = box->posFromChar(doc.selStart());
    ASSERT_GE(caret.y(), 0);
    ASSERT_LT(caret.y(), viewportHeight());
    // The last line is drawn where the caret is.
    const QImage shown = box->viewport()->grab().toImage();
    const int band = std::min(int(QFontMetricsF(doc.document()->defaultFont()).height() * doc.zoom()), shown.height() - caret.y());
    EXPECT_GT(inkHeight(shown.copy(0, caret.y(), shown.width(), band), shown.width()), 0);
}
