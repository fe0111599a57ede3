#include "platform/richedit/paragraph_layout.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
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
#include <memory>
#include <mutex>
#include <thread>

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
// The rest of a script is measured in batches of this many on this many
// threads, while the program goes on taking input.
constexpr int kIdleBatch = 2048;
constexpr unsigned kBackgroundThreads = 2;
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

ParagraphLayout::Paragraph ParagraphLayout::layLines(QTextLayout& tl, LineRules rules)
{
    QTextOption& option = rules.option;
    tl.setTextOption(option);
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    Paragraph p;
    std::int64_t y = 0;
    tl.beginLayout();
    bool firstLine = true;
    for (;;) {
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
        line.setLineWidth(real(right - left));
        if (fixed(line.naturalTextWidth()) > right - left) {
            // A word wider than the line: break inside it, as Qt's layout does.
            line.setLineWidth(real(right - left));
            if (fixed(line.naturalTextWidth()) > right - left) {
                if (wordOrAnywhere) {
                    option.setWrapMode(QTextOption::WrapAnywhere);
                    tl.setTextOption(option);
                }
                line.setLineWidth(std::max(line.naturalTextWidth(), real(right - left)));
                if (wordOrAnywhere) {
                    option.setWrapMode(QTextOption::WordWrap);
                    tl.setTextOption(option);
                }
            }
        }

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
    p.height = y;
    p.lines = std::max(1, tl.lineCount());
    std::vector<LineBox> boxes;
    boxes.reserve(std::size_t(tl.lineCount()));
    for (int i = 0; i < tl.lineCount(); ++i) {
        const QTextLine line = tl.lineAt(i);
        boxes.push_back({line.textStart(), line.textLength(), line.cursorToX(line.textStart()), line.y()});
    }
    p.boxes = LineBoxes(boxes);
    return p;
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
    std::uint64_t signature = 0;
};

} // namespace

// Paragraphs copied out of the document to be measured elsewhere, with
// what they need of it; the results come back in the copies.
struct ParagraphLayout::Batch {
    unsigned generation = 0; // of the paragraphs' numbering when copied
    unsigned threads = 1;    // how many measure it
    std::vector<Copy> copies;
    std::vector<LineRules> rules;
    std::vector<FontRequest> requests;
    std::atomic<std::size_t> next{0};
    // Paragraphs edited since they were copied (same numbering).
    std::vector<std::pair<int, int>> stale;
};

// Threads that measure copies of paragraphs. They live as long as the layout,
// and so do the fonts each has made: a font's first use in a thread costs
// more than measuring a thousand paragraphs with it (font matching, the font
// file read again, its glyphs' metrics loaded).
//
// The program keeps Qt's glyph cache off (large glyphs draw only without it),
// which also leaves every glyph's advance to be loaded again from the font
// file each time a text is shaped. Fonts that only ever measure need no such
// care: the measuring threads make theirs with the cache on, while the thread
// that draws waits for them and so makes no font meanwhile.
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
        wait();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (auto& w : workers_)
            w->thread.join();
    }

    unsigned threads() const { return unsigned(workers_.size()); }

    // Starts measuring the batch on its number of threads and returns; done
    // runs on a measuring thread once every copy is measured. The threads
    // that will measure make the batch's fonts they lack first, meanwhile
    // the caller waits.
    void start(const std::shared_ptr<Batch>& batch, std::function<void()> done = {})
    {
        wait();
        warmUp(*batch);
        auto measure = [batch](Worker& w) {
            if (w.index >= batch->threads)
                return;
            std::vector<const QFont*> fonts(batch->requests.size(), nullptr);
            auto fontOf = [&](int k) -> const QFont& {
                const QFont*& f = fonts[std::size_t(k)];
                if (!f)
                    f = &w.font(batch->requests[std::size_t(k)]);
                return *f;
            };
            // One layout for every paragraph: it keeps its formats from one
            // paragraph to the next instead of gathering them anew.
            QTextLayout& tl = w.layout();
            QList<QTextLayout::FormatRange> ranges;
            for (std::size_t j = batch->next++; j < batch->copies.size(); j = batch->next++) {
                Copy& c = batch->copies[j];
                tl.setText(c.text);
                tl.setFont(fontOf(c.baseFont));
                ranges.clear();
                for (const auto& [start, length, font] : c.runs)
                    ranges.append(range(start, length, fontOf(font), batch->requests[std::size_t(font)]));
                tl.setFormats(ranges);
                Paragraph p = layLines(tl, batch->rules[j]);
                c.height = p.height;
                c.lines = p.lines;
                c.boxes = std::move(p.boxes);
            }
        };
        begin(std::move(measure), std::move(done));
    }
    // Until the batch started last is measured.
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }
    bool busy() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return busy_ != 0;
    }

private:
    struct Worker {
        explicit Worker(unsigned i) : index(i) {}
        unsigned index;
        std::thread thread;
        unsigned seen = 0;
        QHash<QString, QFont> fonts;
        QSet<QString> warmed; // made with their glyph metrics cached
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
                it = fonts.insert(r.key, f);
            }
            return *it;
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

    // The threads that will measure the batch make the fonts they have not
    // made yet, with their glyph metrics cached, by measuring a line in each
    // as a paragraph would. Runs while no thread measures.
    void warmUp(const Batch& batch)
    {
        bool fresh = false;
        for (const auto& w : workers_)
            for (const FontRequest& r : batch.requests)
                fresh = fresh || (w->index < batch.threads && !w->warmed.contains(r.key));
        if (!fresh)
            return;
        static const char* const kNoCache = "QT_NO_FT_CACHE";
        const bool off = qEnvironmentVariableIsSet(kNoCache);
        const QByteArray value = qgetenv(kNoCache);
        if (off)
            qunsetenv(kNoCache);
        begin([&](Worker& w) {
            if (w.index >= batch.threads)
                return;
            for (const FontRequest& r : batch.requests) {
                if (w.warmed.contains(r.key))
                    continue;
                const QFont& f = w.font(r);
                QTextLayout tl(QStringLiteral("Measure 0"), f);
                tl.setFormats({range(0, 9, f, r)});
                tl.beginLayout();
                tl.createLine().setLineWidth(1000);
                tl.endLayout();
                w.warmed.insert(r.key);
            }
        });
        wait();
        if (off)
            qputenv(kNoCache, value);
    }

    // Runs job once on every thread; the last to finish runs done.
    void begin(std::function<void(Worker&)> job, std::function<void()> done = {})
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        finished_ = std::move(done);
        ++round_;
        busy_ = unsigned(workers_.size());
        wake_.notify_all();
    }

    void loop(Worker& w)
    {
        for (;;) {
            std::function<void(Worker&)> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || w.seen != round_; });
                if (quit_) {
                    // Fonts and layouts go with the thread whose font cache they use.
                    w.reused.reset();
                    w.fonts.clear();
                    return;
                }
                w.seen = round_;
                job = job_;
            }
            job(w);
            std::function<void()> finished;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (--busy_ == 0) {
                    finished.swap(finished_);
                    done_.notify_all();
                }
            }
            if (finished)
                finished();
        }
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void(Worker&)> job_;
    std::function<void()> finished_;
    unsigned round_ = 0;
    unsigned busy_ = 0;
    bool quit_ = false;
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

std::shared_ptr<ParagraphLayout::Batch> ParagraphLayout::copyOut(int& from, int count) const
{
    auto batch = std::make_shared<Batch>();
    batch->generation = generation_;
    Copier copier(*batch);
    const int n = int(paragraphs_.size());
    QTextBlock block = document()->findBlockByNumber(from);
    int i = from;
    for (; i < n && block.isValid() && int(batch->copies.size()) < count; ++i, block = block.next()) {
        if (!paragraphs_[std::size_t(i)].measured)
            copier.add(block, i, rulesFor(block));
    }
    from = i;
    return batch;
}

void ParagraphLayout::measureSample(int first, int last) const
{
    // Paragraphs spread evenly over a big change, measured at once, so the
    // estimate of its height holds from the start.
    constexpr int kSample = 256;
    const int span = last - first + 1;
    if (span < 8 * kSample)
        return;
    finishBackground();
    auto batch = std::make_shared<Batch>();
    batch->generation = generation_;
    batch->threads = measurer().threads();
    Copier copier(*batch);
    for (int k = 0; k < kSample; ++k) {
        const int i = first + int(std::int64_t(k) * span / kSample) + span / (2 * kSample);
        const QTextBlock block = document()->findBlockByNumber(i);
        if (block.isValid() && !paragraphs_[std::size_t(i)].measured)
            copier.add(block, i, rulesFor(block));
    }
    if (batch->copies.empty())
        return;
    measurer().start(batch);
    measurer().wait();
    takeIn(*batch);
}

void ParagraphLayout::takeIn(Batch& batch) const
{
    if (batch.generation != generation_)
        return; // the document changed meanwhile: the copies are of other paragraphs
    for (Copy& c : batch.copies) {
        Paragraph& p = paragraphs_[std::size_t(c.index)];
        if (p.measured || std::any_of(batch.stale.begin(), batch.stale.end(), [&](const std::pair<int, int>& r) {
                return c.index >= r.first && c.index <= r.second;
            }))
            continue;
        p.height = c.height;
        p.lines = c.lines;
        p.boxes = std::move(c.boxes);
        p.signature = c.signature;
        p.measured = true;
    }
}

ParagraphLayout::Measurer& ParagraphLayout::measurer() const
{
    if (!measurer_) {
        // Enough threads to answer a jump through a long script at once; the
        // rest of a script is measured meanwhile on fewer (kBackgroundThreads).
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        measurer_ = std::make_unique<Measurer>(std::min(cores - 1, 6u));
    }
    return *measurer_;
}

void ParagraphLayout::finishBackground() const
{
    if (!background_)
        return;
    measurer().wait();
    takeIn(*background_);
    background_.reset();
}

void ParagraphLayout::measureAhead(int from, int count) const
{
    finishBackground();
    // Copies are made here while the previous part is measured elsewhere.
    constexpr int kPart = 1024;
    std::shared_ptr<Batch> running;
    const int n = int(paragraphs_.size());
    for (int left = count; left > 0 && from < n;) {
        std::shared_ptr<Batch> batch = copyOut(from, std::min(left, kPart));
        if (batch->copies.empty())
            break;
        left -= int(batch->copies.size());
        batch->threads = measurer().threads();
        if (running) {
            measurer().wait();
            takeIn(*running);
        }
        measurer().start(batch);
        running = std::move(batch);
    }
    if (running) {
        measurer().wait();
        takeIn(*running);
    }
    // What was measured sharpens the estimate of the rest.
    reportSize();
}

bool ParagraphLayout::measureInBackground()
{
    if (background_) {
        if (measurer().busy())
            return true; // its end starts the next step
        takeIn(*background_);
        background_.reset();
    }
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
    const QPointer<ParagraphLayout> self(this);
    measurer().start(batch, [self] {
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self && !self->idle_.isActive())
                    self->idle_.start(0, self.data());
            },
            Qt::QueuedConnection);
    });
    background_ = std::move(batch);
    return true;
}

ParagraphLayout::Paragraph ParagraphLayout::layOut(const QTextBlock& block) const
{
    // Its glyphs are kept: the lines' places are read after the layout, and
    // drawing needs them again.
    block.layout()->setCacheEnabled(true);
    ++layoutsSinceRelease_;
    Paragraph p = layLines(*block.layout(), rulesFor(block));
    const Paragraph m = margins(block);
    p.topMargin = m.topMargin;
    p.bottomMargin = m.bottomMargin;
    p.signature = signatureOf(block, block.text());
    p.laidOut = true;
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

void ParagraphLayout::documentChanged(int from, int, int added)
{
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
    if (old == 0 || frameChanged || oldLast < fb - 1 || oldLast >= old) {
        fb = 0;
        lb = n - 1;
        oldLast = old - 1;
        first = doc->begin();
    }

    // An edit of a few paragraphs is laid out at once, so what it moved is
    // known exactly; a load or a big paste waits until something asks.
    constexpr int kEager = 64;
    const bool eager = lb - fb + 1 <= kEager;
    std::vector<Paragraph> fresh;
    fresh.reserve(std::size_t(lb - fb + 1));
    for (QTextBlock b = first; b.isValid() && int(fresh.size()) < lb - fb + 1; b = b.next()) {
        fresh.push_back(eager ? layOut(b) : margins(b));
        if (!eager)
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
    else if (background_)
        background_->stale.push_back({fb, lb});

    tops_.resize(std::size_t(n) + 1);
    lineStarts_.resize(std::size_t(n) + 1);
    if (!eager)
        measureSample(fb, lb);
    // Totals before the first changed paragraph still hold; its own top takes its new margin.
    if (frameChanged)
        validTo_ = -1;
    else if (!sameHeights)
        validTo_ = std::min(validTo_, fb - 1);

    reportSize();
    constexpr double kFar = 1e9;
    if (eager) {
        // Lines with a fixed height can reach past their paragraph: a margin of a line or so.
        const double top = real(top64(fb)) - 64;
        const double bottom = sameHeights ? real(top64(lb + 1)) + 64 : kFar;
        emit update(QRectF(-kFar, top, 2 * kFar, bottom - top));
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
    // takes input and paints; each batch's end brings the next step.
    idle_.stop();
    measureInBackground();
    reportSize();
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

void ParagraphLayout::ensureTotals(int block, const std::function<bool(int)>& until) const
{
    const int n = int(paragraphs_.size());
    block = std::min(block, n);
    if (validTo_ < 0) {
        tops_[0] = topMargin_;
        lineStarts_[0] = 0;
        validTo_ = 0;
    }
    if (until && until(validTo_))
        return;
    QTextBlock pending; // the text block of paragraph i - 1, once one had to be laid out
    // With no known end, each batch measured ahead is twice the last: a
    // short way costs little, a long one few batches.
    int ahead = kMeasureAhead;
    for (int i = validTo_ + 1; i <= block; ++i) {
        Paragraph& prev = paragraphs_[std::size_t(i - 1)];
        if (!prev.measured && (until ? n : block) - (i - 1) >= kMeasureAhead) {
            measureAhead(i - 1, until ? ahead : std::min(kMeasureBatch, block - (i - 1)));
            ahead = std::min(2 * ahead, kMeasureBatch);
        }
        if (!prev.measured) {
            pending = pending.isValid() && pending.blockNumber() == i - 1 ? pending : document()->findBlockByNumber(i - 1);
            prev = layOut(pending);
        }
        if (pending.isValid())
            pending = pending.next();
        std::int64_t gap = 0;
        if (i < n)
            gap = std::max<std::int64_t>(paragraphs_[std::size_t(i)].topMargin, prev.bottomMargin);
        tops_[std::size_t(i)] = tops_[std::size_t(i - 1)] + prev.height + gap;
        lineStarts_[std::size_t(i)] = lineStarts_[std::size_t(i - 1)] + prev.lines;
        validTo_ = i;
        if (until && until(i))
            return;
    }
}

std::int64_t ParagraphLayout::top64(int block) const
{
    block = std::clamp(block, 0, int(paragraphs_.size()));
    ensureTotals(block);
    return tops_[std::size_t(block)];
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
        if (p.measured && (laid.height != p.height || laid.lines != p.lines))
            validTo_ = std::min(validTo_, b);
        p = laid;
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
    Paragraph& p = paragraphs_[std::size_t(block)];
    if (!p.measured) {
        // Laid out where it stands; what precedes it need not be known.
        const Paragraph laid = layOut(document()->findBlockByNumber(block));
        p = laid;
    }
    return p.boxes.view();
}

QPointF ParagraphLayout::origin(int block) const
{
    return QPointF(real(left_), real(top64(block)));
}

int ParagraphLayout::blockAt(std::int64_t y) const
{
    const int n = int(paragraphs_.size());
    ensureTotals(n, [&](int i) { return tops_[std::size_t(i)] > y; });
    const auto end = tops_.begin() + std::min(validTo_, n - 1) + 1;
    return int(std::upper_bound(tops_.begin(), end, y) - tops_.begin()) - 1;
}

int ParagraphLayout::blockAtY(double y) const
{
    return paragraphs_.empty() ? 0 : std::max(0, blockAt(fixed(y)));
}

int ParagraphLayout::lineCount() const
{
    const int n = int(paragraphs_.size());
    ensureTotals(n);
    return lineStarts_[std::size_t(n)];
}

int ParagraphLayout::linesBefore(int block) const
{
    block = std::clamp(block, 0, int(paragraphs_.size()));
    ensureTotals(block);
    return lineStarts_[std::size_t(block)];
}

bool ParagraphLayout::hasLine(int line) const
{
    if (line < 0 || paragraphs_.empty())
        return false;
    ensureTotals(int(paragraphs_.size()), [&](int i) { return lineStarts_[std::size_t(i)] > line; });
    return lineStarts_[std::size_t(validTo_)] > line;
}

int ParagraphLayout::blockOfLine(int line) const
{
    const int n = int(paragraphs_.size());
    if (n == 0)
        return 0;
    ensureTotals(n, [&](int i) { return lineStarts_[std::size_t(i)] > line; });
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
    // Measured so far, and the rest by their guesses, scaled as the guesses
    // of the measured paragraphs compare with their heights.
    const int done = std::max(validTo_, 0);
    double beyond = 0;               // measured paragraphs past the totals
    double guessed = 0, heights = 0; // measured paragraphs that have a guess
    double rest = 0;                 // the guesses of the paragraphs not measured
    for (int i = 0; i < count; ++i) {
        const Paragraph& p = paragraphs_[std::size_t(i)];
        if (!p.measured) {
            rest += p.guess;
            continue;
        }
        if (i >= done)
            beyond += real(p.height);
        if (p.guess > 0) {
            guessed += p.guess;
            heights += real(p.height);
        }
    }
    const double scale = guessed > 0 ? heights / guessed : 1.0;
    const double top = real(std::max<std::int64_t>(topMargin_, done > 0 ? tops_[std::size_t(done)] : topMargin_));
    return QSizeF(width_, top + beyond + scale * rest + real(bottomMargin_));
}

double ParagraphLayout::guessOf(const QTextBlock& block) const
{
    // Its text set at half an em a character in the size of each stretch,
    // over lines as high as its largest size.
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
    return std::max(1.0, std::ceil(length / width)) * high;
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
    const QTextLayout* tl = placed(block);
    return QRectF(tl->position(), tl->boundingRect().size());
}

int ParagraphLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    if (paragraphs_.empty())
        return -1;
    const QPointF p(real(fixed(point.x())), real(fixed(point.y())));
    enum Hit { Before, After, Inside, Exact };

    // What one paragraph says of the point, as Qt's layout decides it.
    auto test = [&](const QTextBlock& block, int& position) {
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
    const int b = std::max(0, blockAt(fixed(p.y())));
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

void ParagraphLayout::draw(QPainter* painter, const PaintContext& context)
{
    if (paragraphs_.empty())
        return;
    // The frame's clip; below, only once the text is laid out to its end.
    const QSizeF size = documentSize();
    const QRectF frameClip(real(left_), 0, real(right_ - left_), complete() ? size.height() : 2e9);
    const QRectF clip = context.clip.isValid() ? context.clip & frameClip : frameClip;
    const int n = int(paragraphs_.size());
    // One paragraph of slack each way: fixed line heights can draw past a paragraph's bounds.
    int b = context.clip.isValid() ? std::max(0, blockAt(fixed(context.clip.top())) - 1) : 0;
    const std::int64_t end = context.clip.isValid() ? fixed(context.clip.bottom()) : std::numeric_limits<std::int64_t>::max();

    const QPen oldPen = painter->pen();
    const QColor text = context.palette.color(QPalette::Text);
    QList<QTextLayout::FormatRange> selections;
    for (QTextBlock block = document()->findBlockByNumber(b); block.isValid() && b < n; block = block.next(), ++b) {
        if (b > 0 && top64(b - 1) > end)
            break;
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
