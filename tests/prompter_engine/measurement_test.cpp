/*
 * Checks the measuring pass that turns a script's lines into processing tables, and the helpers
 * around it: line-spacing texts and factors, the processing label, row maps, timed lead-in rows,
 * bookmark lines, progress hooks, the line-count cap and out-of-range row reads. Most tests build
 * a FakeScriptLines editor from per-line heights with plainLines and a MeasureInput with input.
 * They run measureScript with heightOfSize as the font-height function and compare fields of the
 * returned ProcessingTables with hand-traced numbers. RowMap is checked on its own against a plain
 * vector fed the same appends and resizes.
 */
#include "prompter_engine/line_spacing.h"
#include "prompter_engine/measurement.h"
#include "platform/numbers.h"
#include "tests/support/fake_script_lines.h"

#include <gtest/gtest.h>

using namespace prompter;
using testsupport::FakeLine;
using testsupport::FakeScriptLines;

namespace {

// "Yy" is 2 px taller than the point size.
const TextHeightFunction heightOfSize = [](const QString&, double size) { return size + 2; };

std::vector<FakeLine> plainLines(const std::vector<int>& heights)
{
    std::vector<FakeLine> lines;
    for (std::size_t i = 0; i < heights.size(); ++i)
        lines.push_back(FakeLine{QStringLiteral("line %1").arg(i + 1), heights[i]});
    return lines;
}

// With the default spacing index 26 the factor is 1.0 (see the LineSpacing cases), so spacing
// scales nothing unless a test passes another index.
MeasureInput input(int lineCount, double magnification = 2, int spacing = 26)
{
    MeasureInput in;
    in.lineCount = lineCount;
    in.magnification = magnification;
    in.lineSpacingIndex = spacing;
    return in;
}

} // namespace

TEST(LineSpacing, TextAndFactorPerIndex)
{
    struct Case {
        int index;
        const char* text;
        double factor;
    };
    // Indexes 1 to 25 step by .01 from .75, and 26 reads "1.0". From 27 the text steps by .1 while
    // the factor steps by .06 (27 → 1.06, 31 → 1.3, 36 → 1.6). Index 0, negative indexes and
    // indexes past 36 all read "2.0" with factor 1.6.
    const Case cases[] = {
        {1, ".75", 0.75}, {2, ".76", 0.76},  {25, ".99", 0.99}, {26, "1.0", 1.0}, {27, "1.1", 1.06},
        {31, "1.5", 1.3}, {35, "1.9", 1.54}, {36, "2.0", 1.6},  {0, "2.0", 1.6},  {-4, "2.0", 1.6},
        {99, "2.0", 1.6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orvello::lineSpacingText(c.index).toStdString(), c.text) << c.index;
        // The factor is taken from the text, not the index, so text and factor must agree for
        // every index.
        EXPECT_NEAR(lineSpacingFactor(orvello::lineSpacingText(c.index).toStdString()), c.factor, 1e-12) << c.index;
    }
}

TEST(ProcessingLabel, GroupsTheLineCount)
{
    // "Line" stays singular for any count; the grouping separator is a comma unless one is passed,
    // as with "." below.
    EXPECT_EQ(processingLabel(1), "Processing\r\n1 Line\r\nScript.");
    EXPECT_EQ(processingLabel(12345), "Processing\r\n12,345 Line\r\nScript.");
    EXPECT_EQ(processingLabel(999), "Processing\r\n999 Line\r\nScript.");
    EXPECT_EQ(processingLabel(32765, QStringLiteral(".")), "Processing\r\n32.765 Line\r\nScript.");
}

