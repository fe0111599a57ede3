#include "documents/script_files.h"

#include "platform/richedit/richtext.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using namespace documents;

TEST(ScriptFiles, TypeFromTheLastLettersOfThePath)
{
    const struct {
        const char* path;
        ScriptFileType type;
    } cases[] = {
        {"/s/show.docx", WordFile}, {"/s/SHOW.DOC", WordFile},       {"/s/show.rtf", RichTextFile},
        {"/s/SHOW.RTF", RichTextFile}, {"/s/show.txt", PlainTextFile}, {"/s/show.log", PlainTextFile},
        {"/s/show", PlainTextFile},    {"/s/myrtf", RichTextFile},     {"/s/notes.Txt", PlainTextFile},
        {"/s/mydoc", WordFile},        {"/s/show.docm", WordFile},     {"/s/SHOW.DOTX", WordFile},
        {"/s/show.Dot", WordFile},     {"/s/show.dotm", WordFile},
        // Word's other names count only as extensions.
        {"/s/polkadot", PlainTextFile}, {"/s/show.xdocm", PlainTextFile},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loadTypeOf(QString::fromLatin1(c.path)), c.type) << c.path;
}

TEST(ScriptFiles, FolderAndSaveBaseOfAChosenPath)
{
    EXPECT_EQ(folderOf("/home/op/Scripts/show.rtf", "/old/"), "/home/op/Scripts/");
    EXPECT_EQ(folderOf("/show.rtf", "/old/"), "/"); // the root stays the root
    EXPECT_EQ(folderOf("show.rtf", "/old/"), "/old/");

    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"/My.Scripts/show.rtf", "/My.Scripts/show"},
        {"/s/show.final.rtf", "/s/show.final"}, // only a script extension goes
        {"/s/colors.final", "/s/colors.final"},
        {"/s/SHOW.TXT", "/s/SHOW"},
        {"/s/show.doc", "/s/show"},
        {"/s/show.Docx", "/s/show"},
        {"/s/show.docm", "/s/show"},
        {"/s/show.DOTX", "/s/show"},
        {"/s/show.dot", "/s/show"},
        {"/s/show.dotm", "/s/show"},
        {"/s/notes", "/s/notes"},
        {"/My.Scripts/notes", "/My.Scripts/notes"},
        {"/s/.hidden.txt", "/s/.hidden"},
        {"/s/.rtf", "/s/.rtf"}, // a leading dot belongs to the name
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveBaseOf(QString::fromLatin1(c.path)), QString::fromLatin1(c.base)) << c.path;
}

