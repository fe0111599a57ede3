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
#include <cstring>
#include <limits>
#include <string>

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

// ---- paragraphs packed for keeping -------------------------------------------------

struct PackedParagraphs::Pack {
    // format is an index into formats; kWide marks a paragraph kept in UTF-16.
    struct Entry {
        std::uint64_t signature = 0;
        std::uint32_t start = 0;
        std::uint32_t format = 0;
    };
    static constexpr std::uint32_t kWide = 0x80000000u;

    std::vector<Entry> entries;
    std::string bytes;
    std::vector<std::shared_ptr<const platform::RichText::ParagraphFormats>> formats;

    bool wide(std::uint32_t i) const { return entries[i].format & kWide; }
    const std::shared_ptr<const platform::RichText::ParagraphFormats>& formatOf(std::uint32_t i) const
    {
        return formats[entries[i].format & ~kWide];
    }
    std::uint32_t end(std::uint32_t i) const
    {
        return i + 1 < entries.size() ? entries[i + 1].start : std::uint32_t(bytes.size());
    }
    QString text(std::uint32_t i) const
    {
        const char* at = bytes.data() + entries[i].start;
        const std::uint32_t n = end(i) - entries[i].start;
        if (!wide(i))
            return QString::fromLatin1(at, qsizetype(n));
        QString s(qsizetype(n / 2), Qt::Uninitialized);
        std::memcpy(s.data(), at, n);
        return s;
    }
};

// Fills packs of a bounded size: a slice of one keeps the whole pack alive,
// and a step that keeps one paragraph of a script should not keep the script.
class PackedParagraphs::Builder {
public:
    explicit Builder(PackedParagraphs& out) : out_(out) {}
    ~Builder() { close(); }

    void add(const Paragraph& p)
    {
        const auto n = std::size_t(p.text.size());
        if (pack_ && (pack_->entries.size() >= kParagraphs || pack_->bytes.size() >= kBytes
                      || pack_->bytes.size() + 2 * n > std::numeric_limits<std::uint32_t>::max()))
            close();
        if (!pack_)
            pack_ = std::make_shared<Pack>();
        std::string& bytes = pack_->bytes;
        const std::size_t start = bytes.size();
        const char16_t* s = reinterpret_cast<const char16_t*>(p.text.utf16());
        bytes.resize(start + n);
        char* d = bytes.data() + start;
        std::size_t k = 0;
        for (; k < n && s[k] < 256; ++k)
            d[k] = char(s[k]);
        const bool wide = k < n;
        if (wide) {
            bytes.resize(start + 2 * n);
            std::memcpy(bytes.data() + start, s, 2 * n);
        }
        // Paragraphs copied together that look alike share their formats.
        if (pack_->formats.empty() || p.formats != pack_->formats.back())
            pack_->formats.push_back(p.formats);
        pack_->entries.push_back({p.signature, std::uint32_t(start), std::uint32_t(pack_->formats.size() - 1) | (wide ? Pack::kWide : 0)});
    }

    void close()
    {
        if (!pack_)
            return;
        pack_->entries.shrink_to_fit();
        pack_->bytes.shrink_to_fit();
        pack_->formats.shrink_to_fit();
        const auto n = std::uint32_t(pack_->entries.size());
        out_.append({std::move(pack_), 0, n});
        pack_.reset();
    }

    // Room for a batch about to be added, within the pack's bounds.
    void expect(const std::vector<Paragraph>& batch)
    {
        if (!pack_)
            pack_ = std::make_shared<Pack>();
        std::size_t chars = 0;
        for (const Paragraph& p : batch)
            chars += std::size_t(p.text.size());
        // Grown by doubling, as the string grows, not batch by batch.
        auto& entries = pack_->entries;
        const std::size_t need = std::min(kParagraphs, entries.size() + batch.size());
        if (need > entries.capacity())
            entries.reserve(std::max(need, std::min(kParagraphs, 2 * entries.capacity())));
        pack_->bytes.reserve(std::min(kBytes + chars, pack_->bytes.size() + chars));
    }

private:
    static constexpr std::size_t kParagraphs = 8192;
    static constexpr std::size_t kBytes = 1 << 20;

    PackedParagraphs& out_;
    std::shared_ptr<Pack> pack_;
};

