#include "platform/richedit/paragraph_layout.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QFontMetricsF>
#include <QTimerEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <limits>
#include <optional>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

// Positions add up in 1/64 pixels, truncated, as Qt's document layout adds them.
std::int64_t fixed(double v)
{
    return std::int64_t(v * 64.0);
}

double real(std::int64_t v)
{
    return double(v) / 64.0;
}

// Laying out this many paragraphs or more at once measures copies of them on every core.
constexpr int kMeasureAhead = 256;
constexpr int kMeasureBatch = 8192;
// Laid out here before measuring ahead elsewhere: the paragraphs a view
// shows, whose fonts this thread needs to draw them anyway.
constexpr int kLaidOutHere = 64;
// A paragraph this far beyond what is laid out is placed where the estimate
// puts it rather than waiting for the paragraphs before it.
constexpr int kNear = 128;
// The rest of a script is measured in batches of this many on this many
// threads, while the program goes on taking input.
constexpr int kIdleBatch = 2048;
constexpr unsigned kBackgroundThreads = 1;
// A paragraph's own laid-out layout keeps its glyphs, some kilobytes: those
// of about this many paragraphs around the last one placed are kept, so
// scrolling through a long script does not keep the whole of it laid out.
constexpr int kKeptLayouts = 1024;

Qt::Alignment visualAlignment(Qt::LayoutDirection dir, Qt::Alignment align)
{
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= Qt::AlignLeft;
    if (!(align & Qt::AlignAbsolute) && (align & (Qt::AlignLeft | Qt::AlignRight))) {
        if (dir == Qt::RightToLeft)
            align ^= (Qt::AlignLeft | Qt::AlignRight);
        align |= Qt::AlignAbsolute;
    }
    return align;
}

} // namespace

ParagraphLayout::ParagraphLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document)
{
    linesBatch_ = kMeasureAhead;
    readFrame();
}

ParagraphLayout::~ParagraphLayout() = default;

void ParagraphLayout::readFrame()
{
    const QTextFrameFormat f = document()->rootFrame()->frameFormat();
    const std::int64_t edge = fixed(f.border()) + fixed(f.padding());
    const double page = std::max(0.0, document()->pageSize().width());
    width_ = real(fixed(page));
    left_ = fixed(f.leftMargin()) + edge;
    right_ = fixed(page) - fixed(f.rightMargin()) - edge;
    topMargin_ = fixed(f.topMargin()) + edge;
    bottomMargin_ = fixed(f.bottomMargin()) + edge;
}

ParagraphLayout::Paragraph ParagraphLayout::margins(const QTextBlock& block) const
{
    const QTextBlockFormat bf = block.blockFormat();
    Paragraph p;
    p.topMargin = std::int32_t(fixed(bf.topMargin()));
    p.bottomMargin = std::int32_t(fixed(bf.bottomMargin()));
    p.longText = isLong(block);
    return p;
}

namespace {

double advanceFor(int type, double lineHeight, double height)
{
    switch (type) {
    case QTextBlockFormat::ProportionalHeight: return height * lineHeight / 100.0;
    case QTextBlockFormat::FixedHeight: return lineHeight;
    case QTextBlockFormat::MinimumHeight: return std::max(height, lineHeight);
    case QTextBlockFormat::LineDistanceHeight: return height + lineHeight;
    default: return height;
    }
}

} // namespace

// What a paragraph's lines need from its document, copied out so a copy of
// the paragraph can be measured away from the document too.
struct ParagraphLayout::LineRules {
    QTextOption option;
    Qt::LayoutDirection dir = Qt::LeftToRight;
    std::int64_t frameLeft = 0, l = 0, r = 0, textIndent = 0;
    int heightType = QTextBlockFormat::SingleHeight;
    double lineHeight = 0;
};