TEST(RecentFiles, NewestFirstEachOnceFiveWrittenTwice)
{
    RecentFiles r;
    r.add("/s/A.rtf");
    r.add("/s/B.rtf");
    r.add("/s/A.rtf");
    EXPECT_EQ(r.fileContents(), QByteArray("/s/A.rtf\r\n/s/A.rtf\r\n/s/B.rtf\r\n/s/B.rtf\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));

    r.add("/s/a.rtf"); // letter case counts
    EXPECT_EQ(r.entries(), QStringList({"/s/a.rtf", "/s/A.rtf", "/s/B.rtf"}));

    for (int i = 0; i < 12; ++i)
        r.add(QStringLiteral("/s/%1.txt").arg(i));
    EXPECT_EQ(r.entries().size(), RecentFiles::kKept);
    EXPECT_EQ(r.entries().front(), "/s/11.txt");
    EXPECT_EQ(r.fileContents().count("\r\n"), 10);

    QTemporaryDir dir;
    ASSERT_TRUE(r.write(dir.filePath("files.ini")));
    QFile f(dir.filePath("files.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), r.fileContents());
    EXPECT_FALSE(r.write(dir.filePath("missing/files.ini")));
}

namespace {

platform::Color colourAt(platform::RichText& t, int pos)
{
    t.select(pos, 1);
    return t.selColor().value_or(platform::Color(0x123456));
}

} // namespace

TEST(BlackWhiteFlip, OnlyTheSourceColourChangesInUniformAndMixedChunks)
{
    const platform::Color black(0), white(0xFFFFFF), red(0x0000FF);
    platform::RichText t;
    t.setDefaultColor(black);
    // 130 characters: a uniform black stretch, then a mixed stretch across chunk ends.
    t.setText(QString(130, u'x'));
    t.select(60, 10);
    t.setSelColor(white);
    t.select(70, 5);
    t.setSelColor(red);
    t.select(98, 4); // across the chunk edge at 100
    t.setSelColor(red);

    blackWhiteFlip(t, black, white, 50);
    for (int i = 0; i < 130; ++i) {
        const bool isRed = (i >= 70 && i < 75) || (i >= 98 && i < 102);
        EXPECT_EQ(colourAt(t, i), isRed ? red : white) << i;
    }
    EXPECT_EQ(t.text(), QString(130, u'x'));

    // A whole text of one colour goes in one step; the other colour stays.
    platform::RichText u;
    u.setDefaultColor(white);
    u.setText("white text");
    blackWhiteFlip(u, black, white, 50);
    EXPECT_EQ(colourAt(u, 3), white);
    blackWhiteFlip(u, white, black, 30);
    EXPECT_EQ(colourAt(u, 3), black);

    platform::RichText empty;
    blackWhiteFlip(empty, white, black, 30);
    EXPECT_EQ(empty.length(), 0);
}

namespace {

platform::Color colourOf(const QTextCharFormat& f, platform::Color automatic)
{
    return f.foreground().style() != Qt::NoBrush ? platform::Color::fromQColor(f.foreground().color()) : automatic;
}

// What the recolouring must leave, done on the document directly: every
// character of colour source in target, paragraph marks by their own colour
// (a block's mark format is the one before it; the first block's counts while
// that block is empty), and the rest as it was.
void flipEveryCharacter(platform::RichText& text, platform::Color source, platform::Color target)
{
    QTextDocument& doc = *text.document();
    QTextCharFormat to;
    to.setForeground(target.toQColor());
    std::vector<QTextCursor> changes;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const bool markCounts = b != doc.begin() || b.length() == 1;
        if (markCounts && colourOf(b.charFormat(), text.defaultColor()) == source)
            changes.emplace_back(b); // no selection: the block's mark
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (colourOf(it.fragment().charFormat(), text.defaultColor()) != source)
                continue;
            QTextCursor c(&doc);
            c.setPosition(it.fragment().position());
            c.setPosition(it.fragment().position() + it.fragment().length(), QTextCursor::KeepAnchor);
            changes.push_back(c);
        }
    }
    for (QTextCursor& c : changes) {
        if (c.hasSelection())
            c.mergeCharFormat(to);
        else
            c.mergeBlockCharFormat(to);
    }
}

// Every character's colour, paragraph breaks' own formats included.
std::vector<QString> colours(const platform::RichText& t)
{
    std::vector<QString> out;
    for (QTextBlock b = t.document()->begin(); b.isValid(); b = b.next()) {
        out.push_back(QStringLiteral("block ") + b.charFormat().foreground().color().name()
                      + QString::number(b.charFormat().foreground().style()));
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.push_back(QString::number(it.fragment().length()) + it.fragment().charFormat().foreground().color().name()
                          + QString::number(it.fragment().charFormat().foreground().style()));
    }
    return out;
}

} // namespace

TEST(ScriptFiles, FlipChangesEveryCharacterAndMarkOfTheSourceColourAndNothingElse)
{
    const platform::Color black(0), white(0xFFFFFF), red(0xFF0000);
    const platform::Color palette[] = {black, white, red};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Runs of words and breaks (empty paragraphs too, the first among them) in
        // black, white, red and no colour.
        QString text;
        const int pieces = 5 + int(next(40));
        std::vector<std::pair<int, int>> runs;
        for (int k = 0; k < pieces; ++k) {
            const int start = int(text.size());
            text += next(4) == 0 ? QStringLiteral("\n") : QString(int(1 + next(30)), QChar(u'a' + char(next(26))));
            runs.push_back({start, int(text.size()) - start});
        }
        auto make = [&](platform::RichText& t) {
            t.setDefaultColor(round % 2 ? white : black);
            t.setText(text);
            std::uint32_t s = seed;
            for (const auto& [start, len] : runs) {
                s = s * 1664525u + 1013904223u;
                if ((s >> 8) % 4 == 3)
                    continue; // no colour of its own
                t.select(start, len);
                t.setSelColor(palette[(s >> 8) % 3]);
            }
            if (round % 3 == 0) {
                QTextCharFormat first;
                first.setForeground(palette[round % 2].toQColor());
                QTextCursor(t.document()).mergeBlockCharFormat(first);
            }
        };
        for (const auto& [source, target, chunk] : {std::tuple{black, white, 50}, std::tuple{white, black, 30},
                                                     std::tuple{black, white, 7}}) {
            platform::RichText expected, actual;
            make(expected);
            make(actual);
            flipEveryCharacter(expected, source, target);
            blackWhiteFlip(actual, source, target, chunk);
            EXPECT_EQ(colours(actual), colours(expected));
            EXPECT_EQ(actual.textRtf(), expected.textRtf());
        }
    }
}

// An empty line shows, types in and is saved with its mark's colour: the
// mark is recoloured by its own colour, never by the text around it.
TEST(BlackWhiteFlip, EmptyParagraphsChangeByTheirOwnMark)
{
    const platform::Color black(0), white(0xFFFFFF), red(0x0000FF);
    auto markOf = [](const platform::RichText& t, int block) {
        return colourOf(t.document()->findBlockByNumber(block).charFormat(), t.defaultColor());
    };
    platform::RichText t;
    t.setDefaultColor(black);
    t.setText("\nblack\n\nmore"); // an empty first line, and an empty line after "black"
    t.selectAll();
    t.setSelColor(black);
    t.select(6, 1); // the break after "black": the empty line's mark
    t.setSelColor(red);
    QTextCharFormat whiteMark;
    whiteMark.setForeground(white.toQColor());
    QTextCursor(t.document()).mergeBlockCharFormat(whiteMark); // the empty first line's

    ASSERT_TRUE(blackWhiteFlip(t, white, black, 30));
    EXPECT_EQ(markOf(t, 0), black) << "white is saved as black on an empty first line too";
    EXPECT_EQ(markOf(t, 2), red);

    ASSERT_TRUE(blackWhiteFlip(t, black, white, 50));
    EXPECT_EQ(markOf(t, 0), white);
    EXPECT_EQ(markOf(t, 2), red) << "a red mark among black text stays red";
    EXPECT_EQ(colourAt(t, 2), white);
    EXPECT_EQ(colourAt(t, 9), white);
}

TEST(BlackWhiteFlip, SaysHowFarItIsAndStopsWhenTold)
{
    const platform::Color black(0), white(0xFFFFFF), red(0x0000FF);
    platform::RichText t;
    t.setDefaultColor(black);
    t.setText(QString(230, u'x'));
    t.select(0, 1);
    t.setSelColor(red); // mixed as a whole: chunk by chunk

    std::vector<std::pair<int, int>> told;
    EXPECT_FALSE(blackWhiteFlip(t, black, white, 50, [&](int done, int total) {
        told.emplace_back(done, total);
        return told.size() < 3;
    }));
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 230}, {50, 230}, {100, 230}}));
    EXPECT_EQ(colourAt(t, 0), red);
    EXPECT_EQ(colourAt(t, 99), white);
    EXPECT_EQ(colourAt(t, 100), black) << "nothing after the stop";
    EXPECT_EQ(colourAt(t, 229), black);

    EXPECT_TRUE(blackWhiteFlip(t, black, white, 50, [](int, int) { return true; }));
    EXPECT_EQ(colourAt(t, 229), white);
}
