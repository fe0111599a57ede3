#include "prompter_engine/line_printer.h"

#include "platform/numbers.h"
#include "platform/richedit/richtext.h"
#include "platform/surface/surface.h"
#include "prompter_engine/measurement.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace prompter {

void drawSeparatorBand(platform::Surface& strip, platform::Color textColor)
{
    const float h = float(strip.height());
    const double parts[3] = {double(textColor.red()), double(textColor.green()), double(textColor.blue())};
    double step[3], level[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        step[k] = parts[k] / (double(h) * 0.25);
    auto drawRow = [&](int y) {
        int shade[3];
        for (int k = 0; k < 3; ++k)
            shade[k] = int(std::min<std::int64_t>(platform::nearestInt(level[k]), 255));
        strip.drawLine(0, y, strip.width(), y, platform::Color::fromRgb(shade[0], shade[1], shade[2]));
    };
    const int quarter = int(std::floor(double(h) * 0.25));
    const int half = int(std::floor(double(h) * 0.5));
    const int threeQuarters = int(std::floor(double(h) * 0.75));
    for (int y = quarter; y <= half; ++y) {
        for (int k = 0; k < 3; ++k)
            level[k] += step[k];
        drawRow(y);
    }
    for (int y = half; y <= threeQuarters; ++y) {
        for (int k = 0; k < 3; ++k)
            level[k] = std::max(0.0, level[k] - step[k]);
        drawRow(y);
    }
}

StripOffsets stripOffsets(int screenWidth, int displayWidth)
{
    StripOffsets o;
    o.centre = platform::clampToInt16(platform::nearestInt((screenWidth - displayWidth) / 2.0));
    o.right = platform::clampToInt16(platform::nearestInt(double(screenWidth) - displayWidth + 12));
    return o;
}

int stripWidth(int screenWidth, int displayWidth)
{
    const StripOffsets o = stripOffsets(screenWidth, displayWidth);
    return std::max({screenWidth, o.centre + displayWidth, o.right + displayWidth});
}

int textColumnWidth(int displayWidth) { return displayWidth - 12; }

RichTextLinePrinter::RichTextLinePrinter(const platform::RichText& script, const ProcessingTables& tables,
                                         int screenWidth, int displayWidth, double twipsPerPixelY)
    : script_(script)
    , tables_(tables)
    , screenWidth_(screenWidth)
    , displayWidth_(displayWidth)
    , columnWidth_(textColumnWidth(displayWidth))
    , offsets_(stripOffsets(screenWidth, displayWidth))
    , twipsPerPixelY_(twipsPerPixelY)
{
}

RichTextLinePrinter::~RichTextLinePrinter() = default;

namespace {

platform::Color formatColor(const QTextCharFormat& f, QTextFormat::Property p, platform::Color fallback)
{
    return f.hasProperty(p) ? platform::Color::fromQColor(f.brushProperty(p).color()) : fallback;
}

void removeAll(platform::RichText& box, QChar marker)
{
    for (qsizetype p = box.text().indexOf(marker); p >= 0; p = box.text().indexOf(marker, p)) {
        box.select(int(p), 1);
        box.replaceSelection(QString());
    }
}

// Whether a display line ends inside its paragraph, where the editor wrapped it.
bool endsAtWrap(const QTextBlock& block, LineTableRow row)
{
    return block.isValid() && row.start + row.length < block.position() + block.length() - 1;
}

// The blanks a line may break after (a tab is no blank: it takes its place
// up to the next stop, in the editor's alignment too; a no-break space holds
// on to its neighbours).
bool isBreakingBlank(QChar c)
{
    return c.category() == QChar::Separator_Space && c.decompositionTag() != QChar::NoBreak;
}

void removeTrailingBlanks(platform::RichText& box, bool tabsToo)
{
    const QString text = box.text();
    qsizetype end = text.size();
    while (end > 0 && (isBreakingBlank(text[end - 1]) || (tabsToo && text[end - 1] == u'\t')))
        --end;
    if (end < text.size()) {
        box.select(int(end), int(text.size() - end));
        box.replaceSelection(QString());
    }
}

enum class LineAlignment { Left, Centre, Right, Justified };

LineAlignment alignmentOf(const QTextBlock& block)
{
    const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        return LineAlignment::Centre;
    if (a & Qt::AlignRight)
        return LineAlignment::Right;
    if (a & Qt::AlignJustify)
        return LineAlignment::Justified;
    return LineAlignment::Left;
}

} // namespace

std::optional<int> RichTextLinePrinter::printLine(int line, platform::Surface& strip)
{
    if (line < 1 || line > int(tables_.lineTable.size()))
        return std::nullopt;
    const LineTableRow row = tables_.lineTable[std::size_t(line - 1)];
    QTextDocument* doc = script_.document();
    QTextCursor c(doc);
    c.setPosition(std::clamp(row.start, 0, script_.length()));
    c.setPosition(std::clamp(row.start + row.length, 0, script_.length()), QTextCursor::KeepAnchor);
    const QString text = c.selectedText();

    if (text.startsWith(SeparatorMarker)) {
        QTextCursor first(doc);
        first.setPosition(row.start + 1);
        drawSeparatorBand(strip, formatColor(first.charFormat(), QTextFormat::ForegroundBrush, script_.defaultColor()));
        return 0;
    }
    if (text.isEmpty())
        return std::nullopt;

    platform::RichText box(platform::RichText::Layout::None);
    box.setDefaultFont(script_.defaultFontName(), script_.defaultFontSize());
    box.setDefaultColor(script_.defaultColor());
    box.setTabStopDistance(script_.tabStopDistance());
    script_.copyRange(row.start, row.start + row.length, *box.document());
    removeAll(box, QLatin1Char('^'));
    removeAll(box, QLatin1Char('~'));
    const QTextBlock block = doc->findBlock(row.start);
    const bool wrapped = endsAtWrap(block, row);
    LineAlignment alignment = alignmentOf(block);
    // A justified line that ends its paragraph, or ends in a line break, stays as it is: left.
    if (alignment == LineAlignment::Justified && (!wrapped || text.endsWith(QChar::LineSeparator)))
        alignment = LineAlignment::Left;
    // The blanks at a wrap hang past the editor's edge: they count neither in
    // its alignment nor under its underline. Printed alone, the line would
    // end a paragraph with them, where they count. A justified line is spread
    // up to its tabs there as well: kept, the spread would end at them.
    if (wrapped)
        removeTrailingBlanks(box, alignment == LineAlignment::Justified);

    // The line's last character decides whether its highlight runs on.
    QTextCursor last(doc);
    last.setPosition(row.start + row.length);
    const platform::Color highlight = formatColor(last.charFormat(), QTextFormat::BackgroundBrush, platform::colors::black);

    // Every line keeps its ink within the part of the strip the display shows.
    platform::PrintPlace place{screenWidth_, 0.0, 0.0, false};
    box.selectAll();
    switch (alignment) {
    case LineAlignment::Left:
        box.setSelAlignment(platform::Alignment::Left);
        if (highlight.value() != 0) {
            box.setSelStart(box.length());
            // A zero-width end keeps the blanks from counting as trailing
            // space, which the layout would leave without background.
            box.replaceSelection(QString(1000, QLatin1Char(' ')) + QChar(0x200B));
            box.selectAll();
        }
        break;
    case LineAlignment::Centre:
        place.leftmost = offsets_.centre;
        break;
    case LineAlignment::Right:
        place.leftmost = offsets_.right;
        break;
    case LineAlignment::Justified:
        place.width = columnWidth_;
        place.justify = true;
        break;
    }
    box.setSelLineSpacingAtLeast(platform::clampToInt32(platform::nearestInt(strip.height() * twipsPerPixelY_)));
    if (!antialias_) {
        QTextCursor all(box.document());
        all.select(QTextCursor::Document);
        QTextCharFormat f;
        f.setFontStyleStrategy(QFont::NoAntialias);
        all.mergeCharFormat(f);
    }
    place.rightmost = place.leftmost + displayWidth_;
    box.printRange(0, box.length(), strip, platform::RichText::PrintWrap::None, place);
    return int(place.leftmost);
}

} // namespace prompter
