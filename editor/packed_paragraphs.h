#pragma once

#include "platform/richedit/richtext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvello {

// Paragraphs of a rich-text box with their formats, kept compactly: the text
// of many paragraphs in one byte array (Latin-1 where a paragraph allows it,
// else UTF-16), their formats by index into a table, their signatures beside.
// Copies and slices share the packs they read from, so a step and the
// tracker's record of the box hold a script they both keep once. Paragraphs
// come back out as copies only for what a restore puts back.
class PackedParagraphs {
public:
    using Paragraph = platform::RichText::ParagraphCopy;

    PackedParagraphs() = default;
    // count paragraphs of doc from first (as many as there are).
    static PackedParagraphs read(const platform::RichText& doc, int first, int count);

    std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const { return size() == 0; }
    Paragraph operator[](std::size_t i) const;
    std::uint64_t signature(std::size_t i) const;
    // Paragraph i here has the text and formats of paragraph j of other.
    bool same(std::size_t i, const PackedParagraphs& other, std::size_t j) const;
    std::vector<Paragraph> copies() const;
    PackedParagraphs mid(std::size_t first, std::size_t count) const;
    // Puts with in place of count paragraphs from first.
    void replace(std::size_t first, std::size_t count, const PackedParagraphs& with);
    // Bytes held, the packs and formats not already in seen (which gains them).
    std::size_t heldBytes(std::unordered_set<const void*>& seen) const;

private:
    struct Pack;
    class Builder;
    struct Span {
        std::shared_ptr<const Pack> pack;
        std::uint32_t begin = 0, end = 0;
    };
    // The span that holds paragraph i, and i's index in its pack.
    std::pair<std::size_t, std::uint32_t> locate(std::size_t i) const;
    void appendRange(const PackedParagraphs& from, std::size_t first, std::size_t last);
    void append(Span s);

    std::vector<Span> spans_;
    std::vector<std::size_t> ends_; // paragraphs up to the end of each span
};

} // namespace orvello
