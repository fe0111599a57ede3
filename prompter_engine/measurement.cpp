/*
 * Measures a script once before a run and builds the tables every prompter window reads.
 * measureScript takes each display line's start and height from the editor, scales the heights by
 * the line-spacing factor, and then lays the lines end to end into a RowMap. A RowMap stores runs
 * of rows rather than one entry per pixel row, and lookups binary-search those runs. The bookmark
 * table comes last, from the marker positions. Progress and event hooks are called between the
 * passes and are optional.
 */
#include "prompter_engine/measurement.h"

#include "platform/surface/surface.h"
#include "prompter_engine/callbacks.h"
#include "prompter_engine/line_spacing.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace prompter {

TextHeightFunction surfaceTextHeight(int dpi)
{
    // The surface is shared by every copy of the returned function, so all copies measure at the
    // same dpi on one 1×1 surface.
    auto surface = std::make_shared<platform::Surface>(1, 1);
    surface->setDpi(dpi);
    return [surface](const QString& name, double size) {
        platform::FontSpec f;
        f.name = name;
        f.pointSize = size;
        surface->setFont(f);
        return double(surface->textHeight(QStringLiteral("Yy")));
    };
}

ScriptLines::Markers ScriptLines::markers() const
{
    Markers m;
    const QString s = text();
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('^'))
            m.bookmarks.push_back(int(i));
        else if (s[i] == QLatin1Char('~'))
            m.storyBreaks.push_back(int(i));
    }
    return m;
}

RowMapEntry RowMap::operator[](std::size_t r) const
{
    // upper_bound finds the first run starting after r, and the run before it holds r. This needs
    // a run starting at row 0 and r below size().
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), std::int64_t(r),
                                        [](std::int64_t row, const Run& run) { return row < run.start; });
    const Run& run = *(after - 1);
    // For example, a run starting at row 100 with firstY 0 and step 1 gives row 105 the strip y 5;
    // a padding run has step 0, so every row reads y equal to its firstY.
    const std::int64_t y = run.firstY + run.step * (std::int64_t(r) - run.start);
    return RowMapEntry{run.line, run.stripHeight, platform::clampToInt32(y)};
}

void RowMap::appendStrip(std::int32_t line, std::int32_t stripHeight, std::int64_t firstY, std::int64_t count)
{
    if (count <= 0)
        return;
    // A count of 0 or less adds nothing, so no empty run can sit in the search. The new run always
    // counts up with step 1.
    runs_.push_back(Run{std::int64_t(size_), line, stripHeight, firstY, 1});
    size_ += std::size_t(count);
}

void RowMap::push_back(const RowMapEntry& e)
{
    if (!runs_.empty()) {
        Run& last = runs_.back();
        const std::int64_t length = std::int64_t(size_) - last.start;
        if (last.line == e.line && last.stripHeight == e.stripHeight) {
            const std::int64_t d = std::int64_t(e.stripY) - last.firstY;
            // A run's second row decides its step. A y one further than firstY counts up; an equal
            // y sets step 0 and stays.
            if (length == 1 && (d == 0 || d == 1)) {
                last.step = std::int32_t(d);
                ++size_;
                return;
            }
            // Later rows join only where they continue the run's step. For example, with firstY 3
            // and step 1, a run of length 2 accepts y 5 and nothing else.
            if (length > 1 && d == last.step * length) {
                ++size_;
                return;
            }
        }
    }
    runs_.push_back(Run{std::int64_t(size_), e.line, e.stripHeight, e.stripY, 1});
    ++size_;
}

void RowMap::resize(std::size_t n)
{
    if (n > size_) {
        // Growing adds one run of (0, 0, 0) with step 0, so every added row reads as after the
        // script.
        runs_.push_back(Run{std::int64_t(size_), 0, 0, 0, 0});
        size_ = n;
        return;
    }
    // Shrinking drops the runs that start at or after n. A run that straddles n stays, and the new
    // size_ cuts it off.
    while (!runs_.empty() && runs_.back().start >= std::int64_t(n))
        runs_.pop_back();
    size_ = n;
}

QString processingLabel(int lineCount, const QString& groupSeparator)
{
    // Digits grouped by three; a count of 0 shows no digits at all.
    QString digits = lineCount > 0 ? QString::number(lineCount) : QString();
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it. For
        // example, 1234567 gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += groupSeparator;
        grouped += digits[i];
    }
    return QStringLiteral("Processing\r\n") + grouped + QStringLiteral(" Line\r\nScript.");
}

int measuredLineCount(const ScriptLines& editor)
{
    // A script that reaches the cap needs no counting: the whole text is
    // counted only when it is shorter than that.
    return editor.hasLine(MaxLineCount - 1) ? MaxLineCount : std::min(editor.lineCount(), MaxLineCount);
}

ScriptExtent scriptExtent(const ScriptLines& editor)
{
    ScriptExtent e;
    e.lineCount = measuredLineCount(editor);
    // A count of 0 would ask the editor for line -1 here.
    e.lastLineStart = editor.lineIndex(e.lineCount - 1);
    e.lastLineLength = editor.lineLength(e.lastLineStart);
    return e;
}

namespace {

void fillBookmarks(const ScriptLines& editor, ProcessingTables& t)
{
    const ScriptLines::Markers markers = editor.markers();
    if (markers.bookmarks.empty() && markers.storyBreaks.empty())
        return;
    std::vector<std::int32_t> items;
    // Bookmarks and story breaks are gathered in separate passes. Repeats inside one pass are
    // dropped only when they are consecutive, so a line holding both kinds is listed twice.
    for (const std::vector<int>* positions : {&markers.bookmarks, &markers.storyBreaks}) {
        int last = -1;
        for (const int i : *positions) {
            // The line is looked up at the character after the marker.
            const int line = editor.lineFromChar(i + 1);
            if (line != last) {
                last = line;
                items.push_back(line);
            }
        }
    }
    std::stable_sort(items.begin(), items.end());
    // The table holds 1001 lines: the first 1001 in line order are kept.
    t.bookmarkCount = int(std::min<std::size_t>(items.size(), BookmarkCapacity));
    std::copy_n(items.begin(), t.bookmarkCount, t.bookmarkLines.begin());
}

} // namespace

ProcessingTables measureScript(const ScriptLines& editor, const TextHeightFunction& textHeight,
                               const MeasureInput& input, const MeasureHooks& hooks)
{
    // An input count outside 1 to 32765 is clamped, so the tables are never empty.
    const int lineCount = std::clamp(input.lineCount, 1, MaxLineCount);
    ProcessingTables t;

    if (hooks.showLabel)
        hooks.showLabel(processingLabel(lineCount, input.groupSeparator));
    call(hooks.processEvents);

    t.lineTable.assign(std::size_t(lineCount) + 11, LineTableRow{});
    std::vector<double> heights(std::size_t(lineCount) + 1, 0.0);

    t.lineSpacingText = orvello::lineSpacingText(input.lineSpacingIndex).toStdString();
    const double f = lineSpacingFactor(t.lineSpacingText);
    t.lineSpacingFactor = f;

    // Heights of all lines but the last: distance between consecutive line
    // starts; entry 0 is the top offset of the first line.
    std::int64_t total = 0;
    std::int64_t previousTop = 0;
    for (int i = 0; i < lineCount; ++i) {
        LineTableRow& row = t.lineTable[std::size_t(i)];
        row.start = editor.lineIndex(i);
        row.length = editor.lineLength(row.start);
        // The top is measured one pixel up. Each height is this line's top minus the previous one,
        // so entry i is the height of the 1-based line i, and entry 0 is the first line's offset
        // from the box top.
        const std::int64_t y = std::int64_t(editor.charTop(row.start)) - 1;
        const std::int64_t h = y - previousTop;
        previousTop = y;
        // Each height is floored after scaling, and total sums the floored values. That keeps the
        // row map and totalHeight in agreement.
        const std::int64_t floored = platform::floorInt(double(h) * f);
        heights[std::size_t(i)] = double(floored);
        total += floored;
        if (i % 250 == 0) {
            if (hooks.progressBox)
                hooks.progressBox(0, 225.0 * i / lineCount);
            call(hooks.processEvents);
        }
    }

    // The last line has nothing below it to measure against: its tallest font.
    const int start = editor.lineIndex(lineCount - 1);
    const int length = editor.lineLength(start);
    double largest = 0;
    // The loop runs to start + length, so it includes the line break's font. The tallest "Yy"
    // height is kept rounded.
    for (int k = start; k <= start + length; ++k) {
        const CharFont font = editor.charFont(k);
        const double h = textHeight ? textHeight(font.name, font.pointSize) : 0.0;
        if (h > largest)
            largest = platform::nearest(h);
    }
    // One pixel comes off the font height before it is magnified, matching the -1 on charTop
    // above.
    const double m = platform::nearest((largest - 1) * input.magnification);
    t.lineTable[std::size_t(lineCount)] = LineTableRow{start, length};
    heights[std::size_t(lineCount)] = m * f;
    total = platform::nearestInt(double(total) + m * f);
    t.totalHeight = platform::clampToInt32(total);

    // The row map.
    const bool timed = input.target == ProcessingTarget::Timed || input.target == ProcessingTarget::TimedMirrored;
    std::int64_t top = 0;
    std::int64_t leadIn = -1;
    if (timed) {
        const double H = input.displayHeight;
        // Timed targets: lastRow and the map's end move down by the display height less 20. For
        // example, H = 500 gives a lead-in of 480 rows.
        t.lastRow = platform::clampToInt32(platform::nearestInt(double(total) - 1 + H - 20));
        top = platform::nearestInt(double(total) + H + 1000);
        leadIn = platform::nearestInt(H - 20);
    } else {
        t.lastRow = platform::clampToInt32(total - 1);
        top = total + 1000;
    }
    // The map always ends 1000 rows or more after the script, and resize below pads those rows
    // with after-script entries.
    const std::int64_t size = std::max<std::int64_t>(top + 1, 0);
    std::int64_t row = 0;
    if (leadIn >= 0) {
        // Rows 0 to leadIn are lead-in; the script's first row takes the last of them.
        t.rowMap.appendStrip(-1, platform::clampToInt32(leadIn), 0, std::min(leadIn, size));
        row = leadIn;
    }
    for (int L = 1; L <= lineCount; ++L) {
        const double h = heights[std::size_t(L)];
        // Row count and strip height are both rounded from the same scaled height. For example, h
        // = 18.6 gives 19 rows of a 19-pixel strip.
        const std::int64_t n = platform::nearestInt(h - 1) + 1;
        const std::int32_t stripHeight = platform::clampToInt32(platform::nearestInt(h));
        // Lines that would pass the map's end are cut to the remaining rows, and lines beyond that
        // get none.
        const std::int64_t rows = std::clamp<std::int64_t>(size - row, 0, std::max<std::int64_t>(n, 0));
        t.rowMap.appendStrip(L, stripHeight, 0, rows);
        row += rows;
        if (L % 250 == 0) {
            if (hooks.progressBox) {
                const double x = 295.0 * L / lineCount;
                // This second pass fills the bar from the 280 mark up to x = 295·L/lineCount. The
                // first pass reached 225.
                hooks.progressBox(std::min(280.0, x), std::max(280.0, x));
            }
            call(hooks.processEvents);
        }
    }
    // When no line got a row, one more lead-in row is placed at leadIn, so the row there still
    // belongs to the lead-in.
    if (leadIn >= 0 && row == leadIn && leadIn < size)
        t.rowMap.appendStrip(-1, platform::clampToInt32(leadIn), leadIn, 1);
    t.rowMap.resize(std::size_t(size));

    fillBookmarks(editor, t);
    return t;
}

} // namespace prompter
