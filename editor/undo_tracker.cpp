#include "editor/undo_tracker.h"

#include "platform/numbers.h"
#include "platform/richedit/richedit.h"
#include "platform/system/dialogs.h"
#include "platform/system/keys.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace orvello {

// ---- the idle timer on Qt ---------------------------------------------------------

namespace {

class QtIdleTimer final : public QTimer, public IdleTimer {
public:
    QtIdleTimer(QObject* host, const QString& name, std::function<void()> onTick)
        : QTimer(host)
    {
        setObjectName(name);
        setSingleShot(true);
        connect(this, &QTimer::timeout, this, std::move(onTick));
    }
    void setInterval(int ms) override { QTimer::setInterval(ms); }
    void start() override { QTimer::start(); }
    void stop() override { QTimer::stop(); }
    bool isActive() const override { return QTimer::isActive(); }
};

} // namespace

IdleTimer* makeQtIdleTimer(QObject* host, const QString& name, std::function<void()> onTick)
{
    if (!host)
        return nullptr;
    return new QtIdleTimer(host, name, std::move(onTick));
}

// ---- comparing texts ----------------------------------------------------------------

std::int32_t MatchingChars(const QString& a, const QString& b, bool fromEnd)
{
    const auto la = std::int32_t(a.size());
    const auto lb = std::int32_t(b.size());
    std::int32_t hi = std::min(la, lb);
    if (hi == 0)
        return 0;
    std::int32_t lo = 1;
    for (;;) {
        const auto mid = std::int32_t(platform::nearestInt((hi - lo) * 0.5 + lo));
        const std::int32_t k = mid - lo + 1;
        const bool equal = fromEnd ? QStringView(a).mid(la - mid, k) == QStringView(b).mid(lb - mid, k)
                                   : QStringView(a).mid(lo - 1, k) == QStringView(b).mid(lo - 1, k);
        if (equal) {
            lo = mid + 1;
            if (lo > hi)
                break;
        } else {
            hi = mid - 1;
            if (mid == 1 || lo > hi)
                break;
        }
    }
    return hi;
}

// ---- the tracked box ------------------------------------------------------------------

// The box as the tracker sees it. Its recorded content is what the box held
// at the last snapshot or restore.
class clsUndo::Target {
public:
    virtual ~Target() = default;
    // What the box holds now becomes the recorded content.
    virtual void record() = 0;
    // Fills e's counts and blocks with what changed since the recorded
    // content (none: the common start is all of it); whether anything did.
    virtual bool changedMiddle(clsUndoElement& e) = 0;
    // The box's content, which changedMiddle just compared, is recorded.
    virtual void accept(const clsUndoElement& e) = 0;
    // A change too big to copy at once (a script loaded, say) is copied in
    // slices between events, so keys typed meanwhile are served at once:
    // begins copying the change there is now (false: small enough to copy
    // at once, or nothing changed); copies the next slice (true once it is
    // copied whole, or can no longer be); whether a copy is under way. The
    // step is what the box held when the copy began; changedMiddle finishes
    // a copy under way first.
    virtual bool startCopying() { return false; }
    virtual bool copySlice() { return true; }
    virtual bool copying() const { return false; }
    // Whether an edit at the selection could reach what is not copied yet.
    virtual bool selectionReachesUncopied() const { return false; }
    // Puts one side of a step back into the box (which holds the other side
    // between the step's counts) and records what the box holds afterwards.
    virtual void restore(const clsUndoElement& e, bool before) = 0;
    virtual std::int32_t selStart() const = 0;
    virtual std::int32_t selLength() const = 0;
    virtual void select(std::int32_t start, std::int32_t length) = 0;
    // The view's top, marked without counting display lines (which waits
    // for the layout of everything above it in a long script), and the
    // first visible line a mark stands for while the box holds what it held
    // when marked.
    virtual std::int32_t viewTopMark() const = 0;
    virtual std::int32_t firstVisibleLine(std::int32_t mark) const = 0;
    virtual void setRedraw(bool on) = 0;
    virtual QString name() const = 0;
    virtual QObject* object() const = 0;
    // Bytes of the recorded content not already in seen.
    virtual std::size_t heldBytes(std::unordered_set<const void*>& seen) const = 0;
};

