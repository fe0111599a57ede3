/*
 * Stores a run of rich-text paragraphs as spans over shared, unchanging packs. read fills packs
 * through a Builder, which writes each paragraph's text into the pack's byte string as Latin-1 or
 * UTF-16 and its formats into a table, closing a pack once it reaches its bounds. A
 * PackedParagraphs itself is only a list of spans and their running ends. locate maps a paragraph
 * number to a span and an index in that span's pack, and every reader goes through it. mid and
 * replace rebuild span lists through appendRange and append, so slicing shares packs and never
 * copies text.
 */
#include "editor/packed_paragraphs.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace orvello {

// One filled pack: entries in paragraph order, each text running from its start to the next
// entry's start (the last one to the end of bytes), so no lengths are stored.
struct PackedParagraphs::Pack {
    // format is an index into formats; kWide marks a paragraph kept in UTF-16.
    struct Entry {
        std::uint64_t signature = 0;
        std::uint32_t start = 0;
        std::uint32_t format = 0;
    };
    // The top bit of Entry::format; a pack closes at 8192 entries, so its format indices stay far
    // below this bit.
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
        // Example: starts {0, 5, 11} in 20 bytes give paragraph 1 the bytes 5..11 and paragraph 2
        // the bytes 11..20.
        return i + 1 < entries.size() ? entries[i + 1].start : std::uint32_t(bytes.size());
    }
    QString text(std::uint32_t i) const
    {
        const char* at = bytes.data() + entries[i].start;
        const std::uint32_t n = end(i) - entries[i].start;
        // Latin-1 bytes widen one to one; a wide entry holds 2 bytes per UTF-16 unit, copied raw
        // into a string of n/2 units.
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
        // A new pack starts when this one has 8192 entries or 1 MiB of bytes, or when this
        // paragraph at two bytes a unit would push offsets past what a uint32 start can hold; a
        // pack may thus pass kBytes by one paragraph.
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
        // Latin-1 is tried first: units below 256 are copied as single bytes up to the first wider
        // one, and then the whole paragraph is rewritten as UTF-16. Example: a 3-unit text with
        // one unit above 255 takes 6 bytes and gets the kWide bit.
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
        // The format index is always the last table slot, either just pushed or shared with the
        // paragraph before.
        pack_->entries.push_back({p.signature, std::uint32_t(start), std::uint32_t(pack_->formats.size() - 1) | (wide ? Pack::kWide : 0)});
    }

    // Hands the pack over as one span of all its entries and drops it, so the next add starts a
    // fresh pack; the destructor calls this for the last, partly filled pack.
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
        // Example: with capacity 512 and a batch of 256, need is 768, so 1024 is reserved; this
        // never reserves past 8192 entries.
        const std::size_t need = std::min(kParagraphs, entries.size() + batch.size());
        if (need > entries.capacity())
            entries.reserve(std::max(need, std::min(kParagraphs, 2 * entries.capacity())));
        // Reserves the batch as Latin-1 bytes, capped near the 1 MiB bound; wide paragraphs grow
        // the string further on their own.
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
    // Clamps count to the paragraphs that exist from first; a count at or below zero reads
    // nothing.
    count = std::min(count, doc.paragraphCount() - std::max(0, first));
    {
        // The Builder lives in this block so that its destructor appends the last pack before out
        // is returned.
        Builder build(out);
        // A few hundred copies at a time: a script read whole is never held
        // twice over, and the memory of one batch serves the next (larger
        // batches left the heap fragmented and slowed the edits after them).
        constexpr int kBatch = 256;
        for (int done = 0; done < count;) {
            const std::vector<Paragraph> batch = doc.paragraphs(first + done, std::min(kBatch, count - done));
            // An empty batch ends the read early, so out may hold fewer than count paragraphs.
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
    // ends_ is ascending, so upper_bound finds the first span ending after i. Example: ends_ {3,
    // 8} and i 5 give span 1, 3 paragraphs before it, and index begin + 2 in its pack. i must be
    // below size().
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
    // Formats match when they are one object or, both present, compare equal; one missing and one
    // present never match.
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

// Empty spans are dropped; a span that continues the last one in the same pack extends it, so
// slices cut and rejoined in order collapse back into one span.
void PackedParagraphs::append(Span s)
{
    if (s.begin >= s.end)
        return;
    if (!spans_.empty() && spans_.back().pack == s.pack && spans_.back().end == s.begin) {
        spans_.back().end = s.end;
        ends_.back() += s.end - s.begin;
        return;
    }
    // ends_ keeps the running total: the old size plus this span's length.
    ends_.push_back(size() + (s.end - s.begin));
    spans_.push_back(std::move(s));
}

void PackedParagraphs::appendRange(const PackedParagraphs& from, std::size_t first, std::size_t last)
{
    last = std::min(last, from.size());
    if (first >= last)
        return;
    // The first span is entered at paragraph first's own index, each later one from its begin,
    // since at is reset to 0 and then raised to begin. Example: spans A[0,3) and B[5,10) with
    // first 2 and last 6 append A[2,3) and then B[5,8).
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
    // count is clamped to what lies after first; a first at or past size() gives an empty result.
    out.appendRange(*this, first, first + std::min(count, size() - std::min(first, size())));
    return out;
}

void PackedParagraphs::replace(std::size_t first, std::size_t count, const PackedParagraphs& with)
{
    first = std::min(first, size());
    count = std::min(count, size() - first);
    PackedParagraphs out;
    // At most one span is cut in two by the removed range, hence the single extra slot; the three
    // appends share packs, and touching spans of one pack merge again in append.
    out.spans_.reserve(spans_.size() + with.spans_.size() + 1);
    out.ends_.reserve(spans_.size() + with.spans_.size() + 1);
    out.appendRange(*this, 0, first);
    out.appendRange(with, 0, with.size());
    out.appendRange(*this, first + count, size());
    *this = std::move(out);
}

std::size_t PackedParagraphs::heldBytes(std::unordered_set<const void*>& seen) const
{
    // Counts this list's own span and ends_ storage on each call, but each pack and each formats
    // object only when seen first meets it, so summing many lists that share packs counts them
    // once.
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

} // namespace orvello
