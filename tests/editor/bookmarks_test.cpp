/*
 * Tests the bookmark commands, which move the caret to the nearest '^' or '~' marker above or
 * below it, and the command that inserts a '^'. Each move goes through a CaretMove callback. Moves
 * records the positions it is handed and also sets the box's caret, so a test sees both the calls
 * and where the caret ends.
 */
#include "editor/bookmarks.h"

#include "platform/richedit/richtext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvello;

namespace {

// Records the caret moves and makes them, as the box does.
struct Moves {
    platform::RichText& doc;
    std::vector<int> asked;
    // Each call returns a new callback that captures this recorder, so the callback must not
    // outlive the Moves that made it.
    CaretMove move()
    {
        return [this](int pos) {
            asked.push_back(pos);
            doc.setSelStart(pos);
        };
    }
};

QString textWith(int length, std::initializer_list<std::pair<int, QChar>> markers)
{
    // The string is filled with 'x' so the only markers are the ones placed. For example, {10,
    // '^'} writes index 9.
    QString t(length, u'x');
    for (auto [number, c] : markers)
        t[number - 1] = c; // character numbers count from 1
    return t;
}

TEST(Bookmarks, UpFindsTheMarkerBeforeTheCaretButNotTheOneJustBehindIt)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("ab^cd"));
    doc.setSelStart(5);
    Moves m{doc};
    bookmarkUp(doc, m.move());
    // The '^' is character 3 and the caret lands right after it, at 3. A second Up from there
    // finds nothing, because the marker right behind the caret is skipped.
    EXPECT_EQ(doc.selStart(), 3);
    EXPECT_EQ(m.asked, std::vector<int>{3}); // one kind only: no first move
    bookmarkUp(doc, m.move());
    EXPECT_EQ(doc.selStart(), 3);
    EXPECT_EQ(m.asked.size(), 1u);
}

TEST(Bookmarks, DownGoesPastTheMarkerFirstThenToIt)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("ab^cd"));
    doc.setSelStart(0);
    Moves m{doc};
    bookmarkDown(doc, m.move());
    // Down first asks for the marker's number plus 500 and then for the number itself: 3 + 500 =
    // 503, then 3.
    EXPECT_EQ(m.asked, (std::vector<int>{503, 3}));
    EXPECT_EQ(doc.selStart(), 3);
}

TEST(Bookmarks, TheNearerOfBothKindsWins)
{
    platform::RichText doc;
    doc.setText(textWith(40, {{10, u'^'}, {20, u'~'}}));
    Moves m{doc};
    doc.setSelStart(30);
    bookmarkUp(doc, m.move());
    // With both kinds present, Up also makes a first move, to the number plus 100: 20 + 100 = 120,
    // then 20. The '~' at 20 is nearer the caret at 30 than the '^' at 10.
    EXPECT_EQ(m.asked, (std::vector<int>{120, 20}));
    EXPECT_EQ(doc.selStart(), 20);

    m.asked.clear();
    doc.setSelStart(0);
    bookmarkDown(doc, m.move());
    // Down from 0 takes the '^' at 10: 10 + 500 = 510, then 10.
    EXPECT_EQ(m.asked, (std::vector<int>{510, 10}));
    EXPECT_EQ(doc.selStart(), 10);
}

TEST(Bookmarks, UpFromTheFirstTwoPositionsFindsNothing)
{
    for (int caret : {0, 1}) {
        platform::RichText doc;
        doc.setText(QStringLiteral("^~^"));
        doc.setSelStart(caret);
        Moves m{doc};
        bookmarkUp(doc, m.move());
        // At 0 nothing lies behind the caret. At 1 only the '^' just behind it is there, and Up
        // skips that one.
        EXPECT_TRUE(m.asked.empty()) << caret;
        EXPECT_EQ(doc.selStart(), caret);
    }
}

TEST(Bookmarks, DownFindsAMarkerRightAfterTheCaret)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("ab~cd"));
    doc.setSelStart(2);
    Moves m{doc};
    bookmarkDown(doc, m.move());
    EXPECT_EQ(doc.selStart(), 3);
}

TEST(Bookmarks, LineBreaksCountAsOneCharacter)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("one\r\ntwo\r\n^three"));
    doc.setSelStart(0);
    // An empty callback still moves the caret. Each CR LF pair counts once, so the '^' is
    // character 9 and the caret lands at 9.
    bookmarkDown(doc, {});
    EXPECT_EQ(doc.selStart(), 9);
    EXPECT_EQ(doc.text().mid(doc.selStart() - 1, 1), QStringLiteral("^"));
}

TEST(Bookmarks, WithoutMarkersCaretAndSelectionStay)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("no markers here"));
    doc.select(3, 4);
    Moves m{doc};
    bookmarkUp(doc, m.move());
    bookmarkDown(doc, m.move());
    EXPECT_TRUE(m.asked.empty());
    EXPECT_EQ(doc.selStart(), 3);
    EXPECT_EQ(doc.selLength(), 4);
}

TEST(Bookmarks, InsertGoesBeforeTheSelectionAndKeepsIt)
{
    platform::RichText doc;
    doc.setText(QStringLiteral("abcdef"));
    doc.select(2, 3);
    insertBookmark(doc);
    EXPECT_EQ(doc.text(), QStringLiteral("ab^cdef"));
    // The '^' goes in at the selection start, 2, and the caret ends just after it, at 3, with
    // nothing selected.
    EXPECT_EQ(doc.selStart(), 3);
    EXPECT_EQ(doc.selLength(), 0);
}

} // namespace