// Compared paragraph by paragraph. The document reports every edit with the
// range it touched, so only the paragraphs between the first and the last
// one touched since the recorded content are copied and compared.
class clsUndo::RichTarget final : public QObject, public Target {
public:
    explicit RichTarget(platform::RichEdit* box)
        : box_(box)
    {
        if (box)
            connect(box->doc().document(), &QTextDocument::contentsChange, this, &RichTarget::touched);
    }
    void record() override
    {
        copy_.reset();
        recorded_ = box_ ? PackedParagraphs::read(box_->doc(), 0, box_->doc().paragraphCount()) : PackedParagraphs();
        formats_ = box_ ? box_->doc().formatCount() : 0;
        clean();
    }
    bool startCopying() override
    {
        if (copy_)
            return true;
        const std::optional<Range> r = changedRange();
        if (!r || r->count() < kCopySlice)
            return false;
        // Format numbers dealt anew (a cleared box) leave the record's
        // signatures stale: only a change of everything is copied in slices then.
        if (box_->doc().formatCount() < formats_ && (r->left > 0 || r->right > 0))
            return false;
        copy_.emplace();
        copy_->range = *r;
        copy_->from = r->left;
        copy_->to = r->left + r->count();
        copy_->count = r->now;
        return true;
    }
    bool copySlice() override
    {
        if (!copy_)
            return true;
        if (!box_) {
            copy_.reset();
            return true;
        }
        const platform::RichText& doc = box_->doc();
        // From the end of what is left nearer the caret: a key typed there
        // soon after need not wait for the rest.
        Copy& c = *copy_;
        const int take = std::min(kCopySlice, c.to - c.from);
        const int caret = doc.document()->findBlock(doc.selStart()).blockNumber();
        if (2 * caret >= (c.from + c.to) + 2 * c.shift) {
            c.tail.replace(0, 0, PackedParagraphs::read(doc, c.to - take + c.shift, take));
            c.to -= take;
        } else {
            c.head.replace(c.head.size(), 0, PackedParagraphs::read(doc, c.from + c.shift, take));
            c.from += take;
        }
        return c.from >= c.to;
    }
    bool copying() const override { return copy_.has_value(); }
    bool selectionReachesUncopied() const override
    {
        if (!copy_ || !box_)
            return false;
        const platform::RichText& doc = box_->doc();
        const QTextDocument* d = doc.document();
        // Deleting at either end of the selection joins a neighbour.
        const int first = d->findBlock(doc.selStart()).blockNumber() - 1;
        const int last = d->findBlock(doc.selStart() + doc.selLength()).blockNumber() + 1;
        return first < copy_->to + copy_->shift && last >= copy_->from + copy_->shift;
    }
    bool changedMiddle(clsUndoElement& e) override
    {
        const int was = int(recorded_.size());
        int left = 0, right = 0;
        PackedParagraphs after;
        if (copy_) {
            while (!copySlice()) {
            }
        }
        if (copy_) {
            // What the box held when the copy began; edits since are the next step's.
            left = copy_->range.left;
            right = copy_->range.right;
            after = std::move(copy_->head);
            after.replace(after.size(), 0, copy_->tail);
            later_ = {copy_->laterLeft, copy_->laterRight};
            copy_.reset();
        } else {
            const std::optional<Range> r = changedRange();
            if (!r) {
                e.MatchingCharsFromLeft = was;
                e.MatchingCharsFromRight = 0;
                return false;
            }
            left = r->left;
            right = r->right;
            after = PackedParagraphs::read(box_->doc(), left, r->count());
        }
        const PackedParagraphs before = recorded_.mid(std::size_t(left), std::size_t(was - left - right));
        // Paragraphs the edits left as they were, at either end of the range.
        std::size_t head = 0;
        while (head + 1 < before.size() && head + 1 < after.size() && before.same(head, after, head))
            ++head;
        std::size_t tail = 0;
        while (tail + head + 1 < before.size() && tail + head + 1 < after.size()
               && before.same(before.size() - 1 - tail, after, after.size() - 1 - tail))
            ++tail;
        bool same = before.size() == after.size();
        for (std::size_t i = head; same && i < before.size(); ++i)
            same = before.same(i, after, i);
        if (same) {
            clean(); // the box holds the recorded content (or held it when the copy began)
            applyLater();
            e.MatchingCharsFromLeft = was;
            e.MatchingCharsFromRight = 0;
            return false;
        }
        e.MatchingCharsFromLeft = left + int(head);
        e.MatchingCharsFromRight = right + int(tail);
        e.Paragraphs_BeforeChange = before.mid(head, before.size() - head - tail);
        e.Paragraphs_AfterChange = after.mid(head, after.size() - head - tail);
        return true;
    }
    void accept(const clsUndoElement& e) override
    {
        recorded_.replace(std::size_t(e.MatchingCharsFromLeft), e.Paragraphs_BeforeChange.size(), e.Paragraphs_AfterChange);
        const bool whole = e.MatchingCharsFromLeft == 0 && e.MatchingCharsFromRight == 0;
        if (box_ && box_->doc().formatCount() < formats_ && !(later_ && whole))
            record(); // its formats were numbered anew: the signatures hold no more
        formats_ = box_ ? box_->doc().formatCount() : 0;
        clean();
        applyLater();
    }
    void restore(const clsUndoElement& e, bool before) override
    {
        if (!box_)
            return;
        platform::RichText& doc = box_->doc();
        const PackedParagraphs& put = before ? e.Paragraphs_BeforeChange : e.Paragraphs_AfterChange;
        const int first = e.MatchingCharsFromLeft;
        const int count = doc.paragraphCount() - first - e.MatchingCharsFromRight;
        if (count < 1 || put.empty())
            return;
        doc.replaceParagraphs(first, count, put.copies());
        // Recorded as the box reports it: an emptied box, say, keeps the
        // format of what it last held for what is typed next. Where the box
        // reports just what was put back, the record shares the step's copy.
        const PackedParagraphs now = PackedParagraphs::read(doc, first, doc.paragraphCount() - first - e.MatchingCharsFromRight);
        bool same = now.size() == put.size();
        for (std::size_t i = 0; same && i < now.size(); ++i)
            same = now.signature(i) == put.signature(i) && now.same(i, put, i);
        recorded_.replace(std::size_t(first), std::size_t(count), same ? put : now);
        clean();
        // A box whose rich text is set again shows its top before the
        // selection moves: the step's scroll counts from there.
        doc.setSelStart(0);
    }
    std::size_t heldBytes(std::unordered_set<const void*>& seen) const override { return recorded_.heldBytes(seen); }
    std::int32_t selStart() const override { return box_ ? box_->doc().selStart() : 0; }
    std::int32_t selLength() const override { return box_ ? box_->doc().selLength() : 0; }
    void select(std::int32_t start, std::int32_t length) override
    {
        if (box_)
            box_->doc().select(std::max(0, start), std::max(0, length));
    }
    std::int32_t viewTopMark() const override { return box_ ? box_->firstVisibleChar() : 0; }
    std::int32_t firstVisibleLine(std::int32_t mark) const override { return box_ ? box_->doc().lineFromChar(mark) : 0; }
    void setRedraw(bool on) override
    {
        if (box_)
            box_->setRedraw(on);
    }
    QString name() const override { return box_ ? box_->objectName() : QString(); }
    QObject* object() const override { return box_; }

private:
    static constexpr int kClean = std::numeric_limits<int>::max();

