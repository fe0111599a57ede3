#pragma once

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QTextLayout>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

class QTextBlock;
class QTextBlockFormat;

namespace platform {

// A document layout for a long script in an editable box: it lays out only
// the paragraphs an edit touched and keeps every paragraph's height and line
// count, so a keystroke costs one paragraph, not the whole script, and a
// repaint draws only the paragraphs in view. A large change (a load, a big
// paste) is laid out in order only as far as something asks for, and the
// rest in steps while the program is idle; until then the document's size is
// an estimate.
//
// A place far ahead of what is laid out in order (the end after Ctrl+End, the
// middle after a drag of the scroll thumb, the caret's paragraph at a new
// width) is not waited for: the paragraphs there are placed where the
// estimate puts them and laid out around it as far as asked. Once the
// paragraphs before them are measured they move to their exact places, all by
// the same distance, and placesShifted tells the view, which keeps what it
// shows where it is. Where the text laid out in order reaches their height
// before reaching them (the estimate fell short), they move down the same
// way to leave the paragraphs between the room their estimate says: those
// are measured elsewhere with the rest, never all at once on this thread.
// Line numbers are always exact: asking for one measures what precedes it.
//
// Line breaks and positions are those of Qt's own document layout for the
// documents this system makes (paragraphs with alignment, line spacing,
// margins and indents; no tables, frames, lists or floats), to the 1/64 pixel:
// vertical positions add up in 1/64-pixel units as Qt's do. Unlike Qt's, it
// never paginates, so it has no limit on the document's height.
//
// A paragraph longer than kLongParagraph characters (a file of one line)
// is laid out in pieces of some thousand characters, each begun at one of
// its line starts, never as a whole: Qt's layout of a paragraph takes tens of
// bytes a character at once, and shapes all of its text before its first
// line. Its lines are those of a whole layout, but where shaping would join
// a character to the one before it across a line start.
class ParagraphLayout final : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    explicit ParagraphLayout(QTextDocument* document);
    ~ParagraphLayout() override;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Display lines: wrapped lines counted over the whole document (lays it all out).
    int lineCount() const;
    // Whether display line `line` exists; lays out only as far as that line.
    bool hasLine(int line) const;
    // Display lines before paragraph `block` (block number).
    int linesBefore(int block) const;
    // The paragraph that holds display line `line` (clamped to the document).
    int blockOfLine(int line) const;
    // Paragraphs longer than this are laid out in pieces.
    static constexpr int kLongParagraph = 1 << 16;
    static bool isLong(const QTextBlock& block);
    // A laid-out line of a paragraph: the one that holds position `pos` of
    // it (from its start), as QTextLayout::lineForTextPosition finds it, the
    // last one past its end. It belongs to the paragraph's own layout or, in
    // a long paragraph, to the piece of it laid out around it: its positions
    // count from `textStart` of the paragraph, and the layout stands at
    // `origin` in the document. Valid until the next call that lays text out.
    struct PlacedLine {
        QTextLine line;
        int textStart = 0;
        QPointF origin;
    };
    PlacedLine lineAt(const QTextBlock& block, int pos) const;
    // Line `index` of paragraph `block`, laid out as lineAt gives it; an
    // invalid line past its last.
    PlacedLine lineAtIndex(const QTextBlock& block, int index) const;
    // Which of its lines holds position `pos` of paragraph `block`.
    int lineIndexAt(const QTextBlock& block, int pos) const;
    // A line of a paragraph as measured: its first character and length (as
    // QTextLine counts them) and the place of its first character from the
    // paragraph's top left.
    struct LineBox {
        int start = 0;
        int length = 0;
        double x = 0;
        double y = 0;
    };
    // A piece of a long paragraph: lines first .. first + lines - 1, laid
    // out over its text from `start` (the first one's) to `end` (beyond the
    // last one's, which is where its lines were measured), `top` below the
    // paragraph's top (1/64 pixels).
    struct Piece {
        int firstLine = 0;
        int lines = 0;
        int start = 0;
        int end = 0;
        std::int64_t top = 0;
    };
    // The lines of a paragraph: most have one, kept in place; more go on the heap.
    class LineBoxes {
    public:
        LineBoxes() = default;
        explicit LineBoxes(const std::vector<LineBox>& boxes) { assign(boxes.data(), boxes.size()); }
        LineBoxes(const LineBoxes& o) { assign(o.data(), std::size_t(o.count_)); }
        LineBoxes(LineBoxes&& o) noexcept : one_(o.one_), more_(std::move(o.more_)), count_(std::exchange(o.count_, 0)) {}
        LineBoxes& operator=(const LineBoxes& o)
        {
            if (this != &o)
                assign(o.data(), std::size_t(o.count_));
            return *this;
        }
        LineBoxes& operator=(LineBoxes&& o) noexcept
        {
            one_ = o.one_;
            more_ = std::move(o.more_);
            count_ = std::exchange(o.count_, 0);
            return *this;
        }
        std::span<const LineBox> view() const { return {data(), std::size_t(count_)}; }

    private:
        const LineBox* data() const { return count_ > 1 ? more_.get() : &one_; }
        void assign(const LineBox* boxes, std::size_t n)
        {
            if (n > 1 && std::size_t(count_) == n) {
                std::copy(boxes, boxes + n, more_.get()); // as many lines: their place stays
            } else if (n > 1) {
                auto more = std::make_unique<LineBox[]>(n);
                std::copy(boxes, boxes + n, more.get());
                more_ = std::move(more);
            } else {
                if (n == 1)
                    one_ = *boxes;
                more_.reset();
            }
            count_ = int(n);
        }
        LineBox one_;
        std::unique_ptr<LineBox[]> more_;
        int count_ = 0;
    };
    // The lines of paragraph `block`, as measured on a copy or laid out
    // (measures it when neither), and its top left in the document.
    std::span<const LineBox> lineBoxes(int block) const;
    // The same as far as the line that holds position `pos` of it (from its
    // start) and the line at height `y` below its top (either -1: no need):
    // a long paragraph not measured yet is laid out from its start only so
    // far. A view and the caret ask this way.
    std::span<const LineBox> lineBoxesTo(int block, int pos, double y = -1) const;
    QPointF origin(int block) const;
    // The last paragraph whose top lies at or above y; 0 above the first.
    int blockAtY(double y) const;
    // A view is about to show paragraph `block`: when it lies far from what
    // is laid out it is placed where the estimate puts it, in place of the
    // paragraphs placed ahead before, and laid out from there as asked.
    void reach(int block) const;
    // A view is about to show heights top .. bottom: when the paragraphs
    // placed ahead begin inside, what it shows above them is laid out
    // upwards from them.
    void prepareView(double top, double bottom) const;
    // Its top when it is placed already (laid out in order or placed
    // ahead); none otherwise, and nothing is laid out to know.
    std::optional<double> placedTop(int block) const;
    // The top of the first line below y, found from the paragraph there (no
    // line is counted); none when no line starts below y.
    std::optional<double> lineTopBelow(double y) const;
    // Whether every paragraph is laid out (the size is exact).
    bool complete() const;
    // How many paragraphs are measured (laid out, or measured on a copy).
    int measuredCount() const;
    // Tells the view the document's size when it changed (exact, or a new
    // estimate): what was measured while finding a place (a long paragraph
    // waited for) changes it with no signal of its own.
    void reportSize() const;
    // For tests: while held, the rest of a script is measured elsewhere
    // only when stepBackground says, so what a test sees does not depend on
    // how far other threads got meanwhile.
    void holdBackground(bool held);
    // Measures the next batch of the rest (the sample for the estimate
    // first), waits for it and takes it in as its end would; how many
    // paragraphs it measured, 0 when nothing is left to measure.
    int stepBackground();

signals:
    // What lies from height `from` down was placed by the estimate, ahead of
    // what was laid out in order, and now stands `by` lower (higher when
    // negative): at its exact place, or lower to leave room above it. What
    // lies above did not move.
    void placesShifted(double from, double by);

protected:
    void documentChanged(int from, int removed, int added) override;
    void timerEvent(QTimerEvent* e) override;

private:
    // One for every paragraph of a script: kept small.
    struct Paragraph {
        std::int64_t height = 0; // 1/64 pixels, the sum of its line advances
        std::uint64_t signature = 0; // its text and formats when measured (0: not known)
        LineBoxes boxes;
        std::int32_t topMargin = 0; // 1/64 pixels
        std::int32_t bottomMargin = 0;
        int lines = 1;
        float guess = 0;       // its height guessed from its length and size (0: none)
        bool laidOut = false;  // its text block's own layout is done
        bool measured = false; // height and lines are known (laid out, or measured from a copy)
        bool longText = false; // longer than kLongParagraph
        std::shared_ptr<const std::vector<Piece>> pieces; // of a long paragraph, once measured
    };
    // A long paragraph's lines measured so far, piece by piece from its start.
    struct Prefix {
        std::vector<LineBox> boxes;
        std::vector<Piece> pieces;
        std::int64_t height = 0;
        int next = 0; // where its next piece begins
        bool done = false;
    };
    // A long paragraph's lines: all of them once it is measured, else those
    // of its prefix.
    struct LongLines {
        std::span<const LineBox> boxes;
        std::span<const Piece> pieces;
        std::int64_t height = 0;
    };
    // What the guesses and the heights of the measured paragraphs add up
    // to, kept as paragraphs change: the estimate's scale without a pass
    // over the script.
    struct GuessSums {
        double guessed = 0; // the guesses of measured paragraphs
        double heights = 0; // and their heights, in pixels
        double all = 0;     // every guess
        std::int64_t guesses = 0;
        void count(const Paragraph& p, int sign)
        {
            if (p.guess <= 0)
                return;
            all += sign * double(p.guess);
            guesses += sign;
            if (p.measured) {
                guessed += sign * double(p.guess);
                heights += sign * double(p.height) / 64.0;
            }
        }
    };
    struct LineRules;
    struct Batch;
    class Copier;
    class Measurer;

    Paragraph margins(const QTextBlock& block) const;
    LineRules rulesFor(const QTextBlock& block) const;
    // Lays out all lines of tl, or the first maxLines. Laying out a piece of
    // a longer text, sliceEnd is where its text stops short: a line that
    // reaches it (but the first) is left out, as it might run on.
    static Paragraph layLines(QTextLayout& tl, LineRules rules, int maxLines = std::numeric_limits<int>::max(),
                              int sliceEnd = -1);
    // A long paragraph of `text`, laid out piece by piece in the layouts
    // `slice` gives of its text from .. to in its formats.
    using Slicer = std::function<QTextLayout&(int from, int to)>;
    static void layNextPiece(Prefix& prefix, const QString& text, const LineRules& rules, const Slicer& slice);
    static Paragraph layPieces(const QString& text, const LineRules& rules, const Slicer& slice);
    static Paragraph fromPrefix(Prefix&& prefix);
    // The lines of long paragraph `block` as far as position `pos`, height
    // `y` and line `line` (each -1: no need), laid out here so far when it is
    // not measured; all of them once the prefix reaches its end.
    LongLines longLines(const QTextBlock& block, int pos, std::int64_t y, int line = -1) const;
    // A long paragraph's text and formats, as its own layout would take
    // them: read once for the pieces laid out of it.
    struct BlockText;
    const BlockText& textOf(const QTextBlock& block) const;
    // Its text from .. to in its formats, in `tl`.
    void slice(const BlockText& text, int from, int to, QTextLayout& tl) const;
    // Waits for a batch measured elsewhere that holds paragraph `block`, if
    // one runs, and takes it in; whether that measured the paragraph.
    bool waitForMeasure(int block) const;
    // What a long paragraph's lines, as measured or laid out so far, keep
    // of an edit at position `at` of it: the pieces that end before it.
    Prefix piecesBefore(int block, int at) const;
    // A piece of long paragraph `block`, laid out and placed.
    const QTextLayout& pieceOf(const QTextBlock& block, const Piece& piece) const;
    // Line `line` of long paragraph `block`, in the piece that holds it.
    PlacedLine longLine(const QTextBlock& block, const LongLines& lines, int line) const;
    // What hitTest finds at `point` in long paragraph `block`.
    int hitLong(const QTextBlock& block, const QPointF& point, bool exact, int& position) const;
    // Draws long paragraph `block`; false when it is not measured yet, and
    // may run on past the clip.
    bool drawLong(QPainter* painter, const QTextBlock& block, const PaintContext& context, const QRectF& clip) const;
    Paragraph layOut(const QTextBlock& block) const;
    // Paragraph i, laid out here unless it is measured; `near` is a text
    // block next to it, if any (a step costs less than a search).
    Paragraph& measuredHere(int i, QTextBlock& near) const;
    // The first paragraph's top, the start of the totals.
    void startTotals() const;
    // Measures up to `count` paragraphs from `from` that are not measured yet,
    // on copies of their text, on other threads, and waits for them.
    // withLong: long paragraphs too (a view waits for none of them).
    void measureAhead(int from, int count, bool withLong) const;
    // Copies up to `count` paragraphs from `from` that are not measured yet
    // (the long ones only withLong); `from` ends after the last one looked at.
    std::shared_ptr<Batch> copyOut(int& from, int count, bool withLong = true) const;
    // Starts measuring paragraphs spread over first .. last elsewhere, for
    // the estimate; false when the change is too small to need it.
    bool measureSample(int first, int last);
    // Starts the sample of the last big change, if one is due.
    bool startSample();
    // The measures of a batch, unless the paragraphs changed meanwhile.
    void takeIn(Batch& batch) const;
    // Takes in the batches measured elsewhere that are done.
    void takeInFinished() const;
    Measurer& measurer() const;
    // Starts a batch of the rest of the script unless one runs; false when
    // nothing is left to measure.
    bool measureInBackground();
    // Starts a batch that measures on its own while this thread goes on.
    void startElsewhere(const std::shared_ptr<Batch>& batch);
    // A batch measured elsewhere is done.
    void batchDone();
    // Brings the running totals up to date as far as paragraph `block`,
    // laying out the paragraphs before it that are not laid out yet; with
    // `until`, stops early once it returns true for the totals so far. For a
    // view the first paragraphs are laid out here (it shows them); for line
    // numbers a long way is measured elsewhere at once.
    enum class Walk { View, Lines };
    void ensureTotals(int block, const std::function<bool(int)>& until = {}, Walk walk = Walk::View) const;
    // The top of a paragraph: exact within the totals, else where the
    // paragraphs placed ahead put it; one far from both is placed ahead
    // when nothing is, else only estimated.
    std::int64_t top64(int block) const;
    // Its top when known without laying anything out.
    std::optional<std::int64_t> knownTop(int block) const;
    // Paragraphs placed ahead of the totals: ahead[from..to] tops, the
    // paragraphs from .. to - 1 measured; from lies beyond the totals.
    struct Ahead {
        int from = -1;
        int to = -1;
        explicit operator bool() const { return from >= 0; }
    };
    // Places paragraph `block` at `top`, in place of those placed ahead so far.
    void placeAhead(int block, std::int64_t top) const;
    // Lays out the paragraphs placed ahead as far as `block` down, or up to it.
    void extendAheadDown(int block, const std::function<bool(int)>& until = {}) const;
    void extendAheadUp(int block) const;
    // Lays them out upwards until they begin at or above y, as long as they
    // begin no lower than `bottom`; y and bottom go with them when they
    // move as a view there does. Where y ends up.
    std::int64_t extendAheadUpTo(std::int64_t y, std::optional<std::int64_t> bottom = std::nullopt) const;
    // The totals reached the paragraphs placed ahead: they take their exact places.
    void settleAhead(int block, std::int64_t exact, std::int64_t exactEnd) const;
    // The paragraphs from `block` (its top at `top`) to those placed ahead
    // have no room left there: those move down to leave them the room
    // their estimate says; what lies from `from` down goes with them.
    void makeRoom(int block, std::int64_t top, std::int64_t from) const;
    // Moves the paragraphs placed ahead by `by`, and what lies from `from` down with them.
    void moveAhead(std::int64_t by, std::int64_t from) const;
    // Tells the view what moved, once no call that defers it runs any more.
    void announceShift() const;
    // What places the paragraphs no total or placement reaches: the
    // guesses' scale (measured heights over their guesses), and how the
    // estimates between the totals and the paragraphs placed ahead are
    // stretched to fill the room between them. Worked out again only when
    // something changed.
    struct Estimate {
        std::uint64_t revision = ~std::uint64_t(0);
        double scale = 1;
        double fit = 1;
    };
    const Estimate& estimate() const;
    // A paragraph's height, measured or estimated, with the gap below it.
    std::int64_t estimatedAdvance(int block, double scale) const;
    // The same where the estimate places it: stretched to fit between the
    // totals and the paragraphs placed ahead.
    std::int64_t advanceBelow(int block, const Estimate& e) const;
    // The paragraph the estimate puts at y, walking down from paragraph
    // `from` at height `top` (no further than the paragraphs placed ahead);
    // its estimated top in `at`.
    int estimateAt(std::int64_t y, int from, std::int64_t top, std::int64_t& at) const;
    // Its top by the estimate, from the nearest known top above it.
    std::int64_t estimatedTop(int block) const;
    // The paragraph's layout, moved to its place in the document.
    QTextLayout* placed(const QTextBlock& block) const;
    // Gives back what the text blocks' own layouts hold of paragraphs far
    // from `around`; they are laid out again when asked for.
    void releaseLayouts(int around) const;
    // The last paragraph whose top lies at or above y (1/64 pixels); -1
    // above the first. Where paragraphs placed ahead move to find it, y
    // goes with them as a view there does: where to, in `followed`.
    int blockAt(std::int64_t y, std::int64_t* followed = nullptr) const;
    std::int64_t height64() const;
    void readFrame();
    // What besides its own text and formats lays a paragraph out.
    QString environment() const;
    static std::uint64_t signatureOf(const QTextBlock& block, QStringView text);
    double guessOf(const QTextBlock& block) const;
    // Gives paragraphs of a big change that are as they were their measures back.
    void keepUnchanged(int first, int oldLast, std::vector<Paragraph>& fresh) const;

    mutable std::vector<Paragraph> paragraphs_;
    // tops_[b] and lineStarts_[b] hold for b <= validTo_; the last entry is the end.
    mutable std::vector<std::int64_t> tops_;
    mutable std::vector<int> lineStarts_;
    mutable int validTo_ = -1;
    std::int64_t left_ = 0, right_ = 0, topMargin_ = 0, bottomMargin_ = 0;
    double width_ = 0;
    mutable QString environment_;
    mutable qsizetype formatCount_ = 0;
    mutable QSizeF reportedSize_;
    QBasicTimer idle_;
    mutable std::unique_ptr<Measurer> measurer_;
    // Batches measured elsewhere that are not taken in yet; the background's among them.
    mutable std::vector<std::shared_ptr<Batch>> elsewhere_;
    mutable std::shared_ptr<Batch> background_;
    std::pair<int, int> samplePending_{-1, -1};
    bool held_ = false;
    mutable Ahead ahead_;
    mutable int deferring_ = 0; // depth of calls that tell what moved only at their end
    mutable int linesBatch_ = 0; // what a walk through the lines measures ahead next
    struct Shift {
        std::int64_t from = 0;
        std::int64_t by = 0;
    };
    mutable std::optional<Shift> shift_; // not yet announced
    // Counts what changes the estimated size: it is worked out again only then.
    mutable std::uint64_t revision_ = 0, sized_ = ~std::uint64_t(0);
    mutable QSizeF size_;
    mutable Estimate estimate_;
    mutable GuessSums guesses_;
    unsigned generation_ = 0; // counts the changes that number paragraphs anew
    mutable int layoutsSinceRelease_ = 0;
    // The pieces of long paragraphs laid out last, for a view and the caret.
    struct LaidPiece {
        int block = 0;
        int start = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    mutable std::deque<LaidPiece> pieces_;
    mutable std::unique_ptr<BlockText> blockText_;
    // Of the long paragraphs not measured yet, by number: what is laid out of them here.
    mutable std::unordered_map<int, Prefix> prefixes_;
};

} // namespace platform