PackedParagraphs PackedParagraphs::read(const platform::RichText& doc, int first, int count)
{
    PackedParagraphs out;
    count = std::min(count, doc.paragraphCount() - std::max(0, first));
    {
        Builder build(out);
        // A few hundred copies at a time: a script read whole is never held
        // twice over, and the memory of one batch serves the next (larger
        // batches left the heap fragmented and slowed the edits after them).
        constexpr int kBatch = 256;
        for (int done = 0; done < count;) {
            const std::vector<Paragraph> batch = doc.paragraphs(first + done, std::min(kBatch, count - done));
            if (batch.empty())
                break;
            build.expect(batch);
            for (const Paragraph& p : batch)
                build.add(p);
            done += int(batch.size());
        }
    }
    return out;
}

std::pair<std::size_t, std::uint32_t> PackedParagraphs::locate(std::size_t i) const
{
    const auto span = std::size_t(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
    const std::size_t before = span == 0 ? 0 : ends_[span - 1];
    return {span, spans_[span].begin + std::uint32_t(i - before)};
}

PackedParagraphs::Paragraph PackedParagraphs::operator[](std::size_t i) const
{
    const auto [span, at] = locate(i);
    const Pack& p = *spans_[span].pack;
    return {p.text(at), p.formatOf(at), p.entries[at].signature};
}

std::uint64_t PackedParagraphs::signature(std::size_t i) const
{
    const auto [span, at] = locate(i);
    return spans_[span].pack->entries[at].signature;
}

bool PackedParagraphs::same(std::size_t i, const PackedParagraphs& other, std::size_t j) const
{
    const auto [si, ai] = locate(i);
    const auto [sj, aj] = other.locate(j);
    const Pack& a = *spans_[si].pack;
    const Pack& b = *other.spans_[sj].pack;
    const std::uint32_t na = a.end(ai) - a.entries[ai].start;
    const std::uint32_t nb = b.end(aj) - b.entries[aj].start;
    // One text is kept one way only: Latin-1 when it can be.
    if (a.wide(ai) != b.wide(aj) || na != nb || std::memcmp(a.bytes.data() + a.entries[ai].start, b.bytes.data() + b.entries[aj].start, na) != 0)
        return false;
    const auto& fa = a.formatOf(ai);
    const auto& fb = b.formatOf(aj);
    return fa == fb || (fa && fb && *fa == *fb);
}

std::vector<PackedParagraphs::Paragraph> PackedParagraphs::copies() const
{
    std::vector<Paragraph> out;
    out.reserve(size());
    for (const Span& s : spans_)
        for (std::uint32_t i = s.begin; i < s.end; ++i)
            out.push_back({s.pack->text(i), s.pack->formatOf(i), s.pack->entries[i].signature});
    return out;
}

void PackedParagraphs::append(Span s)
{
    if (s.begin >= s.end)
        return;
    if (!spans_.empty() && spans_.back().pack == s.pack && spans_.back().end == s.begin) {
        spans_.back().end = s.end;
        ends_.back() += s.end - s.begin;
        return;
    }
    ends_.push_back(size() + (s.end - s.begin));
    spans_.push_back(std::move(s));
}

void PackedParagraphs::appendRange(const PackedParagraphs& from, std::size_t first, std::size_t last)
{
    last = std::min(last, from.size());
    if (first >= last)
        return;
    auto [span, at] = from.locate(first);
    for (std::size_t left = last - first; left > 0; ++span) {
        const Span& s = from.spans_[span];
        if (at < s.begin)
            at = s.begin;
        const std::uint32_t take = std::uint32_t(std::min<std::size_t>(left, s.end - at));
        append({s.pack, at, at + take});
        left -= take;
        at = 0;
    }
}

PackedParagraphs PackedParagraphs::mid(std::size_t first, std::size_t count) const
{
    PackedParagraphs out;
    out.appendRange(*this, first, first + std::min(count, size() - std::min(first, size())));
    return out;
}

void PackedParagraphs::replace(std::size_t first, std::size_t count, const PackedParagraphs& with)
{
    first = std::min(first, size());
    count = std::min(count, size() - first);
    PackedParagraphs out;
    out.spans_.reserve(spans_.size() + with.spans_.size() + 1);
    out.ends_.reserve(spans_.size() + with.spans_.size() + 1);
    out.appendRange(*this, 0, first);
    out.appendRange(with, 0, with.size());
    out.appendRange(*this, first + count, size());
    *this = std::move(out);
}

std::size_t PackedParagraphs::heldBytes(std::unordered_set<const void*>& seen) const
{
    std::size_t n = spans_.capacity() * sizeof(Span) + ends_.capacity() * sizeof(std::size_t);
    for (const Span& s : spans_) {
        const Pack& p = *s.pack;
        if (!seen.insert(&p).second)
            continue;
        n += sizeof(Pack) + p.entries.capacity() * sizeof(Pack::Entry) + p.bytes.capacity()
            + p.formats.capacity() * sizeof(p.formats.front());
        for (const auto& f : p.formats)
            if (f && seen.insert(f.get()).second)
                n += sizeof(*f) + f->runs.capacity() * sizeof(f->runs.front());
    }
    return n;
}

// ---- the tracked box ------------------------------------------------------------------

// The box as the tracker sees it. Its recorded content is the tracker's
// LastText: what the box held at the last snapshot or restore.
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
        recorded_ = box_ ? PackedParagraphs::read(box_->doc(), 0, box_->doc().paragraphCount()) : PackedParagraphs();
        formats_ = box_ ? box_->doc().formatCount() : 0;
        clean();
    }
    bool changedMiddle(clsUndoElement& e) override
    {
        const int now = box_ ? box_->doc().paragraphCount() : 0;
        const int was = int(recorded_.size());
        // An edit the document did not report (none is known) still shows in the count.
        if (untouched() && now != was)
            touchAll();
        if (untouched() || !box_) {
            e.MatchingCharsFromLeft = was;
            e.MatchingCharsFromRight = 0;
            return false;
        }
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
                e.MatchingCharsFromLeft = was;
                e.MatchingCharsFromRight = 0;
                return false;
            }
            left += head;
            right += tail;
        }
        const PackedParagraphs after = PackedParagraphs::read(doc, left, now - left - right);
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
            clean(); // the box holds the recorded content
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
        if (box_ && box_->doc().formatCount() < formats_)
            record(); // its formats were numbered anew: the signatures hold no more
        formats_ = box_ ? box_->doc().formatCount() : 0;
        clean();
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
        left_ = std::min(left_, blockOf(from));
        right_ = std::min(right_, std::max(0, n - 2 - blockOf(from + std::max(added, 1) - 1)));
    }
    void touchAll() { left_ = right_ = 0; }
    void clean() { left_ = right_ = kClean; }
    bool untouched() const { return left_ == kClean; }
    QPointer<platform::RichEdit> box_;
    PackedParagraphs recorded_;
    qsizetype formats_ = 0; // the document's format count when recorded
    int left_ = kClean;  // paragraphs before the first one touched
    int right_ = kClean; // paragraphs after the last one touched
};

// Compared character by character.
class clsUndo::PlainTarget final : public Target {
public:
    explicit PlainTarget(QPlainTextEdit* box)
        : box_(box)
    {
    }
    void record() override { LastText = text(); }
    bool changedMiddle(clsUndoElement& e) override
    {
        now_ = text();
        const auto n = std::int32_t(now_.size());
        const auto m = std::int32_t(LastText.size());
        const std::int32_t left = MatchingChars(LastText, now_, false);
        const std::int32_t right = MatchingChars(LastText.right(m - left), now_.right(n - left), true);
        e.MatchingCharsFromLeft = left;
        e.MatchingCharsFromRight = right;
        e.TextBlock_BeforeChange = LastText.mid(left, m - right - left);
        e.TextBlock_AfterChange = now_.mid(left, n - right - left);
        return !(m == n && left == m);
    }
    void accept(const clsUndoElement&) override { LastText = std::move(now_); }
    void restore(const clsUndoElement& e, bool before) override
    {
        if (!box_)
            return;
        const QString t = text();
        const QString& block = before ? e.TextBlock_BeforeChange : e.TextBlock_AfterChange;
        box_->setPlainText(t.left(e.MatchingCharsFromLeft) + block + t.right(e.MatchingCharsFromRight));
        LastText = text();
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
        return std::size_t(LastText.capacity() + now_.capacity()) * sizeof(QChar);
    }

private:
    QString text() const { return box_ ? box_->toPlainText() : QString(); }