    // The paragraphs an edit touched, counted from either end of the
    // document. A paragraph's mark holds the format of the paragraph after
    // it, so that one counts as touched too.
    void touched(int from, int, int added)
    {
        const QTextDocument* d = box_ ? box_->doc().document() : nullptr;
        if (!d)
            return;
        const int n = d->blockCount();
        auto blockOf = [&](int pos) {
            const QTextBlock b = d->findBlock(pos);
            return b.isValid() ? b.blockNumber() : n - 1;
        };
        const int first = blockOf(from);
        const int last = blockOf(from + std::max(added, 1) - 1);
        left_ = std::min(left_, first);
        right_ = std::min(right_, std::max(0, n - 2 - last));
        if (!copy_)
            return;
        // An edit above or below what is not copied yet is the next step's;
        // one that reached it leaves the copy to start again, and this edit
        // and the change copied become one step.
        Copy& c = *copy_;
        const int grown = n - c.count; // paragraphs this edit put in (taken out: fewer)
        c.count = n;
        if (first < c.from + c.shift && last + 1 < c.from + c.shift + grown) {
            c.shift += grown;
        } else if (first < c.to + c.shift) {
            copy_.reset();
            return;
        }
        c.laterLeft = std::min(c.laterLeft, first);
        c.laterRight = std::min(c.laterRight, std::max(0, n - 2 - last));
    }
    // The paragraphs that changed since the record, narrowed by their
    // signatures; none when the box holds the recorded content.
    struct Range {
        int left = 0, right = 0; // paragraphs before and after them, as recorded and now
        int now = 0;             // paragraphs in the box
        int count() const { return now - left - right; }
    };
    std::optional<Range> changedRange()
    {
        const int now = box_ ? box_->doc().paragraphCount() : 0;
        const int was = int(recorded_.size());
        // An edit the document did not report (none is known) still shows in the count.
        if (untouched() && now != was)
            touchAll();
        if (untouched() || !box_)
            return std::nullopt;
        // Both sides keep at least one paragraph: a paragraph put back
        // whole, with the mark that ends it, keeps the next one's format.
        int left = std::clamp(left_, 0, std::min(now, was) - 1);
        int right = std::clamp(right_, 0, std::min(now, was) - 1 - left);
        // Paragraphs whose signatures say they are as recorded (a script
        // read back whole, say) are passed over without being copied.
        const platform::RichText& doc = box_->doc();
        if (doc.formatCount() >= formats_ && now - left - right > 1 && was - left - right > 1) {
            const std::vector<std::uint64_t> sig = doc.paragraphSignatures(left, now - left - right);
            const int n = int(sig.size());
            const int m = was - left - right;
            int head = 0;
            while (head + 1 < std::min(n, m) && sig[std::size_t(head)] == recorded_.signature(std::size_t(left + head)))
                ++head;
            int tail = 0;
            while (tail + head + 1 < std::min(n, m)
                   && sig[std::size_t(n - 1 - tail)] == recorded_.signature(std::size_t(left + m - 1 - tail)))
                ++tail;
            if (n == m && head + 1 == n && sig[std::size_t(head)] == recorded_.signature(std::size_t(left + head))) {
                clean(); // the box holds the recorded content
                return std::nullopt;
            }
            left += head;
            right += tail;
        }
        return Range{left, right, now};
    }
    // Edits made while the step just taken was copied are the next step's.
    void applyLater()
    {
        if (later_) {
            left_ = later_->first;
            right_ = later_->second;
            later_.reset();
        }
    }