ParagraphLayout::LineRules ParagraphLayout::rulesFor(const QTextBlock& block) const
{
    const QTextBlockFormat bf = block.blockFormat();
    const Qt::LayoutDirection dir = block.textDirection();
    QTextDocument* doc = document();

    LineRules rules;
    rules.dir = dir;
    rules.option = doc->defaultTextOption();
    rules.option.setTextDirection(dir);
    rules.option.setTabs(bf.tabPositions());
    Qt::Alignment align = doc->defaultTextOption().alignment();
    if (bf.hasProperty(QTextFormat::BlockAlignment))
        align = bf.alignment();
    rules.option.setAlignment(visualAlignment(dir, align));
    if (bf.nonBreakableLines() || doc->pageSize().width() < 0)
        rules.option.setWrapMode(QTextOption::ManualWrap);

    std::int64_t extra = 0;
    if (doc->defaultTextOption().flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extra = fixed(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    const std::int64_t indent = bf.indent() != 0 ? fixed(bf.indent() * doc->indentWidth()) : 0;
    rules.frameLeft = left_;
    rules.l = left_ + fixed(bf.leftMargin()) + (dir == Qt::RightToLeft ? extra : indent);
    rules.r = right_ - (fixed(bf.rightMargin()) + (dir == Qt::RightToLeft ? indent : extra));
    rules.textIndent = fixed(bf.textIndent());
    rules.heightType = bf.lineHeightType();
    rules.lineHeight = bf.lineHeight();
    return rules;
}

namespace {

// Whether text holds a character that runs right to left, or may make text
// run so (the marks that embed or isolate a direction).
bool holdsRightToLeft(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x0590)
            continue;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

ParagraphLayout::Paragraph ParagraphLayout::layLines(QTextLayout& tl, LineRules rules, int maxLines, int sliceEnd)
{
    QTextOption& option = rules.option;
    tl.setTextOption(option);
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Qt breaks a line at a word boundary unless the line's first word alone
    // is wider than the line, and then anywhere; it finds that out by
    // measuring the whole word, on every line it fills. Over one word
    // thousands of lines long (a file of one unbroken line) that is
    // quadratic. The same two steps are taken here, word boundary first,
    // and the advance left of such a word says, exactly, when its rest still
    // cannot fit: the line is then broken anywhere at once. Qt's line keeps
    // the height of the tallest text its measuring passed over, to the
    // word's end; a line broken at once has that height when it is as tall
    // as the word's rest was at its last measuring, and is measured else.
    QTextOption wordWrap = option;
    wordWrap.setWrapMode(QTextOption::WordWrap);
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    if (wordOrAnywhere)
        tl.setTextOption(wordWrap);
    const auto breakAnywhere = [&](QTextLine& line, double width) {
        tl.setTextOption(anywhere);
        line.setLineWidth(width);
        tl.setTextOption(wordOrAnywhere ? wordWrap : option);
    };
    struct Metrics {
        double ascent = 0, descent = 0, leading = 0;
        explicit Metrics(const QTextLine& l) : ascent(l.ascent()), descent(l.descent()), leading(l.leading()) {}
        Metrics() = default;
        bool operator==(const Metrics&) const = default;
    };
    std::int64_t wordRest = 0; // the advance of the over-wide word from the next line's start
    int wordEnd = 0;           // where that word and the blanks after it end
    Metrics wordRestMetrics;   // of the word's rest at its last measuring
    Paragraph p;
    std::int64_t y = 0;
    tl.beginLayout();
    bool firstLine = true;
    int kept = 0;
    for (; kept < maxLines; ++kept) {
        QTextLine line = tl.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        std::int64_t left = rules.l, right = rules.r;
        if (firstLine) {
            if (rules.dir == Qt::LeftToRight)
                left += rules.textIndent;
            else
                right -= rules.textIndent;
            firstLine = false;
        }
        const std::int64_t width = right - left;
        if (wordOrAnywhere) {
            // The word boundary's line unless its first word overflows it
            // (measured as Qt's layout measures it, trailing blanks it
            // counts included).
            bool brokenInWord = false;
            if (wordRest > width) {
                breakAnywhere(line, real(width));
                brokenInWord = Metrics(line) == wordRestMetrics;
            }
            if (!brokenInWord) {
                line.setLineWidth(real(width));
                brokenInWord = fixed(line.naturalTextWidth()) > width;
                if (brokenInWord) {
                    wordRest = fixed(line.horizontalAdvance());
                    wordEnd = line.textStart() + line.textLength();
                    wordRestMetrics = Metrics(line);
                    breakAnywhere(line, real(width));
                }
            }
            // Not even one character fits: the line holds as many as its
            // first one's width does.
            if (brokenInWord && fixed(line.naturalTextWidth()) > width)
                breakAnywhere(line, std::max(line.naturalTextWidth(), real(width)));
            const bool inWord = brokenInWord && line.textStart() + line.textLength() < wordEnd;
            wordRest = inWord ? wordRest - fixed(line.horizontalAdvance()) : 0;
        } else {
            line.setLineWidth(real(width));
            if (fixed(line.naturalTextWidth()) > width) {
                // A word wider than the line: break inside it, as Qt's layout does.
                line.setLineWidth(real(width));
                if (fixed(line.naturalTextWidth()) > width)
                    line.setLineWidth(std::max(line.naturalTextWidth(), real(width)));
            }
        }

        if (sliceEnd >= 0 && kept > 0 && line.textStart() + line.textLength() >= sliceEnd)
            break;
        const double height = line.height();
        const std::int64_t advance = fixed(advanceFor(rules.heightType, rules.lineHeight, height));
        std::int64_t adjust = 0;
        if (rules.heightType == QTextBlockFormat::FixedHeight)
            adjust = fixed(line.ascent() + std::max(line.leading(), 0.0)) - (advance * 4) / 5;
        else if (rules.heightType == QTextBlockFormat::MinimumHeight)
            adjust = fixed(height) - advance;
        line.setPosition(QPointF(real(left - rules.frameLeft), real(y - adjust)));
        y += advance;
    }
    tl.endLayout();
    tl.setTextOption(option);
    p.height = y;
    p.lines = std::max(1, kept);
    std::vector<LineBox> boxes;
    boxes.reserve(std::size_t(kept));
    // A line's first character stands at its left edge in text of one
    // direction, left to right: read off the line, not searched for glyph by
    // glyph from the start of its run (which costs a long paragraph more
    // than its shaping).
    const bool leftToRight = rules.dir == Qt::LeftToRight && !holdsRightToLeft(tl.text());
    for (int i = 0; i < kept; ++i) {
        const QTextLine line = tl.lineAt(i);
        const double x = leftToRight ? line.naturalTextRect().left() : line.cursorToX(line.textStart());
        boxes.push_back({line.textStart(), line.textLength(), x, line.y()});
    }
    p.boxes = LineBoxes(boxes);
    return p;
}

namespace {

// A long paragraph is laid out in pieces of about this many characters,
// each ended after a blank when one comes soon.
constexpr int kPieceChars = 1 << 14;
constexpr int kPieceLookahead = 1 << 12;
// The pieces laid out for views and the caret that are kept.
constexpr std::size_t kKeptPieces = 16;

// Where the piece of text that begins at `from` ends: after a blank, or,
// when none comes for long, inside a word (`inWord`: where that word starts).
struct PieceEnd {
    int to = 0;
    int inWord = -1;
};

PieceEnd pieceEnd(const QString& text, int from, int lookahead)
{
    const int length = int(text.size());
    if (length - from <= kPieceChars + kPieceChars / 2)
        return {length};
    const auto blank = [&](int at) { return text.at(at) == u' ' || text.at(at) == u'\t'; };
    const int to = from + kPieceChars;
    for (int at = to; at < std::min(length, to + lookahead); ++at)
        if (blank(at - 1))
            return {at};
    int end = std::min(length, to + lookahead);
    if (end == length)
        return {length};
    if (text.at(end - 1).isHighSurrogate())
        ++end;
    int word = to;
    while (word > from && !blank(word - 1))
        --word;
    return {end, word};
}

} // namespace

bool ParagraphLayout::isLong(const QTextBlock& block)
{
    return block.length() - 1 > kLongParagraph;
}

void ParagraphLayout::layNextPiece(Prefix& prefix, const QString& text, const LineRules& rules, const Slicer& slice)
{
    const int length = int(text.size());
    const int from = prefix.next;
    LineRules r = rules;
    if (from > 0)
        r.textIndent = 0; // a first line's only
    // A line before a word is broken inside that word when the word is
    // wider than a line: a piece that ends inside a word must hold enough
    // of it to show so, a line of it and more, or the lines before it could
    // break otherwise than in the whole.
    PieceEnd end;
    Paragraph part;
    for (int lookahead = kPieceLookahead;; lookahead *= 4) {
        end = pieceEnd(text, from, lookahead);
        part = layLines(slice(from, end.to), r, std::numeric_limits<int>::max(), end.to < length ? end.to - from : -1);
        const std::span<const LineBox> laid = part.boxes.view();
        if (end.inWord < 0 || end.inWord <= from
            || std::any_of(laid.begin(), laid.end(), [&](const LineBox& b) { return from + b.start + b.length > end.inWord; }))
            break;
    }
    const std::span<const LineBox> lines = part.boxes.view();
    prefix.pieces.push_back({int(prefix.boxes.size()), int(lines.size()), from, end.to, prefix.height});
    for (const LineBox& b : lines)
        prefix.boxes.push_back({from + b.start, b.length, b.x, real(prefix.height) + b.y});
    prefix.height += part.height;
    const int next = lines.empty() ? end.to : from + lines.back().start + lines.back().length;
    prefix.done = end.to >= length || next <= from;
    prefix.next = prefix.done ? length : next;
}

ParagraphLayout::Paragraph ParagraphLayout::fromPrefix(Prefix&& prefix)
{
    Paragraph p;
    p.height = prefix.height;
    p.lines = std::max(1, int(prefix.boxes.size()));
    p.boxes = LineBoxes(prefix.boxes);
    p.pieces = std::make_shared<const std::vector<Piece>>(std::move(prefix.pieces));
    return p;
}

ParagraphLayout::Paragraph ParagraphLayout::layPieces(const QString& text, const LineRules& rules, const Slicer& slice)
{
    Prefix prefix;
    while (!prefix.done)
        layNextPiece(prefix, text, rules, slice);
    return fromPrefix(std::move(prefix));
}

struct ParagraphLayout::BlockText {
    struct Run {
        int start = 0;
        int length = 0;
        QTextCharFormat format;
    };
    int block = -1;
    std::uint64_t signature = 0;
    QString text;
    std::vector<Run> runs;
    QTextLayout layout; // reused for measuring
};

const ParagraphLayout::BlockText& ParagraphLayout::textOf(const QTextBlock& block) const
{
    // Read again after any change (documentChanged forgets it).
    if (blockText_ && blockText_->block == block.blockNumber())
        return *blockText_;
    if (!blockText_) {
        blockText_ = std::make_unique<BlockText>();
        blockText_->layout.setCacheEnabled(true); // the lines' places are read after the layout
    }
    BlockText& t = *blockText_;
    t.block = block.blockNumber();
    t.text = block.text();
    t.signature = signatureOf(block, t.text);
    t.runs.clear();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        t.runs.push_back({f.position() - block.position(), f.length(), f.charFormat()});
    }
    return t;
}

void ParagraphLayout::slice(const BlockText& text, int from, int to, QTextLayout& tl) const
{
    tl.setText(text.text.mid(from, to - from));
    tl.setFont(document()->defaultFont());
    // One range a fragment, as the paragraph's own layout takes them.
    QList<QTextLayout::FormatRange> ranges;
    auto run = std::upper_bound(text.runs.begin(), text.runs.end(), from,
                                [](int at, const BlockText::Run& r) { return at < r.start; });
    if (run != text.runs.begin())
        --run;
    for (; run != text.runs.end() && run->start < to; ++run) {
        const int start = std::max(run->start, from), end = std::min(run->start + run->length, to);
        if (start < end)
            ranges.append({start - from, end - start, run->format});
    }
    tl.setFormats(ranges);
}

ParagraphLayout::LongLines ParagraphLayout::longLines(const QTextBlock& block, int pos, std::int64_t y, int line) const
{
    const int b = block.blockNumber();
    Paragraph& p = paragraphs_[std::size_t(b)];
    if (!p.measured) {
        Prefix& prefix = prefixes_[b];
        // Its first piece at least; then on until the line that holds pos
        // and the line at y are laid out.
        const auto short_ = [&] {
            return !prefix.done && (prefix.pieces.empty() || (pos >= 0 && pos >= prefix.next) || (y >= 0 && y >= prefix.height)
                                    || (line >= 0 && line >= int(prefix.boxes.size())));
        };
        // Far beyond what is laid out here while it is measured elsewhere
        // (the end of a script of one line, right after its load): that
        // measure started first and ends first.
        const auto far = [&] {
            if (prefix.pieces.empty() || prefix.boxes.empty())
                return false;
            const double perLine = double(prefix.next) / double(prefix.boxes.size());
            const double perHeight = double(prefix.next) / double(std::max<std::int64_t>(1, prefix.height));
            return (pos >= 0 && pos - prefix.next > 2 * kPieceChars)
                || (y >= 0 && double(y - prefix.height) * perHeight > 2 * kPieceChars)
                || (line >= 0 && double(line - int(prefix.boxes.size())) * perLine > 2 * kPieceChars);
        };
        if (short_() && far() && waitForMeasure(b))
            return {p.boxes.view(), *p.pieces, p.height};
        if (short_()) {
            const BlockText& text = textOf(block);
            const LineRules rules = rulesFor(block);
            while (short_()) {
                layNextPiece(prefix, text.text, rules, [&](int from, int to) -> QTextLayout& {
                    QTextLayout& tl = blockText_->layout;
                    slice(text, from, to, tl);
                    return tl;
                });
            }
        }
        if (!prefix.done) {
            // Its estimated height is at least what is laid out of it.
            if (real(prefix.height) > double(p.guess)) {
                guesses_.count(p, -1);
                p.guess = float(real(prefix.height));
                guesses_.count(p, 1);
                ++revision_;
            }
            return {prefix.boxes, prefix.pieces, prefix.height};
        }
        QTextBlock near;
        measuredHere(b, near); // takes the prefix in
    }
    return {p.boxes.view(), *p.pieces, p.height};
}

const QTextLayout& ParagraphLayout::pieceOf(const QTextBlock& block, const Piece& piece) const
{
    const int b = block.blockNumber();
    const QPointF place(real(left_), real(top64(b) + piece.top));
    for (LaidPiece& laid : pieces_)
        if (laid.block == b && laid.start == piece.start) {
            laid.layout->setPosition(place);
            return *laid.layout;
        }
    if (pieces_.size() >= kKeptPieces)
        pieces_.pop_front();
    LaidPiece laid{b, piece.start, std::make_unique<QTextLayout>()};
    QTextLayout& tl = *laid.layout;
    tl.setCacheEnabled(true); // drawn, and drawn again
    slice(textOf(block), piece.start, piece.end, tl);
    LineRules rules = rulesFor(block);
    if (piece.start > 0)
        rules.textIndent = 0;
    layLines(tl, rules, piece.lines);
    tl.setPosition(place);
    pieces_.push_back(std::move(laid));
    return tl;
}

ParagraphLayout::PlacedLine ParagraphLayout::longLine(const QTextBlock& block, const LongLines& lines, int line) const
{
    const auto it = std::upper_bound(lines.pieces.begin(), lines.pieces.end(), line,
                                     [](int l, const Piece& piece) { return l < piece.firstLine; });
    const Piece& piece = lines.pieces[std::size_t(std::max(0, int(it - lines.pieces.begin()) - 1))];
    const QTextLayout& tl = pieceOf(block, piece);
    const int i = std::clamp(line - piece.firstLine, 0, std::max(0, tl.lineCount() - 1));
    return {tl.lineAt(i), piece.start, tl.position()};
}

namespace {

// The line of a paragraph that holds position pos, as in QTextLayout: the
// lines' texts follow one another.
int lineHolding(std::span<const ParagraphLayout::LineBox> boxes, int pos)
{
    const auto it = std::upper_bound(boxes.begin(), boxes.end(), pos,
                                     [](int at, const ParagraphLayout::LineBox& b) { return at < b.start; });
    return std::max(0, int(it - boxes.begin()) - 1);
}

} // namespace

ParagraphLayout::PlacedLine ParagraphLayout::lineAt(const QTextBlock& block, int pos) const
{
    if (!block.isValid() || block.blockNumber() >= int(paragraphs_.size()))
        return {};
    if (!isLong(block)) {
        const QTextLayout* tl = placed(block);
        QTextLine line = tl->lineForTextPosition(pos);
        if (!line.isValid() && tl->lineCount() > 0)
            line = tl->lineAt(tl->lineCount() - 1);
        return {line, 0, tl->position()};
    }
    const LongLines lines = longLines(block, pos, -1);
    return longLine(block, lines, lineHolding(lines.boxes, pos));
}

ParagraphLayout::PlacedLine ParagraphLayout::lineAtIndex(const QTextBlock& block, int index) const
{
    if (!block.isValid() || block.blockNumber() >= int(paragraphs_.size()) || index < 0)
        return {};
    if (!isLong(block)) {
        const QTextLayout* tl = placed(block);
        return {tl->lineAt(index), 0, tl->position()};
    }
    const LongLines lines = longLines(block, -1, -1, index);
    if (index >= int(lines.boxes.size()))
        return {};
    return longLine(block, lines, index);
}

int ParagraphLayout::lineIndexAt(const QTextBlock& block, int pos) const
{
    if (!block.isValid() || block.blockNumber() >= int(paragraphs_.size()))
        return 0;
    if (!isLong(block)) {
        const QTextLine line = lineAt(block, pos).line;
        return line.isValid() ? line.lineNumber() : 0;
    }
    return lineHolding(longLines(block, pos, -1).boxes, pos);
}

std::span<const ParagraphLayout::LineBox> ParagraphLayout::lineBoxesTo(int block, int pos, double y) const
{
    if (block < 0 || block >= int(paragraphs_.size()))
        return {};
    if (!paragraphs_[std::size_t(block)].longText || paragraphs_[std::size_t(block)].measured)
        return lineBoxes(block);
    return longLines(document()->findBlockByNumber(block), pos, y < 0 ? -1 : fixed(y)).boxes;
}

namespace {

// A font as a request that another thread can make afresh: fonts and formats
// share their data between copies, and text layout writes into it, so no
// object of the document's crosses to a measuring thread.
struct FontRequest {
    QString key; // the same font in every batch
    QString description;
    double pointSize = -1; // exactly: the description rounds it
    QFont::HintingPreference hinting = QFont::PreferDefaultHinting;
    int verticalAlignment = QTextCharFormat::AlignNormal;
};

struct Copy {
    int index = 0;
    QString text;
    int baseFont = 0;                       // the paragraph's own font (an empty paragraph's height)
    std::vector<std::array<int, 3>> runs;   // start, length, font
    std::int64_t height = 0;
    int lines = 1;
    ParagraphLayout::LineBoxes boxes;
    std::shared_ptr<const std::vector<ParagraphLayout::Piece>> pieces;
    std::uint64_t signature = 0;
};

} // namespace

// Paragraphs copied out of the document to be measured elsewhere, with
// what they need of it; the results come back in the copies.
struct ParagraphLayout::Batch {
    unsigned generation = 0; // of the paragraphs' numbering when copied
    unsigned threads = 1;    // the measuring threads that take part: the first so many
    std::vector<Copy> copies;
    std::vector<LineRules> rules;
    std::vector<FontRequest> requests;
    std::atomic<std::size_t> next{0};
    // Paragraphs edited since they were copied (same numbering).
    std::vector<std::pair<int, int>> stale;
    // Kept by the measurer, under its lock.
    unsigned working = 0;
    bool done = false;
    std::function<void()> whenDone;
};

// Threads that measure copies of paragraphs. They live as long as the layout,
// and so do the fonts each has made: a font's first use in a thread costs
// about as much as measuring ten paragraphs with it (font matching, the font
// file read again), and the fonts of all threads are made one at a time
// under the font database's lock. So a thread makes a font only when a
// paragraph it measures needs it, and nobody waits for a round of them.
//
// Their fonts keep Qt's glyph cache off, as the program sets it at start for
// large glyphs to draw: shaping reads every advance from the font file again,
// about half of what measuring costs. Fonts made with the cache on would need
// the environment changed while other threads may read it, which is not safe.
//
// Batches wait in a queue, a batch someone waits for before those measured
// in the background. Each is measured by the first so many threads, so the
// background keeps to the same few, which have made their fonts already.
class ParagraphLayout::Measurer {
public:
    explicit Measurer(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i)
            workers_.push_back(std::make_unique<Worker>(i));
        for (auto& w : workers_)
            w->thread = std::thread([this, w = w.get()] { loop(*w); });
    }
    ~Measurer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        stop_ = true; // copies being measured are not finished
        wake_.notify_all();
        for (auto& w : workers_)
            w->thread.join();
    }

    unsigned threads() const { return unsigned(workers_.size()); }

    // Queues the batch and returns; whenDone runs on a measuring thread once
    // every copy is measured. An urgent batch goes before the others.
    void start(const std::shared_ptr<Batch>& batch, bool urgent, std::function<void()> whenDone = {})
    {
        if (batch->copies.empty()) { // no thread ever sees it
            batch->done = true;
            if (whenDone)
                whenDone();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch->whenDone = std::move(whenDone);
            if (urgent)
                queue_.push_front(batch);
            else
                queue_.push_back(batch);
        }
        wake_.notify_all();
    }
    // Until the batch is measured.
    void wait(const Batch& batch)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return batch.done; });
    }
    bool done(const Batch& batch) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return batch.done;
    }

private:
    struct Worker {
        explicit Worker(unsigned i) : index(i) {}
        unsigned index;
        std::thread thread;
        std::unordered_map<QString, QFont> fonts; // a font stays where it is while others are added
        std::unique_ptr<QTextLayout> reused;

        QTextLayout& layout()
        {
            if (!reused) {
                reused = std::make_unique<QTextLayout>();
                reused->setCacheEnabled(true); // the lines' places are read after the layout
            }
            return *reused;
        }

        const QFont& font(const FontRequest& r)
        {
            auto it = fonts.find(r.key);
            if (it == fonts.end()) {
                QFont f;
                f.fromString(r.description);
                if (r.pointSize > 0)
                    f.setPointSizeF(r.pointSize);
                f.setHintingPreference(r.hinting);
                // The font holds on to its font engine: the thread's font
                // cache drops engines nobody holds once it knows a few hundred.
                QFontMetricsF(f).ascent();
                it = fonts.emplace(r.key, f).first;
            }
            return it->second;
        }
    };

    static QTextLayout::FormatRange range(int start, int length, const QFont& font, const FontRequest& r)
    {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setFont(font);
        if (r.verticalAlignment != QTextCharFormat::AlignNormal)
            range.format.setVerticalAlignment(QTextCharFormat::VerticalAlignment(r.verticalAlignment));
        return range;
    }

    void measure(Worker& w, Batch& batch)
    {
        std::vector<const QFont*> fonts(batch.requests.size(), nullptr);
        auto fontOf = [&](int k) -> const QFont& {
            const QFont*& f = fonts[std::size_t(k)];
            if (!f)
                f = &w.font(batch.requests[std::size_t(k)]);
            return *f;
        };
        // One layout for every paragraph: it keeps its formats from one
        // paragraph to the next instead of gathering them anew.
        QTextLayout& tl = w.layout();
        QList<QTextLayout::FormatRange> ranges;
        for (std::size_t j = batch.next++; j < batch.copies.size() && !stop_; j = batch.next++) {
            Copy& c = batch.copies[j];
            // The text from .. to in its runs' fonts.
            const auto slice = [&](int from, int to) -> QTextLayout& {
                tl.setText(from == 0 && to == c.text.size() ? c.text : c.text.mid(from, to - from));
                tl.setFont(fontOf(c.baseFont));
                ranges.clear();
                auto run = std::upper_bound(c.runs.begin(), c.runs.end(), from,
                                            [](int at, const std::array<int, 3>& r) { return at < r[0]; });
                if (run != c.runs.begin())
                    --run;
                for (; run != c.runs.end() && (*run)[0] < to; ++run) {
                    const auto& [start, length, font] = *run;
                    const int a = std::max(start, from), b = std::min(start + length, to);
                    if (a < b)
                        ranges.append(range(a - from, b - a, fontOf(font), batch.requests[std::size_t(font)]));
                }
                tl.setFormats(ranges);
                return tl;
            };
            Paragraph p = c.text.size() > kLongParagraph ? layPieces(c.text, batch.rules[j], slice)
                                                         : layLines(slice(0, int(c.text.size())), batch.rules[j]);
            c.height = p.height;
            c.lines = p.lines;
            c.boxes = std::move(p.boxes);
            c.pieces = std::move(p.pieces);
        }
    }

    void loop(Worker& w)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            std::shared_ptr<Batch> batch;
            wake_.wait(lock, [&] {
                if (quit_)
                    return true;
                for (const auto& b : queue_)
                    if (w.index < b->threads && b->next < b->copies.size()) {
                        batch = b;
                        return true;
                    }
                return false;
            });
            if (quit_) {
                // Fonts and layouts go with the thread whose font cache they use.
                w.reused.reset();
                w.fonts.clear();
                return;
            }
            ++batch->working;
            lock.unlock();
            measure(w, *batch);
            lock.lock();
            if (--batch->working > 0 || batch->done || quit_)
                continue;
            // Every copy is taken and nobody measures one any more.
            batch->done = true;
            queue_.erase(std::find(queue_.begin(), queue_.end(), batch));
            std::function<void()> whenDone = std::move(batch->whenDone);
            done_.notify_all();
            if (whenDone) {
                lock.unlock();
                whenDone();
                lock.lock();
            }
        }
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::shared_ptr<Batch>> queue_;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
};

// Copies paragraphs into a batch, each distinct format asked for once, and
// signs them as signatureOf does, in the same pass over their stretches.
class ParagraphLayout::Copier {
public:
    explicit Copier(Batch& batch) : batch_(batch) {}
    void add(const QTextBlock& block, int index, const LineRules& rules);

private:
    template <class Format>
    int request(int formatIndex, const Format& format);
    Batch& batch_;
    QHash<int, int> requestOfFormat_;
};

template <class Format>
int ParagraphLayout::Copier::request(int formatIndex, const Format& format)
{
    const auto it = requestOfFormat_.constFind(formatIndex);
    if (it != requestOfFormat_.cend())
        return *it;
    const QTextCharFormat f = format();
    // Lines drawn through or under the text leave its measure as it is.
    QFont font = f.font();
    font.setUnderline(false);
    font.setOverline(false);
    font.setStrikeOut(false);
    FontRequest r{QString(), font.toString(), font.pointSizeF(), font.hintingPreference(), int(f.verticalAlignment())};
    r.key = r.description + QLatin1Char('|') + QString::number(r.pointSize, 'g', 17) + QLatin1Char('|')
        + QString::number(int(r.hinting)) + QLatin1Char('|') + QString::number(r.verticalAlignment);
    batch_.requests.push_back(std::move(r));
    return *requestOfFormat_.insert(formatIndex, int(batch_.requests.size()) - 1);
}

namespace {
// The steps of a paragraph's signature (see ParagraphLayout::signatureOf).
struct Signing {
    std::uint64_t h;
    explicit Signing(QStringView text) : h(qHash(text, 0x5C819)) {}
    void mix(std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }
    std::uint64_t done() const { return h | 1; }
};
} // namespace

void ParagraphLayout::Copier::add(const QTextBlock& block, int index, const LineRules& rules)
{
    Copy c;
    c.index = index;
    c.text = block.text();
    Signing sign(c.text);
    sign.mix(std::uint64_t(block.blockFormatIndex()));
    const int markFormat = block.charFormatIndex();
    sign.mix(std::uint64_t(markFormat));
    c.baseFont = request(markFormat, [&] { return block.charFormat(); });
    int at = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int formatIndex = f.charFormatIndex();
        const int length = f.length();
        sign.mix(std::uint64_t(formatIndex));
        sign.mix(std::uint64_t(length));
        // One run per fragment, as the document's own layout splits its
        // text where formats change: no shaping across the change.
        c.runs.push_back({at, length, request(formatIndex, [&] { return f.charFormat(); })});
        at += length;
    }
    c.signature = sign.done();
    batch_.copies.push_back(std::move(c));
    batch_.rules.push_back(rules);
}

std::shared_ptr<ParagraphLayout::Batch> ParagraphLayout::copyOut(int& from, int count, bool withLong) const
{
    auto batch = std::make_shared<Batch>();
    batch->generation = generation_;
    Copier copier(*batch);
    const int n = int(paragraphs_.size());
    QTextBlock block = document()->findBlockByNumber(from);
    int i = from;
    for (; i < n && block.isValid() && int(batch->copies.size()) < count; ++i, block = block.next()) {
        if (!paragraphs_[std::size_t(i)].measured && (withLong || !paragraphs_[std::size_t(i)].longText))
            copier.add(block, i, rulesFor(block));
    }
    from = i;
    return batch;
}

bool ParagraphLayout::measureSample(int first, int last)
{
    // Paragraphs spread evenly over a big change, so the estimate of its
    // height holds soon after: one thread makes their fonts and measures them
    // while this one shows the top.
    constexpr int kSample = 256;
    const int span = last - first + 1;
    if (span < 8 * kSample)
        return false;
    auto batch = std::make_shared<Batch>();
    batch->generation = generation_;
    batch->threads = 1;
    Copier copier(*batch);
    for (int k = 0; k < kSample; ++k) {
        const int i = first + int(std::int64_t(k) * span / kSample) + span / (2 * kSample);
        const QTextBlock block = document()->findBlockByNumber(i);
        if (block.isValid() && !paragraphs_[std::size_t(i)].measured)
            copier.add(block, i, rulesFor(block));
    }
    startElsewhere(batch);
    return true;
}

bool ParagraphLayout::startSample()
{
    if (samplePending_.first < 0)
        return false;
    const int n = int(paragraphs_.size());
    const auto [first, last] = samplePending_;
    samplePending_ = {-1, -1};
    return measureSample(std::min(first, n - 1), std::min(last, n - 1));
}

void ParagraphLayout::takeIn(Batch& batch) const
{
    if (batch.generation != generation_)
        return; // the document changed meanwhile: the copies are of other paragraphs
    ++revision_;
    for (Copy& c : batch.copies) {
        Paragraph& p = paragraphs_[std::size_t(c.index)];
        if (p.measured || std::any_of(batch.stale.begin(), batch.stale.end(), [&](const std::pair<int, int>& r) {
                return c.index >= r.first && c.index <= r.second;
            }))
            continue;
        guesses_.count(p, -1);
        prefixes_.erase(c.index);
        p.height = c.height;
        p.lines = c.lines;
        p.boxes = std::move(c.boxes);
        p.pieces = std::move(c.pieces);
        p.signature = c.signature;
        p.measured = true;
        guesses_.count(p, 1);
    }
}

void ParagraphLayout::takeInFinished() const
{
    if (!measurer_)
        return;
    std::vector<std::shared_ptr<Batch>> finished;
    std::erase_if(elsewhere_, [&](const std::shared_ptr<Batch>& b) {
        if (!measurer_->done(*b))
            return false;
        finished.push_back(b);
        return true;
    });
    for (const auto& b : finished) {
        takeIn(*b);
        if (b == background_)
            background_.reset();
    }
}

ParagraphLayout::Measurer& ParagraphLayout::measurer() const
{
    if (!measurer_) {
        // A few threads to answer a walk through every line at once (F1
        // right after a load): more would spend longer making their fonts,
        // one at a time under the font database's lock, than they save. The
        // rest of a script is measured meanwhile on fewer (kBackgroundThreads).
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        measurer_ = std::make_unique<Measurer>(std::min(cores - 1, 3u));
    }
    return *measurer_;
}

void ParagraphLayout::startElsewhere(const std::shared_ptr<Batch>& batch)
{
    elsewhere_.push_back(batch);
    const QPointer<ParagraphLayout> self(this);
    measurer().start(batch, false, [self] {
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self)
                    self->batchDone();
            },
            Qt::QueuedConnection);
    });
}

void ParagraphLayout::batchDone()
{
    takeInFinished();
    // Totals through what came in: paragraphs placed ahead take their
    // places here rather than in the middle of a repaint.
    const int n = int(paragraphs_.size());
    ensureTotals(n, [&](int i) { return i < n && !paragraphs_[std::size_t(i)].measured; });
    reportSize();
    if (!complete() && !idle_.isActive())
        idle_.start(0, this);
}

void ParagraphLayout::measureAhead(int from, int count, bool withLong) const
{
    takeInFinished();
    // Copies are made here while the previous part is measured elsewhere.
    constexpr int kPart = 1024;
    std::shared_ptr<Batch> running;
    const int n = int(paragraphs_.size());
    for (int left = count; left > 0 && from < n;) {
        std::shared_ptr<Batch> batch = copyOut(from, std::min(left, kPart), withLong);
        if (batch->copies.empty())
            break;
        left -= int(batch->copies.size());
        batch->threads = measurer().threads();
        if (running) {
            measurer().wait(*running);
            takeIn(*running);
        }
        measurer().start(batch, true);
        running = std::move(batch);
    }
    if (running) {
        measurer().wait(*running);
        takeIn(*running);
    }
    // What was measured sharpens the estimate of the rest.
    reportSize();
}

bool ParagraphLayout::measureInBackground()
{
    takeInFinished();
    if (background_)
        return true; // its end starts the next step
    // The totals through what is measured, up to the first paragraph that is not.
    const int n = int(paragraphs_.size());
    ensureTotals(n, [&](int i) { return i < n && !paragraphs_[std::size_t(i)].measured; });
    if (complete())
        return false;
    int from = validTo_;
    std::shared_ptr<Batch> batch = copyOut(from, kIdleBatch);
    if (batch->copies.empty())
        return false;
    batch->threads = std::min(measurer().threads(), kBackgroundThreads);
    background_ = batch;
    startElsewhere(batch);
    return true;
}

ParagraphLayout::Paragraph ParagraphLayout::layOut(const QTextBlock& block) const
{
    ++revision_;
    Paragraph p;
    if (isLong(block)) {
        if (!paragraphs_[std::size_t(block.blockNumber())].measured && waitForMeasure(block.blockNumber()))
            return paragraphs_[std::size_t(block.blockNumber())];
        // Its own layout stays empty: the pieces are laid out when drawn. On
        // from what a view or the caret laid out of it already.
        const BlockText& text = textOf(block);
        Prefix prefix;
        if (const auto it = prefixes_.find(block.blockNumber()); it != prefixes_.end()) {
            prefix = std::move(it->second);
            prefixes_.erase(it);
        }
        const LineRules rules = rulesFor(block);
        while (!prefix.done) {
            layNextPiece(prefix, text.text, rules, [&](int from, int to) -> QTextLayout& {
                QTextLayout& tl = blockText_->layout;
                slice(text, from, to, tl);
                return tl;
            });
        }
        p = fromPrefix(std::move(prefix));
        p.signature = text.signature;
        p.longText = true;
    } else {
        // Its glyphs are kept: the lines' places are read after the layout, and
        // drawing needs them again.
        block.layout()->setCacheEnabled(true);
        ++layoutsSinceRelease_;
        p = layLines(*block.layout(), rulesFor(block));
        p.signature = signatureOf(block, block.text());
        p.laidOut = true;
    }
    const Paragraph m = margins(block);
    p.topMargin = m.topMargin;
    p.bottomMargin = m.bottomMargin;
    p.measured = true;
    return p;
}

QString ParagraphLayout::environment() const
{
    const QTextDocument* doc = document();
    const QTextOption o = doc->defaultTextOption();
    QString e = doc->defaultFont().toString();
    for (double v : {double(o.alignment()), double(o.wrapMode()), double(o.flags()), double(o.textDirection()),
                     o.tabStopDistance(), doc->indentWidth(), double(doc->useDesignMetrics())})
        e += QLatin1Char('|') + QString::number(v, 'g', 17);
    for (const QTextOption::Tab& t : o.tabs())
        e += QLatin1Char('|') + QString::number(t.position, 'g', 17) + QLatin1Char(':') + QString::number(int(t.type));
    return e;
}

std::uint64_t ParagraphLayout::signatureOf(const QTextBlock& block, QStringView text)
{
    Signing sign(text);
    sign.mix(std::uint64_t(block.blockFormatIndex()));
    sign.mix(std::uint64_t(block.charFormatIndex()));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        sign.mix(std::uint64_t(f.charFormatIndex()));
        sign.mix(std::uint64_t(f.length()));
    }
    return sign.done();
}

void ParagraphLayout::keepUnchanged(int first, int oldLast, std::vector<Paragraph>& fresh) const
{
    // The document's formats are numbered once for its life, unless it was
    // cleared: a paragraph with the same text, format numbers and
    // surroundings lays out as it did.
    const qsizetype formats = document()->allFormats().size();
    const bool numbersHold = formats >= formatCount_;
    formatCount_ = formats;
    const QString environment = this->environment();
    const bool surroundingsHold = environment == environment_;
    environment_ = environment;
    if (!numbersHold || !surroundingsHold)
        return;
    const auto oldBegin = paragraphs_.begin() + first;
    const auto oldEnd = paragraphs_.begin() + (oldLast + 1);
    // Many new paragraphs in place of a few measured ones (a load, a big
    // paste) leave too little to keep for the looking.
    const auto measured = std::count_if(oldBegin, oldEnd, [](const Paragraph& p) { return p.measured && p.signature != 0; });
    if (measured == 0 || std::size_t(measured) * 8 < fresh.size())
        return;
    std::vector<std::uint64_t> now;
    now.reserve(fresh.size());
    for (QTextBlock b = document()->findBlockByNumber(first); b.isValid() && now.size() < fresh.size(); b = b.next())
        now.push_back(signatureOf(b, b.text()));
    // Paragraphs in order, as a few were put in, taken out or changed here and there.
    const std::size_t count = now.size();
    const std::size_t oldCount = std::size_t(oldLast - first + 1);
    auto same = [&](std::size_t i, std::size_t j) {
        const Paragraph& was = *(oldBegin + std::ptrdiff_t(j));
        return was.measured && was.signature == now[i];
    };
    constexpr std::size_t kLookAhead = 32;
    for (std::size_t i = 0, j = 0; i < count && j < oldCount;) {
        if (same(i, j)) {
            const Paragraph& was = *(oldBegin + std::ptrdiff_t(j));
            Paragraph& p = fresh[i];
            p.height = was.height;
            p.lines = was.lines;
            p.boxes = was.boxes;
            p.pieces = was.pieces;
            p.signature = was.signature;
            p.measured = true;
            p.laidOut = false; // its text block's layout may be another's now
            ++i;
            ++j;
            continue;
        }
        // The nearest place where the two go on alike again: some paragraphs
        // put in, some taken out, some changed.
        bool found = false;
        for (std::size_t step = 1; step <= kLookAhead && !found; ++step) {
            for (std::size_t di = 0; di <= step; ++di) {
                const std::size_t dj = step - di;
                if (i + di < count && j + dj < oldCount && same(i + di, j + dj)) {
                    i += di;
                    j += dj;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            ++i;
            ++j;
        }
    }
}

bool ParagraphLayout::waitForMeasure(int block) const
{
    const auto holds = [&](const std::shared_ptr<Batch>& batch) {
        return batch->generation == generation_
            && std::any_of(batch->copies.begin(), batch->copies.end(), [&](const Copy& c) { return c.index == block; })
            && std::none_of(batch->stale.begin(), batch->stale.end(),
                            [&](const std::pair<int, int>& r) { return block >= r.first && block <= r.second; });
    };
    const auto it = std::find_if(elsewhere_.begin(), elsewhere_.end(), holds);
    if (it == elsewhere_.end())
        return false;
    const std::shared_ptr<Batch> batch = *it;
    measurer().wait(*batch);
    takeInFinished();
    return paragraphs_[std::size_t(block)].measured;
}

ParagraphLayout::Prefix ParagraphLayout::piecesBefore(int block, int at) const
{
    // A piece's lines depend on its text alone, to its end.
    Prefix kept;
    const Paragraph& was = paragraphs_[std::size_t(block)];
    std::span<const LineBox> boxes;
    std::span<const Piece> pieces;
    std::int64_t height = 0;
    bool whole = false; // its last piece ends at the paragraph's end, its last line with it
    if (was.measured && was.pieces) {
        boxes = was.boxes.view();
        pieces = *was.pieces;
        height = was.height;
        whole = true;
    } else if (const auto it = prefixes_.find(block); it != prefixes_.end()) {
        boxes = it->second.boxes;
        pieces = it->second.pieces;
        height = it->second.height;
        whole = it->second.done;
    }
    for (std::size_t i = 0; i + (whole ? 1 : 0) < pieces.size(); ++i) {
        if (pieces[i].end > at)
            break;
        kept.pieces.push_back(pieces[i]);
    }
    if (kept.pieces.empty())
        return kept;
    const Piece& last = kept.pieces.back();
    const int lines = last.firstLine + last.lines;
    kept.boxes.assign(boxes.begin(), boxes.begin() + lines);
    const LineBox& end = kept.boxes.back();
    kept.next = end.start + end.length;
    kept.height = kept.pieces.size() < pieces.size() ? pieces[kept.pieces.size()].top : height;
    return kept;
}

void ParagraphLayout::documentChanged(int from, int, int added)
{
    ++revision_;
    linesBatch_ = kMeasureAhead;
    QTextDocument* doc = document();
    const int n = doc->blockCount();
    const int old = int(paragraphs_.size());
    QTextBlock first = doc->findBlock(from);
    if (!first.isValid())
        first = doc->lastBlock();
    QTextBlock last = doc->findBlock(from + added);
    if (!last.isValid())
        last = doc->lastBlock();
    int fb = first.blockNumber();
    int lb = last.blockNumber();
    int oldLast = lb - (n - old);

    const double oldWidth = width_;
    const std::int64_t oldLeft = left_, oldTop = topMargin_, oldBottom = bottomMargin_;
    readFrame();
    const bool frameChanged = width_ != oldWidth || left_ != oldLeft || topMargin_ != oldTop || bottomMargin_ != oldBottom;
    const bool anew = old == 0 || frameChanged || oldLast < fb - 1 || oldLast >= old;
    if (anew) {
        fb = 0;
        lb = n - 1;
        oldLast = old - 1;
        first = doc->begin();
    }
    // What is laid out of long paragraphs goes with the changed ones, or
    // with all when the paragraphs are numbered anew; an edit inside one
    // long paragraph keeps the pieces of it that end before the edit.
    std::optional<Prefix> kept;
    if (n == old && !anew && fb == lb && paragraphs_[std::size_t(fb)].longText && isLong(first))
        kept = piecesBefore(fb, from - first.position());
    const auto changed = [&](int b) { return n != old || anew || (b >= fb && b <= lb); };
    std::erase_if(pieces_, [&](const LaidPiece& laid) { return changed(laid.block) && !(kept && laid.start < kept->next); });
    std::erase_if(prefixes_, [&](const auto& entry) { return changed(entry.first); });
    if (blockText_ && changed(blockText_->block))
        blockText_->block = -1;
    if (kept && !kept->pieces.empty())
        prefixes_[fb] = std::move(*kept);

    // An edit of a few paragraphs is laid out at once, so what it moved is
    // known exactly; a load or a big paste waits until something asks.
    constexpr int kEager = 64;
    const bool eager = lb - fb + 1 <= kEager;
    std::vector<Paragraph> fresh;
    fresh.reserve(std::size_t(lb - fb + 1));
    for (QTextBlock b = first; b.isValid() && int(fresh.size()) < lb - fb + 1; b = b.next()) {
        // A long paragraph waits, as a big change does: a view lays out what it shows of it.
        const bool now = eager && !isLong(b);
        // Its own layout keeps no lines of the shorter text it once held:
        // Qt's caret would measure the whole paragraph at every keystroke.
        if (isLong(b))
            b.layout()->clearLayout();
        fresh.push_back(now ? layOut(b) : margins(b));
        if (!now)
            fresh.back().guess = float(guessOf(b));
    }
    if (!eager && !frameChanged && old > 0)
        keepUnchanged(fb, oldLast, fresh);
    else if (frameChanged || old == 0) {
        formatCount_ = doc->allFormats().size();
        environment_ = environment();
    }
    const bool sameHeights = eager && n == old
        && std::equal(fresh.begin(), fresh.end(), paragraphs_.begin() + fb, [](const Paragraph& a, const Paragraph& b) {
               return b.measured && a.height == b.height && a.lines == b.lines && a.topMargin == b.topMargin
                   && a.bottomMargin == b.bottomMargin;
           });
    if (anew)
        guesses_ = {}; // counted afresh, free of what rounding gathered
    else
        for (int i = fb; i <= oldLast; ++i)
            guesses_.count(paragraphs_[std::size_t(i)], -1);
    for (const Paragraph& p : fresh)
        guesses_.count(p, 1);
    // In place: a keystroke at the top of a long script moves nothing.
    const std::size_t replaced = std::size_t(oldLast + 1 - fb);
    const std::size_t common = std::min(replaced, fresh.size());
    std::move(fresh.begin(), fresh.begin() + std::ptrdiff_t(common), paragraphs_.begin() + fb);
    if (replaced > common)
        paragraphs_.erase(paragraphs_.begin() + fb + std::ptrdiff_t(common), paragraphs_.begin() + (oldLast + 1));
    else
        paragraphs_.insert(paragraphs_.begin() + fb + std::ptrdiff_t(common), std::make_move_iterator(fresh.begin() + std::ptrdiff_t(common)),
                           std::make_move_iterator(fresh.end()));
    // What is measured elsewhere meanwhile is of paragraphs as they were.
    if (n != old || frameChanged)
        ++generation_;
    else
        for (const auto& b : elsewhere_)
            b->stale.push_back({fb, lb});

    // Paragraphs placed ahead keep their places where the change left them:
    // a view that shows them keeps showing them where they were.
    std::vector<std::int64_t> aheadTops;
    if (ahead_ && anew) {
        ahead_ = {};
    } else if (ahead_ && !sameHeights) {
        const int d = n - old;
        if (ahead_.from > oldLast) {
            aheadTops.assign(tops_.begin() + ahead_.from, tops_.begin() + ahead_.to + 1);
            ahead_.from += d;
            ahead_.to += d;
        } else if (ahead_.from < fb) {
            ahead_.to = std::min(ahead_.to, fb - 1); // the tops above the change hold
        } else {
            // The change covers the first paragraph placed ahead: what stands there now takes its place.
            aheadTops.assign(1, tops_[std::size_t(ahead_.from)]);
            ahead_.from = ahead_.to = std::min(ahead_.from, lb);
        }
        if (ahead_.from < 1) { // the top is laid out in order
            ahead_ = {};
            aheadTops.clear();
        }
    }
    tops_.resize(std::size_t(n) + 1);
    lineStarts_.resize(std::size_t(n) + 1);
    if (!aheadTops.empty())
        std::copy(aheadTops.begin(), aheadTops.end(), tops_.begin() + ahead_.from);
    if (!eager)
        samplePending_ = {fb, lb};
    // Totals before the first changed paragraph still hold; its own top takes its new margin.
    if (frameChanged)
        validTo_ = -1;
    else if (!sameHeights)
        validTo_ = std::min(validTo_, fb - 1);

    reportSize();
    constexpr double kFar = 1e9;
    const std::optional<std::int64_t> top = eager ? knownTop(fb) : std::nullopt;
    if (top) {
        // Lines with a fixed height can reach past their paragraph: a margin of a line or so.
        const std::optional<std::int64_t> bottom = sameHeights ? knownTop(lb + 1) : std::nullopt;
        emit update(QRectF(-kFar, real(*top) - 64, 2 * kFar, bottom ? real(*bottom - *top) + 128 : kFar));
    } else {
        emit update(QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar));
    }
    if (!complete() && !idle_.isActive())
        idle_.start(0, this);
}

void ParagraphLayout::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != idle_.timerId()) {
        QAbstractTextDocumentLayout::timerEvent(e);
        return;
    }
    // The rest of the script is measured on other threads while this one
    // takes input and paints; each batch's end brings the next step. The
    // sample for the estimate starts here too, once the view has its first
    // paint: its fonts are made elsewhere.
    idle_.stop();
    if (held_)
        return;
    takeInFinished();
    startSample();
    measureInBackground();
    reportSize();
}

void ParagraphLayout::holdBackground(bool held)
{
    held_ = held;
    if (!held && !complete() && !idle_.isActive())
        idle_.start(0, this);
}

int ParagraphLayout::stepBackground()
{
    if (elsewhere_.empty() && !startSample() && !measureInBackground())
        return 0;
    const std::vector<std::shared_ptr<Batch>> running = elsewhere_;
    int measured = 0;
    for (const auto& b : running) {
        measurer().wait(*b);
        measured += int(b->copies.size());
    }
    batchDone();
    return measured;
}

void ParagraphLayout::reportSize() const
{
    const QSizeF size = documentSize();
    if (size != reportedSize_) {
        reportedSize_ = size;
        emit const_cast<ParagraphLayout*>(this)->documentSizeChanged(size);
    }
}

int ParagraphLayout::measuredCount() const
{
    return int(std::count_if(paragraphs_.begin(), paragraphs_.end(), [](const Paragraph& p) { return p.measured; }));
}

bool ParagraphLayout::complete() const
{
    return validTo_ >= int(paragraphs_.size());
}

void ParagraphLayout::startTotals() const
{
    if (validTo_ < 0) {
        tops_[0] = topMargin_;
        lineStarts_[0] = 0;
        validTo_ = 0;
        ++revision_;
    }
}

ParagraphLayout::Paragraph& ParagraphLayout::measuredHere(int i, QTextBlock& near) const
{
    Paragraph& p = paragraphs_[std::size_t(i)];
    if (p.measured)
        return p;
    QTextBlock block;
    if (near.isValid() && near.next().isValid() && near.next().blockNumber() == i)
        block = near.next();
    else if (near.isValid() && near.previous().isValid() && near.previous().blockNumber() == i)
        block = near.previous();
    else
        block = document()->findBlockByNumber(i);
    near = block;
    const float guess = p.guess; // it still tells how the guesses compare with the heights
    guesses_.count(p, -1);
    p = layOut(block);
    p.guess = guess;
    guesses_.count(p, 1);
    return p;
}

void ParagraphLayout::ensureTotals(int block, const std::function<bool(int)>& until, Walk walk) const
{
    const int n = int(paragraphs_.size());
    block = std::min(block, n);
    startTotals();
    // Paragraphs placed ahead right after the totals join them at once.
    const auto adjacent = [&](int i) { return ahead_ && i + 1 == ahead_.from; };
    if (until && until(validTo_) && !adjacent(validTo_))
        return;
    ++deferring_;
    const std::int64_t exactEnd = tops_[std::size_t(validTo_)];
    QTextBlock near; // the text block last laid out here
    // With no known end, each batch measured ahead is twice the last: a
    // short way costs little, a long one few batches. Line by line, a walk
    // through the script asks again for each line: its batches grow from
    // one call to the next.
    int viewBatch = kMeasureAhead;
    int& batch = walk == Walk::Lines ? linesBatch_ : viewBatch;
    int here = 0;
    for (int i = validTo_ + 1; i <= block || (ahead_ && i == ahead_.from); ++i) {
        // A long paragraph not measured yet holds a view up: it lays out
        // only what it shows of it, and what lies below is estimated until
        // the paragraph is measured elsewhere.
        if (walk == Walk::View && !paragraphs_[std::size_t(i - 1)].measured && paragraphs_[std::size_t(i - 1)].longText)
            break;
        // A long way is measured elsewhere; for a view, after the first few
        // paragraphs here, which it shows and this thread has the fonts of.
        if (!paragraphs_[std::size_t(i - 1)].measured && (walk == Walk::Lines || here >= kLaidOutHere)
            && (until ? n : block) - (i - 1) >= kMeasureAhead) {
            measureAhead(i - 1, until ? batch : std::min(kMeasureBatch, block - (i - 1)), walk == Walk::Lines);
            batch = std::min(2 * batch, kMeasureBatch);
            if (validTo_ >= i) { // the estimate brought the totals further meanwhile
                i = validTo_;
                if (until && until(i) && !adjacent(i))
                    break;
                continue;
            }
        }
        here += !paragraphs_[std::size_t(i - 1)].measured;
        const Paragraph& prev = measuredHere(i - 1, near);
        std::int64_t gap = 0;
        if (i < n)
            gap = std::max<std::int64_t>(paragraphs_[std::size_t(i)].topMargin, prev.bottomMargin);
        const std::int64_t top = tops_[std::size_t(i - 1)] + prev.height + gap;
        lineStarts_[std::size_t(i)] = lineStarts_[std::size_t(i - 1)] + prev.lines;
        if (ahead_ && i == ahead_.from) {
            settleAhead(i, top, exactEnd);
            i = validTo_;
        } else {
            // Reaching their height before their number (the estimate fell
            // short), the totals would claim what is shown there: they move
            // down instead, and the paragraphs between are left to the
            // background rather than measured here at once.
            if (ahead_ && i < ahead_.from && top >= tops_[std::size_t(ahead_.from)])
                makeRoom(i, top, std::min(tops_[std::size_t(ahead_.from)], exactEnd));
            tops_[std::size_t(i)] = top;
            validTo_ = std::max(validTo_, i);
            ++revision_;
        }
        if (until && until(i) && !adjacent(i))
            break;
    }
    --deferring_;
    announceShift();
}

void ParagraphLayout::settleAhead(int block, std::int64_t exact, std::int64_t exactEnd) const
{
    // What a view showed from here down was placed ahead (or not placed at all).
    moveAhead(exact - tops_[std::size_t(block)], std::min(tops_[std::size_t(block)], exactEnd));
    for (int i = ahead_.from + 1; i <= ahead_.to; ++i)
        lineStarts_[std::size_t(i)] = lineStarts_[std::size_t(i - 1)] + paragraphs_[std::size_t(i - 1)].lines;
    validTo_ = ahead_.to;
    ahead_ = {};
}

void ParagraphLayout::makeRoom(int block, std::int64_t top, std::int64_t from) const
{
    const double scale = estimate().scale;
    std::int64_t room = 0;
    for (int i = block; i < ahead_.from; ++i)
        room += estimatedAdvance(i, scale);
    moveAhead(top + room - tops_[std::size_t(ahead_.from)], from);
}

void ParagraphLayout::moveAhead(std::int64_t by, std::int64_t from) const
{
    ++revision_;
    if (by == 0)
        return;
    for (int i = ahead_.from; i <= ahead_.to; ++i)
        tops_[std::size_t(i)] += by;
    // Moves told at once: a view follows them all from the highest place any began.
    if (shift_) {
        shift_->from = std::min(shift_->from, from);
        shift_->by += by;
    } else {
        shift_ = Shift{from, by};
    }
}

void ParagraphLayout::announceShift() const
{
    if (deferring_ > 0 || !shift_)
        return;
    const Shift shift = *shift_;
    shift_.reset();
    if (shift.by == 0)
        return;
    auto* self = const_cast<ParagraphLayout*>(this);
    emit self->placesShifted(real(shift.from), real(shift.by));
    constexpr double kFar = 1e9;
    emit self->update(QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar));
}

std::optional<std::int64_t> ParagraphLayout::knownTop(int block) const
{
    startTotals();
    if (block <= validTo_)
        return tops_[std::size_t(block)];
    if (ahead_ && block >= ahead_.from && block <= ahead_.to)
        return tops_[std::size_t(block)];
    return std::nullopt;
}

std::int64_t ParagraphLayout::top64(int block) const
{
    block = std::clamp(block, 0, int(paragraphs_.size()));
    if (const auto known = knownTop(block))
        return *known;
    if (ahead_ && block > ahead_.to && block - ahead_.to <= kNear) {
        extendAheadDown(block);
    } else if (ahead_ && block < ahead_.from && ahead_.from - block <= kNear && block - validTo_ > kNear) {
        extendAheadUp(block);
    } else if (block - validTo_ <= kNear) {
        ensureTotals(block);
        if (validTo_ < block) {
            // The totals stopped at a long paragraph not measured yet: what
            // follows it is placed as a far paragraph is.
            if (ahead_)
                return estimatedTop(block);
            placeAhead(block, estimatedTop(block));
        }
    } else if (ahead_) {
        // Paragraphs placed ahead stay for the view that shows them: a far
        // paragraph asked for meanwhile (a caret out of sight) is where the
        // estimate puts it, and placed there only when a view goes to it.
        return estimatedTop(block);
    } else {
        placeAhead(block, estimatedTop(block));
    }
    return tops_[std::size_t(block)];
}

void ParagraphLayout::reach(int block) const
{
    block = std::clamp(block, 0, int(paragraphs_.size()));
    if (knownTop(block))
        return;
    const bool nearAhead = ahead_ && ((block > ahead_.to && block - ahead_.to <= kNear) || (block < ahead_.from && ahead_.from - block <= kNear));
    if (nearAhead || block - validTo_ <= kNear)
        top64(block);
    else
        placeAhead(block, estimatedTop(block));
}

std::optional<double> ParagraphLayout::placedTop(int block) const
{
    if (block < 0 || block > int(paragraphs_.size()))
        return std::nullopt;
    const std::optional<std::int64_t> top = knownTop(block);
    return top ? std::optional<double>(real(*top)) : std::nullopt;
}

void ParagraphLayout::prepareView(double top, double bottom) const
{
    if (!ahead_)
        return;
    // Paragraphs placed ahead that the view shows keep their places: what
    // it shows above them is laid out upwards from them, not placed anew by
    // an estimate that has changed since.
    extendAheadUpTo(fixed(top), fixed(bottom));
}

void ParagraphLayout::placeAhead(int block, std::int64_t top) const
{
    ++revision_;
    ahead_ = {block, block};
    tops_[std::size_t(block)] = top;
}

void ParagraphLayout::extendAheadDown(int block, const std::function<bool(int)>& until) const
{
    const int n = int(paragraphs_.size());
    block = std::min(block, n);
    QTextBlock near;
    int here = 0;
    for (int i = ahead_.to + 1; ahead_ && i <= block; ++i) {
        if (!paragraphs_[std::size_t(i - 1)].measured && here >= kLaidOutHere && block - (i - 1) >= kMeasureAhead) {
            measureAhead(i - 1, std::min(kMeasureBatch, block - (i - 1)), false);
            if (!ahead_) // the totals reached them meanwhile
                break;
        }
        here += !paragraphs_[std::size_t(i - 1)].measured;
        const Paragraph& prev = measuredHere(i - 1, near);
        std::int64_t gap = 0;
        if (i < n)
            gap = std::max<std::int64_t>(paragraphs_[std::size_t(i)].topMargin, prev.bottomMargin);
        tops_[std::size_t(i)] = tops_[std::size_t(i - 1)] + prev.height + gap;
        ahead_.to = i;
        ++revision_;
        if (until && until(i))
            return;
    }
    if (!ahead_)
        ensureTotals(block, until);
}

void ParagraphLayout::extendAheadUp(int block) const
{
    QTextBlock near;
    while (ahead_ && ahead_.from > block) {
        const int i = ahead_.from - 1;
        if (i <= validTo_) {
            // They meet the totals, past a long paragraph not measured yet too.
            ensureTotals(ahead_.from, {}, Walk::Lines);
            return;
        }
        const Paragraph& p = measuredHere(i, near);
        const std::int64_t gap = std::max<std::int64_t>(paragraphs_[std::size_t(i + 1)].topMargin, p.bottomMargin);
        std::int64_t top = tops_[std::size_t(i + 1)] - gap - p.height;
        if (top <= tops_[std::size_t(validTo_)]) {
            // Up to the height the totals reach, though not to their
            // paragraph: the paragraphs between get room below the totals,
            // measured elsewhere as the rest is.
            makeRoom(validTo_, tops_[std::size_t(validTo_)], tops_[std::size_t(validTo_)]);
            top = tops_[std::size_t(i + 1)] - gap - p.height;
        }
        tops_[std::size_t(i)] = top;
        ahead_.from = i;
        ++revision_;
    }
    announceShift();
}

std::int64_t ParagraphLayout::extendAheadUpTo(std::int64_t y, std::optional<std::int64_t> bottom) const
{
    ++deferring_;
    while (ahead_ && tops_[std::size_t(ahead_.from)] > y && (!bottom || tops_[std::size_t(ahead_.from)] <= *bottom)) {
        const std::int64_t movedBefore = shift_ ? shift_->by : 0;
        extendAheadUp(ahead_.from - 1);
        const std::int64_t moved = (shift_ ? shift_->by : 0) - movedBefore;
        // A view there goes with them; else the room just made would be laid out here, all of it.
        if (moved != 0 && y >= shift_->from) {
            y += moved;
            if (bottom)
                *bottom += moved;
        }
    }
    --deferring_;
    announceShift();
    return y;
}

namespace {

// How measured heights compare with their guesses. A few measured paragraphs
// (the first view's) say little: they count against a prior of the guesses
// being right, as heavy as some dozens of paragraphs.
double scaleOf(double guessed, double heights, double allGuesses, std::int64_t guesses)
{
    constexpr int kPrior = 64;
    const double prior = guesses > 0 ? allGuesses / double(guesses) * kPrior : 0;
    return guessed + prior > 0 ? (heights + prior) / (guessed + prior) : 1.0;
}

} // namespace

const ParagraphLayout::Estimate& ParagraphLayout::estimate() const
{
    if (estimate_.revision == revision_)
        return estimate_;
    estimate_.scale = scaleOf(guesses_.guessed, guesses_.heights, guesses_.all, guesses_.guesses);
    estimate_.fit = 1;
    if (ahead_ && validTo_ >= 0 && ahead_.from > validTo_) {
        std::int64_t estimated = 0;
        for (int i = validTo_; i < ahead_.from; ++i)
            estimated += estimatedAdvance(i, estimate_.scale);
        const std::int64_t room = tops_[std::size_t(ahead_.from)] - tops_[std::size_t(validTo_)];
        estimate_.fit = estimated > 0 ? double(std::max<std::int64_t>(room, 0)) / double(estimated) : 1.0;
    }
    estimate_.revision = revision_;
    return estimate_;
}

std::int64_t ParagraphLayout::estimatedAdvance(int block, double scale) const
{
    const Paragraph& p = paragraphs_[std::size_t(block)];
    std::int64_t gap = 0;
    if (block + 1 < int(paragraphs_.size()))
        gap = std::max<std::int64_t>(paragraphs_[std::size_t(block + 1)].topMargin, p.bottomMargin);
    return (p.measured ? p.height : fixed(scale * p.guess)) + gap;
}

std::int64_t ParagraphLayout::advanceBelow(int block, const Estimate& e) const
{
    const std::int64_t advance = estimatedAdvance(block, e.scale);
    // Between the totals and the paragraphs placed ahead the estimates fill
    // the room the two leave, whatever the estimate says now: a height there
    // gives the same paragraph as it did when those ahead were placed.
    return ahead_ && block >= validTo_ && block < ahead_.from ? std::int64_t(double(advance) * e.fit) : advance;
}

std::int64_t ParagraphLayout::estimatedTop(int block) const
{
    startTotals();
    const Estimate& e = estimate();
    // From the last paragraph above it whose top is known.
    int from = validTo_;
    if (ahead_ && block > ahead_.to)
        from = ahead_.to;
    std::int64_t y = tops_[std::size_t(from)];
    for (int i = from; i < block; ++i)
        y += advanceBelow(i, e);
    return y;
}

int ParagraphLayout::estimateAt(std::int64_t y, int from, std::int64_t top, std::int64_t& at) const
{
    // Within the room before the paragraphs placed ahead, or below everything known.
    const int last = ahead_ && from < ahead_.from ? ahead_.from - 1 : int(paragraphs_.size()) - 1;
    const Estimate& e = estimate();
    int i = from;
    for (; i < last; ++i) {
        const std::int64_t next = top + advanceBelow(i, e);
        if (next > y)
            break;
        top = next;
    }
    at = top;
    return i;
}

std::int64_t ParagraphLayout::height64() const
{
    return top64(int(paragraphs_.size())) + bottomMargin_;
}

QTextLayout* ParagraphLayout::placed(const QTextBlock& block) const
{
    const int b = block.blockNumber();
    const std::int64_t top = top64(b);
    if (b < int(paragraphs_.size()) && !paragraphs_[std::size_t(b)].laidOut) {
        Paragraph& p = paragraphs_[std::size_t(b)];
        const Paragraph laid = layOut(block);
        // A measurement that differed would leave what follows misplaced.
        if (p.measured && (laid.height != p.height || laid.lines != p.lines)) {
            ++revision_;
            validTo_ = std::min(validTo_, b);
            if (ahead_ && b >= ahead_.from && b < ahead_.to)
                ahead_.to = b;
        }
        const float guess = p.guess;
        guesses_.count(p, -1);
        p = laid;
        p.guess = guess;
        guesses_.count(p, 1);
    }
    if (layoutsSinceRelease_ >= kKeptLayouts)
        releaseLayouts(b);
    QTextLayout* tl = block.layout();
    tl->setPosition(QPointF(real(left_), real(top)));
    return tl;
}

void ParagraphLayout::releaseLayouts(int around) const
{
    layoutsSinceRelease_ = 0;
    const int n = int(paragraphs_.size());
    const int keepFrom = around - kKeptLayouts / 2, keepTo = around + kKeptLayouts / 2;
    for (int i = 0; i < n; ++i) {
        Paragraph& p = paragraphs_[std::size_t(i)];
        if (!p.laidOut || (i >= keepFrom && i <= keepTo))
            continue;
        const QTextBlock block = document()->findBlockByNumber(i);
        if (!block.isValid())
            continue;
        // Its measures stay; a block's layout takes its text from the
        // block, so emptying its own text frees only the glyphs and lines.
        block.layout()->setText(QString());
        p.laidOut = false;
    }
}

std::span<const ParagraphLayout::LineBox> ParagraphLayout::lineBoxes(int block) const
{
    if (block < 0 || block >= int(paragraphs_.size()))
        return {};
    // Laid out where it stands; what precedes it need not be known.
    QTextBlock near;
    return measuredHere(block, near).boxes.view();
}

QPointF ParagraphLayout::origin(int block) const
{
    return QPointF(real(left_), real(top64(block)));
}

int ParagraphLayout::blockAt(std::int64_t y, std::int64_t* followed) const
{
    if (followed)
        *followed = y;
    const int n = int(paragraphs_.size());
    startTotals();
    const auto below = [&](int i) { return tops_[std::size_t(i)] > y; };
    if (ahead_ && y >= tops_[std::size_t(ahead_.from)]) {
        // Among the paragraphs placed ahead, or below them.
        if (y >= tops_[std::size_t(ahead_.to)] && ahead_.to < n) {
            std::int64_t at = 0;
            const int b = estimateAt(y, ahead_.to, tops_[std::size_t(ahead_.to)], at);
            if (b - ahead_.to <= kNear)
                extendAheadDown(n, below);
            else
                placeAhead(b, at);
        }
    } else if (validTo_ < n && y >= tops_[std::size_t(validTo_)]) {
        // Past the totals: near them they go on; near the paragraphs placed
        // ahead those grow upwards; elsewhere paragraphs are placed there.
        std::int64_t at = 0;
        const int b = estimateAt(y, validTo_, tops_[std::size_t(validTo_)], at);
        const bool nearAhead = ahead_ && ahead_.from - b <= kNear;
        if (b - validTo_ <= kNear && !(nearAhead && ahead_.from - b < b - validTo_)) {
            ensureTotals(n, below);
        } else if (nearAhead) {
            y = extendAheadUpTo(y);
            if (followed)
                *followed = y;
            if (!ahead_) // they met the totals: y is among those now, or just past them
                return blockAt(y, followed);
        } else {
            placeAhead(b, at);
        }
    }
    if (ahead_ && y >= tops_[std::size_t(ahead_.from)]) {
        const auto begin = tops_.begin() + ahead_.from;
        const auto end = tops_.begin() + std::min(ahead_.to, n - 1) + 1;
        return int(std::upper_bound(begin, end, y) - tops_.begin()) - 1;
    }
    const auto end = tops_.begin() + std::min(validTo_, n - 1) + 1;
    return int(std::upper_bound(tops_.begin(), end, y) - tops_.begin()) - 1;
}

int ParagraphLayout::blockAtY(double y) const
{
    return paragraphs_.empty() ? 0 : std::max(0, blockAt(fixed(y)));
}

std::optional<double> ParagraphLayout::lineTopBelow(double y) const
{
    const int n = int(paragraphs_.size());
    // Lines with a fixed height can start above their paragraph: a look one paragraph back.
    std::int64_t at = fixed(y);
    const int from = blockAt(at, &at);
    y = real(at);
    for (int b = std::max(0, from - 1); b < n; ++b) {
        const double top = real(top64(b));
        // A long paragraph not measured yet is laid out only as far as y
        // and then its next line, which begins where the lines before end.
        std::span<const LineBox> boxes = lineBoxesTo(b, -1, std::max(0.0, y - top));
        if (!boxes.empty() && top + boxes.back().y <= y)
            boxes = lineBoxesTo(b, boxes.back().start + boxes.back().length, std::max(0.0, y - top));
        for (const LineBox& box : boxes)
            if (top + box.y > y)
                return top + box.y;
        if (top > y)
            break;
    }
    return std::nullopt;
}

int ParagraphLayout::lineCount() const
{
    const int n = int(paragraphs_.size());
    ensureTotals(n, {}, Walk::Lines);
    return lineStarts_[std::size_t(n)];
}

int ParagraphLayout::linesBefore(int block) const
{
    block = std::clamp(block, 0, int(paragraphs_.size()));
    ensureTotals(block, {}, Walk::Lines);
    return lineStarts_[std::size_t(block)];
}

bool ParagraphLayout::hasLine(int line) const
{
    if (line < 0 || paragraphs_.empty())
        return false;
    ensureTotals(int(paragraphs_.size()), [&](int i) { return lineStarts_[std::size_t(i)] > line; }, Walk::Lines);
    return lineStarts_[std::size_t(validTo_)] > line;
}

int ParagraphLayout::blockOfLine(int line) const
{
    const int n = int(paragraphs_.size());
    if (n == 0)
        return 0;
    ensureTotals(n, [&](int i) { return lineStarts_[std::size_t(i)] > line; }, Walk::Lines);
    const auto end = lineStarts_.begin() + std::min(validTo_, n - 1) + 1;
    const auto it = std::upper_bound(lineStarts_.begin(), end, line);
    return std::clamp(int(it - lineStarts_.begin()) - 1, 0, n - 1);
}

QSizeF ParagraphLayout::documentSize() const
{
    // Totals through whatever is laid out already; nothing new is laid out.
    const int count = int(paragraphs_.size());
    ensureTotals(count, [&](int i) { return i < count && !paragraphs_[std::size_t(i)].measured; });
    if (complete())
        return QSizeF(width_, real(height64()));
    if (sized_ == revision_)
        return size_;
    // Known as far as the totals reach, the rest measured or guessed, the
    // guesses scaled as those of the measured paragraphs compare with their
    // heights. With paragraphs placed ahead, what a view shows stands where
    // they put it: the rest is estimated from them down (the text's end
    // exactly, once they reach it), never from the totals, whose estimate
    // moves as the rest is measured.
    const int from = ahead_ ? ahead_.to : validTo_;
    const double scale = estimate().scale;
    std::int64_t known = 0;
    double guessed = 0;
    for (int i = from; i < count; ++i) {
        const Paragraph& p = paragraphs_[std::size_t(i)];
        std::int64_t gap = 0;
        if (i + 1 < count)
            gap = std::max<std::int64_t>(paragraphs_[std::size_t(i + 1)].topMargin, p.bottomMargin);
        known += gap + (p.measured ? p.height : 0);
        guessed += p.measured ? 0 : p.guess;
    }
    const std::int64_t bottom = tops_[std::size_t(from)] + known + fixed(scale * guessed);
    size_ = QSizeF(width_, real(bottom + bottomMargin_));
    sized_ = revision_;
    return size_;
}

double ParagraphLayout::guessOf(const QTextBlock& block) const
{
    // Its text set at half an em a character in the size of each stretch,
    // over lines spaced as common fonts space them (1.15 of an em) in its
    // largest size.
    const double defaultPoints = document()->defaultFont().pointSizeF() > 0 ? document()->defaultFont().pointSizeF() : 12;
    auto emOf = [&](const QTextCharFormat& f) {
        const double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaultPoints;
        return (points > 0 ? points : defaultPoints) * 96 / 72;
    };
    double length = 0;
    double high = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const double em = emOf(f.charFormat());
        length += f.length() * em * 0.5;
        high = std::max(high, em);
    }
    if (high == 0)
        high = emOf(block.charFormat());
    const double width = std::max(1.0, real(right_ - left_));
    return std::max(1.0, std::ceil(length / width)) * high * 1.15;
}

QRectF ParagraphLayout::frameBoundingRect(QTextFrame* frame) const
{
    if (frame != document()->rootFrame())
        return {};
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF ParagraphLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid() || block.blockNumber() >= int(paragraphs_.size()))
        return {};
    if (isLong(block)) {
        const std::int64_t height = longLines(block, -1, -1).height;
        return QRectF(real(left_), real(top64(block.blockNumber())), real(right_ - left_), real(height));
    }
    const QTextLayout* tl = placed(block);
    return QRectF(tl->position(), tl->boundingRect().size());
}

int ParagraphLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    if (paragraphs_.empty())
        return -1;
    std::int64_t y = fixed(point.y());
    const int b = std::max(0, blockAt(y, &y)); // the point goes with what moved, as the view does
    const QPointF p(real(fixed(point.x())), real(y));
    enum Hit { Before, After, Inside, Exact };

    // What one paragraph says of the point, as Qt's layout decides it.
    auto test = [&](const QTextBlock& block, int& position) {
        if (isLong(block))
            return static_cast<Hit>(hitLong(block, p, accuracy == Qt::ExactHit, position));
        const QTextLayout* tl = placed(block);
        const QRectF rect = tl->boundingRect().translated(tl->position());
        position = block.position();
        if (p.y() < rect.top())
            return Before;
        if (p.y() > rect.bottom()) {
            position += block.length();
            return After;
        }
        const QPointF at = p - tl->position();
        Hit hit = Inside;
        int offset = 0;
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const QRectF lr = line.naturalTextRect();
            if (lr.top() > at.y()) {
                offset = std::min(offset, line.textStart());
            } else if (lr.bottom() <= at.y()) {
                offset = std::max(offset, line.textStart() + line.textLength());
            } else {
                if (lr.left() <= at.x() && lr.right() >= at.x())
                    hit = Exact;
                offset = accuracy == Qt::ExactHit ? line.xToCursor(at.x(), QTextLine::CursorOnCharacter)
                                                  : line.xToCursor(at.x());
                break;
            }
        }
        position += offset;
        return hit;
    };

    QTextDocument* doc = document();
    int position = 0;
    Hit hit = test(doc->findBlockByNumber(b), position);
    // Lines spaced closer than their height, or set above their paragraph's
    // top, overlap a neighbour: the first paragraph in order that holds the
    // point takes it.
    for (int k = std::max(0, b - 2); k <= b + 1; ++k) {
        const QTextBlock block = doc->findBlockByNumber(k);
        if (k == b || !block.isValid())
            continue;
        int at = 0;
        if (const Hit h = test(block, at); h >= Inside && (hit < Inside || k < b)) {
            hit = h;
            position = at;
            break;
        }
        if (k > b)
            break;
    }
    if (accuracy == Qt::ExactHit && hit < Exact)
        return -1;
    return std::clamp(position, 0, doc->rootFrame()->lastPosition());
}

int ParagraphLayout::hitLong(const QTextBlock& block, const QPointF& point, bool exact, int& position) const
{
    // As hitTest's own test decides for a paragraph laid out whole: 0 above
    // it, 1 below, 2 inside, 3 on a line's text.
    const int b = block.blockNumber();
    const double top = real(top64(b));
    position = block.position();
    if (point.y() < top)
        return 0;
    const LongLines lines = longLines(block, -1, fixed(point.y() - top));
    if (point.y() > top + real(lines.height)) {
        position += block.length();
        return 1;
    }
    // The first line that holds its height: the last that starts above it,
    // or one before that reaches down to it.
    const double y = point.y() - top;
    const auto it = std::upper_bound(lines.boxes.begin(), lines.boxes.end(), y, [](double at, const LineBox& box) { return at < box.y; });
    const int last = std::max(0, int(it - lines.boxes.begin()) - 1);
    int holds = -1;
    for (int k = last; k >= std::max(0, last - 8); --k) {
        const PlacedLine at = longLine(block, lines, k);
        const QRectF lr = at.line.naturalTextRect().translated(at.origin);
        if (lr.bottom() <= point.y())
            break;
        if (lr.top() <= point.y())
            holds = k;
    }
    if (holds < 0) {
        // Between lines: the end of the one above.
        const LineBox& box = lines.boxes[std::size_t(last)];
        position += box.start + box.length;
        return 2;
    }
    const PlacedLine at = longLine(block, lines, holds);
    const QRectF lr = at.line.naturalTextRect().translated(at.origin);
    const double x = point.x() - at.origin.x();
    position += at.textStart + (exact ? at.line.xToCursor(x, QTextLine::CursorOnCharacter) : at.line.xToCursor(x));
    return lr.left() <= point.x() && lr.right() >= point.x() ? 3 : 2;
}

bool ParagraphLayout::drawLong(QPainter* painter, const QTextBlock& block, const PaintContext& context, const QRectF& clip) const
{
    const int b = block.blockNumber();
    const double top = real(top64(b));
    const std::int64_t bottom = context.clip.isValid() ? fixed(context.clip.bottom() - top) : std::numeric_limits<std::int64_t>::max() / 2;
    const LongLines lines = longLines(block, -1, std::max<std::int64_t>(0, bottom));
    const QRectF r(real(left_), top, real(right_ - left_), real(lines.height));
    if (context.clip.isValid() && (r.bottom() < context.clip.y() || r.top() > context.clip.bottom()))
        return paragraphs_[std::size_t(b)].measured;
    const QBrush background = block.blockFormat().background();
    if (background != Qt::NoBrush)
        painter->fillRect(r, background);
    // The pieces that hold the lines in the clip, and a line more each way
    // (fixed line heights can draw past a line's place).
    const std::span<const LineBox> boxes = lines.boxes;
    int first = 0, last = int(boxes.size()) - 1;
    if (context.clip.isValid()) {
        const auto byY = [](double at, const LineBox& box) { return at < box.y; };
        first = std::max(0, int(std::upper_bound(boxes.begin(), boxes.end(), context.clip.top() - top, byY) - boxes.begin()) - 2);
        last = std::min(last, int(std::upper_bound(boxes.begin(), boxes.end(), context.clip.bottom() - top, byY) - boxes.begin()));
    }
    const auto pieceOfLine = [&](int line) {
        const auto it = std::upper_bound(lines.pieces.begin(), lines.pieces.end(), line,
                                         [](int l, const Piece& piece) { return l < piece.firstLine; });
        return std::max(0, int(it - lines.pieces.begin()) - 1);
    };
    QList<QTextLayout::FormatRange> selections;
    for (int k = pieceOfLine(first); k <= pieceOfLine(last); ++k) {
        const Piece& piece = lines.pieces[std::size_t(k)];
        const QTextLayout& tl = pieceOf(block, piece);
        const int start = block.position() + piece.start;
        const int length = int(tl.text().size());
        selections.clear();
        for (const Selection& s : context.selections) {
            const int selStart = std::max(0, s.cursor.selectionStart() - start);
            const int selEnd = std::min(length, s.cursor.selectionEnd() - start);
            if (selEnd > selStart) {
                QTextLayout::FormatRange o;
                o.start = selStart;
                o.length = selEnd - selStart;
                o.format = s.format;
                selections.append(o);
            }
        }
        tl.draw(painter, QPointF(), selections, clip);
    }
    return paragraphs_[std::size_t(b)].measured;
}

void ParagraphLayout::draw(QPainter* painter, const PaintContext& context)
{
    if (paragraphs_.empty())
        return;
    // The frame's clip; below, only once the text is laid out to its end.
    const QSizeF size = documentSize();
    const QRectF frameClip(real(left_), 0, real(right_ - left_), complete() ? size.height() : 2e9);
    const QRectF clip = context.clip.isValid() ? context.clip & frameClip : frameClip;
    const int n = int(paragraphs_.size());
    if (context.clip.isValid())
        prepareView(context.clip.top(), context.clip.bottom());
    // One paragraph of slack each way: fixed line heights can draw past a paragraph's bounds.
    int b = context.clip.isValid() ? std::max(0, blockAt(fixed(context.clip.top())) - 1) : 0;
    const std::int64_t end = context.clip.isValid() ? fixed(context.clip.bottom()) : std::numeric_limits<std::int64_t>::max();

    const QPen oldPen = painter->pen();
    const QColor text = context.palette.color(QPalette::Text);
    QList<QTextLayout::FormatRange> selections;
    for (QTextBlock block = document()->findBlockByNumber(b); block.isValid() && b < n; block = block.next(), ++b) {
        if (b > 0 && top64(b - 1) > end)
            break;
        if (isLong(block)) {
            painter->setPen(text);
            // Not measured yet, it runs on past the clip: nothing after it shows.
            if (!drawLong(painter, block, context, clip))
                break;
            continue;
        }
        QTextLayout* tl = placed(block);
        const QRectF r = tl->boundingRect().translated(tl->position());
        if (context.clip.isValid() && (r.bottom() < context.clip.y() || r.top() > context.clip.bottom()))
            continue;
        const QBrush background = block.blockFormat().background();
        if (background != Qt::NoBrush)
            painter->fillRect(r, background);

        const int start = block.position();
        const int length = block.length();
        selections.clear();
        for (const Selection& s : context.selections) {
            const int selStart = s.cursor.selectionStart() - start;
            const int selEnd = s.cursor.selectionEnd() - start;
            if (selStart < length && selEnd > 0 && selEnd > selStart) {
                QTextLayout::FormatRange o;
                o.start = selStart;
                o.length = selEnd - selStart;
                o.format = s.format;
                selections.append(o);
            }
        }
        painter->setPen(text);
        tl->draw(painter, QPointF(), selections, clip);
    }
    painter->setPen(oldPen);
    // The paragraphs laid out for the view sharpen the estimate of the rest.
    if (!complete())
        reportSize();
}

} // namespace platform