TEST(MeasureScript, OneLineScript)
{
    // Arial 18 gives a "Yy" height of 20 through heightOfSize.
    FakeScriptLines editor({FakeLine{"Hello", 30, "Arial", 18}});
    const ProcessingTables t = measureScript(editor, heightOfSize, input(1));

    // Top offset 0; the line from its font: nearest((20 - 1) × 2) = 38 rows.
    EXPECT_EQ(t.totalHeight, 38);
    // Without lead-in rows, lastRow is totalHeight - 1.
    EXPECT_EQ(t.lastRow, 37);
    EXPECT_EQ(t.lineTable[0].start, 0);
    EXPECT_EQ(t.lineTable[0].length, 5);
    EXPECT_EQ(t.lineTable[1].start, 0);
    EXPECT_EQ(t.lineTable[1].length, 5);
    EXPECT_EQ(t.lineTable.size(), 12u);
    // The map holds the script's rows plus trailing entries. Its size is nearestInt(totalHeight +
    // displayHeight + 1000) + 1, checked in LeadInAtItsEdges. With no display height set, that
    // gives 38 + 1001 here.
    EXPECT_EQ(t.rowMap.size(), 38u + 1001u);
    // Each entry is {line, stripHeight, stripY}: a 1-based line, that line's strip height and the
    // row's y inside the strip.
    EXPECT_EQ(t.rowMap[0], (RowMapEntry{1, 38, 0}));
    EXPECT_EQ(t.rowMap[37], (RowMapEntry{1, 38, 37}));
    EXPECT_EQ(t.rowMap[38], RowMapEntry{});
    EXPECT_EQ(t.bookmarkCount, 0);
}

TEST(MeasureScript, HeightsFollowLineStartsAndTheSpacingFactor)
{
    // Factor 1.3 ("1.5"); the first line starts 10 px down (y = 11 - 1).
    std::vector<FakeLine> lines = plainLines({30, 31, 0, 25, 99});
    lines.back().pointSize = 25; // last line: "Yy" 27 px, m = platform::nearest(26 × 1.4) = 36
    FakeScriptLines editor(lines, 11);
    const ProcessingTables t = measureScript(editor, heightOfSize, input(5, 1.4, 31));

    // Entry 0: floor(10 × 1.3) = 13, no rows. Then floor(39), floor(40.3) = 40,
    // 0 (no rows), floor(32.5) = 32, and the last line 36 × 1.3 = 46.8.
    EXPECT_EQ(t.totalHeight, 13 + 39 + 40 + 0 + 32 + 47); // platform::nearest(124 + 46.8)
    // No lead-in here, so the last row is the script's height minus one.
    EXPECT_EQ(t.lastRow, t.totalHeight - 1);
    const std::vector<std::pair<int, int>> lineAndHeight = {{1, 39}, {2, 40}, {4, 32}, {5, 47}};
    std::size_t row = 0;
    for (auto [line, height] : lineAndHeight)
        for (int r = 0; r < height; ++r, ++row)
            ASSERT_EQ(t.rowMap[row], (RowMapEntry{line, height, r})) << "row " << row;
    EXPECT_EQ(t.rowMap[row], RowMapEntry{});
}

TEST(MeasureScript, AFractionalLastLineRoundsItsRowsAndStripApart)
{
    // Last line: "Yy" 22 px, m = nearest(21 × 5 / 3) = 35, × 1.3 = 45.5:
    // nearest(44.5) + 1 = 45 rows, strip height nearest(45.5) = 46.
    std::vector<FakeLine> lines = plainLines({40, 10});
    lines.back().pointSize = 20;
    FakeScriptLines editor(lines);
    const ProcessingTables t = measureScript(editor, heightOfSize, input(2, 5.0 / 3, 31));
    EXPECT_EQ(t.totalHeight, 52 + 46); // floor(40 × 1.3) + platform::nearest(45.5 → 46 with 52)
    EXPECT_EQ(t.rowMap[52], (RowMapEntry{2, 46, 0}));
    // Row 52 + 44 is the last line's 45th and final row, yet it still reports the strip height 46.
    EXPECT_EQ(t.rowMap[52 + 44], (RowMapEntry{2, 46, 44}));
    EXPECT_EQ(t.rowMap[52 + 45], RowMapEntry{});
}

TEST(MeasureScript, TheTallestFontOfTheLastLineDecidesIncludingItsBreak)
{
    FakeScriptLines editor({FakeLine{"first", 20}, FakeLine{"abc", 20}});
    const int start = editor.lineIndex(1);
    // At magnification 1 the last line's strip is its tallest "Yy" height minus 1: size 30 gives
    // 32, so 31.
    editor.setCharFont(start + 1, "Arial", 30); // "Yy" 32
    ProcessingTables t = measureScript(editor, heightOfSize, input(2, 1));
    EXPECT_EQ(t.rowMap[20].stripHeight, 31);

    // A font set at the line break also counts: size 40 gives 42 - 1 = 41.
    editor.setCharFont(start + 3, "Arial", 40); // the position after the last character
    t = measureScript(editor, heightOfSize, input(2, 1));
    EXPECT_EQ(t.rowMap[20].stripHeight, 41);
}

TEST(MeasureScript, TimedTargetsStartWithLeadInRows)
{
    for (ProcessingTarget target : {ProcessingTarget::Timed, ProcessingTarget::TimedMirrored}) {
        FakeScriptLines editor(plainLines({30, 30}));
        MeasureInput in = input(2, 1);
        in.target = target;
        in.displayHeight = 700;
        const ProcessingTables t = measureScript(editor, heightOfSize, in);
        const int total = 30 + 13; // last line: 14 - 1
        EXPECT_EQ(t.totalHeight, total);
        for (int r = 0; r < 680; ++r)
            ASSERT_EQ(t.rowMap[std::size_t(r)], (RowMapEntry{-1, 680, r}));
        EXPECT_EQ(t.rowMap[680], (RowMapEntry{1, 30, 0}));
        EXPECT_EQ(t.rowMap[710], (RowMapEntry{2, 13, 0}));
        // lastRow counts the lead-in: total - 1 + 680.
        EXPECT_EQ(t.lastRow, total + 679);
        EXPECT_EQ(t.rowMap.size(), std::size_t(total + 700 + 1000 + 1));
    }
    // The mirrored window has none.
    FakeScriptLines editor(plainLines({30, 30}));
    MeasureInput in = input(2, 1);
    in.target = ProcessingTarget::Mirrored;
    in.displayHeight = 700;
    EXPECT_EQ(measureScript(editor, heightOfSize, in).rowMap[0], (RowMapEntry{1, 30, 0}));
}

TEST(MeasureScript, LeadInAtItsEdges)
{
    struct Case {
        double displayHeight;
        double magnification;
        std::vector<std::pair<std::int64_t, RowMapEntry>> rows;
        std::int32_t lastRow;
    };
    // Two lines: 30 rows, then the last line's 13 (14 - 1 at magnification 1).
    const Case cases[] = {
        // No lead-in row is left: the script's first row takes row 0.
        {20, 1, {{0, {1, 30, 0}}, {30, {2, 13, 0}}, {43, {}}}, 42},
        // A display lower than 20 rows: no lead-in at all.
        {10, 1, {{0, {1, 30, 0}}, {42, {2, 13, 12}}, {43, {}}}, 32},
        // 700 rows; a script without rows leaves the lead-in's last row too.
        {700, 0, {{0, {-1, 680, 0}}, {679, {-1, 680, 679}}, {680, {-1, 680, 680}}, {681, {}}}, 679},
    };
    for (const Case& c : cases) {
        std::vector<FakeLine> lines = plainLines({30, 30});
        lines[0].height = c.magnification == 0 ? 0 : 30;
        FakeScriptLines editor(lines);
        MeasureInput in = input(2, c.magnification);
        in.target = ProcessingTarget::Timed;
        in.displayHeight = c.displayHeight;
        const ProcessingTables t = measureScript(editor, heightOfSize, in);
        for (const auto& [row, entry] : c.rows)
            EXPECT_EQ(t.row(row), entry) << "display " << c.displayHeight << " row " << row;
        // In a timed target lastRow is totalHeight + displayHeight - 21 in all three cases, even
        // where no lead-in rows exist: 43 + 20 - 21 = 42, 43 + 10 - 21 = 32, and 0 + 700 - 21 =
        // 679.
        EXPECT_EQ(t.lastRow, c.lastRow) << c.displayHeight;
        EXPECT_EQ(t.rowMap.size(), std::size_t(platform::nearestInt(t.totalHeight + c.displayHeight + 1000) + 1));
    }
}

TEST(RowMap, ReadsAsTheRowsAppended)
{
    // Every way of building a map read back against a plain list of rows.
    std::vector<RowMapEntry> plain;
    // Each lambda makes the same change to map and to plain, so every index must read the same
    // from both, however map stores its runs.
    RowMap map;
    // appendStrip(line, height, firstY, count) stands for count rows whose y counts up from
    // firstY.
    auto strip = [&](std::int32_t line, std::int32_t height, std::int32_t firstY, int count) {
        map.appendStrip(line, height, firstY, count);
        for (int i = 0; i < count; ++i)
            plain.push_back({line, height, firstY + i});
    };
    auto row = [&](RowMapEntry e) {
        map.push_back(e);
        plain.push_back(e);
    };
    auto resize = [&](std::size_t n) {
        map.resize(n);
        plain.resize(n);
    };
    strip(-1, 5, 0, 5);
    strip(1, 3, 0, 3);
    // A count of 0 must add nothing.
    strip(2, 4, 0, 0); // no rows
    row({2, 4, 0});
    row({2, 4, 1});
    row({2, 4, 2});
    row({2, 4, 2}); // the strip's y stays: a run of its own
    row({2, 4, 2});
    row({3, 1, 0});
    row({3, 1, 0}); // a constant run grown from one row
    row({3, 1, 0});
    row({3, 2, 1}); // another height
    strip(4, 9, 7, 2);
    // Growing with resize must read as the default entries that plain's resize appends.
    resize(plain.size() + 6);
    row({0, 0, 0});
    row({5, 1, 0});
    resize(plain.size() - 1); // cut inside a run
    resize(plain.size() + 2);
    strip(6, 2, 0, 2);
    resize(9); // cut back across runs
    strip(7, 3, 0, 3);
    ASSERT_EQ(map.size(), plain.size());
    for (std::size_t r = 0; r < plain.size(); ++r)
        EXPECT_EQ(map[r], plain[r]) << "row " << r;
    // After emptying, the map must still take new rows.
    resize(0);
    EXPECT_TRUE(map.empty());
    row({1, 1, 0});
    EXPECT_EQ(map[0], (RowMapEntry{1, 1, 0}));
}

TEST(MeasureScript, BookmarkLines)
{
    std::vector<FakeLine> lines = plainLines({20, 20, 20, 20, 20, 20});
    lines[1].text = "a ^ b ^ c ~ d";     // "^" twice and "~" once: listed twice
    lines[3].text = "^---- next story";  // a separator holds a "^"
    lines[5].text = "end ~";
    FakeScriptLines editor(lines);
    const ProcessingTables t = measureScript(editor, heightOfSize, input(6, 1));
    // The entries are 0-based line indexes, 1, 1, 3 and 5; the entry after the count stays 0.
    EXPECT_EQ(t.bookmarkCount, 4);
    EXPECT_EQ(std::vector<int>(t.bookmarkLines.begin(), t.bookmarkLines.begin() + 5),
              (std::vector<int>{1, 1, 3, 5, 0}));
}

TEST(MeasureScript, NoMarkersLeaveTheBookmarksEmpty)
{
    FakeScriptLines editor(plainLines({20, 20}));
    const ProcessingTables t = measureScript(editor, heightOfSize, input(2, 1));
    EXPECT_EQ(t.bookmarkCount, 0);
    for (int v : t.bookmarkLines)
        ASSERT_EQ(v, 0);
    for (int v : t.newBookmarkLines)
        ASSERT_EQ(v, 0);
}

TEST(MeasureScript, KeepsTheFirst1001MarkedLines)
{
    std::vector<FakeLine> lines;
    for (int i = 0; i < 1200; ++i)
        lines.push_back(FakeLine{i % 2 ? QStringLiteral("^ mark") : QStringLiteral("~ story"), 20});
    FakeScriptLines editor(lines);
    const ProcessingTables t = measureScript(editor, heightOfSize, input(1200, 1));
    // All 1200 lines are marked, but only BookmarkCapacity entries are kept: the first lines,
    // indexes 0 upward in order.
    EXPECT_EQ(t.bookmarkCount, BookmarkCapacity);
    for (int i = 0; i < BookmarkCapacity; ++i)
        ASSERT_EQ(t.bookmarkLines[std::size_t(i)], i);
}

TEST(MeasureScript, ShowsProgressAndProcessesEventsEvery250Lines)
{
    struct Box {
        double left, right;
    };
    std::vector<Box> boxes;
    int events = 0;
    QString label;
    MeasureHooks hooks;
    hooks.showLabel = [&](const QString& l) { label = l; };
    hooks.progressBox = [&](double l, double r) { boxes.push_back({l, r}); };
    hooks.processEvents = [&] { ++events; };

    FakeScriptLines small(plainLines(std::vector<int>(100, 20)));
    measureScript(small, heightOfSize, input(100, 1), hooks);
    EXPECT_EQ(label, "Processing\r\n100 Line\r\nScript.");
    ASSERT_EQ(boxes.size(), 1u); // the measuring pass's first box, 0 wide
    EXPECT_EQ(boxes[0].left, 0);
    EXPECT_EQ(boxes[0].right, 0);
    EXPECT_EQ(events, 2);

    boxes.clear();
    events = 0;
    FakeScriptLines large(plainLines(std::vector<int>(600, 20)));
    measureScript(large, heightOfSize, input(600, 1), hooks);
    // Measuring pass at 0, 250, 500; row-map pass at 250, 500; plus the label.
    EXPECT_EQ(events, 1 + 3 + 2);
    ASSERT_EQ(boxes.size(), 5u);
    // The measuring box's right edge is 225 × done / total: 225 × 500 / 600 = 187.5.
    EXPECT_DOUBLE_EQ(boxes[2].right, 225.0 * 500 / 600);
    // The row-map pass's first box runs from 295 × 250 / 600 ≈ 122.9 to 280.
    EXPECT_DOUBLE_EQ(boxes[3].left, 295.0 * 250 / 600);
    EXPECT_DOUBLE_EQ(boxes[3].right, 280);
}

TEST(ScriptExtent, CapsTheLineCount)
{
    for (const int lines : {1, MaxLineCount - 1, MaxLineCount, MaxLineCount + 1, MaxLineCount + 5}) {
        FakeScriptLines editor(plainLines(std::vector<int>(std::size_t(lines), 1)));
        const ScriptExtent e = scriptExtent(editor);
        // Past MaxLineCount, lastLineStart and lastLineLength describe the last counted line, not
        // the script's real last line.
        const int counted = std::min(lines, MaxLineCount);
        EXPECT_EQ(e.lineCount, counted) << lines;
        EXPECT_EQ(e.lastLineStart, editor.lineIndex(counted - 1)) << lines;
        EXPECT_EQ(e.lastLineLength, QStringLiteral("line %1").arg(counted).size()) << lines;
    }
}

TEST(ProcessingTables, RowsOutsideTheMapReadAsAfterTheScript)
{
    FakeScriptLines editor(plainLines({20}));
    const ProcessingTables t = measureScript(editor, heightOfSize, input(1, 1));
    // Negative rows and rows at or past the map's size both read as the default entry.
    EXPECT_EQ(t.row(-1), RowMapEntry{});
    EXPECT_EQ(t.row(std::int64_t(t.rowMap.size())), RowMapEntry{});
    EXPECT_EQ(t.row(0).line, 1);
}