    void touchAll() { left_ = right_ = 0; }
    void clean() { left_ = right_ = kClean; }
    bool untouched() const { return left_ == kClean; }
    // About a hundredth of a second of copying on a script of many fonts.
    static constexpr int kCopySlice = 4096;
    // A change being copied in slices: its range when the copy began, what
    // is copied of it from either end, what is not (paragraphs from .. to - 1
    // as the box numbered them then, shift later now), and what edits
    // touched meanwhile (all above or below what is not copied).
    struct Copy {
        Range range;
        PackedParagraphs head, tail;
        int from = 0, to = 0;
        int shift = 0;
        int count = 0; // paragraphs in the box after the last edit seen
        int laterLeft = kClean, laterRight = kClean;
    };

    QPointer<platform::RichEdit> box_;
    PackedParagraphs recorded_;
    qsizetype formats_ = 0; // the document's format count when recorded
    int left_ = kClean;  // paragraphs before the first one touched
    int right_ = kClean; // paragraphs after the last one touched
    std::optional<Copy> copy_;
    std::optional<std::pair<int, int>> later_; // left and right touched while the step now accepted was copied
};

// Compared character by character.
class clsUndo::PlainTarget final : public Target {
public:
    explicit PlainTarget(QPlainTextEdit* box)
        : box_(box)
    {
    }
    void record() override { lastText_ = text(); }
    bool changedMiddle(clsUndoElement& e) override
    {
        now_ = text();
        const auto n = std::int32_t(now_.size());
        const auto m = std::int32_t(lastText_.size());
        const std::int32_t left = MatchingChars(lastText_, now_, false);
        const std::int32_t right = MatchingChars(lastText_.right(m - left), now_.right(n - left), true);
        e.MatchingCharsFromLeft = left;
        e.MatchingCharsFromRight = right;
        e.TextBlock_BeforeChange = lastText_.mid(left, m - right - left);
        e.TextBlock_AfterChange = now_.mid(left, n - right - left);
        return !(m == n && left == m);
    }
    void accept(const clsUndoElement&) override { lastText_ = std::move(now_); }
    void restore(const clsUndoElement& e, bool before) override
    {
        if (!box_)
            return;
        const QString t = text();
        const QString& block = before ? e.TextBlock_BeforeChange : e.TextBlock_AfterChange;
        box_->setPlainText(t.left(e.MatchingCharsFromLeft) + block + t.right(e.MatchingCharsFromRight));
        lastText_ = text();
    }
    std::int32_t selStart() const override { return box_ ? box_->textCursor().selectionStart() : 0; }
    std::int32_t selLength() const override
    {
        if (!box_)
            return 0;
        const QTextCursor c = box_->textCursor();
        return c.selectionEnd() - c.selectionStart();
    }
    void select(std::int32_t start, std::int32_t length) override
    {
        if (!box_)
            return;
        QTextCursor c = box_->textCursor();
        const int end = int(box_->document()->characterCount()) - 1;
        const int s = std::clamp(start, 0, end);
        c.setPosition(s);
        c.setPosition(std::clamp(s + std::max(0, length), s, end), QTextCursor::KeepAnchor);
        box_->setTextCursor(c);
    }
    std::int32_t viewTopMark() const override
    {
        return box_ ? box_->verticalScrollBar()->value() : 0; // one step per line
    }
    std::int32_t firstVisibleLine(std::int32_t mark) const override { return mark; }
    void setRedraw(bool on) override
    {
        if (!box_)
            return;
        box_->viewport()->setUpdatesEnabled(on);
        if (on)
            box_->viewport()->update();
    }
    QString name() const override { return box_ ? box_->objectName() : QString(); }
    QObject* object() const override { return box_; }
    QPlainTextEdit* box() const { return box_; }
    std::size_t heldBytes(std::unordered_set<const void*>&) const override
    {
        return std::size_t(lastText_.capacity() + now_.capacity()) * sizeof(QChar);
    }

private:
    QString text() const { return box_ ? box_->toPlainText() : QString(); }

    QPointer<QPlainTextEdit> box_;
    QString lastText_;
    QString now_; // the text changedMiddle compared
};

// ---- the tracker ------------------------------------------------------------------------

clsUndo::clsUndo(platform::Dialogs& dialogs, const std::int16_t& suppressEditorEvents, IdleTimerFactory timerFactory,
                 QObject* parent)
    : QObject(parent)
    , dialogs_(dialogs)
    , suppress_(suppressEditorEvents)
    , timerFactory_(std::move(timerFactory))
{
}

clsUndo::~clsUndo()
{
    // The window owns the timer and may outlive the tracker: it must not tick into it.
    if (auto* timer = timerObject_.data())
        delete timer;
}

bool clsUndo::canUndo() const { return undoStack_.size() >= 2 && trackChanges_; }
bool clsUndo::canRedo() const { return !redoStack_.empty() && trackChanges_; }

void clsUndo::setIgnoreChange(bool ignore)
{
    if (!ignore && !trackChanges_)
        TakeUndoSnapShot();
    trackChanges_ = !ignore;
    emit StateChanged();
}

std::int32_t clsUndo::getUndoCount() const { return std::int32_t(undoStack_.size()) - 1; }
std::int32_t clsUndo::getRedoCount() const { return std::int32_t(redoStack_.size()); }

bool clsUndo::AssignToRichTextBox(QObject* host, platform::RichEdit* box, std::int32_t Delay)
{
    auto target = std::make_unique<RichTarget>(box);
    if (box) {
        platform::RichText& doc = box->doc();
        connect(&doc, &platform::RichText::changed, this, &clsUndo::onRichChange, Qt::UniqueConnection);
        connect(&doc, &platform::RichText::selectionChanged, this, &clsUndo::onRichSelChange, Qt::UniqueConnection);
        connect(box, &platform::RichEdit::keyDown, this, &clsUndo::onRichKeyDown, Qt::UniqueConnection);
        connect(box, &platform::RichEdit::mouseDown, this, &clsUndo::onRichMouseDown, Qt::UniqueConnection);
    }
    return bind(host, std::move(target), Delay);
}

bool clsUndo::AssignToTextBox(QObject* host, QPlainTextEdit* box, std::int32_t Delay)
{
    auto target = std::make_unique<PlainTarget>(box);
    if (box) {
        connect(box, &QPlainTextEdit::textChanged, this, &clsUndo::restartIdleTimer, Qt::UniqueConnection);
        box->installEventFilter(this);
        box->viewport()->installEventFilter(this);
    }
    return bind(host, std::move(target), Delay);
}

bool clsUndo::bind(QObject* host, std::unique_ptr<Target> target, std::int32_t delay)
{
    // A box bound before stops reaching this tracker.
    if (target_ && target_->object() && target_->object() != target->object()) {
        QObject* old = target_->object();
        disconnect(old, nullptr, this, nullptr);
        if (auto* rich = qobject_cast<platform::RichEdit*>(old))
            disconnect(&rich->doc(), nullptr, this, nullptr);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(old)) {
            plain->removeEventFilter(this);
            plain->viewport()->removeEventFilter(this);
        }
    }
    target_ = std::move(target);
    const bool ok = createIdleTimer(host, delay);
    Reset();
    return ok;
}

bool clsUndo::createIdleTimer(QObject* host, std::int32_t delay)
{
    if (!timer()) {
        IdleTimer* made = timerFactory_ ? timerFactory_(host, QStringLiteral("UndoTimer_") + target_->name(),
                                                          [this] { timerTick(); })
                                         : nullptr;
        if (!made) {
            platform::MessageBoxRequest box;
            box.title = QStringLiteral("OrvelloLite - Unexpected Error No. 91");
            box.text = QStringLiteral("The undo timer could not be created: there is no window to hold it.");
            box.buttons = platform::MessageButtons::Ok;
            box.icon = platform::MessageIcon::Exclamation;
            dialogs_.messageBox(box);
            return false;
        }
        timer_ = made;
        timerObject_ = dynamic_cast<QObject*>(made);
        timerIsObject_ = timerObject_ != nullptr;
    }
    timer_->stop();
    timer_->setInterval(delay);
    return true;
}

void clsUndo::Reset()
{
    stepAfterCopy_ = false;
    undoStack_.clear();
    redoStack_.clear();
    if (target_)
        target_->record();
    if (suppress_ != 1)
        trackSelection();
    trackChanges_ = true;
    TakeUndoSnapShot();
    emit StateChanged();
}

void clsUndo::TakeUndoSnapShot()
{
    // A change being copied is a step of its own; what was edited meanwhile is the next.
    const bool copying = target_ && target_->copying();
    takeStep();
    if (copying)
        takeStep();
    stepAfterCopy_ = false;
}

bool clsUndo::snapshotPending() const
{
    return (timer() && timer()->isActive()) || (target_ && target_->copying());
}

void clsUndo::copyLater()
{
    QMetaObject::invokeMethod(
        this, [this, chain = copyChain_] {
            if (chain == copyChain_)
                copySlice();
        },
        Qt::QueuedConnection);
}

void clsUndo::copySlice()
{
    if (!target_ || !target_->copying())
        return;
    if (!target_->copySlice()) {
        copyLater();
        return;
    }
    takeStep();
    // A pause or a key that ends typing came while it was copied: what was typed meanwhile is a step too.
    if (std::exchange(stepAfterCopy_, false) && !(timer() && timer()->isActive()))
        takeStep();
}

void clsUndo::takeStep()
{
    if (!target_)
        return;
    auto e = std::make_unique<clsUndoElement>();
    if (!target_->changedMiddle(*e) && !undoStack_.empty())
        return;
    e->SelStart_BeforeChange = prevSelStart_;
    e->SelLength_BeforeChange = prevSelLength_;
    e->SelStart_AfterChange = target_->selStart();
    e->SelLength_AfterChange = target_->selLength();
    e->TextBoxTopMark = target_->viewTopMark();
    target_->accept(*e);

    undoStack_.push_back(std::move(e));
    redoStack_.clear();
    prevSelStart_ = curSelStart_ = target_->selStart();
    prevSelLength_ = curSelLength_ = target_->selLength();
    emit StateChanged();
}

bool clsUndo::Undo(std::int32_t UndoSteps)
{
    if (UndoSteps < 1)
        return false;
    snapshotBeforeRestore();
    if (undoStack_.size() < 2)
        return false;
    restore(true, std::min<std::int64_t>(UndoSteps, std::int64_t(undoStack_.size()) - 1));
    return true;
}

bool clsUndo::Redo(std::int32_t RedoSteps)
{
    if (RedoSteps < 1)
        return false;
    snapshotBeforeRestore();
    if (redoStack_.empty())
        return false;
    restore(false, std::min<std::int64_t>(RedoSteps, std::int64_t(redoStack_.size())));
    return true;
}

void clsUndo::snapshotBeforeRestore()
{
    // A step splices its block between counts taken against the recorded
    // content: text not yet recorded (typing before the idle delay, a change
    // made while the events were suppressed or ignored) must become a step
    // first, or the splice cuts into it. A new step also empties the redo
    // list, as typing does.
    if (IdleTimer* t = timer())
        t->stop();
    TakeUndoSnapShot();
}

void clsUndo::restore(bool undo, std::int32_t steps)
{
    trackChanges_ = false;
    setRedraw(false);
    auto& from = undo ? undoStack_ : redoStack_;
    auto& to = undo ? redoStack_ : undoStack_;
    for (std::int32_t i = 0; i < steps && !from.empty(); ++i) {
        std::unique_ptr<clsUndoElement> e = std::move(from.back());
        from.pop_back();
        // The step's first visible line, counted in the content it was taken
        // in: what the box holds before an undo of it, after a redo.
        if (undo)
            e->TextBoxTop = target_->firstVisibleLine(e->TextBoxTopMark);
        target_->restore(*e, undo);
        if (!undo)
            e->TextBoxTop = target_->firstVisibleLine(e->TextBoxTopMark);
        if (undo)
            target_->select(e->SelStart_BeforeChange, e->SelLength_BeforeChange);
        else
            target_->select(e->SelStart_AfterChange, e->SelLength_AfterChange);
        undoTextBoxTop_ = e->TextBoxTop;
        undoSelStart_ = target_->selStart();
        to.push_back(std::move(e));
    }
    setRedraw(true);
    trackChanges_ = true;
    emit StateChanged();
}

std::size_t clsUndo::heldBytes() const
{
    std::unordered_set<const void*> seen;
    std::size_t n = target_ ? target_->heldBytes(seen) : 0;
    for (const auto* stack : {&undoStack_, &redoStack_}) {
        n += stack->capacity() * sizeof(stack->front());
        for (const auto& e : *stack)
            n += sizeof(*e) + std::size_t(e->TextBlock_BeforeChange.capacity() + e->TextBlock_AfterChange.capacity()) * sizeof(QChar)
                + e->Paragraphs_BeforeChange.heldBytes(seen) + e->Paragraphs_AfterChange.heldBytes(seen);
    }
    return n;
}

void clsUndo::setRedraw(bool on)
{
    if (target_)
        target_->setRedraw(on);
}

// ---- events -------------------------------------------------------------------------------

void clsUndo::restartIdleTimer()
{
    IdleTimer* t = timer();
    if (!t)
        return;
    t->stop();
    if (trackChanges_)
        t->start();
}

void clsUndo::trackSelection()
{
    if (timer() && timer()->isActive())
        return;
    if (!target_)
        return;
    prevSelStart_ = curSelStart_;
    prevSelLength_ = curSelLength_;
    curSelStart_ = target_->selStart();
    curSelLength_ = target_->selLength();
}

void clsUndo::timerTick()
{
    if (IdleTimer* t = timer())
        t->stop();
    if (!trackChanges_)
        return;
    if (target_ && target_->copying()) {
        stepAfterCopy_ = true; // taken once the change before is copied
        return;
    }
    if (target_ && target_->startCopying()) {
        ++copyChain_;
        copyLater();
        return;
    }
    takeStep();
}

void clsUndo::snapshotIfPending()
{
    if (timer() && timer()->isActive())
        timerTick();
}

bool clsUndo::handleTrackedKey(int keyCode, int shift)
{
    if (keyCode == 'Z' && shift == platform::CtrlKey) {
        Undo(1);
        return true;
    }
    if (keyCode == 'Y' && shift == platform::CtrlKey) {
        Redo(1);
        return true;
    }
    const bool endsTyping = (keyCode >= 32 && keyCode <= 44) || (keyCode >= 112 && keyCode <= 123) || keyCode == 13;
    if (endsTyping && timer() && timer()->isActive())
        timerTick();
    return false;
}

namespace {

int shiftOf(Qt::KeyboardModifiers mods)
{
    return (mods.testFlag(Qt::ShiftModifier) ? platform::ShiftKey : 0)
        | (mods.testFlag(Qt::ControlModifier) ? platform::CtrlKey : 0)
        | (mods.testFlag(Qt::AltModifier) ? platform::AltKey : 0);
}

// Keys that move the caret or the view, or do nothing alone, edit nothing.
bool mayEdit(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Escape: case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt:
    case Qt::Key_Meta: case Qt::Key_CapsLock: case Qt::Key_NumLock:
        return false;
    default:
        return !(qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35);
    }
}

int keyCodeOf(int qtKey, Qt::KeyboardModifiers mods, const QKeyEvent* event)
{
    if (event)
        return platform::toVirtualKey(*event).code;
    return platform::virtualKeyCode(qtKey, 0, mods.testFlag(Qt::KeypadModifier));
}

} // namespace

void clsUndo::onRichChange()
{
    if (suppress_ != 1)
        restartIdleTimer();
}

void clsUndo::onRichSelChange()
{
    if (suppress_ != 1)
        trackSelection();
}

void clsUndo::onRichKeyDown(platform::KeyDownEvent& event)
{
    // A key an earlier handler swallowed reaches us as no key.
    if (event.consumed)
        return;
    // A key that may edit where a change is still being copied waits until
    // the copy has come past it (it goes from the end nearer the caret): the
    // step must hold the text from before the key.
    while (target_ && target_->copying() && mayEdit(event.key) && target_->selectionReachesUncopied()) {
        if (!target_->copySlice())
            continue;
        takeStep();
        if (std::exchange(stepAfterCopy_, false))
            takeStep();
    }
    if (handleTrackedKey(keyCodeOf(event.key, event.modifiers, event.event), shiftOf(event.modifiers)))
        event.consumed = true;
}

void clsUndo::onRichMouseDown(platform::MouseDownEvent&)
{
    snapshotIfPending();
}

bool clsUndo::eventFilter(QObject* watched, QEvent* event)
{
    auto* plain = dynamic_cast<PlainTarget*>(target_.get());
    if (plain && plain->box()) {
        if (watched == plain->box() && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            trackSelection();
            if (handleTrackedKey(platform::toVirtualKey(*key).code, shiftOf(key->modifiers())))
                return true;
        } else if (watched == plain->box()->viewport() && event->type() == QEvent::MouseButtonPress) {
            trackSelection();
            snapshotIfPending();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvello
