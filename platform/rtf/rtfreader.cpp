#include "platform/rtf/rtfreader.h"

#include "platform/rtf/codepage.h"
#include "platform/rtf/eqfield.h"
#include "platform/rtf/rtfformat.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::rtf {

namespace {

// Deeper groups share the state of the group at this depth: their text is
// kept, and hostile input cannot grow the state stack without limit.
constexpr int kMaxDepth = 512;
constexpr int kMaxUc = 16;
constexpr int kMaxColours = 65536;
// Fields open at once whose instruction is kept, and its length.
constexpr std::size_t kMaxFields = 64;
constexpr qsizetype kMaxInstruction = 64 * 1024;

enum class Kw {
    None,
    // document
    Rtf, Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Bin, Upr, Ud,
    // tables
    FontTable, ColourTable, F, FCharset, Cpg, Red, Green, Blue,
    // characters
    Plain, Fs, B, I, Ul, UlNone, Strike, Cf, Cb, Highlight,
    // paragraphs
    Pard, Ql, Qc, Qr, Qj, Sl, SlMult,
    // text
    Par, SoftBreak, Line, Tab, Cell, Row, Char,
    // notes: the reference mark's number, the first numbers, the numbering
    // formats (KwInfo::ch: the NoteFormat, plus kEndnoteFlag for endnotes),
    // endnotes only (\fet1)
    FootnoteNumber, FootnoteStart, EndnoteStart, NoteFormat, NoteType,
    NestTableProps,
    Field, FieldInstruction,
    // lists: a label's group (its text is the label), the tables of list
    // definitions and their overrides, and what in them and in a paragraph
    // says which list level a paragraph's label belongs to; an associated font
    ListText, ListTable, List, ListLevel, ListOverride, ListId, Ls, Ilvl, Af,
    // groups whose text is not document text
    SkipDestination,
};

struct KwInfo {
    Kw kw;
    char16_t ch = 0; // for Kw::Char and Kw::NoteFormat
};

enum NoteFormat : char16_t { Arabic, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman, Chicago };
constexpr char16_t kEndnoteFlag = 0x100;

// Control words by name. Every control word of a file is looked up, so the
// table is one open-addressed array probed with a short inline hash.
class KeywordTable {
public:
    void add(std::string_view word, Kw kw, char16_t ch = 0)
    {
        std::size_t i = hash(word) & kMask;
        while (!slots_[i].word.empty())
            i = (i + 1) & kMask;
        slots_[i] = Slot{word, KwInfo{kw, ch}};
    }

    const KwInfo* find(std::string_view word) const
    {
        for (std::size_t i = hash(word) & kMask;; i = (i + 1) & kMask) {
            const Slot& s = slots_[i];
            if (s.word.empty())
                return nullptr;
            if (s.word == word)
                return &s.info;
        }
    }

private:
    static std::size_t hash(std::string_view w)
    {
        std::uint32_t h = 2166136261u;
        for (const char c : w)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h ^ (h >> 15);
    }

    static constexpr std::size_t kSize = 1024; // several times the words: probes stay short
    static constexpr std::size_t kMask = kSize - 1;
    struct Slot {
        std::string_view word;
        KwInfo info{Kw::None};
    };
    std::array<Slot, kSize> slots_{};
};

const KeywordTable& keywords()
{
    static const KeywordTable table = [] {
        KeywordTable t;
        auto add = [&](std::string_view w, Kw k, char16_t ch = 0) { t.add(w, k, ch); };
        add("rtf", Kw::Rtf);
        add("ansi", Kw::Ansi);
        add("mac", Kw::Mac);
        add("pc", Kw::Pc);
        add("pca", Kw::Pca);
        add("ansicpg", Kw::AnsiCpg);
        add("deff", Kw::Deff);
        add("uc", Kw::Uc);
        add("u", Kw::U);
        add("bin", Kw::Bin);
        add("upr", Kw::Upr);
        add("ud", Kw::Ud);
        add("fonttbl", Kw::FontTable);
        add("colortbl", Kw::ColourTable);
        add("f", Kw::F);
        add("fcharset", Kw::FCharset);
        add("cpg", Kw::Cpg);
        add("red", Kw::Red);
        add("green", Kw::Green);
        add("blue", Kw::Blue);
        add("plain", Kw::Plain);
        add("fs", Kw::Fs);
        add("b", Kw::B);
        add("i", Kw::I);
        for (auto w : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                       "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                       "ululdbwave", "ulw", "ulwave"})
            add(w, Kw::Ul);
        add("ulnone", Kw::UlNone);
        add("strike", Kw::Strike);
        add("striked", Kw::Strike);
        add("cf", Kw::Cf);
        add("cb", Kw::Cb);
        add("chcbpat", Kw::Cb);
        add("highlight", Kw::Highlight);
        add("pard", Kw::Pard);
        add("ql", Kw::Ql);
        add("qc", Kw::Qc);
        add("qr", Kw::Qr);
        add("qj", Kw::Qj);
        add("qd", Kw::Qj);
        add("sl", Kw::Sl);
        add("slmult", Kw::SlMult);
        add("par", Kw::Par);
        add("sect", Kw::SoftBreak);
        add("page", Kw::SoftBreak);
        add("line", Kw::Line);
        add("lbr", Kw::Line);
        add("tab", Kw::Tab);
        add("cell", Kw::Cell);
        add("nestcell", Kw::Cell);
        add("row", Kw::Row);
        add("nestrow", Kw::Row);
        add("nesttableprops", Kw::NestTableProps);
        add("field", Kw::Field);
        add("fldinst", Kw::FieldInstruction);
        add("listtext", Kw::ListText);
        add("pntext", Kw::ListText);
        add("listtable", Kw::ListTable);
        add("listoverridetable", Kw::ListTable);
        add("list", Kw::List);
        add("listlevel", Kw::ListLevel);
        add("listoverride", Kw::ListOverride);
        add("listid", Kw::ListId);
        add("ls", Kw::Ls);
        add("ilvl", Kw::Ilvl);
        add("af", Kw::Af);
        add("emdash", Kw::Char, 0x2014);
        add("endash", Kw::Char, 0x2013);
        add("lquote", Kw::Char, 0x2018);
        add("rquote", Kw::Char, 0x2019);
        add("ldblquote", Kw::Char, 0x201C);
        add("rdblquote", Kw::Char, 0x201D);
        add("bullet", Kw::Char, 0x2022);
        add("emspace", Kw::Char, 0x2003);
        add("enspace", Kw::Char, 0x2002);
        add("qmspace", Kw::Char, 0x2005);
        add("zwj", Kw::Char, 0x200D);
        add("zwnj", Kw::Char, 0x200C);
        add("ltrmark", Kw::Char, 0x200E);
        add("chftn", Kw::FootnoteNumber);
        add("ftnstart", Kw::FootnoteStart);
        add("sftnstart", Kw::FootnoteStart);
        add("aftnstart", Kw::EndnoteStart);
        add("saftnstart", Kw::EndnoteStart);
        add("fet", Kw::NoteType);
        // Numbering formats of footnotes and (a...) of endnotes, for the
        // document and (s...) for its section.
        for (const auto& [word, format] : std::initializer_list<std::pair<std::string_view, int>>{
                 {"ftnnar", Arabic},      {"ftnnalc", LowerAlpha},   {"ftnnauc", UpperAlpha},
                 {"ftnnrlc", LowerRoman}, {"ftnnruc", UpperRoman},   {"ftnnchi", Chicago},
                 {"sftnnar", Arabic},     {"sftnnalc", LowerAlpha},  {"sftnnauc", UpperAlpha},
                 {"sftnnrlc", LowerRoman}, {"sftnnruc", UpperRoman}, {"sftnnchi", Chicago},
                 {"aftnnar", Arabic | kEndnoteFlag},      {"aftnnalc", LowerAlpha | kEndnoteFlag},
                 {"aftnnauc", UpperAlpha | kEndnoteFlag},  {"aftnnrlc", LowerRoman | kEndnoteFlag},
                 {"aftnnruc", UpperRoman | kEndnoteFlag},  {"aftnnchi", Chicago | kEndnoteFlag},
                 {"saftnnar", Arabic | kEndnoteFlag},     {"saftnnalc", LowerAlpha | kEndnoteFlag},
                 {"saftnnauc", UpperAlpha | kEndnoteFlag}, {"saftnnrlc", LowerRoman | kEndnoteFlag},
                 {"saftnnruc", UpperRoman | kEndnoteFlag}, {"saftnnchi", Chicago | kEndnoteFlag}})
            add(word, Kw::NoteFormat, static_cast<char16_t>(format));
        add("rtlmark", Kw::Char, 0x200F);
        for (auto w : {"info", "stylesheet", "pict", "object", "header", "headerl", "headerr",
                       "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
                       "themedata", "colorschememapping", "latentstyles", "datastore", "revtbl",
                       "rsidtbl", "xmlnstbl", "pgdsctbl", "filetbl",
                       "generator", "annotation", "atnid", "atnauthor", "atndate", "atnref",
                       "atnparent", "atrfstart", "atrfend", "bkmkstart", "bkmkend", "shp",
                       "shpinst", "shprslt", "shppict", "nonshppict", "sp", "sn", "sv", "mmathPr",
                       "template", "docvar", "userprops", "xe", "tc", "txe", "pn", "pntxta",
                       "pntxtb", "formfield", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
                       "aftnsepc", "aftncn", "fontemb", "fontfile", "falt", "panose",
                       "expandedcolortbl", "background", "do", "result", "objdata",
                       "blipuid", "passwordhash", "protusertbl", "wgrffmtfilter",
                       // the fallback text for readers that do not read \nestcell
                       "nonesttables",
                       // parts of list definitions no label is read from
                       "leveltext", "levelnumbers", "listname", "listpicture"})
            add(w, Kw::SkipDestination);
        return t;
    }();
    return table;
}

// NestTableProps: a nested table's row properties, of which only the row's
// end is read. FieldInstruction: a field's instruction, kept as text.
// ListTable: list definitions and their overrides, read for their fonts.
enum class Dest { Body, FontTable, ColourTable, Upr, NestTableProps, FieldInstruction, ListTable };

struct GroupState {
    CharState ch;
    ParaState para;
    int uc = 1;
    Dest dest = Dest::Body;
    bool label = false;  // in a list label's group
    bool fontNamed = false; // \f given since the label's group began or \plain
    int assocFont = -1;  // \af: the associated font; -1 none
    int listOverride = 0; // the paragraph's \ls and \ilvl
    int listLevel = 0;
};

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's
    SymbolArea area = SymbolArea::None;
    bool symbol = false; // its bytes are its glyphs
};

// The font table by number. Tables number their fonts 0, 1, 2, ...: those
// sit in an array, so a switch to another of thousands of fonts costs one
// index instead of a hash lookup; far-flung numbers go to a map, so a file
// naming font 2147483647 costs no more memory than one naming font 1.
class FontTable {
public:
    const FontEntry* find(int n) const
    {
        if (n >= 0 && n < static_cast<int>(dense_.size()) && present_[n])
            return &dense_[n];
        if (sparse_.empty())
            return nullptr;
        const auto it = sparse_.find(n);
        return it == sparse_.end() ? nullptr : &it->second;
    }

    void set(int n, FontEntry e)
    {
        // The array grows only as far as the table is dense; a number it
        // grows over may stay in the map, where find() still looks.
        if (n >= 0 && n >= static_cast<int>(dense_.size()) && n < 2 * count_ + 256) {
            dense_.resize(n + 1);
            present_.resize(n + 1, false);
        }
        if (n >= 0 && n < static_cast<int>(dense_.size())) {
            const bool known = present_[n] || (!sparse_.empty() && sparse_.erase(n) > 0);
            if (!known)
                ++count_;
            dense_[n] = std::move(e);
            present_[n] = true;
            return;
        }
        if (sparse_.insert_or_assign(n, std::move(e)).second)
            ++count_;
    }

    void clear()
    {
        dense_.clear();
        present_.clear();
        sparse_.clear();
        count_ = 0;
    }

private:
    std::vector<FontEntry> dense_;
    std::vector<bool> present_;
    std::unordered_map<int, FontEntry> sparse_;
    int count_ = 0;
};

// CharState::font of text in no font of the table: the document's font.
constexpr int kNoFont = std::numeric_limits<int>::min();

// A character of the file as text: line ends and Qt's frame markers would
// split or break the document's blocks and read as blanks; other control
// characters are no text (0).
char16_t textChar(char16_t c)
{
    if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1)
        return u' ';
    if (c < 0x20 && c != u'\t')
        return 0;
    return c;
}

// Segment::label of text outside a list label, and of a label whose group
// names its font (\f); otherwise it is the label's associated font, -1 none.
constexpr int kNoLabel = -3;
constexpr int kLabelFontNamed = -2;

struct Segment {
    QString text;
    CharState st;
    int label = kNoLabel;
};

// A paragraph's runs. Cleared between paragraphs without freeing, so the
// text buffers are reused instead of allocated for every paragraph.
class SegmentList {
public:
    bool empty() const { return n_ == 0; }
    std::size_t size() const { return n_; }
    Segment& operator[](std::size_t i) { return v_[i]; }
    const Segment& operator[](std::size_t i) const { return v_[i]; }
    Segment& back() { return v_[n_ - 1]; }
    const Segment* begin() const { return v_.data(); }
    const Segment* end() const { return v_.data() + n_; }
    void clear() { n_ = 0; }
    void pop_back() { --n_; }
    Segment& push(const CharState& st, int label)
    {
        if (n_ == v_.size())
            v_.push_back(Segment{});
        Segment& seg = v_[n_++];
        seg.text.resize(0);
        seg.st = st;
        seg.label = label;
        return seg;
    }

private:
    std::vector<Segment> v_;
    std::size_t n_ = 0;
};

std::size_t mixHash(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t h = a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

std::size_t hashOf(const CharState& s)
{
    const std::uint64_t a = static_cast<std::uint32_t>(s.font) | std::uint64_t(static_cast<std::uint32_t>(s.halfPoints)) << 32;
    const std::uint64_t flags = (s.bold ? 1u : 0u) | (s.italic ? 2u : 0u) | (s.underline ? 4u : 0u) | (s.strike ? 8u : 0u);
    const std::uint64_t b = static_cast<std::uint32_t>(s.fg) ^ std::uint64_t(static_cast<std::uint32_t>(s.bg)) << 28 ^ flags << 60;
    return mixHash(a, b);
}

struct ParaStateHash {
    std::size_t operator()(const ParaState& p) const noexcept
    {
        return mixHash(static_cast<std::uint64_t>(p.align) | std::uint64_t(p.lineMultiple) << 8,
                       static_cast<std::uint32_t>(p.lineSpacing));
    }
};

// Turns reader states into Qt formats, once per distinct state, and hands out
// the same format object for the same state every time, so Qt's format
// collection finds it by the hash the object has already computed.
// The states and formats are kept in the order they were made; an
// open-addressed array of their numbers finds them, so a document with
// thousands of fonts costs a few small arrays, not a node per state.
class FormatCache {
public:
    FormatCache(const FontTable& fonts, const std::vector<QColor>& colours) : fonts_(fonts), colours_(colours) {}

    // The font or colour table changed: the same state may mean another format.
    void clear()
    {
        slots_.clear();
        entries_.clear();
        last_ = nullptr;
    }

    const QTextCharFormat& get(const CharState& st) { return entry(st).format; }

    // Which glyphs the state's font places in the symbol area: none unless
    // the table marks or names it as a symbol font. Decided with the family
    // the text is given, by its name as a writer puts it back, so the text
    // reads back the same from what is written, even where a later font
    // table renames the font.
    SymbolArea symbolArea(const CharState& st) { return entry(st).area; }

    const QTextBlockFormat& block(const ParaState& para)
    {
        if (lastBlock_ && lastPara_ == para)
            return *lastBlock_;
        auto it = blocks_.find(para);
        if (it == blocks_.end())
            it = blocks_.emplace(para, toBlockFormat(para)).first;
        lastPara_ = para;
        lastBlock_ = &it->second;
        return *lastBlock_;
    }

private:
    struct Entry {
        CharState st;
        QTextCharFormat format;
        SymbolArea area = SymbolArea::None;
    };

    const Entry& entry(const CharState& st)
    {
        if (last_ && last_->st == st)
            return *last_;
        if (2 * (entries_.size() + 1) > slots_.size())
            grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hashOf(st) & mask;
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            Entry& e = entries_[slots_[i] - 1];
            if (e.st == st) {
                last_ = &e;
                return e;
            }
        }
        const FontEntry* font = fonts_.find(st.font);
        entries_.push_back({st, make(st), font ? font->area : SymbolArea::None});
        slots_[i] = static_cast<std::uint32_t>(entries_.size());
        last_ = &entries_.back();
        return *last_;
    }

    void grow()
    {
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t n = 0; n < entries_.size(); ++n) {
            std::size_t i = hashOf(entries_[n].st) & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = static_cast<std::uint32_t>(n + 1);
        }
    }

    QTextCharFormat make(const CharState& st) const
    {
        CharFormatSpec spec;
        if (const FontEntry* f = fonts_.find(st.font))
            spec.family = f->name;
        spec.halfPoints = st.halfPoints;
        spec.bold = st.bold;
        spec.italic = st.italic;
        spec.underline = st.underline;
        spec.strike = st.strike;
        spec.foreground = colour(st.fg);
        spec.background = colour(st.bg);
        return toCharFormat(spec);
    }

    QColor colour(int index) const
    {
        if (index < 0 || index >= static_cast<int>(colours_.size()))
            return {};
        return colours_[index];
    }

    const FontTable& fonts_;
    const std::vector<QColor>& colours_;
    std::vector<std::uint32_t> slots_; // entry number + 1; 0: empty
    std::deque<Entry> entries_;         // keeps its elements in place as it grows
    const Entry* last_ = nullptr;
    std::unordered_map<ParaState, QTextBlockFormat, ParaStateHash> blocks_;
    ParaState lastPara_;
    const QTextBlockFormat* lastBlock_ = nullptr;
};

// Puts paragraphs into the document with as few calls into Qt as possible:
// text in one format goes in as one string, paragraph breaks included (Qt
// splits it into blocks far faster than block-by-block insertion; the new
// blocks take the current block's format), and block formats are set only
// where they change. A paragraph's break is written with the next
// paragraph's first text, so an empty paragraph's mark carries its format.
class Emitter {
public:
    Emitter(QTextCursor& cursor, bool wholeDocument, FormatCache& formats)
        : cur_(cursor), whole_(wholeDocument), formats_(formats)
    {
        origBlock_ = cur_.blockFormat();
        origChar_ = cur_.blockCharFormat();
        endsAlone_ = cur_.atBlockEnd();
        startsEmpty_ = endsAlone_ && cur_.atBlockStart();
    }

    void paragraph(const SegmentList& segs, const ParaState& para, const CharState& mark, bool terminated)
    {
        // Block format wanted: the paragraph's own; for the text that joins
        // the paragraph at the cursor in a paste, the one it had. A pasted
        // last paragraph with nothing after the cursor to join is all its own.
        const bool own = terminated || whole_ || (breakPending_ && endsAlone_);
        const std::optional<ParaState> want = own ? std::optional<ParaState>(para) : std::nullopt;
        if (breakPending_) {
            const CharState& sep = segs.empty() ? mark : segs[0].st;
            if (want == curPara_) {
                static const QString separator(QChar::ParagraphSeparator);
                piece(separator, sep);
            } else {
                flush();
                cur_.insertBlock(blockFormat(want), formats_.get(sep));
                curPara_ = want;
            }
            breakPending_ = false;
        } else {
            if (want && want != curPara_) {
                flush();
                cur_.setBlockFormat(blockFormat(want));
                curPara_ = want;
            }
            // An empty first paragraph is all mark: it takes the file's, also
            // where it goes into an empty paragraph of a document.
            if (segs.empty() && (whole_ || (terminated && startsEmpty_))) {
                flush();
                cur_.setBlockCharFormat(formats_.get(mark));
            }
        }
        for (const Segment& s : segs)
            piece(s.text, s.st);
        if (terminated) {
            breakPending_ = true;
            restated_ = false;
        }
    }

    // The paragraph properties were set anew (\pard).
    void restated() { restated_ = true; }

    void finish(const SegmentList& segs, const ParaState& para, const CharState& mark)
    {
        if (segs.empty() && breakPending_) {
            // Whole document: the last \par was its final paragraph mark.
            // A paste keeps the break, before the text that followed the cursor;
            // with nothing after the cursor, a paragraph the text set out anew
            // after its last break is its own empty last paragraph.
            if (!whole_) {
                flush();
                const bool own = endsAlone_ && restated_;
                cur_.insertBlock(own ? formats_.block(para) : origBlock_, own ? formats_.get(mark) : origChar_);
            }
            breakPending_ = false;
        } else if (!segs.empty() || whole_) {
            paragraph(segs, para, mark, false);
        }
        flush();
    }

private:
    const QTextBlockFormat& blockFormat(const std::optional<ParaState>& p) const
    {
        return p ? formats_.block(*p) : origBlock_;
    }

    void piece(const QString& text, const CharState& st)
    {
        if (pending_ && !(pendingState_ == st))
            flush();
        if (!pending_) {
            pending_ = true;
            pendingState_ = st;
        }
        text_ += text;
        // A long run goes in in pieces: the buffer stays in the processor's
        // cache instead of growing to the size of the document.
        if (text_.size() >= kChunk && !text_.back().isHighSurrogate())
            flush();
    }

    void flush()
    {
        if (!pending_)
            return;
        showSymbolArea();
        cur_.insertText(text_, formats_.get(pendingState_));
        text_.resize(0); // keeps the buffer for the next run
        pending_ = false;
    }

    // Symbol fonts' glyphs as Unicode sit at U+F000 plus their byte; a text
    // font does not draw them, so they go in as the characters they show.
    // The parser shows them by the font they were read in; what it left
    // reaches here in a symbol font only where a later font table gave the
    // font's number to one, and is shown by the font it is given, so that a
    // writer's output of it reads back the same. In a text font the same
    // characters are the text's own and stay.
    void showSymbolArea()
    {
        char16_t* d = reinterpret_cast<char16_t*>(text_.data());
        const qsizetype n = text_.size();
        qsizetype i = 0;
        while (i < n && static_cast<char16_t>(d[i] - 0xF020) > 0xDF)
            ++i;
        if (i == n)
            return;
        const SymbolArea area = formats_.symbolArea(pendingState_);
        if (area == SymbolArea::None)
            return;
        for (; i < n; ++i)
            d[i] = fromSymbolArea(d[i], area);
    }

    static constexpr qsizetype kChunk = 16 * 1024;

    QTextCursor& cur_;
    bool whole_;
    FormatCache& formats_;
    QTextBlockFormat origBlock_;
    QTextCharFormat origChar_;
    std::optional<ParaState> curPara_; // empty: the block's own format
    bool endsAlone_ = false;           // no text after the cursor in its block
    bool startsEmpty_ = false;         // the cursor's block is empty
    bool breakPending_ = false;
    bool restated_ = false; // \pard after the last break
    bool pending_ = false;
    QString text_;
    CharState pendingState_;
};

class Parser {
public:
    Parser(const QByteArray& data, Emitter& emitter, FormatCache& formats,
           FontTable& fonts, std::vector<QColor>& colours)
        : p_(data.constData()), end_(data.constData() + data.size()), emit_(emitter),
          formats_(formats), fonts_(fonts), colours_(colours)
    {
    }

    void run(ProgressGate& gate)
    {
        // Blanks around the opening brace were accepted by isRtf.
        while (p_ < end_ && *p_ != '{')
            ++p_;
        if (p_ < end_) {
            ++p_;
            openGroup();
            while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n'))
                ++p_;
        }
        while (p_ < end_) {
            if (!gate.keepGoing(end_ - p_))
                return;
            const char c = *p_;
            if (c == '{') {
                ++p_;
                openGroup();
            } else if (c == '}') {
                ++p_;
                closeGroup();
                if (stack_.empty())
                    break; // text after the document's group is not part of it
            } else if (c == '\\') {
                ++p_;
                control();
            } else if (c == '\r' || c == '\n') {
                ++p_;
            } else {
                textRun();
            }
        }
        flushBytes();
        if (stack_.empty())
            stack_.push_back(last_);
        dropHigh();
        showLabels();
        placeGlyphs();
        emit_.finish(segs_, top().para, top().ch);
    }

private:
    GroupState& top() { return stack_.back(); }

    void openGroup()
    {
        flushBytes();
        skip_ = 0;
        starred_ = false;
        groupStart_ = true;
        if (stack_.empty()) {
            stack_.emplace_back();
            return;
        }
        if (top().dest == Dest::Upr) {
            // Inside \upr only the Unicode alternative (\*\ud) is read.
            if (startsWith("\\*\\ud") && !flat_) {
                GroupState g = top();
                g.dest = uprOuter_;
                stack_.push_back(g);
                return;
            }
            skipGroup();
            groupStart_ = false;
            return;
        }
        if (flat_ || static_cast<int>(stack_.size()) >= kMaxDepth) {
            ++flat_;
            return;
        }
        stack_.push_back(top());
    }

    void closeGroup()
    {
        flushBytes();
        skip_ = 0;
        starred_ = false;
        groupStart_ = false;
        if (stack_.empty())
            return;
        popGroup();
    }

    void popGroup()
    {
        if (flat_) {
            --flat_;
            return;
        }
        // An entry ends with the group that holds its \f; a sub-group before
        // its name (\*\panose, \*\falt) does not end it.
        if (top().dest == Dest::FontTable && stack_.size() <= fontDepth_)
            commitFont();
        if (!fields_.empty()) {
            if (fields_.back().inInstruction && stack_.size() == fields_.back().instructionDepth)
                fields_.back().inInstruction = false;
            if (stack_.size() == fields_.back().depth)
                endField();
        }
        if (top().dest == Dest::ListTable)
            endListGroup();
        if (stack_.size() == 1)
            last_ = top();
        stack_.pop_back();
    }

    // The list table: the font each level of a list gives its label, and the
    // list each override (a paragraph's \ls) stands for.
    void listWord(Kw kw, int v)
    {
        const std::size_t depth = stack_.size();
        switch (kw) {
        case Kw::List:
            listRead_ = ListRead{};
            listRead_.listDepth = depth;
            return;
        case Kw::ListLevel:
            if (listRead_.listDepth == 0 || listRead_.levelDepth != 0)
                return; // a level outside a list (an override's) gives no label's font
            listRead_.levelDepth = depth;
            listRead_.level = -1;
            if (listRead_.fonts.size() < kMaxListLevels) {
                listRead_.level = static_cast<int>(listRead_.fonts.size());
                listRead_.fonts.push_back(-1);
            }
            return;
        case Kw::F:
            if (listRead_.levelDepth != 0 && listRead_.level >= 0)
                listRead_.fonts[listRead_.level] = v;
            return;
        case Kw::ListId:
            if (overrideDepth_ != 0)
                overrideList_ = v;
            else if (listRead_.listDepth != 0 && listRead_.levelDepth == 0)
                listRead_.listId = v;
            return;
        case Kw::ListOverride:
            overrideDepth_ = depth;
            overrideList_ = overrideLs_ = 0;
            return;
        case Kw::Ls:
            if (overrideDepth_ != 0)
                overrideLs_ = v;
            return;
        default: return;
        }
    }

    // The group of the table's list, level or override being read ends.
    void endListGroup()
    {
        const std::size_t depth = stack_.size();
        if (listRead_.levelDepth == depth) {
            listRead_.levelDepth = 0;
        } else if (listRead_.listDepth == depth) {
            if (listFonts_.size() < kMaxLists || listFonts_.count(listRead_.listId))
                listFonts_[listRead_.listId] = std::move(listRead_.fonts);
            listRead_ = ListRead{};
        }
        if (overrideDepth_ == depth) {
            if (listOverrides_.size() < kMaxLists || listOverrides_.count(overrideLs_))
                listOverrides_[overrideLs_] = overrideList_;
            overrideDepth_ = 0;
        }
    }

    SymbolArea areaOfFont(int font) const
    {
        const FontEntry* f = fonts_.find(font);
        return f ? f->area : SymbolArea::None;
    }

    // The font the list table gives the label of the paragraph's list level.
    const FontEntry* levelFont()
    {
        const GroupState& g = top();
        const auto o = listOverrides_.find(g.listOverride);
        if (o == listOverrides_.end())
            return nullptr;
        const auto l = listFonts_.find(o->second);
        if (l == listFonts_.end() || g.listLevel < 0 || g.listLevel >= static_cast<int>(l->second.size()))
            return nullptr;
        return fonts_.find(l->second[g.listLevel]);
    }

    bool isTextFont(int font) const
    {
        const FontEntry* f = font == kNoFont ? nullptr : fonts_.find(font);
        return f && f->area == SymbolArea::None;
    }

    // Glyphs a symbol font's table gave go in in the font of the text around
    // them: the paragraph's text before them, else its first text, else the
    // text before the paragraph, else the document's default font. Only
    // where no text font is known do they take the document's.
    void placeGlyphs()
    {
        if (glyphs_) {
            glyphs_ = false;
            int font = kNoFont;
            for (const Segment& seg : segs_)
                if (isTextFont(seg.st.font)) {
                    font = seg.st.font;
                    break;
                }
            if (font == kNoFont)
                font = isTextFont(textFont_) ? textFont_ : isTextFont(deff_) ? deff_ : kNoFont;
            for (std::size_t k = 0; k < segs_.size() && font != kNoFont; ++k) {
                Segment& seg = segs_[k];
                if (seg.st.font == kNoFont)
                    seg.st.font = font;
                else if (isTextFont(seg.st.font))
                    font = seg.st.font;
            }
        }
        for (std::size_t k = segs_.size(); k-- > 0;)
            if (isTextFont(segs_[k].st.font)) {
                textFont_ = segs_[k].st.font;
                break;
            }
    }

    // Symbol-area characters of the paragraph's list labels in a font that
    // places none there: a word processor's label of a symbol font's bullet
    // written without the font, its list table naming fonts its font table
    // may lack. They show as the list level's font shows them; a label that
    // names no font of its own, as its associated font does, else as Word's
    // usual bullets, which all but Symbol's bullet are Wingdings' (and its
    // table shows that one too). In a text font the label names they stay.
    void showLabels()
    {
        if (!labels_) {
            labelBytes_.clear();
            return;
        }
        labels_ = false;
        std::optional<SymbolArea> level;
        if (!labelBytes_.empty()) {
            // Bytes of a label that names no font: glyphs where its level's
            // font takes its bytes for glyphs; where that font's table gives
            // none (a digit in Wingdings), the code page's character stays.
            const FontEntry* f = levelFont();
            for (const LabelByte& b : labelBytes_) {
                if (!f || !f->symbol || b.byte < 0x20 || b.seg >= segs_.size() || b.pos >= segs_[b.seg].text.size())
                    continue;
                const char16_t shown = b.byte == 0xB7 || b.byte == 0x96
                                           ? u'\u2022'
                                           : fromSymbolArea(static_cast<char16_t>(0xF000 + b.byte), f->area);
                if (static_cast<char16_t>(shown - 0xF020) > 0xDF)
                    segs_[b.seg].text[b.pos] = QChar(shown);
            }
            labelBytes_.clear();
        }
        for (std::size_t k = 0; k < segs_.size(); ++k) {
            Segment& seg = segs_[k];
            if (seg.label == kNoLabel || areaOfFont(seg.st.font) != SymbolArea::None)
                continue;
            QChar* d = seg.text.data();
            const qsizetype n = seg.text.size();
            qsizetype i = 0;
            while (i < n && static_cast<char16_t>(d[i].unicode() - 0xF020) > 0xDF)
                ++i;
            if (i == n)
                continue;
            if (!level) {
                const FontEntry* f = levelFont();
                level = f ? f->area : SymbolArea::None;
            }
            SymbolArea area = *level;
            if (area == SymbolArea::None && seg.label != kLabelFontNamed) {
                area = areaOfFont(seg.label);
                if (area == SymbolArea::None)
                    area = SymbolArea::Wingdings;
            }
            if (area == SymbolArea::None)
                continue;
            for (; i < n; ++i)
                d[i] = QChar(fromSymbolArea(d[i].unicode(), area));
        }
    }

    bool startsWith(std::string_view s) const
    {
        return static_cast<size_t>(end_ - p_) >= s.size() && std::string_view(p_, s.size()) == s;
    }

    // Skips to the end of the current group, whose "{" has been read. Linear:
    // one pass over the bytes, \bin data jumped over.
    void skipGroup()
    {
        int depth = 1;
        while (p_ < end_) {
            const char c = *p_++;
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (--depth == 0)
                    return;
            } else if (c == '\\' && p_ < end_) {
                if (isLetter(*p_)) {
                    const char* w = p_;
                    while (p_ < end_ && isLetter(*p_))
                        ++p_;
                    const std::string_view word(w, p_ - w);
                    bool has = false;
                    const long long n = number(has);
                    if (p_ < end_ && *p_ == ' ')
                        ++p_;
                    if (word == "bin" && has && n > 0)
                        p_ += std::min<long long>(n, end_ - p_);
                } else {
                    ++p_;
                }
            }
        }
    }

    // Whether the note whose reference mark was just read is an endnote: its
    // \footnote group follows the mark, marked by \ftnalt among its first
    // control words. A short look ahead; text before any note ends it.
    bool nextNoteIsEndnote() const
    {
        const char* q = p_;
        bool inNote = false;
        for (int tokens = 0; tokens < 64 && q < end_; ++tokens) {
            const char c = *q;
            if (c == ' ' || c == '\r' || c == '\n') {
                ++q;
                continue;
            }
            if (c == '{' || c == '}') {
                if (inNote)
                    return false;
                ++q;
                continue;
            }
            if (c != '\\' || q + 1 >= end_)
                return false;
            if (q[1] == '*') {
                q += 2;
                continue;
            }
            if (!isLetter(q[1]))
                return false;
            // Words and numbers are read only as far as the ones looked for
            // reach, so the look ahead stays short whatever follows.
            const char* w = ++q;
            while (q < end_ && isLetter(*q) && q - w < 16)
                ++q;
            const std::string_view word(w, q - w);
            if (q < end_ && *q == '-')
                ++q;
            for (const char* d = q; q < end_ && isDigit(*q) && q - d < 16;)
                ++q;
            if (inNote && word == "ftnalt")
                return true;
            inNote = inNote || word == "footnote";
        }
        return false;
    }

    static QString noteNumber(long long n, int format)
    {
        switch (format) {
        case LowerAlpha: case UpperAlpha: // a ... z, aa ... zz, aaa ...
            if (n >= 1 && n <= 26 * 10)
                return QString((n - 1) / 26 + 1, QChar(static_cast<char16_t>((format == LowerAlpha ? 'a' : 'A') + (n - 1) % 26)));
            break;
        case LowerRoman: case UpperRoman:
            if (n >= 1 && n < 4000) {
                static const std::pair<int, const char*> parts[] = {
                    {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                    {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
                QString r;
                for (const auto& [value, letters] : parts)
                    for (; n >= value; n -= value)
                        r += QLatin1StringView(letters);
                return format == UpperRoman ? r.toUpper() : r;
            }
            break;
        case Chicago: // * † ‡ §, then doubled, tripled ...
            if (n >= 1 && n <= 4 * 10)
                return QString((n - 1) / 4 + 1, QChar(u"*\u2020\u2021\u00A7"[(n - 1) % 4]));
            break;
        default: break;
        }
        return QString::number(n);
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // An optional signed decimal parameter; clamped to 32 bits.
    long long number(bool& has)
    {
        has = false;
        bool neg = false;
        if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && isDigit(p_[1])) {
            neg = true;
            ++p_;
        }
        long long v = 0;
        while (p_ < end_ && isDigit(*p_)) {
            has = true;
            if (v < 10'000'000'000LL)
                v = v * 10 + (*p_ - '0');
            ++p_;
        }
        v = std::min(v, 2'147'483'647LL);
        return neg ? -v : v;
    }

    void control()
    {
        if (p_ >= end_)
            return;
        const char c = *p_;
        if (!isLetter(c)) {
            ++p_;
            symbol(c);
            return;
        }
        const char* w = p_;
        while (p_ < end_ && isLetter(*p_) && p_ - w < 32)
            ++p_;
        while (p_ < end_ && isLetter(*p_)) // overlong words are cut, not misread
            ++p_;
        const std::string_view word(w, std::min<ptrdiff_t>(p_ - w, 32));
        bool has = false;
        const long long n = number(has);
        if (p_ < end_ && *p_ == ' ')
            ++p_;
        if (stack_.empty())
            return;
        groupStart_ = false;

        const KwInfo* info = keywords().find(word);
        const Kw kw = info ? info->kw : Kw::None;

        if (starred_) {
            // An ignorable destination: skipped unless it is one we read.
            starred_ = false;
            if (kw == Kw::Ud)
                return;
            if (stack_.size() > 1 && kw != Kw::NestTableProps && kw != Kw::FieldInstruction && kw != Kw::ListTable) {
                flushBytes();
                skipGroup();
                closeSkipped();
                return;
            }
        }
        if (skip_ > 0 && kw != Kw::U && kw != Kw::Bin) {
            --skip_; // a control word stands for one fallback character
            return;
        }
        if (kw == Kw::None)
            return;
        const int v = static_cast<int>(n);
        keyword(kw, info->ch, has, v);
    }

    // After a skipped group: its "}" is consumed, so its state goes too.
    void closeSkipped()
    {
        groupStart_ = false;
        popGroup();
    }

    void symbol(char c)
    {
        if (stack_.empty())
            return;
        if (c == '*') {
            // Marks an ignorable destination only as the first thing in its
            // group; elsewhere it has no meaning and the group's text stays.
            starred_ = starred_ || groupStart_;
            groupStart_ = false;
            return;
        }
        groupStart_ = false;
        if (c == '\'') {
            // Two characters belong to the escape even when one is no hex
            // digit ("\'3?" is one broken character, not "\'3" and "?").
            int value = 0;
            int digits = 0;
            for (int k = 0; k < 2 && p_ < end_ && *p_ != '\\' && *p_ != '{' && *p_ != '}'; ++k, ++p_) {
                const int h = hexValue(*p_);
                if (h >= 0) {
                    value = value * 16 + h;
                    ++digits;
                }
            }
            if (skip_ > 0) {
                --skip_;
                return;
            }
            if (digits == 0)
                return;
            if (bytes_.empty() && top().dest == Dest::Body && codePage() == kCodePage1252 && !symbolFont()
                && !unnamedLabel(top())) {
                if (const char16_t t = textChar(cp1252ToUnicode(static_cast<unsigned char>(value))))
                    segment().text.append(QChar(t));
                return;
            }
            bytes_.push_back(static_cast<char>(value));
            return;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (c) {
        case '\\': case '{': case '}':
            literal(&c, 1, true);
            break;
        case '~': unicode(0x00A0); break;
        case '-': unicode(0x00AD); break;
        case '_': unicode(0x2011); break;
        case '\r': case '\n': keyword(Kw::Par, 0, false, 0); break;
        case '\t': unicode(u'\t'); break;
        default: break; // \| \: and others carry no text here
        }
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void keyword(Kw kw, char16_t special, bool has, int v)
    {
        flushBytes(); // buffered bytes take the state they were written in
        GroupState& g = top();
        if (flat_ && (kw == Kw::FontTable || kw == Kw::ColourTable || kw == Kw::Upr)) {
            // A group beyond the depth limit has no state of its own to
            // change the destination in: its tables are not read.
            skipGroup();
            closeSkipped();
            return;
        }
        switch (kw) {
        case Kw::Ansi: docCodePage_ = kCodePage1252; return;
        case Kw::Mac: docCodePage_ = 10000; return;
        case Kw::Pc: docCodePage_ = 437; return;
        case Kw::Pca: docCodePage_ = 850; return;
        case Kw::AnsiCpg: if (v > 0) docCodePage_ = v; return;
        case Kw::Deff: deff_ = v; if (!sawText_) { for (auto& s : stack_) s.ch.font = v; } return;
        case Kw::Uc: g.uc = std::clamp(v, 0, kMaxUc); return;
        case Kw::U: {
            flushBytes();
            int unit = v;
            if (unit < 0)
                unit += 65536;
            if (unit >= 0 && unit <= 0xFFFF)
                unicode(static_cast<char16_t>(unit));
            skip_ = g.uc;
            return;
        }
        case Kw::Bin:
            if (has && v > 0)
                p_ += std::min<long long>(v, end_ - p_);
            return;
        case Kw::Upr:
            flushBytes();
            uprOuter_ = g.dest;
            g.dest = Dest::Upr;
            return;
        case Kw::FontTable:
            flushBytes();
            g.dest = Dest::FontTable;
            fonts_.clear();
            ++fontsChanged_;
            formats_.clear();
            return;
        case Kw::ColourTable:
            g.dest = Dest::ColourTable;
            colours_.clear();
            colourPending_ = false;
            formats_.clear();
            return;
        case Kw::SkipDestination:
            if (stack_.size() < 2)
                return; // never the document's own group
            flushBytes();
            skipGroup();
            closeSkipped();
            return;
        case Kw::ListTable:
            if (stack_.size() < 2)
                return;
            if (flat_) {
                skipGroup();
                closeSkipped();
                return;
            }
            g.dest = Dest::ListTable;
            return;
        case Kw::List: case Kw::ListLevel: case Kw::ListOverride:
            // Read in their tables; elsewhere their text is no document text.
            if (g.dest == Dest::ListTable && !flat_) {
                listWord(kw, v);
                return;
            }
            if (stack_.size() < 2)
                return;
            skipGroup();
            closeSkipped();
            return;
        case Kw::Field:
            // Its group ends the field, and its instruction is kept until then.
            if (g.dest == Dest::Body && !flat_ && fields_.size() < kMaxFields
                && (fields_.empty() || fields_.back().depth != stack_.size()))
                fields_.push_back(OpenField{stack_.size(), textCount_});
            return;
        case Kw::FieldInstruction:
            if (g.dest == Dest::Body && !flat_ && !fields_.empty() && fields_.back().depth < stack_.size()
                && !fields_.back().instructionSeen) {
                OpenField& f = fields_.back();
                f.instructionSeen = f.inInstruction = true;
                f.instructionDepth = stack_.size();
                g.dest = Dest::FieldInstruction;
                return;
            }
            if (stack_.size() < 2)
                return;
            skipGroup();
            closeSkipped();
            return;
        case Kw::NestTableProps:
            if (stack_.size() < 2 || g.dest != Dest::Body)
                return;
            if (flat_) {
                skipGroup();
                closeSkipped();
                return;
            }
            g.dest = Dest::NestTableProps;
            return;
        default: break;
        }

        if (g.dest == Dest::FontTable) {
            if (kw == Kw::F) {
                commitFont();
                fontOpen_ = true;
                fontDepth_ = stack_.size();
                fontNum_ = v;
                fontCharset_ = -1;
                fontCpg_ = 0;
            } else if (kw == Kw::FCharset) {
                fontCharset_ = v;
            } else if (kw == Kw::Cpg) {
                fontCpg_ = std::max(v, 0);
            }
            return;
        }
        if (g.dest == Dest::ListTable) {
            listWord(kw, v);
            return;
        }
        if (g.dest == Dest::ColourTable) {
            const int c = std::clamp(v, 0, 255);
            if (kw == Kw::Red) { red_ = c; colourPending_ = true; }
            if (kw == Kw::Green) { green_ = c; colourPending_ = true; }
            if (kw == Kw::Blue) { blue_ = c; colourPending_ = true; }
            return;
        }
        if (g.dest == Dest::NestTableProps) {
            // A nested row ends in its properties: it is a paragraph of its own.
            if (kw == Kw::Row)
                endRow();
            return;
        }
        if (g.dest == Dest::FieldInstruction) {
            // The instruction's characters and their formats; no paragraphs.
            switch (kw) {
            case Kw::Plain: case Kw::F: case Kw::Fs: case Kw::B: case Kw::I: case Kw::Ul: case Kw::UlNone:
            case Kw::Strike: case Kw::Cf: case Kw::Cb: case Kw::Highlight: case Kw::Line: case Kw::Tab:
            case Kw::Char:
                break;
            default: return;
            }
        } else if (g.dest != Dest::Body) {
            return;
        }

        CharState& ch = g.ch;
        const bool on = !has || v != 0;
        switch (kw) {
        case Kw::Plain:
            flushBytes();
            ch = CharState{};
            ch.font = deff_;
            g.assocFont = -1;
            g.fontNamed = false;
            return;
        case Kw::F: flushBytes(); ch.font = v; g.fontNamed = true; return;
        case Kw::Fs: if (v > 0) ch.halfPoints = std::min(v, kMaxHalfPoints); return;
        case Kw::B: ch.bold = on; return;
        case Kw::I: ch.italic = on; return;
        case Kw::Ul: ch.underline = on; return;
        case Kw::UlNone: ch.underline = false; return;
        case Kw::Strike: ch.strike = on; return;
        case Kw::Cf: ch.fg = std::max(v, -1); return;
        case Kw::Cb: case Kw::Highlight: ch.bg = std::max(v, -1); return;
        case Kw::Pard:
            g.para = ParaState{};
            g.listOverride = g.listLevel = 0;
            emit_.restated();
            return;
        case Kw::ListText:
            flushBytes();
            g.label = stack_.size() > 1; // a group's, never the document's
            g.fontNamed = false;
            return;
        case Kw::Af: g.assocFont = std::max(v, -1); return;
        case Kw::Ls: g.listOverride = v; return;
        case Kw::Ilvl: g.listLevel = v; return;
        case Kw::Ql: g.para.align = Align::Left; return;
        case Kw::Qc: g.para.align = Align::Center; return;
        case Kw::Qr: g.para.align = Align::Right; return;
        case Kw::Qj: g.para.align = Align::Justify; return;
        case Kw::Sl: g.para.lineSpacing = std::clamp(v, -31680, 31680); return;
        case Kw::SlMult: g.para.lineMultiple = on; return;
        case Kw::Par: endParagraph(); return;
        case Kw::SoftBreak: flushBytes(); if (!segs_.empty()) endParagraph(); return;
        case Kw::Line: unicode(QChar::LineSeparator); return;
        case Kw::Tab: unicode(u'\t'); return;
        case Kw::Cell: unicode(u'\t'); cellTab_ = true; return;
        case Kw::Row: endRow(); return;
        case Kw::Char: unicode(special); return;
        case Kw::FootnoteNumber: {
            // The mark in the text: footnotes and endnotes are numbered in
            // order, each in their own sequence. The note's own copy of the
            // mark lies in its skipped group.
            Notes& notes = endnotesOnly_ || nextNoteIsEndnote() ? endnotes_ : footnotes_;
            const QString number = noteNumber(notes.start + notes.count++, notes.format);
            for (const QChar d : number)
                unicode(d.unicode());
            return;
        }
        case Kw::FootnoteStart: footnotes_.start = std::max(v, 0); return;
        case Kw::EndnoteStart: endnotes_.start = std::max(v, 0); return;
        case Kw::NoteFormat: (special & kEndnoteFlag ? endnotes_ : footnotes_).format = special & 0xFF; return;
        case Kw::NoteType: endnotesOnly_ = v == 1; return;
        default: return;
        }
    }

    int codePage()
    {
        const GroupState& g = top();
        int cp = 0;
        if (g.dest == Dest::FontTable) {
            cp = entryCodePage();
        } else {
            lookUpFont();
            cp = cpFontPage_;
        }
        return cp > 0 ? cp : docCodePage_;
    }

    bool symbolFont()
    {
        if (top().dest != Dest::Body)
            return false;
        lookUpFont();
        return cpFontSymbol_;
    }

    void lookUpFont()
    {
        const int font = top().ch.font;
        if (font == cpFont_ && fontsChanged_ == cpFontsChanged_)
            return; // the same font as last time
        const FontEntry* f = fonts_.find(font);
        cpFontPage_ = f ? f->codePage : 0;
        cpFontSymbol_ = f && f->symbol;
        cpFontArea_ = f ? f->area : SymbolArea::None;
        cpFont_ = font;
        cpFontsChanged_ = fontsChanged_;
    }

    // Literal bytes of the document's text. One pass finds the run's end and
    // whether it is printable ASCII, the case that goes straight in.
    void textRun()
    {
        static const std::array<unsigned char, 256> kind = [] {
            std::array<unsigned char, 256> k{};
            for (int c = 0; c < 256; ++c)
                k[c] = (c < 0x20 && c != '\t') || c >= 0x80 ? 2 : 0; // 2: not plain
            for (unsigned char c : {'\\', '{', '}', '\r', '\n'})
                k[c] = 1; // 1: ends the run
            return k;
        }();
        const char* s = p_;
        unsigned char seen = 0;
        while (p_ < end_) {
            const unsigned char k = kind[static_cast<unsigned char>(*p_)];
            if (k == 1)
                break;
            seen |= k;
            ++p_;
        }
        const char* e = p_;
        if (stack_.empty())
            return;
        starred_ = false;
        groupStart_ = false;
        if (skip_ > 0) {
            const ptrdiff_t n = std::min<ptrdiff_t>(skip_, e - s);
            skip_ -= static_cast<int>(n);
            s += n;
        }
        if (s < e)
            literal(s, e - s, seen == 0);
    }

    // `plain`: the bytes are printable ASCII.
    void literal(const char* s, ptrdiff_t n, bool plain)
    {
        GroupState& g = top();
        if (g.dest == Dest::ColourTable) {
            for (ptrdiff_t i = 0; i < n; ++i)
                if (s[i] == ';')
                    commitColour();
            return;
        }
        if (g.dest == Dest::FontTable) {
            for (ptrdiff_t i = 0; i < n; ++i) {
                if (!fontOpen_)
                    continue;
                if (s[i] == ';')
                    commitFont();
                else
                    bytes_.push_back(s[i]);
            }
            return;
        }
        if (g.dest != Dest::Body && g.dest != Dest::FieldInstruction)
            return;
        // Plain ASCII goes straight in, unless a multi-byte character is open
        // or the bytes are a symbol font's glyphs, or may be (a list label's).
        if (plain && bytes_.empty() && !symbolFont() && !unnamedLabel(g)) {
            if (g.dest == Dest::FieldInstruction)
                instruction(QString(QLatin1StringView(s, n)));
            else
                segment().text.append(QLatin1StringView(s, n));
            return;
        }
        for (ptrdiff_t i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(s[i]);
            if (b < 0x20 && b != '\t')
                continue; // stray control bytes are no text
            bytes_.push_back(static_cast<char>(b));
        }
    }

    Segment& segment()
    {
        const GroupState& g = top();
        return segment(g.ch, labelOf(g));
    }

    static int labelOf(const GroupState& g)
    {
        return !g.label ? kNoLabel : g.fontNamed ? kLabelFontNamed : g.assocFont;
    }

    // In a list label that names no font of its own: its bytes are its list
    // level's font's, which may be known only at the paragraph's end.
    static bool unnamedLabel(const GroupState& g) { return g.label && !g.fontNamed && g.dest == Dest::Body; }

    // A character of the symbol area (a symbol font's byte is the one at
    // U+F000 plus the byte) as the character it shows in the font it is
    // written in. One the font's table gives goes in in a text font (see
    // placeGlyphs): a system may have no Symbol or Wingdings, or stand in
    // one of another encoding that draws none of them. ASCII (Symbol's
    // digits, punctuation, blanks) every font draws: it stays in the font,
    // and so does what the table does not give, which the font shows where
    // installed. 0xB7
    // (Symbol's bullet) and 0x96 (where office suites write OpenSymbol's)
    // are the bullet in any font whose bytes are its glyphs, also one whose
    // other glyphs are its own.
    void symbolAreaChar(char16_t c)
    {
        lookUpFont();
        const char16_t shown =
            (c == 0xF0B7 || c == 0xF096) && cpFontSymbol_ ? u'\u2022' : fromSymbolArea(c, cpFontArea_);
        const GroupState& g = top();
        const int label = labelOf(g);
        CharState glyphs = g.ch;
        glyphs.font = kNoFont; // placed in a text font at the paragraph's end
        if (shown != c && shown >= 0x80) {
            glyphs_ = true;
            segment(glyphs, label).text.append(QChar(shown));
            return;
        }
        // A blank after such a glyph goes in its run: symbols set apart by
        // blanks are one run, not one for every character.
        const bool withGlyphs = shown == u' ' && !segs_.empty() && segs_.back().st == glyphs && segs_.back().label == label;
        segment(withGlyphs ? glyphs : g.ch, label).text.append(QChar(shown));
    }

    Segment& segment(const CharState& st, int label = kNoLabel)
    {
        dropHigh();
        ++textCount_;
        sawText_ = true;
        cellTab_ = false;
        if (segs_.empty() || !(segs_.back().st == st) || segs_.back().label != label) {
            labels_ = labels_ || label != kNoLabel;
            return segs_.push(st, label);
        }
        return segs_.back();
    }

    void unicode(char16_t c)
    {
        flushBytes();
        c = textChar(c);
        if (!c)
            return;
        GroupState& g = top();
        if (g.dest == Dest::FontTable) {
            if (fontOpen_)
                fontName_ += QChar(c);
            return;
        }
        if (g.dest == Dest::FieldInstruction) {
            instruction(QString(QChar(c)));
            return;
        }
        if (g.dest != Dest::Body)
            return;
        if (c >= 0xF020 && c <= 0xF0FF) {
            symbolAreaChar(c);
            return;
        }
        // \u gives UTF-16 units: a high surrogate waits for its low half in
        // the very next character; unpaired halves become U+FFFD.
        if (QChar::isLowSurrogate(c)) {
            if (highSeg_ >= 0) {
                segs_[highSeg_].text.append(QChar(c));
                highSeg_ = -1;
                return;
            }
            c = 0xFFFD;
        }
        Segment& seg = segment();
        if (QChar::isHighSurrogate(c)) {
            seg.text.append(QChar(c));
            highSeg_ = static_cast<int>(segs_.size()) - 1;
            return;
        }
        seg.text.append(QChar(c));
    }

    void flushBytes()
    {
        if (bytes_.empty() || stack_.empty())
            return;
        if (symbolFont()) {
            // Byte by byte: the code page's reading of a symbol byte is not the
            // glyph. Control bytes are no glyphs.
            for (const char b : bytes_) {
                const auto byte = static_cast<unsigned char>(b);
                if (byte >= 0x20)
                    symbolAreaChar(static_cast<char16_t>(0xF000 + byte));
                else if (const char16_t t = textChar(byte))
                    segment().text.append(QChar(t));
            }
            bytes_.clear();
            return;
        }
        QString text = decodeCodePage(codePage(), bytes_.data(), static_cast<qsizetype>(bytes_.size()));
        qsizetype n = 0;
        for (const QChar c : text)
            if (const char16_t t = textChar(c.unicode()))
                text[n++] = QChar(t);
        text.truncate(n);
        GroupState& g = top();
        if (g.dest == Dest::FontTable) {
            fontName_ += text;
        } else if (g.dest == Dest::FieldInstruction) {
            instruction(text);
        } else if (g.dest == Dest::Body && !text.isEmpty()) {
            Segment& seg = segment();
            if (unnamedLabel(g))
                noteLabelBytes(seg.text.size(), text.size());
            seg.text += text;
        }
        bytes_.clear();
    }

    // Where a label's bytes went in the paragraph's last segment, from `at`,
    // as `n` characters: one for each byte of a single-byte code page.
    void noteLabelBytes(qsizetype at, qsizetype n)
    {
        std::size_t kept = 0;
        for (const char b : bytes_)
            kept += textChar(cp1252ToUnicode(static_cast<unsigned char>(b))) != 0;
        if (kept != static_cast<std::size_t>(n))
            return; // characters of several bytes each: no symbol font's
        const std::size_t seg = segs_.size() - 1;
        for (const char b : bytes_) {
            const auto byte = static_cast<unsigned char>(b);
            if (textChar(cp1252ToUnicode(byte)) != 0 && labelBytes_.size() < kMaxLabelBytes)
                labelBytes_.push_back({seg, at++, byte});
        }
    }

    // Text of the instruction being read, in the state it is written in.
    void instruction(const QString& text)
    {
        if (fields_.empty() || !fields_.back().inInstruction)
            return;
        OpenField& f = fields_.back();
        const qsizetype room = kMaxInstruction - f.instruction.size();
        if (room <= 0 || text.isEmpty())
            return;
        if (f.states.empty() || !(f.states.back().second == top().ch))
            f.states.emplace_back(f.instruction.size(), top().ch);
        f.instruction += QStringView(text).left(room);
    }

    // A field whose result is empty shows what its instruction stands for,
    // where that is text of its own (an equation's base text).
    void endField()
    {
        const OpenField f = std::move(fields_.back());
        fields_.pop_back();
        if (textCount_ != f.textMark || top().dest != Dest::Body || f.instruction.isEmpty())
            return;
        const std::optional<EqText> eq = eqFieldText(f.instruction);
        if (!eq || eq->text.isEmpty())
            return;
        CharState st = f.states.front().second;
        for (qsizetype k = 0; k < eq->text.size(); ++k) {
            if (const int from = eq->source[k]; from >= 0) {
                const auto it = std::upper_bound(f.states.begin(), f.states.end(), from,
                                                 [](int pos, const auto& run) { return pos < run.first; });
                st = std::prev(it)->second;
            }
            segment(st).text += eq->text[k];
        }
    }

    // Replaces a high surrogate whose low half did not follow.
    void dropHigh()
    {
        if (highSeg_ < 0)
            return;
        QString& t = segs_[highSeg_].text;
        t.back() = QChar(0xFFFD);
        highSeg_ = -1;
    }

    // A row is one paragraph, its cells separated by tabs.
    void endRow()
    {
        flushBytes();
        if (cellTab_ && !segs_.empty()) {
            segs_.back().text.chop(1);
            if (segs_.back().text.isEmpty())
                segs_.pop_back();
        }
        endParagraph();
    }

    void endParagraph()
    {
        flushBytes();
        dropHigh();
        showLabels();
        placeGlyphs();
        ++textCount_;
        emit_.paragraph(segs_, top().para, top().ch, true);
        segs_.clear();
        cellTab_ = false;
    }

    void commitFont()
    {
        if (!fontOpen_)
            return;
        if (!bytes_.empty()) {
            fontName_ += decodeCodePage(codePage(), bytes_.data(), static_cast<qsizetype>(bytes_.size()));
            bytes_.clear();
        }
        FontEntry e;
        e.name = fontName_.trimmed();
        e.codePage = entryCodePage();
        // By the name as a writer puts it back, so what is written reads the same.
        e.area = symbolAreaOfFont(fontTableName(e.name), fontCharset_ == 2);
        e.symbol = bytesAreGlyphs(e.area, fontCharset_ == 2);
        fonts_.set(fontNum_, std::move(e));
        ++fontsChanged_;
        fontName_.clear();
        fontOpen_ = false;
    }

    // The code page of the font table entry being read: its own \cpg, else
    // its character set's.
    int entryCodePage() const { return fontCpg_ > 0 ? fontCpg_ : codePageOfCharset(fontCharset_); }

    void commitColour()
    {
        if (static_cast<int>(colours_.size()) >= kMaxColours)
            return;
        colours_.push_back(colourPending_ ? QColor(red_, green_, blue_) : QColor());
        red_ = green_ = blue_ = 0;
        colourPending_ = false;
    }

    const char* p_;
    const char* end_;
    Emitter& emit_;
    FormatCache& formats_;
    FontTable& fonts_;
    std::vector<QColor>& colours_;

    std::vector<GroupState> stack_;
    GroupState last_;
    SegmentList segs_;
    std::vector<char> bytes_;
    int docCodePage_ = kCodePage1252;
    int deff_ = 0;
    int skip_ = 0;
    bool starred_ = false;
    bool groupStart_ = false; // nothing read yet in the group just opened
    int flat_ = 0;            // groups open beyond kMaxDepth, which share the state at that depth
    bool sawText_ = false;
    bool cellTab_ = false;
    int highSeg_ = -1; // segment ending in an unpaired high surrogate
    int cpFont_ = -1;  // the last font whose code page was looked up
    unsigned cpFontsChanged_ = 0;
    unsigned fontsChanged_ = 1; // counts changes of the font table
    int cpFontPage_ = 0;
    bool cpFontSymbol_ = false;
    SymbolArea cpFontArea_ = SymbolArea::None;
    struct Notes {
        long long start = 1;
        long long count = 0;
        int format = Arabic;
    };
    Notes footnotes_;
    Notes endnotes_{1, 0, LowerRoman}; // as word processors number them unless told
    bool endnotesOnly_ = false;
    Dest uprOuter_ = Dest::Body;

    struct OpenField {
        std::size_t depth = 0;       // the nesting of the group that holds its \field
        unsigned long long textMark = 0; // textCount_ at its start
        bool instructionSeen = false;
        bool inInstruction = false;
        std::size_t instructionDepth = 0;
        QString instruction;
        std::vector<std::pair<qsizetype, CharState>> states; // where each format of the instruction starts
    };
    std::vector<OpenField> fields_;
    unsigned long long textCount_ = 0; // pieces of text and paragraph ends read into the document

    bool fontOpen_ = false;
    std::size_t fontDepth_ = 0; // the nesting of the group that holds the open entry's \f
    int fontNum_ = 0;
    int fontCharset_ = -1;
    int fontCpg_ = 0;
    QString fontName_;

    bool colourPending_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;

    // Lists by \listid: their levels' fonts; overrides: \ls to \listid.
    static constexpr std::size_t kMaxListLevels = 9;
    static constexpr std::size_t kMaxLists = 4096;
    struct ListRead {
        std::size_t listDepth = 0;  // the nesting of the list's group; 0: none open
        std::size_t levelDepth = 0; // of its level's group
        int level = -1;             // the level's index; -1: past the last kept
        int listId = 0;
        std::vector<int> fonts;
    };
    ListRead listRead_;
    std::size_t overrideDepth_ = 0;
    int overrideList_ = 0;
    int overrideLs_ = 0;
    std::unordered_map<int, std::vector<int>> listFonts_;
    std::unordered_map<int, int> listOverrides_;
    bool labels_ = false; // the paragraph holds text of a list label
    struct LabelByte {
        std::size_t seg; // where its character is in the paragraph
        qsizetype pos;
        unsigned char byte;
    };
    // Of labels that name no font; a label is a few characters, so a
    // paragraph's are kept only so far, however long a hostile one is.
    static constexpr std::size_t kMaxLabelBytes = 256;
    std::vector<LabelByte> labelBytes_;
    bool glyphs_ = false;   // the paragraph holds glyphs still to be placed in a font
    int textFont_ = kNoFont; // the text font of the last text before the paragraph
};

RtfReadResult parseInto(const QByteArray& rtf, QTextCursor& cursor, bool whole, const ReadProgress& progress)
{
    FontTable fonts;
    std::vector<QColor> colours;
    FormatCache formats(fonts, colours);
    Emitter emitter(cursor, whole, formats);
    Parser parser(rtf, emitter, formats, fonts, colours);
    ProgressGate gate(progress, rtf.size());
    parser.run(gate);
    if (gate.stopped())
        return {false, QStringLiteral("cancelled"), true};
    return {true, {}};
}

} // namespace

bool isRtf(const QByteArray& data)
{
    const char* p = data.constData();
    const char* end = p + data.size();
    if (end - p >= 3 && std::string_view(p, 3) == "\xEF\xBB\xBF")
        p += 3;
    auto blanks = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    };
    blanks();
    if (p >= end || *p != '{')
        return false;
    ++p;
    blanks();
    return end - p >= 4 && std::string_view(p, 4) == "\\rtf";
}

RtfReadResult readRtf(const QByteArray& rtf, QTextDocument& document, const ReadProgress& progress)
{
    if (!isRtf(rtf))
        return {false, QStringLiteral("not RTF")};
    KeptDocument kept(document, bool(progress));
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    RtfReadResult r = parseInto(rtf, cursor, true, progress);
    cursor.endEditBlock();
    if (r.cancelled)
        kept.restore();
    return r;
}

RtfReadResult insertRtf(const QByteArray& rtf, QTextCursor& cursor, const ReadProgress& progress)
{
    if (!isRtf(rtf))
        return {false, QStringLiteral("not RTF")};
    ReadProgress follow;
    if (progress) {
        follow = [&progress](qint64 done, qint64 total) {
            progress(done, total);
            return true;
        };
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    RtfReadResult r = parseInto(rtf, cursor, false, follow);
    cursor.endEditBlock();
    return r;
}

} // namespace platform::rtf