    QPointer<QPlainTextEdit> box_;
    QString LastText;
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

bool clsUndo::canUndo() const { return UndoStack.size() >= 2 && TrackChanges; }
bool clsUndo::canRedo() const { return !RedoStack.empty() && TrackChanges; }

void clsUndo::setIgnoreChange(bool ignore)
{
    if (!ignore && !TrackChanges)
        TakeUndoSnapShot();
    TrackChanges = !ignore;
    emit StateChanged();
}

std::int32_t clsUndo::getUndoCount() const { return std::int32_t(UndoStack.size()) - 1; }
std::int32_t clsUndo::getRedoCount() const { return std::int32_t(RedoStack.size()); }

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
        connect(box, &QPlainTextEdit::textChanged, this, &clsUndo::RestartIdleTimer, Qt::UniqueConnection);
        box->installEventFilter(this);
        box->viewport()->installEventFilter(this);
    }
    return bind(host, std::move(target), Delay);
}

bool clsUndo::bind(QObject* host, std::unique_ptr<Target> target, std::int32_t delay)
{
    // A box bound before stops reaching this tracker.
    if (MyControl && MyControl->object() && MyControl->object() != target->object()) {
        QObject* old = MyControl->object();
        disconnect(old, nullptr, this, nullptr);
        if (auto* rich = qobject_cast<platform::RichEdit*>(old))
            disconnect(&rich->doc(), nullptr, this, nullptr);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(old)) {
            plain->removeEventFilter(this);
            plain->viewport()->removeEventFilter(this);
        }
    }
    MyControl = std::move(target);
    const bool ok = CreateIdleTimer(host, delay);
    Reset();
    return ok;
}

bool clsUndo::CreateIdleTimer(QObject* host, std::int32_t delay)
{
    if (!timer()) {
        IdleTimer* made = timerFactory_ ? timerFactory_(host, QStringLiteral("UndoTimer_") + MyControl->name(),
                                                          [this] { TimerTick(); })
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
        MyTimer = made;
        timerObject_ = dynamic_cast<QObject*>(made);
        timerIsObject_ = timerObject_ != nullptr;
    }
    MyTimer->stop();
    MyTimer->setInterval(delay);
    return true;
}

void clsUndo::Reset()
{
    UndoStack.clear();
    RedoStack.clear();
    if (MyControl)
        MyControl->record();
    if (suppress_ != 1)
        TrackSelection();
    TrackChanges = true;
    TakeUndoSnapShot();
    emit StateChanged();
}

void clsUndo::TakeUndoSnapShot()
{
    if (!MyControl)
        return;
    auto e = std::make_unique<clsUndoElement>();
    if (!MyControl->changedMiddle(*e) && !UndoStack.empty())
        return;
    e->SelStart_BeforeChange = PrevSelStart;
    e->SelLength_BeforeChange = PrevSelLength;
    e->SelStart_AfterChange = MyControl->selStart();
    e->SelLength_AfterChange = MyControl->selLength();
    e->TextBoxTopMark = MyControl->viewTopMark();
    MyControl->accept(*e);

    UndoStack.push_back(std::move(e));
    RedoStack.clear();
    PrevSelStart = CurSelStart = MyControl->selStart();
    PrevSelLength = CurSelLength = MyControl->selLength();
    emit StateChanged();
}

bool clsUndo::Undo(std::int32_t UndoSteps)
{
    if (UndoSteps < 1)
        return false;
    SnapshotBeforeRestore();
    if (UndoStack.size() < 2)
        return false;
    restore(true, std::min<std::int64_t>(UndoSteps, std::int64_t(UndoStack.size()) - 1));
    return true;
}

bool clsUndo::Redo(std::int32_t RedoSteps)
{
    if (RedoSteps < 1)
        return false;
    SnapshotBeforeRestore();
    if (RedoStack.empty())
        return false;
    restore(false, std::min<std::int64_t>(RedoSteps, std::int64_t(RedoStack.size())));
    return true;
}

void clsUndo::SnapshotBeforeRestore()
{
    // A step splices its block between counts taken against LastText: text
    // not yet recorded (typing before the idle delay, a change made while the
    // events were suppressed or ignored) must become a step first, or the
    // splice cuts into it. A new step also empties the redo list, as typing does.
    if (IdleTimer* t = timer())
        t->stop();
    TakeUndoSnapShot();
}

void clsUndo::restore(bool undo, std::int32_t steps)
{
    TrackChanges = false;
    SetRedraw(false);
    auto& from = undo ? UndoStack : RedoStack;
    auto& to = undo ? RedoStack : UndoStack;
    for (std::int32_t i = 0; i < steps && !from.empty(); ++i) {
        std::unique_ptr<clsUndoElement> e = std::move(from.back());
        from.pop_back();
        // The step's first visible line, counted in the content it was taken
        // in: what the box holds before an undo of it, after a redo.
        if (undo)
            e->TextBoxTop = MyControl->firstVisibleLine(e->TextBoxTopMark);
        MyControl->restore(*e, undo);
        if (!undo)
            e->TextBoxTop = MyControl->firstVisibleLine(e->TextBoxTopMark);
        if (undo)
            MyControl->select(e->SelStart_BeforeChange, e->SelLength_BeforeChange);
        else
            MyControl->select(e->SelStart_AfterChange, e->SelLength_AfterChange);
        undoTextBoxTop_ = e->TextBoxTop;
        undoSelStart_ = MyControl->selStart();
        to.push_back(std::move(e));
    }
    SetRedraw(true);
    TrackChanges = true;
    emit StateChanged();
}

std::size_t clsUndo::heldBytes() const
{
    std::unordered_set<const void*> seen;
    std::size_t n = MyControl ? MyControl->heldBytes(seen) : 0;
    for (const auto* stack : {&UndoStack, &RedoStack}) {
        n += stack->capacity() * sizeof(stack->front());
        for (const auto& e : *stack)
            n += sizeof(*e) + std::size_t(e->TextBlock_BeforeChange.capacity() + e->TextBlock_AfterChange.capacity()) * sizeof(QChar)
                + e->Paragraphs_BeforeChange.heldBytes(seen) + e->Paragraphs_AfterChange.heldBytes(seen);
    }
    return n;
}

void clsUndo::SetRedraw(bool on)
{
    if (MyControl)
        MyControl->setRedraw(on);
}

// ---- events -------------------------------------------------------------------------------

void clsUndo::RestartIdleTimer()
{
    IdleTimer* t = timer();
    if (!t)
        return;
    t->stop();
    if (TrackChanges)
        t->start();
}

void clsUndo::TrackSelection()
{
    if (timer() && timer()->isActive())
        return;
    if (!MyControl)
        return;
    PrevSelStart = CurSelStart;
    PrevSelLength = CurSelLength;
    CurSelStart = MyControl->selStart();
    CurSelLength = MyControl->selLength();
}

void clsUndo::TimerTick()
{
    if (IdleTimer* t = timer())
        t->stop();
    if (TrackChanges)
        TakeUndoSnapShot();
}

void clsUndo::SnapshotIfPending()
{
    if (timer() && timer()->isActive())
        TimerTick();
}

bool clsUndo::HandleTrackedKey(int keyCode, int shift)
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
        TimerTick();
    return false;
}

namespace {

int shiftOf(Qt::KeyboardModifiers mods)
{
    return (mods.testFlag(Qt::ShiftModifier) ? platform::ShiftKey : 0)
        | (mods.testFlag(Qt::ControlModifier) ? platform::CtrlKey : 0)
        | (mods.testFlag(Qt::AltModifier) ? platform::AltKey : 0);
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
        RestartIdleTimer();
}

void clsUndo::onRichSelChange()
{
    if (suppress_ != 1)
        TrackSelection();
}

void clsUndo::onRichKeyDown(platform::KeyDownEvent& event)
{
    // A key an earlier handler swallowed reaches us as no key.
    if (event.consumed)
        return;
    if (HandleTrackedKey(keyCodeOf(event.key, event.modifiers, event.event), shiftOf(event.modifiers)))
        event.consumed = true;
}

void clsUndo::onRichMouseDown(platform::MouseDownEvent&)
{
    SnapshotIfPending();
}

bool clsUndo::eventFilter(QObject* watched, QEvent* event)
{
    auto* plain = dynamic_cast<PlainTarget*>(MyControl.get());
    if (plain && plain->box()) {
        if (watched == plain->box() && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            TrackSelection();
            if (HandleTrackedKey(platform::toVirtualKey(*key).code, shiftOf(key->modifiers())))
                return true;
        } else if (watched == plain->box()->viewport() && event->type() == QEvent::MouseButtonPress) {
            TrackSelection();
            SnapshotIfPending();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvello
