/*
 * Google Test cases for the RichText box. They cover its plain text and positions, its display
 * lines under width and zoom, selection formats and their mixed readings, the order of its change
 * and selection signals, range copies and printing onto a Surface, and RTF and plain text through
 * files and clipboards. Many tests build two boxes the same way, take one through a fast or
 * measured path and the other through a reference path, then compare text, RTF, caret and lines.
 * The Ink helpers scan printed surfaces for the bounding box of pixels that are not the
 * background.
 */
#include "platform/richedit/richtext.h"

#include "platform/surface/surface.h"
#include "platform/system/clipboard.h"
#include "tests/support/fake_platform.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "tests/platform/richedit/richedit_fixtures.h"

#include <array>
#include <cmath>
#include <vector>

#include <sys/stat.h>

using platform::Alignment;
using platform::Color;
using platform::RichText;
using platform::Surface;

namespace {

// Builds a box with display lines, Arial 12, the given view width and zoom; num and den of 0 and 0
// reset the zoom, which must be accepted. The text is set last, so it is laid out with the width
// and zoom already in place.
std::unique_ptr<RichText> linesBox(const QString& text, int width, int num = 0, int den = 0)
{
    auto t = std::make_unique<RichText>(RichText::Layout::DisplayLines);
    t->setDefaultFont(QStringLiteral("Arial"), 12);
    t->setViewWidth(width);
    EXPECT_TRUE(t->setZoom(num, den));
    t->setText(text);
    return t;
}

// Collects the start of every display line, so two boxes' wrap points can be compared as one
// vector.
std::vector<int> lineStarts(const RichText& t)
{
    std::vector<int> v;
    for (int i = 0; i < t.lineCount(); ++i)
        v.push_back(t.lineIndex(i));
    return v;
}

// Every display-line service must agree with the others on every line.
void expectConsistentLines(const RichText& t)
{
    const QString text = t.text();
    const int n = t.lineCount();
    ASSERT_GE(n, 1);
    EXPECT_EQ(t.lineIndex(0), 0);
    // An index one past the last line, or below zero, reads as -1 on both sides.
    EXPECT_EQ(t.lineIndex(n), -1);
    EXPECT_EQ(t.lineIndex(-1), -1);
    int prevY = -1;
    for (int i = 0; i < n; ++i) {
        const int start = t.lineIndex(i);
        // For the last line the next start is taken as length + 1, so a line that runs to the very
        // end still passes the check below.
        const int next = i + 1 < n ? t.lineIndex(i + 1) : t.length() + 1;
        const int len = t.lineLength(start);
        EXPECT_EQ(t.lineFromChar(start), i) << "line " << i;
        EXPECT_LE(start + len, next) << "line " << i;
        // A line ends either at the next line's start or just before a paragraph break.
        if (start + len < next && start + len < text.size()) {
            EXPECT_EQ(text.at(start + len), QLatin1Char('\n')) << "line " << i;
        }
        if (len > 0) {
            EXPECT_EQ(t.lineFromChar(start + len - 1), i);
        }
        // Each line's top must lie strictly below the one before, in the order of the lines.
        const int y = t.posFromChar(start).y();
        EXPECT_GT(y, prevY) << "line " << i;
        prevY = y;
    }
}

} // namespace

// --- content and positions ---------------------------------------------------------

TEST(RichTextContent, OneCharacterPerParagraphBreak)
{
    RichText t;
    t.setText(QStringLiteral("ab\r\ncd\ref\ngh"));
    // CR LF, a lone CR and a lone LF each become one break, so the length is four two-letter
    // paragraphs plus three breaks, 11. select(3, 4) then spans "cd", the break and "e", and the
    // upper-case search finds "gh" at 9.
    EXPECT_EQ(t.text(), QStringLiteral("ab\ncd\nef\ngh"));
    EXPECT_EQ(t.length(), 11);
    EXPECT_EQ(t.document()->blockCount(), 4);
    t.select(3, 4);
    EXPECT_EQ(t.selText(), QStringLiteral("cd\ne"));
    EXPECT_EQ(t.find(QStringLiteral("GH"), 0), 9);
}

// clear() empties Qt's document anew (to give its storage back): the box's
// own settings and a fresh box's layout must survive it.
TEST(RichTextContent, ClearKeepsTheBoxsSettingsAndLaysOutAsAFreshBox)
{
    // The box starts empty at width 300 and gets a larger font, so the settings that clear must
    // keep differ from those of a plain box.
    auto t = linesBox(QString(), 300);
    t->setDefaultFont(QStringLiteral("Arial"), 20);
    t->setText(QStringLiteral("one two three four five six seven eight nine ten\nsecond"));
    t->selectAll();
    t->setSelBold(true);
    t->setSelAlignment(Alignment::Right);
    t->setSelLineSpacingAtLeast(600);
    // The caret is moved off 0 so that clear visibly resets it.
    t->setSelStart(5);
    // The spy is attached after the setup, so it counts clear's own signal alone.
    QSignalSpy changed(t.get(), &RichText::changed);
    t->clear();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(t->text(), QString());
    EXPECT_EQ(t->selStart(), 0);
    EXPECT_EQ(t->defaultFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(t->defaultFontSize(), 20.0);
    // A margin of 1 and tab stops every 48 are the box's own settings that clear must put on Qt's
    // new document.
    EXPECT_EQ(t->document()->documentMargin(), 1.0);
    EXPECT_EQ(t->document()->defaultTextOption().tabStopDistance(), 48.0);

    // What is typed next is plain, left aligned, single spaced, as in a fresh box.
    t->replaceSelection(QStringLiteral("typed again\nand again"));
    t->selectAll();
    EXPECT_EQ(t->selBold(), false);
    EXPECT_EQ(t->selAlignment(), Alignment::Left);
    // The reference is a new box with the same width and font that is given the same text
    // directly.
    auto fresh = linesBox(QString(), 300);
    fresh->setDefaultFont(QStringLiteral("Arial"), 20);
    fresh->setText(QStringLiteral("typed again\nand again"));
    EXPECT_EQ(t->lineCount(), fresh->lineCount());
    EXPECT_EQ(t->documentHeight(), fresh->documentHeight());
    EXPECT_EQ(t->posFromChar(15), fresh->posFromChar(15));

    // A box that is empty already stays so.
    t->clear();
    // A second clear on a box that is already empty must still leave one display line.
    t->clear();
    EXPECT_EQ(t->length(), 0);
    EXPECT_EQ(t->lineCount(), 1);
}

TEST(RichTextContent, SelectionIsClampedAndSelStartCollapses)
{
    RichText t;
    t.setText(QStringLiteral("hello"));
    // 2 + 100 is clamped to the end at 5, so the length is 3; setSelStart then collapses the
    // selection, and setSelLength grows it from that start, giving "el" at 1 and 2. Starts past
    // either end are clamped to 0 or the length.
    t.select(2, 100);
    EXPECT_EQ(t.selStart(), 2);
    EXPECT_EQ(t.selLength(), 3);
    t.setSelStart(1);
    EXPECT_EQ(t.selLength(), 0);
    t.setSelLength(2);
    EXPECT_EQ(t.selText(), QStringLiteral("el"));
    t.setSelStart(99);
    EXPECT_EQ(t.selStart(), 5);
    t.setSelStart(-4);
    EXPECT_EQ(t.selStart(), 0);
}

TEST(RichTextContent, ReplaceSelectionTakesFormatOfInsertionPointAndLeavesCaretAfter)
{
    RichText t;
    t.setText(QStringLiteral("plain BOLD tail"));
    t.select(6, 4);
    t.setSelBold(true);
    t.select(7, 2); // inside the bold word
    // "OL" is replaced by "xyz" inside the bold run, and the caret ends after it at 7 + 3 = 10.
    t.replaceSelection(QStringLiteral("xyz"));
    EXPECT_EQ(t.text(), QStringLiteral("plain BxyzD tail"));
    EXPECT_EQ(t.selStart(), 10);
    EXPECT_EQ(t.selLength(), 0);
    // The three typed characters read as bold, so they took the format of the character before the
    // insertion point.
    t.select(7, 3);
    EXPECT_EQ(t.selBold(), true);

    // At a paragraph's start the text takes the format of the paragraph's first character.
    t.setText(QStringLiteral("abc"));
    t.selectAll();
    t.setSelColor(Color::fromRgb(255, 0, 0));
    // The caret is collapsed at 0, before the first red character.
    t.setSelStart(0);
    // The inserted CR LFs become breaks, and the two new paragraphs read red together with "abc".
    t.replaceSelection(QStringLiteral("~\r\n^----\r\n"));
    EXPECT_EQ(t.text(), QStringLiteral("~\n^----\nabc"));
    t.selectAll();
    EXPECT_EQ(t.selColor(), Color::fromRgb(255, 0, 0));
}

// Replace All as the box's own search and replacement would do it one match
// at a time: the same text, formats and caret.
TEST(RichTextContent, ReplaceAllAsOneMatchAtATime)
{
    // One Replace All case: its trace name, the starting text, the searched text and the
    // replacement.
    struct Case {
        const char *name, *text, *what, *with;
    };
    const Case cases[] = {
        {"side by side", "aaaa aaa", "aa", "b"},
        {"replacement holds the searched text", "a b a\nab", "a", "aa"},
        {"any case", "Cat cAT cat\nCAT", "cat", "Dog"},
        {"tabs to blanks", "\tone\t\ttwo\n\tthree\t", "\t", " "},
        {"at paragraph ends", "cat\ncat\n\ncat", "cat", "x"},
        {"a replacement with breaks", "one cat two cat", "cat", "c\nd"},
        {"a non-breaking space found as a blank", "a\u00A0b a b", "a b", "-"},
        {"to nothing", "xyzxyz", "y", ""},
        {"no match", "abc", "d", "e"},
        {"a break is never found", "a\nb", "a\nb", "c"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both boxes are built the same way, with the same formats and the caret at 1, so only the
        // replacement path differs between them.
        auto make = [&] {
            auto t = std::make_unique<RichText>();
            t->setText(QString::fromUtf8(k.text));
            // Formats that differ from character to character.
            for (int i = 0; i < t->length(); i += 3) {
                t->select(i, 1);
                t->setSelBold(true);
                t->select(i + 1, 1);
                t->setSelColor(Color(0x0000FF));
            }
            // A collapsed caret at 1, so the caret that each path leaves can be compared.
            t->setSelStart(1);
            return t;
        };
        const auto fast = make();
        const auto slow = make();
        const QString what = QString::fromUtf8(k.what), with = QString::fromUtf8(k.with);
        int count = 0;
        // Each find selects the next match from start, and replaceSelection leaves the caret after
        // the replacement, so the next search begins past it and never rescans the replacement.
        // For "aaaa aaa" and "aa" to "b" the matches are at 0, then 1 in "baa aaa", then 3 in "bb
        // aaa", which gives "bb ba" and a count of 3.
        for (int start = 0; slow->find(what, start) != -1;) {
            slow->replaceSelection(with);
            start = slow->selStart();
            ++count;
        }
        // replaceAll returns its count of replacements, and it must leave the same text, RTF and
        // caret as the loop, with the selection collapsed.
        EXPECT_EQ(fast->replaceAll(what, with), count);
        EXPECT_EQ(fast->text(), slow->text());
        EXPECT_EQ(fast->textRtf(), slow->textRtf());
        EXPECT_EQ(fast->selStart(), slow->selStart());
        EXPECT_EQ(fast->selLength(), 0);
    }
}

// A load's tabs become blanks in one pass, each in its own format, as Replace
// All makes them; the selection stays.
TEST(RichTextContent, ReplaceCharacterAsReplaceAll)
{
    // A single paragraph of 20000 tabs, which tests one very long run of replacements.
    const QString longLine = QString(20000, u'\t') + QStringLiteral("end");
    const char* const texts[] = {
        "\tone\t\ttwo\n\tthree\t",
        "no tab at all\nat all",
        "\t",
        "a\t\t\t\t\tb\n\n\t\n",
    };
    std::vector<QString> cases(std::begin(texts), std::end(texts));
    cases.push_back(longLine);
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(40).toStdString());
        auto make = [&] {
            auto t = std::make_unique<RichText>();
            t->setText(text);
            // Formats that differ from character to character, in runs of one to three.
            for (int i = 0; i < std::min(t->length(), 60); i += 3) {
                t->select(i, 1);
                t->setSelBold(true);
                t->select(i + 1, 2);
                t->setSelColor(Color(0x0000FF));
            }
            t->select(3, std::min(2, std::max(0, t->length() - 3)));
            return t;
        };
        const auto ours = make();
        const auto all = make();
        const int selStart = ours->selStart(), selLength = ours->selLength();
        // replaceCharacter returns true when it runs to the end. Its result must match Replace All
        // in text and RTF, and it must leave the selection exactly as it was.
        EXPECT_TRUE(ours->replaceCharacter(u'\t', u' '));
        all->replaceAll(QStringLiteral("\t"), QStringLiteral(" "));
        EXPECT_EQ(ours->text(), all->text());
        EXPECT_EQ(ours->textRtf(), all->textRtf());
        EXPECT_EQ(ours->selStart(), selStart);
        EXPECT_EQ(ours->selLength(), selLength);
    }

    // Stopped part way, the paragraphs before the stop have blanks, the rest their tabs.
    RichText t;
    QString lines;
    // 20000 paragraphs of "a\tb\n", 80000 characters, which the callback must see as its total.
    for (int i = 0; i < 20000; ++i)
        lines += QStringLiteral("a\tb\n");
    t.setText(lines);
    int asked = 0;
    // The callback gets the work done so far and the total. Returning false on its first call
    // stops the pass, so replaceCharacter returns false, and asked staying at 1 shows that it is
    // not called again.
    EXPECT_FALSE(t.replaceCharacter(u'\t', u' ', [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, t.length());
        EXPECT_GT(done, 0);
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 1);
    const QString after = t.text();
    // The text starts with blanks and still ends with tabs, so the replacements made before the
    // stop are kept.
    EXPECT_TRUE(after.startsWith(QStringLiteral("a b\na b\n")));
    EXPECT_TRUE(after.endsWith(QStringLiteral("a\tb\na\tb\n")));
}

TEST(RichTextContent, FindIsCaseInsensitiveFromStartAndSelectsTheMatch)
{
    RichText t;
    t.setText(QStringLiteral("Cat and cat\nand CAT"));
    struct Case {
        int start;
        int expected;
    };
    // In "Cat and cat\nand CAT" the matches are at 0, 8 and 16, so a search from 1 finds 8, from 9
    // finds 16, and from 17 finds none because only "AT" remains. Each search begins from the
    // selection 2, 3, so a failed search can show that selection kept.
    for (const Case c : {Case{0, 0}, Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{17, -1}, Case{100, -1}}) {
        t.select(2, 3);
        const int r = t.find(QStringLiteral("cAt"), c.start);
        EXPECT_EQ(r, c.expected) << "from " << c.start;
        if (r >= 0) {
            EXPECT_EQ(t.selStart(), r);
            EXPECT_EQ(t.selLength(), 3);
        } else {
            EXPECT_EQ(t.selStart(), 2) << "a failed search keeps the selection";
            EXPECT_EQ(t.selLength(), 3);
        }
    }
    // An empty pattern matches nothing.
    EXPECT_EQ(t.find(QString(), 0), -1);
}

// --- display lines -------------------------------------------------------------------

TEST(RichTextLines, WrappedParagraphAtTwoZoomsWrapsAtTheSameCharacters)
{
    // The zoomed box has twice the width and twice the zoom of the plain one, so both should wrap
    // at the same characters, while the wide box shows what the doubled width alone would do.
    const auto plain = linesBox(kParagraph, 300);
    const auto zoomed = linesBox(kParagraph, 600, 2, 1);
    const auto wide = linesBox(kParagraph, 600);

    ASSERT_GE(plain->lineCount(), 3);
    expectConsistentLines(*plain);
    expectConsistentLines(*zoomed);
    EXPECT_EQ(lineStarts(*plain), lineStarts(*zoomed));
    EXPECT_LT(wide->lineCount(), plain->lineCount()) << "the zoom, not the width alone, decides the wrap";

    for (int i = 0; i < plain->lineCount(); ++i) {
        const int start = plain->lineIndex(i);
        EXPECT_EQ(plain->lineLength(start), zoomed->lineLength(start));
        const QPoint p = plain->posFromChar(start);
        const QPoint z = zoomed->posFromChar(start);
        // Positions in the zoomed box are about double the plain ones, within a pixel of rounding.
        EXPECT_NEAR(z.y(), 2 * p.y(), 1) << "line " << i;
        EXPECT_NEAR(z.x(), 2 * p.x(), 1) << "line " << i;
        // x = 1 is the document margin of 1 that the clear test reads.
        EXPECT_EQ(p.x(), 1) << "lines start at the left margin";
    }
    // Positions inside a line grow along it, in zoomed pixels.
    const int mid = plain->lineIndex(1) + 5;
    // Two pixels of slack here, since a position inside a line adds the rounding of its glyph
    // advances to that of the line's start.
    EXPECT_NEAR(zoomed->posFromChar(mid).x(), 2 * plain->posFromChar(mid).x(), 2);
    EXPECT_GT(plain->posFromChar(mid).x(), plain->posFromChar(mid - 1).x());
}

TEST(RichTextLines, ZoomChangeRewrapsAndRefusesBadRatios)
{
    const auto t = linesBox(kParagraph, 600);
    const int wide = t->lineCount();
    EXPECT_TRUE(t->setZoom(2, 1));
    EXPECT_GT(t->lineCount(), wide);
    EXPECT_DOUBLE_EQ(t->zoom(), 2.0);
    // Refused: a ratio too large at 64, too small at 1/64, a zero denominator, a zero numerator
    // over a non-zero denominator, and a negative one. Each refusal leaves the zoom at 2.
    for (auto [n, d] : {std::pair{64, 1}, std::pair{1, 64}, std::pair{1, 0}, std::pair{0, 5}, std::pair{-2, 1}}) {
        EXPECT_FALSE(t->setZoom(n, d)) << n << "/" << d;
        EXPECT_DOUBLE_EQ(t->zoom(), 2.0);
    }
    // 0 over 0 is accepted as no zoom, and the box wraps as it did at first.
    EXPECT_TRUE(t->setZoom(0, 0));
    EXPECT_EQ(t->lineCount(), wide);
}

TEST(RichTextLines, OneLineEmptyAndTrailingBreakDocuments)
{
    {
        const auto t = linesBox(QStringLiteral("Short line"), 400);
        EXPECT_EQ(t->lineCount(), 1);
        EXPECT_EQ(t->lineIndex(0), 0);
        EXPECT_EQ(t->lineIndex(1), -1);
        EXPECT_EQ(t->lineLength(0), 10);
        // Position 10 is the end of "Short line"; it still reads the line's length, and a position
        // far past the end maps to the last line.
        EXPECT_EQ(t->lineLength(10), 10);
        EXPECT_EQ(t->lineFromChar(10), 0);
        EXPECT_EQ(t->lineFromChar(500), 0);
    }
    {
        // An empty box at zoom 3 has its one line at the margin, which grows from 1 to 3.
        const auto t = linesBox(QString(), 400, 3, 1);
        EXPECT_EQ(t->lineCount(), 1);
        EXPECT_EQ(t->lineIndex(0), 0);
        EXPECT_EQ(t->lineLength(0), 0);
        EXPECT_EQ(t->lineFromChar(0), 0);
        EXPECT_EQ(t->posFromChar(0), QPoint(3, 3)) << "the margin zooms with the text";
    }
    {
        // The trailing break opens an empty second line starting at 4, just after it.
        const auto t = linesBox(QStringLiteral("abc\n"), 400);
        EXPECT_EQ(t->lineCount(), 2);
        EXPECT_EQ(t->lineIndex(1), 4);
        EXPECT_EQ(t->lineLength(0), 3);
        EXPECT_EQ(t->lineLength(3), 3) << "the break belongs to its line";
        EXPECT_EQ(t->lineLength(4), 0);
        EXPECT_EQ(t->lineFromChar(3), 0);
        EXPECT_EQ(t->lineFromChar(4), 1);
        EXPECT_GT(t->posFromChar(4).y(), t->posFromChar(0).y());
    }
}

TEST(RichTextLines, RunningTotalsFollowEditsFormatsAndWidth)
{
    // 40 paragraphs, every third of them kParagraph, so some wrap over several lines and the
    // others take one.
    QString script;
    for (int i = 0; i < 40; ++i)
        script += (i % 3 == 0 ? kParagraph : QStringLiteral("Line %1").arg(i)) + QLatin1Char('\n');
    const auto t = linesBox(script, 300);
    const int before = t->lineCount();

    // An edit in the middle lengthens one paragraph.
    const int p = t->lineIndex(20);
    t->setSelStart(p);
    t->replaceSelection(kParagraph);
    // A format change makes another paragraph's text larger.
    t->select(t->lineIndex(5), 10);
    ASSERT_TRUE(t->setSelFontSize(30));
    // A paragraph break is removed near the end.
    const int brk = t->text().lastIndexOf(QLatin1Char('\n'), t->length() - 2);
    t->select(brk, 1);
    t->replaceSelection(QStringLiteral(" "));
    EXPECT_NE(t->lineCount(), before);
    expectConsistentLines(*t);

    // The same content built afresh has the same lines.
    RichText fresh(RichText::Layout::DisplayLines);
    fresh.setDefaultFont(QStringLiteral("Arial"), 12);
    fresh.setViewWidth(300);
    t->copyRange(0, t->length(), *fresh.document());
    EXPECT_EQ(fresh.text(), t->text());
    EXPECT_EQ(lineStarts(fresh), lineStarts(*t));

    // At width 900 the edited box must have fewer lines than the fresh one still at 300.
    t->setViewWidth(900);
    expectConsistentLines(*t);
    EXPECT_LT(t->lineCount(), fresh.lineCount());
}

// Paragraphs of a big change are measured on copies, and the line services
// answer from those measures without laying the paragraphs out here: every
// answer must be the one the laid-out paragraph gives.
TEST(RichTextLines, MeasuredParagraphsAnswerAsLaidOutOnes)
{
    auto make = [] {
        // Six hundred paragraphs are built in one edit block at zoom 25/10, which is 2.5; the px
        // lambda below uses that same factor.
        auto t = std::make_unique<RichText>(RichText::Layout::DisplayLines);
        t->setDefaultFont(QStringLiteral("Arial"), 12);
        t->setViewWidth(700);
        t->setZoom(25, 10);
        QTextCursor c(t->document());
        c.beginEditBlock(); // one change: measured ahead, not laid out
        for (int i = 0; i < 600; ++i) {
            QTextBlockFormat bf;
            // The alignment cycles through left, centre and right, every seventh paragraph gets a
            // minimum line height of 30, point sizes run from 9 to 25, and the two families
            // alternate.
            bf.setAlignment(i % 3 == 0 ? Qt::AlignLeft : i % 3 == 1 ? Qt::AlignHCenter : Qt::AlignRight);
            if (i % 7 == 0)
                bf.setLineHeight(30, QTextBlockFormat::MinimumHeight);
            QTextCharFormat cf;
            cf.setFontPointSize(9 + i % 17);
            cf.setFontFamilies({i % 2 ? QStringLiteral("Times New Roman") : QStringLiteral("Arial")});
            // The first paragraph already exists, so it takes its format in place, and each later
            // one is inserted with its own formats.
            if (i > 0)
                c.insertBlock(bf, cf);
            else
                c.setBlockFormat(bf);
            // Paragraphs with i % 9 == 4, such as 4, 13 and 22, stay empty; those with i % 4 == 1
            // get kParagraph so that they wrap.
            if (i % 9 != 4)
                c.insertText((i % 4 == 1 ? kParagraph : QStringLiteral("Line %1 of the script  ").arg(i)), cf);
        }
        c.endEditBlock();
        return t;
    };
    struct Answers {
        std::vector<std::array<int, 5>> starts; // start, length, its line, its position
        std::vector<double> tops;
        std::vector<std::array<int, 2>> seconds; // the line and position of the second character
        // A defaulted comparison, so one EXPECT_EQ compares every answer of the two boxes.
        bool operator==(const Answers&) const = default;
    };
    // Asks the same questions of any box, in the same order: line starts, lengths, lines,
    // positions and tops first, then the second characters.
    auto ask = [](const RichText& t) {
        Answers a;
        // Line starts first: the second characters lay their paragraphs out.
        for (int i = 0; i < t.lineCount(); ++i) {
            const int start = t.lineIndex(i);
            const QPoint at = t.posFromChar(start);
            a.starts.push_back({start, t.lineLength(start), t.lineFromChar(start), at.x(), at.y()});
            a.tops.push_back(t.lineTop(i));
        }
        for (const auto& line : a.starts)
            a.seconds.push_back({t.lineFromChar(line[0] + 1), t.posFromChar(line[0] + 1).x()});
        return a;
    };
    const auto measured = make();
    // An identical box that is forced to lay out every paragraph below, as the reference.
    const auto laidOut = make();
    // Every paragraph of this one laid out (and placed) first.
    for (QTextBlock b = laidOut->document()->begin(); b.isValid(); b = b.next())
        laidOut->document()->documentLayout()->blockBoundingRect(b);
    const Answers a = ask(*measured);
    // The measured box must give each answer the laid-out one gives.
    EXPECT_EQ(a, ask(*laidOut));
    expectConsistentLines(*measured);

    // And those are the paragraph layouts' own lines, in zoomed pixels.
    std::vector<std::array<int, 5>> own;
    // Converts layout coordinates to zoomed pixels at 2.5, rounding halves up; a y of 10.3 becomes
    // floor(25.75 + 0.5) = 26.
    auto px = [](double v) { return int(std::floor(v * 2.5 + 0.5)); };
    for (QTextBlock b = laidOut->document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* l = b.layout();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            // The third field counts the lines across all paragraphs, which is the display-line
            // number. x is the layout's position plus the cursor x at the line's start, so
            // alignment is included.
            own.push_back({b.position() + line.textStart(), line.textLength(), int(own.size()),
                           px(l->position().x() + line.cursorToX(line.textStart())), px(l->position().y() + line.y())});
        }
    }
    EXPECT_EQ(a.starts, own);
}

TEST(RichTextLines, LineAtYAndLineTop)
{
    const auto t = linesBox(kParagraph + QStringLiteral("\nsecond\nthird"), 300);
    // A line's top, and one pixel below it, both map back to that line.
    for (int i = 0; i < t->lineCount(); ++i) {
        EXPECT_EQ(t->lineAtY(t->lineTop(i)), i);
        EXPECT_EQ(t->lineAtY(t->lineTop(i) + 1), i);
    }
    // A y above the document maps to the first line, and a y far below it to the last.
    EXPECT_EQ(t->lineAtY(-50), 0);
    EXPECT_EQ(t->lineAtY(1e6), t->lineCount() - 1);
}

TEST(RichTextLines, LayoutTallerThanQtsLimitFinishes)
{
    RichText t(RichText::Layout::DisplayLines);
    // At 1000 points each "x" paragraph is very tall, and 6000 of them ending in a break give 6001
    // lines, the last one empty.
    t.setDefaultFont(QStringLiteral("Arial"), 1000);
    t.setViewWidth(4000);
    QString script;
    for (int i = 0; i < 6000; ++i)
        script += QStringLiteral("x\n");
    t.setText(script);
    EXPECT_EQ(t.lineCount(), 6001);
    // Both the document height and the last position must pass 8388607 as real values.
    EXPECT_GT(t.documentHeight(), 8388607.0);
    EXPECT_GT(t.posFromChar(t.length()).y(), 8388607);
    EXPECT_EQ(t.lineFromChar(t.length() - 1), 5999);
}

TEST(RichTextLines, HiddenBoxIsNeverLaidOut)
{
    RichText t; // Layout::None
    QString script;
    for (int i = 0; i < 2000; ++i)
        script += QStringLiteral("A magnified line of the script %1\n").arg(i);
    t.setDefaultFont(QStringLiteral("Arial"), 600);
    t.setViewWidth(30000);
    t.setText(script);
    // A box without display lines reports no lines and has no document size, and even its last
    // paragraph has no lines of layout.
    EXPECT_EQ(t.lineCount(), 0);
    EXPECT_EQ(t.document()->documentLayout()->documentSize(), QSizeF());
    EXPECT_EQ(t.document()->lastBlock().layout()->lineCount(), 0);
    // It still prints a line of itself.
    Surface s(1000, 900, platform::colors::white);
    // Printing the first ten characters must still draw even though the box itself was never laid
    // out.
    t.printRange(0, 10, s);
    bool ink = false;
    // A sparse scan, every fourth row and every second column, is enough to find glyph pixels at
    // 600 points.
    for (int y = 0; y < s.height() && !ink; y += 4)
        for (int x = 0; x < s.width() && !ink; x += 2)
            ink = s.pixel(x, y) != platform::colors::white;
    EXPECT_TRUE(ink);
}

// --- selection formats ------------------------------------------------------------------

TEST(RichTextFormats, StylesReadTrueFalseOrMixed)
{
    // Pairs each toggle's getter with its setter through member pointers, so one loop tests all
    // four.
    struct Style {
        const char* name;
        std::optional<bool> (RichText::*get)() const;
        void (RichText::*set)(bool);
    };
    const Style styles[] = {
        {"bold", &RichText::selBold, &RichText::setSelBold},
        {"italic", &RichText::selItalic, &RichText::setSelItalic},
        {"underline", &RichText::selUnderline, &RichText::setSelUnderline},
        {"strike", &RichText::selStrikeThru, &RichText::setSelStrikeThru},
    };
    for (const Style& s : styles) {
        RichText t;
        t.setText(QStringLiteral("one two\nthree"));
        // "two" gets the style; "one" at 0 to 3 does not, and 2 to 6, "e tw", covers both kinds of
        // character.
        t.select(4, 3);
        (t.*s.set)(true);
        t.select(4, 3);
        EXPECT_EQ((t.*s.get)(), true) << s.name;
        t.select(0, 3);
        EXPECT_EQ((t.*s.get)(), false) << s.name;
        t.select(2, 4);
        EXPECT_EQ((t.*s.get)(), std::nullopt) << s.name << " mixed";
        t.selectAll();
        EXPECT_EQ((t.*s.get)(), std::nullopt) << s.name << " mixed across paragraphs";
        (t.*s.set)(false);
        EXPECT_EQ((t.*s.get)(), false) << s.name;
        // A selection of the paragraph break alone reads the caret's format.
        t.select(7, 1);
        EXPECT_EQ((t.*s.get)(), false) << s.name;
    }
}

TEST(RichTextFormats, EmptySelectionFormatsTheTextTypedNext)
{
    RichText t;
    t.setText(QStringLiteral("abc"));
    // A collapsed caret at the end, so the formats set next apply only to what is typed there.
    t.setSelStart(3);
    t.setSelBold(true);
    t.setSelColor(Color::fromRgb(0, 0, 255));
    ASSERT_TRUE(t.setSelFontSize(30));
    // Before anything is typed, the getters read the format held at the caret.
    EXPECT_EQ(t.selBold(), true);
    EXPECT_EQ(t.selFontSize(), 30.0);
    t.replaceSelection(QStringLiteral("de"));
    // "abc" keeps its format, including the default size of 12.
    t.select(0, 3);
    EXPECT_EQ(t.selBold(), false) << "existing text is unchanged";
    EXPECT_EQ(t.selFontSize(), 12.0);
    t.select(3, 2);
    EXPECT_EQ(t.selBold(), true);
    EXPECT_EQ(t.selColor(), Color::fromRgb(0, 0, 255));
    EXPECT_EQ(t.selFontSize(), 30.0);

    // An empty box keeps the format for its first character too.
    t.setText(QString());
    // After setText of nothing, both the character format and the paragraph alignment are held for
    // the first character typed.
    t.setSelItalic(true);
    t.setSelAlignment(Alignment::Center);
    t.replaceSelection(QStringLiteral("x"));
    t.selectAll();
    EXPECT_EQ(t.selItalic(), true);
    EXPECT_EQ(t.selAlignment(), Alignment::Center);
}

TEST(RichTextFormats, ColourFontAndSizeReadValueOrMixed)
{
    RichText t;
    // The default colour and font are set before the text, and unformatted text reads them back.
    t.setDefaultColor(Color::fromRgb(255, 255, 255));
    t.setDefaultFont(QStringLiteral("Arial"), 26);
    t.setText(QStringLiteral("alpha beta"));
    t.selectAll();
    EXPECT_EQ(t.selColor(), Color::fromRgb(255, 255, 255)) << "text without a colour reads the default colour";
    EXPECT_EQ(t.selFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(t.selFontSize(), 26.0);

    // "beta" gets red, Times New Roman and 10.5 points.
    t.select(6, 4);
    t.setSelColor(Color::fromRgb(255, 0, 0));
    t.setSelFontName(QStringLiteral("Times New Roman"));
    ASSERT_TRUE(t.setSelFontSize(10.5));
    EXPECT_EQ(t.selColor(), Color::fromRgb(255, 0, 0));
    EXPECT_EQ(t.selFontName(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(t.selFontSize(), 10.5);
    // 4 to 7 is "a b", an unformatted "a" with a formatted "b", so all three readings are mixed.
    t.select(4, 3);
    EXPECT_EQ(t.selColor(), std::nullopt);
    EXPECT_EQ(t.selFontName(), std::nullopt);
    EXPECT_EQ(t.selFontSize(), std::nullopt);

    // A paragraph break reads as the text before it.
    t.setText(QStringLiteral("small\nBIG"));
    // "small" gets 8 points and "BIG" 40, with the break between them at 5.
    t.select(0, 5);
    ASSERT_TRUE(t.setSelFontSize(8));
    t.select(6, 3);
    ASSERT_TRUE(t.setSelFontSize(40));
    t.select(5, 1);
    EXPECT_EQ(t.selFontSize(), 8.0);
    t.select(6, 0);
    EXPECT_EQ(t.selFontSize(), 40.0) << "at a paragraph's start the caret takes its first character's format";
    t.select(9, 0);
    EXPECT_EQ(t.selFontSize(), 40.0);

    t.select(6, 3);
    // Sizes of zero or below are refused, and "BIG" keeps its 40.
    for (double bad : {0.0, -3.0}) {
        EXPECT_FALSE(t.setSelFontSize(bad));
        EXPECT_EQ(t.selFontSize(), 40.0);
    }
}

TEST(RichTextFormats, BackgroundColourPerCharacter)
{
    RichText t;
    t.setText(QStringLiteral("abcdef"));
    t.select(2, 2);
    t.setSelBackColor(Color::fromRgb(0, 0, 128));
    // Only characters 2 and 3 ("cd") carry the background; the others read Color(0).
    const Color expected[] = {Color(0), Color(0), Color::fromRgb(0, 0, 128), Color::fromRgb(0, 0, 128), Color(0), Color(0)};
    for (int i = 0; i < 6; ++i) {
        t.select(i, 1);
        EXPECT_EQ(t.selBackColor(), expected[i]) << "character " << i;
    }
    // 1 to 3 covers "b" without a background and "c" with one, so the reading is mixed.
    t.select(1, 2);
    EXPECT_EQ(t.selBackColor(), std::nullopt);
    t.select(3, 1);
    // A new background on "d" alone leaves "c" as it was.
    t.setSelBackColor(Color::fromRgb(128, 0, 0));
    t.select(2, 1);
    EXPECT_EQ(t.selBackColor(), Color::fromRgb(0, 0, 128));
    t.select(3, 1);
    EXPECT_EQ(t.selBackColor(), Color::fromRgb(128, 0, 0));
}

TEST(RichTextFormats, AlignmentOfTouchedParagraphs)
{
    RichText t;
    t.setText(QStringLiteral("one\ntwo\nthree"));
    t.select(5, 4); // touches the second and third paragraphs
    t.setSelAlignment(Alignment::Right);
    // The caret at 1 is in "one", at 5 in "two" and at 10 in "three".
    t.setSelStart(1);
    EXPECT_EQ(t.selAlignment(), Alignment::Left);
    t.setSelStart(5);
    EXPECT_EQ(t.selAlignment(), Alignment::Right);
    t.setSelStart(10);
    EXPECT_EQ(t.selAlignment(), Alignment::Right);
    t.selectAll();
    // With centred-less "one" and right-aligned others, the whole selection reads as mixed.
    EXPECT_EQ(t.selAlignment(), std::nullopt);
    t.setSelAlignment(Alignment::Center);
    EXPECT_EQ(t.selAlignment(), Alignment::Center);
    EXPECT_EQ(t.selStart(), 0);
    EXPECT_EQ(t.selLength(), t.length()) << "the selection stays";
}

// Every paragraph keeps its alignment through loading, the last one included,
// however the file ends it; and through a save and a load again.
TEST(RichTextFormats, EveryParagraphKeepsItsAlignmentWhenLoaded)
{
    // An RTF header with a one-font table; each body supplies the paragraphs and the closing
    // brace.
    const char* head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}";
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"each with \\pard\\qc and \\par", "\\pard\\qc One\\par\\pard\\qc Two\\par\\pard\\qc Three\\par}"},
        {"the last without \\par", "\\pard\\qc One\\par\\pard\\qc Two\\par\\pard\\qc Three}"},
        {"one \\qc for all", "\\pard\\qc One\\par Two\\par Three\\par}"},
        {"the last in a group", "\\pard\\qc One\\par\\pard\\qc Two\\par{\\pard\\qc Three\\par}}"},
        {"the last in a group without \\par", "\\pard\\qc One\\par\\pard\\qc Two\\par{\\pard\\qc Three}}"},
        {"an empty last paragraph", "\\pard\\qc One\\par\\pard\\qc Two\\par\\pard\\qc Three\\par\\pard\\qc\\par}"},
        {"a group ending each paragraph", "{\\pard\\qc\\fs40 One\\par}{\\pard\\qc\\fs40 Two\\par}{\\pard\\qc\\fs40 Three\\par}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichText t;
        ASSERT_TRUE(t.setTextRtf(QByteArray(head) + c.body));
        // A second box loads t's saved RTF, testing a save and a load again.
        RichText again;
        ASSERT_TRUE(again.setTextRtf(t.textRtf()));
        // A file is loaded through a second box: all of it, put in place of
        // the editor's selection.
        RichText pasted;
        t.selectAll();
        ASSERT_TRUE(pasted.replaceSelectionRtf(t.selRtf()));
        for (RichText* doc : {&t, &again, &pasted}) {
            for (int p = 0; p < 3; ++p) {
                // Each word is found by its text, and the alignment is read with the caret at its
                // start.
                const int at = doc->text().indexOf(QStringList{"One", "Two", "Three"}[p]);
                ASSERT_GE(at, 0) << doc->text().toStdString();
                doc->setSelStart(at);
                EXPECT_EQ(doc->selAlignment(), Alignment::Center) << p;
            }
        }
    }
}

// --- notifications --------------------------------------------------------------------------

TEST(RichTextEvents, SelectionChangeOfAnEditArrivesBeforeItsChange)
{
    RichText t;
    t.setText(QStringLiteral("hello"));
    std::vector<QString> log;
    // The log records the order in which the two signals arrive.
    QObject::connect(&t, &RichText::changed, [&] { log.push_back(QStringLiteral("change")); });
    QObject::connect(&t, &RichText::selectionChanged,
                     [&] { log.push_back(QStringLiteral("sel %1,%2").arg(t.selStart()).arg(t.selLength())); });

    t.setSelStart(5);
    t.replaceSelection(QStringLiteral("!"));
    // Moving the caret logs 5,0; the replacement then moves the selection to 6,0 before the change
    // arrives.
    EXPECT_EQ(log, (std::vector<QString>{"sel 5,0", "sel 6,0", "change"}));

    log.clear();
    t.select(0, 2);
    t.setSelBold(true);
    EXPECT_EQ(log, (std::vector<QString>{"sel 0,2", "change"})) << "a format change is a change";

    log.clear();
    // Selecting what is already selected sends nothing.
    t.select(0, 2);
    EXPECT_TRUE(log.empty()) << "no notification without a change";
    // Collapsing to 1 logs "sel 1,0" by itself; the empty replacement after it adds nothing.
    t.select(1, 0);
    t.replaceSelection(QString());
    EXPECT_EQ(log, (std::vector<QString>{"sel 1,0"})) << "replacing nothing by nothing changes nothing";

    log.clear();
    // setText moves the caret from 1 to 0 and then reports the change.
    t.setText(QStringLiteral("new"));
    EXPECT_EQ(log, (std::vector<QString>{"sel 0,0", "change"}));
}

// --- copying and printing ----------------------------------------------------------------------

TEST(RichTextCopy, RangesKeepFormatsAndParagraphs)
{
    RichText t;
    t.setText(QStringLiteral("first\nsecond\nthird"));
    // "second" at 6 to 12 gets centred, and "co" at 8 and 9 gets bold.
    t.select(6, 6);
    t.setSelAlignment(Alignment::Center);
    t.select(8, 2);
    t.setSelBold(true);

    QTextDocument d;
    t.copyRange(7, 12, d); // "econd", inside one paragraph
    EXPECT_EQ(d.toRawText(), QStringLiteral("econd"));
    // Masked to the horizontal bits, since the alignment flags can carry vertical ones too.
    EXPECT_EQ(d.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextCursor afterC(&d);
    afterC.setPosition(2); // after the "c", which was bold
    EXPECT_TRUE(afterC.charFormat().fontWeight() >= QFont::DemiBold);
    afterC.setPosition(1);
    EXPECT_FALSE(afterC.charFormat().fontWeight() >= QFont::DemiBold);

    t.copyRange(4, 13, d); // "t\nsecond\n": ends just after a break
    // Three blocks: the end of "first", "second", and the empty one after the trailing break.
    EXPECT_EQ(d.blockCount(), 3);
    EXPECT_EQ(d.lastBlock().text(), QString());
    // A full copy into the same document leaves 3 blocks ending in "third", so copyRange replaces
    // the target's content rather than adding to it.
    t.copyRange(0, t.length(), d);
    EXPECT_EQ(d.blockCount(), 3);
    EXPECT_EQ(d.lastBlock().text(), QStringLiteral("third"));
}

namespace {

// The background every print test starts from, and the highlight colour that textInk skips along
// with it.
const Color kBack = Color::fromRgb(255, 255, 255);
const Color kHighlight = Color::fromRgb(0, 0, 128);

// Bounding box of the pixels added. The start values lie outside any surface, so the first add
// sets all four sides, and right staying at -1 means nothing was added.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    void add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bool any() const { return right >= 0; }
};

// Pixels that are neither the surface's background nor the highlight.
Ink textInk(const Surface& s, int rows = -1)
{
    Ink ink;
    // A negative row count scans the whole height; a positive one scans only that many top rows.
    if (rows < 0)
        rows = s.height();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < s.width(); ++x) {
            const Color c = s.pixel(x, y);
            if (c != kBack && c != kHighlight)
                ink.add(x, y);
        }
    return ink;
}

// Bounding box of the pixels that match one colour exactly.
Ink colourInk(const Surface& s, Color colour)
{
    Ink ink;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) == colour)
                ink.add(x, y);
    return ink;
}

} // namespace

TEST(RichTextPrint, LineRangeWithHighlightOntoSmallSurface)
{
    RichText t(RichText::Layout::DisplayLines);
    t.setDefaultFont(QStringLiteral("Arial"), 12);
    t.setViewWidth(200);
    t.setText(kParagraph);
    t.select(t.lineIndex(1), 5);
    t.setSelBackColor(kHighlight);
    const QString line1 = t.text().mid(t.lineIndex(1), t.lineLength(t.lineIndex(1)));

    Surface s(400, 60, kBack);
    s.fillRect(0, 40, 400, 20, Color::fromRgb(0, 255, 0)); // must survive: below the line's band
    t.printRange(t.lineIndex(1), t.lineLength(t.lineIndex(1)), s);

    // Only the 40 rows above the green band are scanned, so the band does not count as text.
    const Ink ink = textInk(s, 40);
    ASSERT_TRUE(ink.any());
    // The line's band is printed from the top of the surface and stays above row 25.
    EXPECT_LT(ink.bottom, 25) << "text stays within the line's band";
    EXPECT_LT(ink.left, 4) << "printed from the surface's left edge";
    EXPECT_GT(ink.right, 120) << "the line is printed whole: " << line1.toStdString();
    EXPECT_LT(ink.right, 300) << "and not more than the line";

    const Ink hl = colourInk(s, kHighlight);
    ASSERT_TRUE(hl.any());
    // The highlight starts at the left edge and on row 0, which shows the line is printed at the
    // surface's top left.
    EXPECT_LT(hl.left, 3) << "the highlight sits under the first five characters";
    EXPECT_LT(hl.right, 80);
    EXPECT_EQ(hl.top, 0);
    // Right of the highlight the background is kept.
    EXPECT_EQ(s.pixel(hl.right + 1, hl.top), kBack);
    EXPECT_EQ(s.pixel(399, 5), kBack);
    // Rows 25 to 39, between the line's band and the green band, keep the background.
    for (int y = 25; y < 40; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(s.pixel(x, y), kBack) << x << "," << y;
    EXPECT_EQ(colourInk(s, Color::fromRgb(0, 255, 0)).top, 40) << "what lies below is kept";
    EXPECT_EQ(colourInk(s, Color::fromRgb(0, 255, 0)).right, 399);
}

TEST(RichTextPrint, AlignmentTrailingBlanksAndLineSpacing)
{
    RichText box; // a hidden box, as the prompter's line box
    box.setDefaultFont(QStringLiteral("Arial"), 20);
    box.setText(QStringLiteral("Centre"));
    box.selectAll();
    box.setSelAlignment(Alignment::Center);
    Surface s(600, 50, kBack);
    box.printRange(0, box.length(), s);
    Ink ink = textInk(s);
    ASSERT_TRUE(ink.any());
    // The midpoint of the ink lies within 6 pixels of 300, the centre of 600 columns.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 300, 6);

    box.setSelAlignment(Alignment::Right);
    s.clear();
    box.printRange(0, box.length(), s);
    ink = textInk(s);
    // Right aligned, the ink ends near the right edge and starts well past 450.
    EXPECT_GT(ink.right, 590);
    EXPECT_GT(ink.left, 450);

    // Blanks after the text carry its highlight to the surface's edge.
    box.setSelAlignment(Alignment::Left);
    box.setSelBackColor(kHighlight);
    // The caret sits at the end after the highlighted text, so the 1000 blanks typed there take
    // its highlight.
    box.setSelStart(box.length());
    box.replaceSelection(QString(1000, QLatin1Char(' ')));
    box.selectAll();
    s.clear();
    box.printRange(0, box.length(), s);
    // The blanks carry the highlight to the last column, 599.
    EXPECT_EQ(s.pixel(599, 5), kHighlight);
    // Blanks leave no glyph pixels, so the text ink still ends before 200.
    EXPECT_LT(textInk(s).right, 200);

    // "At least" line spacing: each line takes at least 60 pixels, and no less
    // than its text needs.
    RichText two;
    two.setDefaultFont(QStringLiteral("Arial"), 20);
    two.setText(QStringLiteral("One\nTwo"));
    two.selectAll();
    // The minimum is given as 60 * 15, the 60 pixels of the comment above scaled by 15 for the
    // setter.
    two.setSelLineSpacingAtLeast(60 * 15);
    Surface st(300, 150, kBack);
    two.printRange(0, two.length(), st);
    Surface first(300, 150, kBack);
    // Printing only "One" shows where the first line's ink ends on its own.
    two.printRange(0, 3, first);
    const Ink one = textInk(first);
    ASSERT_TRUE(one.any());
    EXPECT_LT(one.bottom, 60);
    const Ink both = textInk(st);
    // With both lines, the second one's ink lies at or past 60 and before 120.
    EXPECT_GE(both.bottom, 60);
    EXPECT_LT(both.bottom, 120);
    // A minimum of 5 pixels is below what the text needs, so both lines fall within the first 60
    // rows.
    two.setSelLineSpacingAtLeast(5 * 15);
    st.clear();
    two.printRange(0, two.length(), st);
    EXPECT_LT(textInk(st).bottom, 60) << "a small minimum leaves natural spacing";
}

// A place aligns the range across part of the surface, and moves it right
// where its alignment would start it left of the place's leftmost column;
// the tab stops are the box's.
TEST(RichTextPrint, PlaceAlignsWithinItsWidthAndKeepsRowsRightOfItsLeftmost)
{
    RichText box;
    box.setDefaultFont(QStringLiteral("Arial"), 20);
    box.setText(QStringLiteral("Right\tedge"));
    box.selectAll();
    box.setSelAlignment(Alignment::Right);
    Surface s(600, 50, kBack);
    // A place 400 wide from leftmost 0: the right-aligned text ends just inside column 400.
    box.printRange(0, box.length(), s, RichText::PrintWrap::None, platform::PrintPlace{400, 0});
    const Ink within = textInk(s);
    ASSERT_TRUE(within.any());
    EXPECT_LT(within.right, 400);
    EXPECT_GT(within.right, 395);

    // Leftmost right of where the alignment puts the text: it starts there, whole.
    const int leftmost = within.left + 30;
    s.clear();
    box.printRange(0, box.length(), s, RichText::PrintWrap::None, platform::PrintPlace{400, double(leftmost)});
    const Ink moved = textInk(s);
    EXPECT_GE(moved.left, leftmost); // past the first letter's own margin
    EXPECT_LE(moved.left, leftmost + 3);
    // The text keeps its width: it is moved, not squeezed.
    EXPECT_NEAR(moved.right - moved.left, within.right - within.left, 1);
    // Left of it, nothing changes.
    s.clear();
    // A leftmost 30 columns left of the text's start changes nothing.
    box.printRange(0, box.length(), s, RichText::PrintWrap::None, platform::PrintPlace{400, double(within.left - 30)});
    EXPECT_EQ(textInk(s).left, within.left);

    // The tab after "Right" reaches the stop at 144 pixels instead of 96.
    box.setTabStopDistance(box.tabStopDistance() * 3);
    s.clear();
    box.printRange(0, box.length(), s, RichText::PrintWrap::None, platform::PrintPlace{400, 0});
    EXPECT_NEAR(textInk(s).left, within.left - 48, 1);
}

// With a right bound the glyphs' own ink keeps within the band: an italic
// "j" that reaches left of its advance at the left edge, an italic "f" that
// reaches right of it at the right edge; the text is moved whole, not cut.
TEST(RichTextPrint, PlaceKeepsTheGlyphsInkWithinItsBand)
{
    struct Case {
        const char* text;
        Alignment alignment;
    };
    for (const Case c : {Case{"jump", Alignment::Left}, Case{"leaf", Alignment::Right}}) {
        SCOPED_TRACE(c.text);
        RichText box;
        box.setDefaultFont(QStringLiteral("Times New Roman"), 60);
        box.setText(QString::fromLatin1(c.text));
        box.selectAll();
        box.setSelItalic(true);
        box.setSelAlignment(c.alignment);
        // On a wider surface, unbound, the overhang shows past the 400 columns on the right.
        Surface free(600, 120, kBack);
        // The comment above calls this place unbound: a leftmost of 100 and a third field of 0, so
        // any ink that overhangs on either side is printed.
        box.printRange(0, box.length(), free, RichText::PrintWrap::None, platform::PrintPlace{400, 100, 0});
        const Ink whole = textInk(free);
        ASSERT_TRUE(whole.any());
        Surface s(600, 120, kBack);
        // A right bound at 400 and a leftmost of 0.
        box.printRange(0, box.length(), s, RichText::PrintWrap::None, platform::PrintPlace{400, 0, 400});
        const Ink kept = textInk(s);
        EXPECT_GE(kept.left, 0);
        EXPECT_LT(kept.right, 400);
        // The same ink width as unbound shows the text was moved whole, not cut.
        EXPECT_EQ(kept.right - kept.left, whole.right - whole.left);
        if (c.alignment == Alignment::Right) {
            s.clear();
            // Unbound and unmoved, the right-aligned italic "f" reaches column 400 or past, so the
            // bound above had an overhang to keep in.
            box.printRange(0, box.length(), s, RichText::PrintWrap::None, platform::PrintPlace{400});
            EXPECT_GE(textInk(s).right, 400) << "the case shows no overhang";
        }
    }
}

// Justified, a range's last row is spread to the width too.
TEST(RichTextPrint, JustifiedRowsSpreadToTheWidthTheLastAsWell)
{
    RichText box;
    box.setDefaultFont(QStringLiteral("Arial"), 20);
    box.setText(QStringLiteral("Spread these words"));
    Surface s(600, 50, kBack);
    // The ragged text ends before 300, so any spreading to 400 is plain to see.
    box.printRange(0, box.length(), s, RichText::PrintWrap::None, platform::PrintPlace{400});
    const Ink ragged = textInk(s);
    ASSERT_LT(ragged.right, 300);
    s.clear();
    // A true fourth field justifies the row: the left stays put and the right reaches just inside
    // 400.
    box.printRange(0, box.length(), s, RichText::PrintWrap::None, platform::PrintPlace{400, 0, 0, true});
    const Ink spread = textInk(s);
    EXPECT_EQ(spread.left, ragged.left);
    EXPECT_GT(spread.right, 395);
    EXPECT_LT(spread.right, 400);
}

TEST(RichTextPrint, LargeGlyphsHaveInk)
{
    RichText box;
    box.setDefaultFont(QStringLiteral("Arial"), 200);
    box.setText(QStringLiteral("Wg"));
    // 200-point glyphs on a 1920 by 300 surface.
    Surface s(1920, 300, kBack);
    box.printRange(0, 2, s);
    const Ink ink = textInk(s);
    ASSERT_TRUE(ink.any()) << "glyphs above the cache limit must not vanish";
    // The ink spans more than 200 columns and 150 rows, so both glyphs were drawn whole.
    EXPECT_GT(ink.right - ink.left, 200);
    EXPECT_GT(ink.bottom - ink.top, 150);
}

// --- rich text -------------------------------------------------------------------------------

namespace {

// "Hello bold world\nsecond line" with "bold" at 6 to 10 bold, "world" at 11 to 16 red on the
// highlight colour, and the second paragraph, from 17, centred.
std::unique_ptr<RichText> formattedBox()
{
    auto t = std::make_unique<RichText>();
    t->setText(QStringLiteral("Hello bold world\nsecond line"));
    t->select(6, 4);
    t->setSelBold(true);
    t->select(11, 5);
    t->setSelColor(Color::fromRgb(255, 0, 0));
    t->setSelBackColor(Color::fromRgb(0, 0, 128));
    t->select(17, 6);
    t->setSelAlignment(Alignment::Center);
    return t;
}

} // namespace

TEST(RichTextRtf, SelectionRtfReplacesAnotherSelectionWithItsFormats)
{
    const auto src = formattedBox();
    src->select(6, 8); // "bold wor"
    // Selection RTF is a whole RTF document, header included.
    const QByteArray rtf = src->selRtf();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));

    RichText dst;
    dst.setText(QStringLiteral("[xx]"));
    dst.select(1, 2);
    // The log is attached after the setup, so it sees only the replacement's signals.
    std::vector<QString> log;
    QObject::connect(&dst, &RichText::changed, [&] { log.push_back(QStringLiteral("change")); });
    QObject::connect(&dst, &RichText::selectionChanged, [&] { log.push_back(QStringLiteral("sel")); });
    EXPECT_TRUE(dst.replaceSelectionRtf(rtf));
    EXPECT_EQ(dst.text(), QStringLiteral("[bold wor]"));
    // The caret lands after the 8 inserted characters, at 1 + 8 = 9.
    EXPECT_EQ(dst.selStart(), 9) << "caret after the inserted text";
    EXPECT_EQ(log, (std::vector<QString>{"sel", "change"}));
    dst.select(1, 4);
    EXPECT_EQ(dst.selBold(), true);
    dst.select(6, 3);
    EXPECT_EQ(dst.selColor(), Color::fromRgb(255, 0, 0));
    EXPECT_EQ(dst.selBackColor(), Color::fromRgb(0, 0, 128));
    EXPECT_EQ(dst.selBold(), false);

    // A selection across a paragraph break brings the break along.
    src->select(12, 8); // "orld\nsec"
    dst.setSelStart(0);
    // Inserted at a collapsed caret at 0, ahead of the earlier text.
    dst.replaceSelectionRtf(src->selRtf());
    EXPECT_EQ(dst.text(), QStringLiteral("orld\nsec[bold wor]"));

    // Text that is not RTF goes in as plain text.
    dst.select(0, 4);
    // Bytes that are not RTF make the call return false, but they still replace "orld" as plain
    // text.
    EXPECT_FALSE(dst.replaceSelectionRtf(QByteArray("plain")));
    EXPECT_EQ(dst.text(), QStringLiteral("plain\nsec[bold wor]"));
}

TEST(RichTextRtf, WholeTextRoundTripsAndResetsTheCaret)
{
    const auto src = formattedBox();
    const QByteArray rtf = src->textRtf();
    RichText copy;
    copy.setText(QStringLiteral("old content"));
    copy.setSelStart(5);
    EXPECT_TRUE(copy.setTextRtf(rtf));
    EXPECT_EQ(copy.text(), src->text());
    EXPECT_EQ(copy.selStart(), 0);
    // Reading and writing back gives the same bytes.
    EXPECT_EQ(copy.textRtf(), rtf) << "the same content writes the same bytes";
    copy.select(17, 3);
    EXPECT_EQ(copy.selAlignment(), Alignment::Center);
    copy.select(6, 4);
    EXPECT_EQ(copy.selBold(), true);

    // Empty bytes return false and still empty the box.
    EXPECT_FALSE(copy.setTextRtf(QByteArray()));
    EXPECT_EQ(copy.text(), QString()) << "empty rich text empties the box";
}

TEST(RichTextRtf, LoadAndSaveFiles)
{
    QTemporaryDir dir;
    const auto src = formattedBox();
    const QString rtfPath = dir.filePath(QStringLiteral("show.rtf"));
    const QString txtPath = dir.filePath(QStringLiteral("show.txt"));
    ASSERT_TRUE(src->saveFile(rtfPath, RichText::FileType::Rtf));
    ASSERT_TRUE(src->saveFile(txtPath, RichText::FileType::Text));

    QFile txt(txtPath);
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    // The text file holds the characters alone, with CR LF between paragraphs.
    EXPECT_EQ(txt.readAll(), QByteArray("Hello bold world\r\nsecond line"));

    RichText box;
    // A white default colour, so the text file's load can show it takes the default.
    box.setDefaultColor(Color::fromRgb(255, 255, 255));
    ASSERT_TRUE(box.loadFile(rtfPath, RichText::FileType::Rtf));
    EXPECT_EQ(box.text(), src->text());
    box.select(6, 4);
    EXPECT_EQ(box.selBold(), true);

    // Loading the text file replaces the RTF content and drops its formats.
    ASSERT_TRUE(box.loadFile(txtPath, RichText::FileType::Text));
    EXPECT_EQ(box.text(), src->text());
    box.selectAll();
    EXPECT_EQ(box.selBold(), false);
    EXPECT_EQ(box.selColor(), Color::fromRgb(255, 255, 255)) << "plain text takes the default colour";

    // A plain file loaded as rich text, a missing file, an unwritable path: refused, content kept.
    EXPECT_FALSE(box.loadFile(txtPath, RichText::FileType::Rtf));
    EXPECT_FALSE(box.loadFile(dir.filePath(QStringLiteral("missing.rtf")), RichText::FileType::Rtf));
    EXPECT_EQ(box.text(), src->text());
    EXPECT_FALSE(box.saveFile(dir.filePath(QStringLiteral("no/such/folder/x.rtf")), RichText::FileType::Rtf));

    // "Unicode" text files as Windows editors write them, both byte orders.
    for (const QStringDecoder::Encoding order : {QStringDecoder::Utf16LE, QStringDecoder::Utf16BE}) {
        // Encodes with a byte order mark; the same path is truncated and rewritten on each pass.
        QStringEncoder encode(order, QStringEncoder::Flag::WriteBom);
        const QString path = dir.filePath(QStringLiteral("unicode.txt"));
        QFile utf16(path);
        ASSERT_TRUE(utf16.open(QIODevice::WriteOnly | QIODevice::Truncate));
        utf16.write(encode(QStringLiteral("Hello\r\nw\u00f6rld")));
        utf16.close();
        ASSERT_TRUE(box.loadFile(path, RichText::FileType::Text));
        // The mark is removed, and CR LF becomes one break.
        EXPECT_EQ(box.text(), QStringLiteral("Hello\nw\u00f6rld"));
    }
}

// A no-break space stays one; line breaks and paragraph ends are CR LF, an
// empty last paragraph adds nothing after its break.
TEST(RichTextRtf, TextFilesKeepTheCharactersAsStored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stored.txt"));
    // Saves the box as text and returns the file's bytes.
    auto saved = [&](const RichText& box) {
        EXPECT_TRUE(box.saveFile(path, RichText::FileType::Text));
        QFile txt(path);
        EXPECT_TRUE(txt.open(QIODevice::ReadOnly));
        return txt.readAll();
    };
    RichText box;
    // A no-break space, a line separator, a break, and a trailing break that leaves an empty last
    // paragraph.
    box.setText(QString::fromUtf8("a\u00a0b") + QChar(QChar::LineSeparator) + "c\nd\n");
    // The no-break space is written as UTF-8 C2 A0, the line separator and each paragraph end as
    // CR LF, and nothing follows the last break.
    EXPECT_EQ(saved(box), QByteArray("a\xC2\xA0" "b\r\nc\r\nd\r\n"));

    // Read back: the empty paragraph between two lines is kept.
    const QString gap = dir.filePath(QStringLiteral("gap.txt"));
    QFile out(gap);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Two CR LFs in a row leave an empty paragraph between x and y.
    out.write("x\r\n\r\ny");
    out.close();
    ASSERT_TRUE(box.loadFile(gap, RichText::FileType::Text));
    EXPECT_EQ(saved(box), QByteArray("x\r\n\r\ny"));
}

// Private-use characters in a text font (a word processor's plain text of a
// bulleted list) and a leading U+FEFF are the text's own: every way into and
// out of a box keeps them, and rich text writes the same bytes once read back.
TEST(RichTextRtf, PrivateUseCharactersAndALeadingMarkSurviveEveryWayInAndOut)
{
    QTemporaryDir dir;
    const QChar mark(0xFEFF);
    const QString bullets = QString(QChar(0xF0B7)) + " one\n" + QChar(0xF0D8) + " two\n" + QChar(0xF0FC) + " three";
    // The bullets alone, the bullets after the mark, the mark before a title, and the mark alone.
    const QString texts[] = {bullets, QString(mark) + bullets, QString(mark) + "Title", QString(mark)};
    const QString txtPath = dir.filePath(QStringLiteral("out.txt"));
    const QString rtfPath = dir.filePath(QStringLiteral("out.rtf"));
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(12).toStdString());
        RichText box;
        box.setDefaultFont(QStringLiteral("Arial"), 12);
        box.setText(text);

        // Rich text out and in: a whole save and load, a copy and paste, a
        // selection's RTF into another box (as staged text goes into the editor).
        ASSERT_TRUE(box.saveFile(rtfPath, RichText::FileType::Rtf));
        RichText loaded;
        ASSERT_TRUE(loaded.loadFile(rtfPath, RichText::FileType::Rtf));
        EXPECT_EQ(loaded.text(), text);
        // The reloaded box writes the same RTF as the one that saved it.
        EXPECT_EQ(loaded.textRtf(), box.textRtf());

        fakes::FakeClipboard clipboard;
        box.selectAll();
        box.copy(clipboard);
        RichText pasted;
        pasted.paste(clipboard);
        EXPECT_EQ(pasted.text(), text);
        // setText on the fake leaves only plain text to paste.
        clipboard.setText(text); // plain text alone
        RichText plainPasted;
        plainPasted.paste(clipboard);
        EXPECT_EQ(plainPasted.text(), text);

        RichText staged;
        staged.setText(QStringLiteral("[]"));
        staged.setSelStart(1);
        // The selection's RTF goes between the brackets and must arrive unchanged.
        EXPECT_TRUE(staged.replaceSelectionRtf(box.selRtf()));
        EXPECT_EQ(staged.text(), "[" + text + "]");

        // Plain text out and in.
        ASSERT_TRUE(box.saveFile(txtPath, RichText::FileType::Text));
        ASSERT_TRUE(loaded.loadFile(txtPath, RichText::FileType::Text));
        EXPECT_EQ(loaded.text(), text);
    }
}

TEST(RichTextRtf, ALoadStoppedByItsProgressKeepsContentAndSelectionAndSaysNothing)
{
    QTemporaryDir dir;
    // 8000 RTF paragraphs with bold numbers, and 8000 CR LF lines of plain text, long enough for
    // several progress calls.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs24 ";
    QByteArray txt;
    for (int i = 0; i < 8000; ++i) {
        rtf += "Paragraph \\b " + QByteArray::number(i) + "\\b0  of a long script.\\par\n";
        txt += "Line " + QByteArray::number(i) + " of a long plain script.\r\n";
    }
    rtf += "}";
    const struct {
        const char* name;
        QString path;
        RichText::FileType type;
    } files[] = {
        {"rtf", dir.filePath(QStringLiteral("long.rtf")), RichText::FileType::Rtf},
        {"text", dir.filePath(QStringLiteral("long.txt")), RichText::FileType::Text},
    };
    for (const auto& f : files) {
        QFile out(f.path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.type == RichText::FileType::Rtf ? rtf : txt);
    }
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        RichText box(RichText::Layout::DisplayLines);
        box.setViewWidth(400);
        box.setText(QStringLiteral("kept text\nsecond paragraph"));
        box.select(10, 3);
        box.setSelBold(true);
        // The short text wraps to two lines at width 400, so the box is laid out before the load.
        ASSERT_EQ(box.lineCount(), 2); // laid out, as a box on screen is
        box.select(5, 7);
        // A snapshot of content and formats to compare after the stopped load.
        const QByteArray before = box.textRtf();
        QSignalSpy changes(&box, &RichText::changed);
        QSignalSpy moves(&box, &RichText::selectionChanged);
        int asked = 0;
        // The callback returns true on its first call and false on its second, so the load stops
        // there and returns false.
        EXPECT_FALSE(box.loadFile(f.path, f.type, [&](qint64, qint64) { return ++asked < 2; }));
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(box.textRtf(), before);
        EXPECT_EQ(box.selStart(), 5);
        EXPECT_EQ(box.selLength(), 7);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(moves.count(), 0);
        // After a stopped load, the box's line services still agree.
        expectConsistentLines(box);

        // Followed to its end, the load is the load without progress.
        RichText plain;
        // A reference load without progress.
        ASSERT_TRUE(plain.loadFile(f.path, f.type));
        EXPECT_TRUE(box.loadFile(f.path, f.type, [](qint64, qint64) { return true; }));
        EXPECT_EQ(box.textRtf(), plain.textRtf());
        EXPECT_EQ(box.selStart(), 0);
        EXPECT_EQ(box.selLength(), 0);
        // One change in all: the stopped load sent none, and the full load sent one.
        EXPECT_EQ(changes.count(), 1);
    }
}

TEST(RichTextRtf, OnlyRegularFilesAreRead)
{
    // A FIFO would block open() until a writer came; a folder has no bytes to read.
    QTemporaryDir dir;
    const QString fifoTxt = dir.filePath(QStringLiteral("pipe.txt"));
    const QString fifoRtf = dir.filePath(QStringLiteral("pipe.rtf"));
    // A named pipe for each file type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoTxt).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoRtf).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.rtf")));
    RichText box;
    box.setText(QStringLiteral("kept"));
    // /dev/zero is a device with no end of bytes; like the pipes and the folder, it must be
    // refused for both types.
    for (const QString& path : {fifoTxt, fifoRtf, dir.filePath(QStringLiteral("folder.rtf")), QStringLiteral("/dev/zero")}) {
        for (const auto type : {RichText::FileType::Text, RichText::FileType::Rtf}) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_FALSE(box.loadFile(path, type));
            EXPECT_EQ(box.text(), QStringLiteral("kept"));
        }
    }
}

TEST(RichTextRtf, PrompterLinePathCarriesHighlightPastTheText)
{
    // The whole script in a hidden box; one line moves through a line box and is printed.
    RichText script;
    script.setDefaultFont(QStringLiteral("Arial"), 40);
    script.setText(QStringLiteral("First line\nHigh^lighted~ line\nlast"));
    // 11 to 29 is "High^lighted~ line", the second paragraph without its break; it gets the
    // highlight.
    script.select(11, 18);
    script.setSelBackColor(kHighlight);

    RichText line;
    script.select(11, 18);
    // The line box gets the highlighted selection as RTF.
    line.setTextRtf(script.selRtf());
    for (const QString& marker : {QStringLiteral("^"), QStringLiteral("~")}) {
        int p;
        // Each marker is removed with its own replacement, so the text around it keeps its
        // highlight.
        while ((p = line.text().indexOf(marker)) >= 0) {
            line.select(p, 1);
            line.replaceSelection(QString());
        }
    }
    EXPECT_EQ(line.text(), QStringLiteral("Highlighted line"));
    line.setSelStart(line.length());
    // 1000 highlighted blanks after the text, to carry the highlight to the strip's end.
    line.replaceSelection(QString(1000, QLatin1Char(' ')));
    line.selectAll();
    // The minimum is written as 80 * 15, the strip's 80 rows scaled by 15 as in the spacing test.
    line.setSelLineSpacingAtLeast(80 * 15);

    Surface strip(800, 80, kBack);
    line.printRange(0, line.length(), strip);
    const Ink ink = textInk(strip);
    ASSERT_TRUE(ink.any());
    const Ink hl = colourInk(strip, kHighlight);
    ASSERT_TRUE(hl.any());
    EXPECT_EQ(hl.right, 799) << "the blanks carry the highlight to the strip's end";
    // The highlight spans the text's ink from top to bottom.
    EXPECT_LE(hl.top, ink.top);
    EXPECT_GE(hl.bottom, ink.bottom);
    EXPECT_EQ(strip.pixel(799, (ink.top + ink.bottom) / 2), kHighlight);
    EXPECT_EQ(script.text(), QStringLiteral("First line\nHigh^lighted~ line\nlast")) << "the script keeps its markers";
}

TEST(RichTextRtf, HiddenBoxesCopyAndPasteThroughTheClipboard)
{
    // The application's real clipboard, not the fake.
    platform::QtClipboard clipboard;
    const auto src = formattedBox();
    src->select(6, 10); // "bold world"
    src->copy(clipboard);
    RichText staging; // a hidden box
    staging.paste(clipboard);
    EXPECT_EQ(staging.text(), QStringLiteral("bold world"));
    staging.select(0, 4);
    EXPECT_EQ(staging.selBold(), true);
    staging.select(5, 5);
    EXPECT_EQ(staging.selBackColor(), Color::fromRgb(0, 0, 128));

    // Plain text is put on the system clipboard directly, with no RTF beside it.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain\ttext"));
    staging.setText(QString());
    staging.paste(clipboard);
    EXPECT_EQ(staging.text(), QStringLiteral("plain\ttext"));

    staging.selectAll();
    // Cut empties the box and leaves its text on the clipboard.
    staging.cut(clipboard);
    EXPECT_EQ(staging.text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("plain\ttext"));
}

// Paste takes the rich text when there is RTF, else the plain text; data
// labelled RTF that is not RTF (as another program may offer) counts as none.
TEST(RichTextRtf, PasteTakesTheRichTextElseThePlainText)
{
    RichText source;
    source.setText(QStringLiteral("rich"));
    source.selectAll();
    source.setSelBold(true);
    const QByteArray rtf = source.selRtf();

    struct Case {
        const char* name;
        std::optional<QByteArray> rtf;
        std::optional<QString> plain;
        QString want;                 // pasted over "xx" in "[xx]"
        std::optional<bool> wantBold; // of what lies between the brackets
    };
    const Case cases[] = {
        {"rich and plain", rtf, QStringLiteral("plain"), QStringLiteral("[rich]"), true},
        {"rich alone", rtf, std::nullopt, QStringLiteral("[rich]"), true},
        {"plain alone", std::nullopt, QStringLiteral("plain"), QStringLiteral("[plain]"), false},
        {"not RTF under the RTF label", QByteArray("rich"), QStringLiteral("plain"), QStringLiteral("[plain]"), false},
        {"empty plain text", std::nullopt, QString(), QStringLiteral("[]"), false},
        {"nothing", std::nullopt, std::nullopt, QStringLiteral("[xx]"), false},
    };
    for (const Case& k : cases) {
        // Each case sets the fake's rich and plain data; an empty optional offers nothing in that
        // form.
        fakes::FakeClipboard clipboard;
        clipboard.rich = k.rtf;
        clipboard.plain = k.plain;
        RichText box;
        box.setText(QStringLiteral("[xx]"));
        box.select(1, 2);
        box.paste(clipboard);
        EXPECT_EQ(box.text(), k.want) << k.name;
        // Something is pasted whenever either form is offered, even empty plain text.
        const bool pasted = k.rtf || k.plain;
        // After a paste the caret is just before "]", the last character; with nothing to paste,
        // the selection 1, 2 stays.
        EXPECT_EQ(box.selStart(), pasted ? box.length() - 1 : 1) << k.name << ": caret after the pasted text";
        EXPECT_EQ(box.selLength(), pasted ? 0 : 2) << k.name << ": nothing to paste keeps the selection";
        // Selects what lies between the brackets; in the empty plain case that is a caret at 1,
        // which reads false.
        box.select(1, box.length() - 2);
        EXPECT_EQ(box.selBold(), k.wantBold) << k.name;
    }
}
