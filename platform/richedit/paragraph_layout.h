#pragma once

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QTextBlock;
class QTextBlockFormat;
class QTextLayout;

namespace platform {

// A document layout for a long script in an editable box: it lays out only
// the paragraphs an edit touched and keeps every paragraph's height and line
// count, so a keystroke costs one paragraph, not the whole script, and a
// repaint draws only the paragraphs in view. A large change (a load, a big
// paste) is laid out in order only as far as something asks for, and the
// rest in steps while the program is idle; until then the document's size is
// an estimate.
//
// Line breaks and positions are those of Qt's own document layout for the
// documents this system makes (paragraphs with alignment, line spacing,
// margins and indents; no tables, frames, lists or floats), to the 1/64 pixel:
// vertical positions add up in 1/64-pixel units as Qt's do. Unlike Qt's, it
// never paginates, so it has no limit on the document's height.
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
    // The paragraph's own layout, laid out and placed in the document.
    const QTextLayout* laidOut(const QTextBlock& block) const { return placed(block); }
    // A line of a paragraph as measured: its first character and length (as
    // QTextLine counts them) and the place of its first character from the
    // paragraph's top left.
    struct LineBox {
        int start = 0;
        int length = 0;
        double x = 0;
        double y = 0;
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
    QPointF origin(int block) const;
    // The last paragraph whose top lies at or above y; 0 above the first.
    int blockAtY(double y) const;
    // Whether every paragraph is laid out (the size is exact).
    bool complete() const;
    // How many paragraphs are measured (laid out, or measured on a copy).
    int measuredCount() const;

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
    };
    struct LineRules;
    struct Batch;
    class Copier;
    class Measurer;

    Paragraph margins(const QTextBlock& block) const;
    LineRules rulesFor(const QTextBlock& block) const;
    static Paragraph layLines(QTextLayout& tl, LineRules rules);
    Paragraph layOut(const QTextBlock& block) const;
    // Measures up to `count` paragraphs from `from` that are not measured yet,
    // on copies of their text, on other threads, and waits for them.
    void measureAhead(int from, int count) const;
    // Copies up to `count` paragraphs from `from` that are not measured yet;
    // `from` ends after the last one looked at.
    std::shared_ptr<Batch> copyOut(int& from, int count) const;
    // Measures paragraphs spread over first .. last at once, for the estimate.
    void measureSample(int first, int last) const;
    // The measures of a batch, unless the paragraphs changed meanwhile.
    void takeIn(Batch& batch) const;
    Measurer& measurer() const;
    // Starts (or finds running) a batch of the rest of the script; false
    // when nothing is left to measure.
    bool measureInBackground();
    // Waits for the batch measured in the background and takes it in.
    void finishBackground() const;
    // Brings the running totals up to date as far as paragraph `block`,
    // laying out the paragraphs before it that are not laid out yet; with
    // `until`, stops early once it returns true for the totals so far.
    void ensureTotals(int block, const std::function<bool(int)>& until = {}) const;
    std::int64_t top64(int block) const;
    // The paragraph's layout, moved to its place in the document.
    QTextLayout* placed(const QTextBlock& block) const;
    // Gives back what the text blocks' own layouts hold of paragraphs far
    // from `around`; they are laid out again when asked for.
    void releaseLayouts(int around) const;
    // The last paragraph whose top lies at or above y (1/64 pixels); -1 above the first.
    int blockAt(std::int64_t y) const;
    std::int64_t height64() const;
    void readFrame();
    // What besides its own text and formats lays a paragraph out.
    QString environment() const;
    static std::uint64_t signatureOf(const QTextBlock& block, QStringView text);
    double guessOf(const QTextBlock& block) const;
    // Gives paragraphs of a big change that are as they were their measures back.
    void keepUnchanged(int first, int oldLast, std::vector<Paragraph>& fresh) const;

    // Tells the view the document's size when it changed (exact, or a new estimate).
    void reportSize() const;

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
    mutable std::shared_ptr<Batch> background_;
    unsigned generation_ = 0; // counts the changes that number paragraphs anew
    mutable int layoutsSinceRelease_ = 0;
};

} // namespace platform
