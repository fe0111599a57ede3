#include "prompter/measurement.h"

#include "platform/surface/surface.h"
#include "prompter/line_spacing.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace prompter {

TextHeightFunction surfaceTextHeight(int dpi)
{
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

QString processingLabel(int lineCount, const QString& groupSeparator)
{
    // Digits grouped by three; a count of 0 shows no digits at all.
    QString digits = lineCount > 0 ? QString::number(lineCount) : QString();
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += groupSeparator;
        grouped += digits[i];
    }
    return QStringLiteral("Processing\r\n") + grouped + QStringLiteral(" Line\r\nScript.");
}

ScriptExtent scriptExtent(const ScriptLines& editor)
{
    ScriptExtent e;
    // Past the cap only whether a further line exists matters: asking for
    // that line lays the text out no further than the measurement will.
    e.lineCount = editor.lineIndex(MaxLineCount) >= 0 ? MaxLineCount : std::min(editor.lineCount(), MaxLineCount);
    e.lastLineStart = editor.lineIndex(e.lineCount - 1);
    e.lastLineLength = editor.lineLength(e.lastLineStart);
    return e;
}

namespace {

void call(const std::function<void()>& f)
{
    if (f)
        f();
}

void fillBookmarks(const ScriptLines& editor, ProcessingTables& t)
{
    const QString text = editor.text();
    if (!text.contains(QLatin1Char('^')) && !text.contains(QLatin1Char('~')))
        return;
    std::vector<std::int32_t> items;
    for (const QChar marker : {QLatin1Char('^'), QLatin1Char('~')}) {
        int last = -1;
        for (qsizetype i = text.indexOf(marker); i >= 0; i = text.indexOf(marker, i + 1)) {
            // The line is looked up at the character after the marker.
            const int line = editor.lineFromChar(int(i + 1));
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
        const std::int64_t y = std::int64_t(editor.charTop(row.start)) - 1;
        const std::int64_t h = y - previousTop;
        previousTop = y;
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
    for (int k = start; k <= start + length; ++k) {
        const CharFont font = editor.charFont(k);
        const double h = textHeight ? textHeight(font.name, font.pointSize) : 0.0;
        if (h > largest)
            largest = platform::nearest(h);
    }
    const double m = platform::nearest((largest - 1) * input.magnification);
    t.lineTable[std::size_t(lineCount)] = LineTableRow{start, length};
    heights[std::size_t(lineCount)] = m * f;
    total = platform::nearestInt(double(total) + m * f);
    t.totalHeight = platform::clampToInt32(total);

    // The row map.
    const bool timed = input.target == ProcessingTarget::Timed || input.target == ProcessingTarget::TimedMirrored;
    std::int64_t top = 0;
    std::int64_t row = 0;
    if (timed) {
        const double H = input.displayHeight;
        t.lastRow = platform::clampToInt32(platform::nearestInt(double(total) - 1 + H - 20));
        top = platform::nearestInt(double(total) + H + 1000);
        t.rowMap.assign(std::size_t(std::max<std::int64_t>(top + 1, 0)), RowMapEntry{});
        const std::int64_t leadIn = platform::nearestInt(H - 20);
        for (std::int64_t r = 0; r <= leadIn && r <= top; ++r)
            t.rowMap[std::size_t(r)] = RowMapEntry{-1, platform::clampToInt32(leadIn), platform::clampToInt32(r)};
        row = std::max<std::int64_t>(leadIn, 0);
    } else {
        t.lastRow = platform::clampToInt32(total - 1);
        top = total + 1000;
        t.rowMap.assign(std::size_t(std::max<std::int64_t>(top + 1, 0)), RowMapEntry{});
    }
    for (int L = 1; L <= lineCount; ++L) {
        const double h = heights[std::size_t(L)];
        const std::int64_t n = platform::nearestInt(h - 1) + 1;
        const std::int32_t stripHeight = platform::clampToInt32(platform::nearestInt(h));
        for (std::int64_t r = 0; r < n && row < std::int64_t(t.rowMap.size()); ++r, ++row)
            t.rowMap[std::size_t(row)] = RowMapEntry{L, stripHeight, std::int32_t(r)};
        if (L % 250 == 0) {
            if (hooks.progressBox) {
                const double x = 295.0 * L / lineCount;
                hooks.progressBox(std::min(280.0, x), std::max(280.0, x));
            }
            call(hooks.processEvents);
        }
    }

    fillBookmarks(editor, t);
    return t;
}

} // namespace prompter
