/*
 * Keeps rich text in a QTextDocument with one stored cursor, and serves the editing, format, find,
 * display-line and printing queries of a text box. Every editing method opens an EditScope, moves
 * or edits a copy of cursor_ and stores it back; contentsChange marks a pending change, and notify
 * turns pending changes and selection moves into the changed and selectionChanged signals.
 * Display-line queries go to the ParagraphLayout through lines(), and return neutral values when
 * the document was built with another layout. Printing copies a range into a separate document,
 * lays that out with Qt's own layout, and draws it on a Surface or a painter.
 */
#include "platform/richedit/richtext.h"

#include "platform/richedit/file_text.h"
#include "platform/richedit/paragraph_layout.h"

#include "platform/rtf/plaintext.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/surface/surface.h"
#include "platform/system/clipboard.h"

#include <QFile>
#include <QFileInfo>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace platform {

namespace {

// Never lays anything out: a hidden box may hold a script so magnified that
// Qt's layout would hang on it, and such a box only ever prints single lines.
class NullLayout final : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    // No character lies under any point.
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    // An empty size: the document reads as zero high and zero wide.
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    // Qt calls this on every content change; doing nothing here keeps every edit free of layout
    // work.
    void documentChanged(int, int, int) override {}
};

// 1440 twips an inch at 96 pixels an inch; setSelLineSpacingAtLeast turns 300 twips into 20 pixels
// with it.
constexpr double kTwipsPerPixel = 15.0;
// Set as the document margin; lineWidth takes the root frame's margins off the layout width.
constexpr double kDocumentMargin = 1.0;
constexpr double kTabStop = 48.0; // half an inch
// The finite page height that setViewWidth gives a DisplayLines document.
constexpr double kPageHeight = 8000000.0;

// Applied to each default font given to the document, both in the constructor and in
// setDefaultFont.
QFont layoutFont(QFont f)
{
    // Line breaks must not depend on the machine's font configuration, and
    // printed lines are mirrored, so no sub-pixel antialiasing.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    return f;
}

QString normalizeBreaks(QString s)
{
    // Pairs go first, so "a\r\nb" gives one break ("a\nb"); the lone-'\r' pass alone would give
    // "a\n\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

int toPixels(double v)
{
    // Rounds halves up: 2.5 gives 3 and -2.5 gives -2.
    return int(std::floor(v + 0.5));
}

Alignment alignmentOf(Qt::Alignment a)
{
    // Only the horizontal bits count. Centre is tested first; justified, left and leading all read
    // as Left.
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        return Alignment::Center;
    if ((a & Qt::AlignRight) || (a & Qt::AlignTrailing))
        return Alignment::Right;
    return Alignment::Left;
}

} // namespace

RichText::RichText(Layout layout, QObject* parent) : QObject(parent), doc_(new QTextDocument(this)), layout_(layout)
{
    // A box without layout gets NullLayout; each other layout kind gets the ParagraphLayout that
    // lines() later casts back to.
    if (layout_ == Layout::None)
        doc_->setDocumentLayout(new NullLayout(doc_));
    else
        doc_->setDocumentLayout(new ParagraphLayout(doc_));
    // Undo is off, so edits keep no history in Qt's undo stack.
    doc_->setUndoRedoEnabled(false);
    doc_->setDocumentMargin(kDocumentMargin);
    QTextOption option = doc_->defaultTextOption();
    option.setTabStopDistance(kTabStop);
    doc_->setDefaultTextOption(option);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(12);
    doc_->setDefaultFont(layoutFont(f));
    // The cursor is made only after the document is set up. It is the one copy that every method
    // reads through cursor() and replaces through setCursor.
    cursor_ = QTextCursor(doc_);
    // Width 0 until a view gives one: layoutWidth and lineWidth report -1 meanwhile.
    setViewWidth(0);
    // contentsChange only marks a pending change. contentsChanged runs notify only outside an edit
    // scope, so a change made on the document directly is announced at once.
    connect(doc_, &QTextDocument::contentsChange, this, &RichText::onContentsChange);
    connect(doc_, &QTextDocument::contentsChanged, this, [this] {
        if (!insideEdit())
            notify();
    });
}

RichText::~RichText() = default;

QTextCursor RichText::cursor() const
{
    return cursor_;
}

void RichText::setCursor(const QTextCursor& c)
{
    cursor_ = c;
}

void RichText::notify()
{
    // While text exists the caret's format is remembered as the typing format.
    if (length() > 0) {
        typingFormat_ = cursor().charFormat();
        emptiedByEdit_ = false;
    } else if (emptiedByEdit_) {
        QTextCursor c(doc_);
        if (c.blockCharFormat() != typingFormat_) {
            ++editDepth_; // one notification for the edit and this
            c.setBlockCharFormat(typingFormat_);
            --editDepth_;
        }
        emptiedByEdit_ = false;
    }
    // The selection is compared as (start, length): moving the caret from 3 to 5 signals, and
    // re-selecting the same range does not.
    const std::pair<int, int> sel{selStart(), selLength()};
    if (sel != lastSel_) {
        lastSel_ = sel;
        emit selectionChanged();
    }
    // changed fires once per batch of content changes, however many contentsChange calls came
    // before it.
    if (pendingChange_) {
        pendingChange_ = false;
        emit changed();
    }
}

void RichText::onContentsChange(int, int removed, int)
{
    pendingChange_ = true;
    // Only a removal that leaves nothing counts: deleting all of "abc" sets it, while a reload
    // that starts empty does not.
    if (removed > 0 && length() == 0)
        emptiedByEdit_ = true;
}

// --- content ---------------------------------------------------------------

QString RichText::text() const
{
    // Raw text keeps Qt's paragraph (U+2029) and line (U+2028) separators; both come out as '\n'.
    QString s = doc_->toRawText();
    for (QChar& c : s) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return s;
}

int RichText::length() const
{
    // characterCount includes the final paragraph mark, so an empty document has length 0.
    return doc_->characterCount() - 1;
}

void RichText::setText(const QString& text)
{
    setPlainText(normalizeBreaks(text), {});
}

void RichText::clear()
{
    // Text taken out of Qt's document leaves its storage behind (a staging
    // box would keep a whole script's worth after every load); a document
    // emptied anew gives it back.
    readWhole([this] {
        // Runs through readWhole, so the caret returns to 0 and the emptied flag is cleared as
        // after any load.
        doc_->clear();
        return true;
    });
}

bool RichText::setPlainText(const QString& text, const rtf::ReadProgress& progress)
{
    return readWhole([&] { return rtf::readPlainText(text, *doc_, progress); });
}

QByteArray RichText::textRtf() const
{
    // 0 to -1: the whole document.
    return rtf::writeRtf(*doc_, 0, -1);
}

template <class Read>
bool RichText::readWhole(Read read)
{
    // The caret and both flags are saved first, so a failed read can put them back.
    EditScope scope(*this);
    const QTextCursor before = cursor();
    const int anchor = before.anchor(), position = before.position();
    const bool changeWasPending = pendingChange_, emptiedBefore = emptiedByEdit_;
    if (!read()) {
        // Put back as it was: nothing changed, so nothing is announced.
        QTextCursor c = cursor();
        // Clamped: the document may now be shorter than the saved positions.
        moveCursor(c, clampPos(anchor), clampPos(position));
        setCursor(c);
        // The pending change and emptied flags go back to their old values, so nothing is
        // announced.
        pendingChange_ = changeWasPending;
        emptiedByEdit_ = emptiedBefore;
        return false;
    }
    QTextCursor c = cursor();
    // A successful read puts the caret at the start of the new content.
    moveCursor(c, 0, 0);
    setCursor(c);
    // Cleared, so that notify does not press the old typing format onto the freshly read content.
    emptiedByEdit_ = false;
    return true;
}

bool RichText::setTextRtf(const QByteArray& rtf, const rtf::ReadProgress& progress)
{
    // Bytes that are not RTF still load, as decoded plain text, but the result is false. It
    // reports whether RTF was read, not whether anything loaded.
    if (!rtf::isRtf(rtf)) {
        setPlainText(rtf::decodePlainText(rtf), progress);
        return false;
    }
    return readWhole([&] { return rtf::readRtf(rtf, *doc_, progress).ok; });
}

QByteArray RichText::selRtf() const
{
    const QTextCursor c = cursor();
    return rtf::writeRtf(*doc_, c.selectionStart(), c.selectionEnd());
}

bool RichText::replaceSelectionRtf(const QByteArray& rtf, const rtf::ReadProgress& progress)
{
    // As in setTextRtf, plain text still replaces the selection but the result is false.
    if (!rtf::isRtf(rtf)) {
        replaceSelection(rtf::decodePlainText(rtf));
        return false;
    }
    EditScope scope(*this);
    QTextCursor c = cursor();
    // insertRtf moves the copy; the caret ends wherever it left that copy.
    rtf::insertRtf(rtf, c, progress);
    setCursor(c);
    return true;
}

void RichText::copy(Clipboard& clipboard) const
{
    // With an empty selection the clipboard is left as it was.
    if (selLength() == 0)
        return;
    // The clipboard gets both the selection's RTF and its plain text.
    clipboard.setRichText(selRtf(), selText());
}

void RichText::cut(Clipboard& clipboard)
{
    // An empty selection does nothing, so the clipboard keeps what it held.
    if (selLength() == 0)
        return;
    copy(clipboard);
    replaceSelection(QString());
}

void RichText::paste(Clipboard& clipboard)
{
    // RTF goes first, and only when the bytes really are RTF; otherwise plain text; with neither,
    // nothing changes.
    if (const std::optional<QByteArray> rtf = clipboard.rtf(); rtf && rtf::isRtf(*rtf)) {
        replaceSelectionRtf(*rtf);
        return;
    }
    if (const std::optional<QString> text = clipboard.text())
        replaceSelection(*text);
}

bool RichText::loadFile(const QString& path, FileType type, const rtf::ReadProgress& progress)
{
    // A FIFO's open() waits for a writer and a device may never end: only regular files are read.
    if (!QFileInfo(path).isFile())
        return false;
    QFile f(path);
    // Files over kMaxScriptFileBytes are refused before any read.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxScriptFileBytes)
        return false;
    // Reading and decoding are the first quarter of the progress, building
    // the document the rest; either may stop the load.
    const auto part = [&progress](double from, double to) -> rtf::ReadProgress {
        if (!progress)
            return {};
        // Maps the callback's share of one stage onto a 1,000,000 scale. For example, 50 of 200
        // bytes in part(0, 0.25) gives 0.0625, which is reported as 62,500 of 1,000,000. A total
        // of 0 counts as done.
        return [&progress, from, to](qint64 done, qint64 total) {
            constexpr qint64 kScale = 1'000'000;
            const double share = total > 0 ? std::min(1.0, double(done) / double(total)) : 1.0;
            return progress(qint64((from + (to - from) * share) * kScale), kScale);
        };
    };
    if (type == FileType::Rtf) {
        const auto bytes = readFileBytes(f, part(0, 0.25));
        // A file of the RTF type whose bytes are not RTF fails without touching the document.
        if (!bytes || !rtf::isRtf(*bytes))
            return false;
        // The file is closed before the document is built, so it stays open only while it is read.
        f.close();
        return setTextRtf(*bytes, part(0.25, 1));
    }
    std::optional<QString> text = readPlainTextFile(f, part(0, 0.25));
    if (!text)
        return false;
    f.close();
    return setPlainText(*text, part(0.25, 1));
}

FileWriteResult RichText::saveFile(const QString& path, FileType type) const
{
    // RTF files get the whole document's RTF; others get its text, with breaks as '\n', encoded as
    // plain text.
    return writeFileSafely(path, type == FileType::Rtf ? textRtf() : rtf::encodePlainText(text()));
}

int RichText::clampPos(int pos) const
{
    // Positions run from 0 to length(), so the caret can sit after the last character.
    return std::clamp(pos, 0, length());
}

// --- selection ---------------------------------------------------------------

int RichText::selStart() const
{
    return cursor().selectionStart();
}

int RichText::selLength() const
{
    const QTextCursor c = cursor();
    return c.selectionEnd() - c.selectionStart();
}

void RichText::setSelStart(int pos)
{
    EditScope scope(*this);
    QTextCursor c = cursor();
    // Anchor and position both go to pos, which collapses any selection.
    moveCursor(c, clampPos(pos), clampPos(pos));
    setCursor(c);
}

void RichText::setSelLength(int length)
{
    // The start stays; select clamps the end, and a negative length gives 0.
    select(selStart(), length);
}

void RichText::select(int start, int length)
{
    EditScope scope(*this);
    QTextCursor c = cursor();
    // With 100 characters, select(95, 10) gives 95..100. The anchor sits at the start and the
    // caret at the end.
    start = clampPos(start);
    moveCursor(c, start, clampPos(start + std::max(0, length)));
    setCursor(c);
}

void RichText::moveCursor(QTextCursor& c, int anchor, int position) const
{
    // Inside an edit block Qt leaves the cursor's x for a vertical move to
    // be found when one comes, rather than laying out the whole text of its
    // paragraph for it now: a second in a paragraph of megabytes. The scope
    // this runs in says what changed, so the block's end announces nothing.
    Q_ASSERT(insideEdit());
    // A cursor of its own opens the edit block, so only c's positions change.
    QTextCursor block(doc_);
    block.beginEditBlock();
    // Anchor first, then position with KeepAnchor, so the selection runs in the direction the
    // caller gave.
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    block.endEditBlock();
}

QString RichText::selText() const
{
    const QTextCursor c = cursor();
    // selectedText marks paragraph breaks with U+2029; they come out as '\n'.
    QString s = c.selectedText();
    for (QChar& ch : s) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            ch = QLatin1Char('\n');
    }
    return s;
}

// Picks the format that new text takes when it replaces the cursor's selection.
QTextCharFormat RichText::replacementFormat(const QTextCursor& c) const
{
    const int start = c.selectionStart();
    const QTextBlock b = doc_->findBlock(start);
    // A cursor just after a character reports that character's format. Probing at start + 1
    // therefore gives the first selected character: replacing "bc" in "abc" with b bold gives
    // bold.
    if (c.hasSelection() && start < b.position() + b.length() - 1) {
        QTextCursor probe(doc_);
        probe.setPosition(start + 1);
        return probe.charFormat();
    }
    // A selection that starts at its paragraph's break takes the format before it; with no
    // selection the caret's own format is used.
    QTextCursor probe = c;
    probe.setPosition(start);
    return c.hasSelection() ? probe.charFormat() : c.charFormat();
}

void RichText::replaceSelection(const QString& text)
{
    EditScope scope(*this);
    QTextCursor c = cursor();
    // Found before the removal, because removing the selected text takes away the characters it is
    // read from.
    const QTextCharFormat fmt = replacementFormat(c);
    // One edit block, so the removal and the insertion reach the layout as one change.
    c.beginEditBlock();
    c.removeSelectedText();
    c.insertText(normalizeBreaks(text), fmt);
    c.endEditBlock();
    setCursor(c);
}

void RichText::breakParagraph()
{
    EditScope scope(*this);
    QTextCursor c = cursor();
    QTextCharFormat mark = replacementFormat(c);
    c.beginEditBlock();
    c.removeSelectedText();
    // Inside a paragraph, the new paragraph's mark takes the format of the character after the
    // caret. At the end it keeps the replacement format.
    if (!c.atBlockEnd()) {
        QTextCursor next = c;
        next.movePosition(QTextCursor::NextCharacter);
        mark = next.charFormat();
    }
    // Not the text control's own break, which on an empty paragraph with a
    // format of its own takes that format away instead of adding a paragraph.
    c.insertBlock(c.blockFormat(), mark);
    c.endEditBlock();
    setCursor(c);
}

int RichText::replaceAll(const QString& what, const QString& with)
{
    // The document's search looks inside one paragraph at a time: a text
    // that holds a paragraph break never matches.
    if (what.isEmpty() || what.contains(QLatin1Char('\n')) || what.contains(QChar::ParagraphSeparator))
        return 0;
    // The matches of one pass over the text, as the document's own search
    // finds them one after another (a non-breaking space matches a blank);
    // a replacement is never searched again, so each search goes on where
    // the last match ended.
    QString raw = doc_->toRawText();
    // Positions in the raw text are document positions, one character for each paragraph break.
    raw.replace(QChar::Nbsp, QLatin1Char(' '));
    std::vector<int> at;
    // Case-insensitive, and the search goes on after each match, so matches never overlap: "aa" in
    // "aaaa" is found at 0 and 2.
    for (qsizetype i = raw.indexOf(what, 0, Qt::CaseInsensitive); i >= 0;
         i = raw.indexOf(what, i + what.size(), Qt::CaseInsensitive))
        at.push_back(int(i));
    if (at.empty())
        return 0;
    // The copy is let go before editing; only the positions are needed.
    raw.clear();
    EditScope scope(*this);
    const QString text = normalizeBreaks(with);
    // Last match first: the positions before it stay as they are. One edit
    // block: the layout hears of the whole change once, at its end.
    QTextCursor c(doc_);
    c.beginEditBlock();
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
        c.setPosition(*it);
        c.setPosition(*it + int(what.size()), QTextCursor::KeepAnchor);
        // Each match takes the format of its own first character.
        const QTextCharFormat fmt = replacementFormat(c);
        c.removeSelectedText();
        c.insertText(text, fmt);
    }
    c.endEditBlock();
    // The caret ends after the last inserted text.
    const int count = int(at.size());
    QTextCursor caret = cursor();
    // With matches at 2 and 10, what 3 long and with 5 long, each earlier match adds 2. The last
    // one then ends at 10 + 2 + 5 = 17.
    const int end = at.back() + (count - 1) * int(text.size() - what.size()) + int(text.size());
    moveCursor(caret, end, end);
    setCursor(caret);
    return count;
}

bool RichText::replaceCharacter(QChar what, QChar with, const rtf::ReadProgress& progress)
{
    EditScope scope(*this);
    const QTextCursor before = cursor();
    const int anchor = before.anchor(), position = before.position();
    // The gate gets the document's length as its total, and each paragraph reports what is left of
    // it.
    rtf::ProgressGate gate(progress, length());
    // A run of text in one format goes in again whole, in that format: one
    // edit a run rather than one a character, and no more runs than before.
    struct Run {
        int start;
        QString text;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    QTextCursor c(doc_);
    c.beginEditBlock();
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        // Stops only between paragraphs: those already done stay replaced, and the result is
        // false.
        if (!gate.keepGoing(length() - b.position()))
            break;
        runs.clear();
        // Runs are gathered before any edit, because editing the paragraph would change the
        // fragments being walked.
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (QString text = f.text(); text.contains(what))
                runs.push_back({f.position(), std::move(text), f.charFormat()});
        }
        // The same length in place of the same length: the positions stay.
        for (Run& r : runs) {
            c.setPosition(r.start);
            c.setPosition(r.start + int(r.text.size()), QTextCursor::KeepAnchor);
            c.insertText(r.text.replace(what, with), r.format);
        }
    }
    c.endEditBlock();
    QTextCursor after = cursor();
    // Each run keeps its length, so the old anchor and caret still name the same characters.
    moveCursor(after, anchor, position);
    setCursor(after);
    return !gate.stopped();
}

// --- paragraphs ----------------------------------------------------------------

int RichText::paragraphCount() const
{
    return doc_->blockCount();
}

namespace {

// A paragraph's text, its own formats and its stretches' formats, by number.
std::uint64_t signatureOf(const QTextBlock& b, QStringView text)
{
    // Format numbers are indices into this document's format list, so signatures compare only
    // within one document.
    std::uint64_t h = qHash(text, 0x1CE5);
    auto mix = [&h](std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::uint64_t(b.blockFormatIndex()));
    mix(std::uint64_t(b.charFormatIndex()));
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        mix(std::uint64_t(f.charFormatIndex()));
        mix(std::uint64_t(f.length()));
    }
    // The low bit is forced on, so a signature is never 0.
    return h | 1;
}

} // namespace

std::vector<std::uint64_t> RichText::paragraphSignatures(int first, int count) const
{
    std::vector<std::uint64_t> out;
    if (count <= 0)
        return out;
    // A negative first starts from paragraph 0; fewer than count come back when the document ends
    // sooner.
    out.reserve(std::size_t(std::min(count, doc_->blockCount())));
    // Many paragraphs read their text from one copy of the whole.
    constexpr int kMany = 256;
    const QString raw = count >= kMany ? doc_->toRawText() : QString();
    for (QTextBlock b = doc_->findBlockByNumber(std::max(0, first)); b.isValid() && int(out.size()) < count; b = b.next()) {
        // The view leaves out the paragraph's break: length - 1 characters.
        if (count >= kMany)
            out.push_back(signatureOf(b, QStringView(raw).mid(b.position(), b.length() - 1)));
        else
            out.push_back(signatureOf(b, b.text()));
    }
    return out;
}

qsizetype RichText::formatCount() const
{
    return doc_->allFormats().size();
}

std::vector<RichText::ParagraphCopy> RichText::paragraphs(int first, int count) const
{
    std::vector<ParagraphCopy> out;
    if (count <= 0)
        return out;
    out.reserve(std::size_t(std::min(count, doc_->blockCount())));
    // Paragraphs in one format, by their format numbers (paragraph, mark, text).
    std::map<std::array<int, 3>, std::shared_ptr<const ParagraphFormats>> alike;
    for (QTextBlock b = doc_->findBlockByNumber(std::max(0, first)); b.isValid() && int(out.size()) < count; b = b.next()) {
        ParagraphCopy p;
        p.text = b.text();
        p.signature = signatureOf(b, p.text);
        // The key is the paragraph format, the mark format and its one stretch's format; -1 marks
        // a paragraph with no text.
        std::array<int, 3> key{b.blockFormatIndex(), b.charFormatIndex(), -1};
        int fragments = 0;
        // Counting stops at two: only paragraphs of at most one stretch share formats.
        for (auto it = b.begin(); !it.atEnd() && fragments < 2; ++it, ++fragments)
            key[2] = it.fragment().charFormatIndex();
        if (fragments < 2) {
            if (const auto found = alike.find(key); found != alike.end()) {
                p.formats = found->second;
                out.push_back(std::move(p));
                continue;
            }
        }
        auto formats = std::make_shared<ParagraphFormats>();
        formats->format = b.blockFormat();
        formats->markFormat = b.charFormat();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Stretches in one format count as one, however the document split them.
            if (!formats->runs.empty() && formats->runs.back().format == f.charFormat())
                formats->runs.back().length += f.length();
            else
                formats->runs.push_back({f.length(), f.charFormat()});
        }
        if (!formats->runs.empty())
            formats->runs.back().length = 0; // to the end
        p.formats = formats;
        if (fragments < 2)
            alike.emplace(key, std::move(formats));
        out.push_back(std::move(p));
    }
    return out;
}

void RichText::replaceParagraphs(int first, int count, const std::vector<ParagraphCopy>& with)
{
    // Out-of-range or empty requests change nothing.
    if (count < 1 || with.empty() || first < 0 || first + count > doc_->blockCount())
        return;
    EditScope scope(*this);
    QTextCursor c(doc_);
    c.beginEditBlock();
    auto replace = [&](int from, int n, auto begin, auto end) {
        // Works by paragraph numbers, so a stretch earlier in the loop that swapped n paragraphs
        // for n leaves later numbers valid.
        const QTextBlock a = doc_->findBlockByNumber(from);
        const QTextBlock b = n == 1 ? a : doc_->findBlockByNumber(from + n - 1);
        // The text up to the last paragraph's mark: that mark carries on the
        // format of the paragraph after it.
        c.setPosition(a.position());
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        for (auto it = begin; it != end; ++it) {
            const ParagraphCopy& p = *it;
            static const ParagraphFormats plain;
            const ParagraphFormats& f = p.formats ? *p.formats : plain;
            // The first copy reuses the paragraph that is left: its format and mark are set in
            // place, not added.
            if (it == begin) {
                c.setBlockFormat(f.format);
                c.setBlockCharFormat(f.markFormat);
            } else {
                c.insertBlock(f.format, f.markFormat);
            }
            int at = 0;
            for (std::size_t k = 0; k < f.runs.size(); ++k) {
                const Run& r = f.runs[k];
                // Each run but the last gives its stored length; the last takes what remains of
                // the text.
                const int length = k + 1 < f.runs.size() ? r.length : int(p.text.size()) - at;
                c.insertText(p.text.mid(at, length), r.format);
                at += length;
            }
        }
    };
    if (count == int(with.size())) {
        // Read before any edit. With equal counts, only the stretches whose paragraphs differ from
        // their copies are rewritten, a whole run of differing ones at a time.
        const std::vector<ParagraphCopy> there = paragraphs(first, count);
        for (int i = 0; i < count;) {
            if (there[std::size_t(i)] == with[std::size_t(i)]) {
                ++i;
                continue;
            }
            int j = i + 1;
            // j stops at the next paragraph that already matches, or at the end.
            while (j < count && !(there[std::size_t(j)] == with[std::size_t(j)]))
                ++j;
            replace(first + i, j - i, with.begin() + i, with.begin() + j);
            i = j;
        }
    } else {
        // With a different count, the whole range is rewritten at once.
        replace(first, count, with.begin(), with.end());
    }
    c.endEditBlock();
}

// --- character formats --------------------------------------------------------

template <class Read>
auto RichText::readCharFormats(Read read) const -> std::optional<decltype(read(std::declval<const QTextCharFormat&>()))>
{
    using T = decltype(read(std::declval<const QTextCharFormat&>()));
    const QTextCursor c = cursor();
    if (!c.hasSelection())
        return read(c.charFormat());
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    std::optional<T> value;
    for (QTextBlock b = doc_->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Only fragments that overlap [start, end) count.
            if (f.position() + f.length() <= start || f.position() >= end)
                continue;
            T v = read(f.charFormat());
            if (!value)
                value = std::move(v);
            else if (!(*value == v))
                return std::nullopt;
        }
    }
    if (!value) { // only paragraph breaks: a break has the format of the text before it
        QTextCursor probe(doc_);
        probe.setPosition(start);
        // With only breaks selected, the format is read at the selection's start.
        return read(probe.charFormat());
    }
    return value;
}

std::optional<bool> RichText::selBold() const
{
    // DemiBold (600) or heavier reads as bold.
    return readCharFormats([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; });
}

std::optional<bool> RichText::selItalic() const
{
    return readCharFormats([](const QTextCharFormat& f) { return f.fontItalic(); });
}

std::optional<bool> RichText::selUnderline() const
{
    return readCharFormats([](const QTextCharFormat& f) { return f.fontUnderline(); });
}

std::optional<bool> RichText::selStrikeThru() const
{
    return readCharFormats([](const QTextCharFormat& f) { return f.fontStrikeOut(); });
}

std::optional<Color> RichText::selColor() const
{
    const Color automatic = defaultColor_;
    return readCharFormats([automatic](const QTextCharFormat& f) {
        const QBrush b = f.foreground();
        // No foreground brush means the text is drawn in the box's default colour.
        return b.style() != Qt::NoBrush ? Color::fromQColor(b.color()) : automatic;
    });
}

std::optional<Color> RichText::selBackColor() const
{
    return readCharFormats([](const QTextCharFormat& f) {
        const QBrush b = f.background();
        // No background brush reads as Color(0).
        return b.style() != Qt::NoBrush ? Color::fromQColor(b.color()) : Color(0);
    });
}

std::optional<QString> RichText::selFontName() const
{
    const QString fallback = defaultFontName();
    return readCharFormats([&fallback](const QTextCharFormat& f) {
        // The family list comes first, then a single family property, then the document's default
        // font.
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty())
            return families.first();
        if (f.hasProperty(QTextFormat::FontFamily))
            return f.stringProperty(QTextFormat::FontFamily);
        return fallback;
    });
}

std::optional<double> RichText::selFontSize() const
{
    const double fallback = defaultFontSize();
    return readCharFormats([fallback](const QTextCharFormat& f) {
        if (f.hasProperty(QTextFormat::FontPointSize))
            return f.fontPointSize();
        if (f.hasProperty(QTextFormat::FontPixelSize))
            return f.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
        return fallback;
    });
}

void RichText::mergeSelCharFormat(const QTextCharFormat& f)
{
    EditScope scope(*this);
    QTextCursor c = cursor();
    // With a selection, the properties go onto every selected stretch; without one, onto the
    // format the caret types with.
    c.mergeCharFormat(f);
    setCursor(c);
}

void RichText::setSelBold(bool on)
{
    QTextCharFormat f;
    // Off sets Normal weight, which selBold then reads as not bold.
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeSelCharFormat(f);
}

void RichText::setSelItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeSelCharFormat(f);
}

void RichText::setSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeSelCharFormat(f);
}

void RichText::setSelStrikeThru(bool on)
{
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeSelCharFormat(f);
}

void RichText::setSelColor(Color color)
{
    QTextCharFormat f;
    f.setForeground(color.toQColor());
    mergeSelCharFormat(f);
}

void RichText::setSelBackColor(Color color)
{
    QTextCharFormat f;
    f.setBackground(color.toQColor());
    mergeSelCharFormat(f);
}

void RichText::setSelFontName(const QString& name)
{
    // An empty name leaves the formats alone.
    if (name.isEmpty())
        return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    mergeSelCharFormat(f);
}

bool RichText::setSelFontSize(double points)
{
    // Written as !(points > 0), so NaN is rejected along with zero and negatives.
    if (!(points > 0))
        return false;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeSelCharFormat(f);
    return true;
}

// --- paragraph formats -----------------------------------------------------------

std::optional<Alignment> RichText::selAlignment() const
{
    const QTextCursor c = cursor();
    // Every paragraph from the selection's first to its last counts, including both ends; a caret
    // reads its own paragraph.
    const QTextBlock last = doc_->findBlock(c.selectionEnd());
    std::optional<Alignment> value;
    for (QTextBlock b = doc_->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        const Alignment a = alignmentOf(b.blockFormat().alignment());
        if (!value)
            value = a;
        else if (*value != a)
            return std::nullopt;
        if (b == last)
            break;
    }
    return value;
}

void RichText::setSelAlignment(Alignment a)
{
    EditScope scope(*this);
    QTextBlockFormat f;
    switch (a) {
    case Alignment::Left: f.setAlignment(Qt::AlignLeft); break;
    case Alignment::Right: f.setAlignment(Qt::AlignRight); break;
    case Alignment::Center: f.setAlignment(Qt::AlignHCenter); break;
    }
    QTextCursor c = cursor();
    // Merged, so only alignment changes in each paragraph the selection touches.
    c.mergeBlockFormat(f);
    setCursor(c);
}

void RichText::setSelLineSpacingAtLeast(int twips)
{
    EditScope scope(*this);
    QTextBlockFormat f;
    // 300 twips gives a minimum line height of 20 pixels; 0 or below goes back to single spacing.
    if (twips > 0)
        f.setLineHeight(twips / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else
        f.setLineHeight(0, QTextBlockFormat::SingleHeight);
    QTextCursor c = cursor();
    c.mergeBlockFormat(f);
    setCursor(c);
}

// --- box properties ------------------------------------------------------------------

void RichText::setBackColor(Color c)
{
    // Only a real change is signalled.
    if (c == backColor_)
        return;
    backColor_ = c;
    emit backColorChanged();
}

QString RichText::defaultFontName() const
{
    return doc_->defaultFont().family();
}

double RichText::defaultFontSize() const
{
    return doc_->defaultFont().pointSizeF();
}

void RichText::setDefaultFont(const QString& name, double points)
{
    QFont f = doc_->defaultFont();
    // An empty name or a size of 0 or less keeps that part of the current default.
    if (!name.isEmpty())
        f.setFamilies(QStringList{name});
    if (points > 0)
        f.setPointSizeF(points);
    doc_->setDefaultFont(layoutFont(f));
}

void RichText::setDefaultColor(Color c)
{
    if (c == defaultColor_)
        return;
    defaultColor_ = c;
    emit defaultColorChanged();
}

double RichText::tabStopDistance() const
{
    return doc_->defaultTextOption().tabStopDistance();
}

void RichText::setTabStopDistance(double pixels)
{
    QTextOption option = doc_->defaultTextOption();
    // A distance that is not positive, or that is already set, changes nothing.
    if (!(pixels > 0) || option.tabStopDistance() == pixels)
        return;
    option.setTabStopDistance(pixels);
    doc_->setDefaultTextOption(option);
}

int RichText::find(const QString& what, int start)
{
    // A start past the end finds nothing; a negative start searches from 0.
    if (what.isEmpty() || start > length())
        return -1;
    const QTextCursor found = doc_->find(what, std::max(0, start));
    if (found.isNull())
        return -1;
    // A match becomes the selection; its start is returned.
    select(found.selectionStart(), found.selectionEnd() - found.selectionStart());
    return found.selectionStart();
}

// --- zoom and width ------------------------------------------------------------------------

bool RichText::setZoom(int numerator, int denominator)
{
    double z = 1.0;
    // 0/0 means zoom 1.
    if (numerator != 0 || denominator != 0) {
        if (numerator <= 0 || denominator <= 0)
            return false;
        z = double(numerator) / denominator;
        // Both limits are excluded: 1/64 and 64/1 are rejected, while 63/1 is accepted.
        if (!(z > 1.0 / 64 && z < 64))
            return false;
    }
    if (z != zoom_) {
        zoom_ = z;
        // The layout width is the view width divided by the zoom, so it is worked out again.
        setViewWidth(viewWidth_);
        emit zoomChanged();
    }
    return true;
}

double RichText::layoutWidth() const
{
    // 800 view pixels at zoom 2 give 400 units; no width gives -1.
    return viewWidth_ > 0 ? viewWidth_ / zoom_ : -1.0;
}

double RichText::lineWidth() const
{
    if (viewWidth_ <= 0)
        return -1.0;
    // As the paragraph layout reckons it: the root frame's margins, border and padding.
    const QTextFrameFormat f = doc_->rootFrame()->frameFormat();
    return layoutWidth() - f.leftMargin() - f.rightMargin() - 2 * (f.border() + f.padding());
}

void RichText::setViewWidth(int pixels)
{
    // Negative widths count as 0; other layouts only store the width.
    viewWidth_ = std::max(0, pixels);
    if (layout_ != Layout::DisplayLines)
        return;
    // The paragraph layout wraps at the page's width and never paginates; the
    // finite height keeps Qt's own layout clear of its hang past 8,388,607
    // pixels should anything lay this document out with it.
    const QSizeF page(layoutWidth(), kPageHeight);
    if (page != doc_->pageSize())
        doc_->setPageSize(page);
}

// --- display lines ------------------------------------------------------------------------------

const ParagraphLayout* RichText::lines() const
{
    // Null for any other layout; each display-line query checks this, except locateLine, which
    // assumes a layout.
    return layout_ == Layout::DisplayLines ? static_cast<const ParagraphLayout*>(doc_->documentLayout()) : nullptr;
}

int RichText::lineCount() const
{
    const ParagraphLayout* l = lines();
    return l ? l->lineCount() : 0;
}

std::pair<int, int> RichText::locateLine(int line) const
{
    // Gives the paragraph's number and the line's number within that paragraph.
    const int b = lines()->blockOfLine(line);
    return {b, line - lines()->linesBefore(b)};
}

int RichText::lineIndex(int line) const
{
    // Lines outside the document, or a box without display lines, give -1.
    if (!lines() || !lines()->hasLine(line))
        return -1;
    const auto [b, k] = locateLine(line);
    const QTextBlock block = doc_->findBlockByNumber(b);
    const auto& boxes = lines()->lineBoxes(b);
    // A line past the paragraph's boxes gives the paragraph's first character.
    if (k >= int(boxes.size()))
        return block.position();
    return block.position() + boxes[std::size_t(k)].start;
}

namespace {
// The line that holds position rel of a paragraph, as QTextLayout finds it:
// the first whose text, trailing blanks included, reaches past rel; the last
// at the paragraph's end; the first or last when rel lies outside.
int lineAtPos(std::span<const ParagraphLayout::LineBox> boxes, int rel, int textLength)
{
    if (boxes.empty())
        return -1;
    if (rel == textLength)
        return int(boxes.size()) - 1;
    // The lines follow one another: a search, not a walk, in a paragraph of thousands.
    const auto it = std::partition_point(boxes.begin(), boxes.end(),
                                         [&](const ParagraphLayout::LineBox& b) { return b.start + b.length <= rel; });
    if (it != boxes.end())
        return int(it - boxes.begin());
    return rel <= 0 ? 0 : int(boxes.size()) - 1;
}
} // namespace

int RichText::lineLength(int pos) const
{
    if (!lines())
        return 0;
    pos = clampPos(pos);
    const QTextBlock block = doc_->findBlock(pos);
    // Lines are asked for only up to the position.
    const auto& boxes = lines()->lineBoxesTo(block.blockNumber(), pos - block.position());
    const int i = lineAtPos(boxes, pos - block.position(), block.length() - 1);
    return i >= 0 ? boxes[std::size_t(i)].length : 0;
}

int RichText::lineFromChar(int pos) const
{
    if (!lines())
        return 0;
    pos = clampPos(pos);
    const QTextBlock block = doc_->findBlock(pos);
    const auto& boxes = lines()->lineBoxesTo(block.blockNumber(), pos - block.position());
    const int i = lineAtPos(boxes, pos - block.position(), block.length() - 1);
    // A paragraph with no boxes counts as its first line.
    return lines()->linesBefore(block.blockNumber()) + std::max(i, 0);
}

QPoint RichText::posFromChar(int pos) const
{
    const QPointF at = charPlace(pos);
    // Document units times the zoom, rounded: 10.3 at zoom 1.5 gives 15.
    return QPoint(toPixels(at.x() * zoom_), toPixels(at.y() * zoom_));
}

QPointF RichText::charPlace(int pos) const
{
    if (!lines())
        return {};
    pos = clampPos(pos);
    const QTextBlock block = doc_->findBlock(pos);
    const int b = block.blockNumber();
    const int rel = pos - block.position();
    const auto& boxes = lines()->lineBoxesTo(b, rel);
    const int i = lineAtPos(boxes, rel, block.length() - 1);
    if (i < 0)
        return {};
    // A copy: laying the paragraph out below may put its lines anew.
    const ParagraphLayout::LineBox box = boxes[std::size_t(i)];
    const QPointF at = lines()->origin(b);
    // A line's first character is where the measure put it; any other needs
    // the glyphs' places.
    double x = at.x() + box.x;
    if (box.start != rel) {
        const ParagraphLayout::PlacedLine line = lines()->lineAt(block, rel);
        x = line.origin.x() + line.line.cursorToX(rel - line.textStart);
    }
    return QPointF(x, at.y() + box.y);
}

double RichText::lineTop(int line) const
{
    const ParagraphLayout* l = lines();
    if (!l)
        return 0;
    // Negative lines give the first line's top; lines past the end give the last's.
    if (line < 0)
        line = 0;
    else if (!l->hasLine(line))
        line = l->lineCount() - 1;
    const auto [b, k] = locateLine(line);
    const auto& boxes = l->lineBoxes(b);
    return l->origin(b).y() + (k < int(boxes.size()) ? boxes[std::size_t(k)].y : 0.0);
}

int RichText::lineAtY(double y) const
{
    const ParagraphLayout* l = lines();
    if (!l)
        return 0;
    // The last line whose top is at or above y: found near the paragraph
    // there, so only the part of the text above y is laid out. Counting the
    // lines before it can move paragraphs placed ahead to their exact
    // places: y goes with its paragraph.
    const int b = l->blockAtY(y);
    const double within = y - l->origin(b).y();
    int line = l->linesBefore(b);
    y = l->origin(b).y() + within;
    // Steps back from the paragraph's first line while that line starts below y, then on while the
    // next line starts at or above y.
    while (line > 0 && lineTop(line) > y)
        --line;
    while (l->hasLine(line + 1) && lineTop(line + 1) <= y)
        ++line;
    return line;
}

int RichText::lineStartAtY(double y) const
{
    const ParagraphLayout* l = lines();
    if (!l)
        return 0;
    // As lineAtY walks, from the paragraph at y: back while no line starts
    // above y, then on while the next line does.
    const int n = doc_->blockCount();
    int b = l->blockAtY(y);
    int line = -1;
    // Walks back through the paragraphs until one has a line at or above y, or the first paragraph
    // is reached.
    for (;; --b) {
        const double top = l->origin(b).y(); // before its lines: placing it may lay it out anew
        const auto boxes = l->lineBoxesTo(b, -1, std::max(0.0, y - top));
        for (int i = 0; i < int(boxes.size()); ++i)
            if (top + boxes[std::size_t(i)].y <= y)
                line = i;
        if (line >= 0 || b == 0)
            break;
    }
    // Moves on while the next paragraph's first line is still at or above y.
    for (int next = b + 1; next < n; ++next) {
        const double top = l->origin(next).y();
        const auto boxes = l->lineBoxesTo(next, -1, std::max(0.0, y - top));
        if (boxes.empty() || top + boxes.front().y > y)
            break;
        b = next;
        line = 0;
        for (int i = 1; i < int(boxes.size()) && top + boxes[std::size_t(i)].y <= y; ++i)
            line = i;
    }
    const auto boxes = l->lineBoxesTo(b, -1, std::max(0.0, y - l->origin(b).y()));
    // Returns a character position: the found line's start, or its paragraph's start when no line
    // was found.
    return doc_->findBlockByNumber(b).position() + (line >= 0 && line < int(boxes.size()) ? boxes[std::size_t(line)].start : 0);
}

double RichText::documentHeight() const
{
    if (layout_ != Layout::DisplayLines)
        return 0;
    return doc_->documentLayout()->documentSize().height();
}

// --- copying and printing ------------------------------------------------------------------------

void RichText::copyRange(int start, int end, QTextDocument& dst) const
{
    start = clampPos(start);
    end = std::clamp(end, start, length());
    // The target is emptied first, so it ends up holding only the range.
    QTextCursor out(&dst);
    out.beginEditBlock();
    out.select(QTextCursor::Document);
    out.removeSelectedText();
    bool first = true;
    for (QTextBlock b = doc_->findBlock(start); b.isValid(); b = b.next()) {
        if (first) {
            // The first paragraph copied takes the formats of the paragraph that holds start.
            out.setBlockFormat(b.blockFormat());
            out.setBlockCharFormat(b.charFormat());
            first = false;
        } else {
            // A later paragraph starts only when the break before it is in the range.
            if (b.position() > end)
                break;
            out.insertBlock(b.blockFormat(), b.charFormat());
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int from = std::max(start, f.position());
            const int to = std::min(end, f.position() + f.length());
            if (from < to)
                out.insertText(f.text().mid(from - f.position(), to - from), f.charFormat());
        }
    }
    out.endEditBlock();
}

void RichText::layOutForPrint(int start, int length, QTextDocument& line, int wrapWidth) const
{
    line.setUndoRedoEnabled(false);
    line.setDocumentMargin(0);
    line.setDefaultFont(doc_->defaultFont());
    QTextOption option = doc_->defaultTextOption();
    // Without a wrap width, lines never break.
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    line.setDefaultTextOption(option);
    copyRange(start, start + length, line);
    // A text width is set only when wrapping.
    if (wrapWidth > 0)
        line.setTextWidth(wrapWidth);
}

QSizeF RichText::printedSize(int start, int length, int wrapWidth) const
{
    if (length <= 0)
        return {};
    QTextDocument line;
    layOutForPrint(start, length, line, wrapWidth);
    const QSizeF size = line.documentLayout()->documentSize();
    // An unwrapped range measures its ideal width.
    return {wrapWidth > 0 ? size.width() : line.idealWidth(), size.height()};
}

namespace {

// The leftmost and rightmost ink of a laid-out document's glyphs, from their
// boxes; the whitespace that ends a row (blanks that carry a highlight on)
// has none and is not looked at.
std::optional<std::pair<double, double>> glyphInk(const QTextDocument& doc)
{
    double left = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* tl = b.layout();
        const QString text = b.text();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine row = tl->lineAt(i);
            // Blanks and U+200B at a row's end are left out.
            int end = std::min(row.textStart() + row.textLength(), int(text.size()));
            while (end > row.textStart() && (text[end - 1].isSpace() || text[end - 1] == QChar(0x200B)))
                --end;
            if (end == row.textStart())
                continue;
            const QList<QGlyphRun> runs = row.glyphRuns(row.textStart(), end - row.textStart());
            for (const QGlyphRun& run : runs) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> places = run.positions();
                for (qsizetype g = 0; g < std::min(glyphs.size(), places.size()); ++g) {
                    const QRectF box = font.boundingRect(glyphs[g]);
                    // Glyphs with empty boxes, such as blanks, add no ink.
                    if (box.isEmpty())
                        continue;
                    // Glyph places are relative to their paragraph layout's position.
                    left = std::min(left, tl->position().x() + places[g].x() + box.left());
                    right = std::max(right, tl->position().x() + places[g].x() + box.right());
                }
            }
        }
    }
    // No ink at all gives none.
    if (left > right)
        return std::nullopt;
    return std::make_pair(left, right);
}

} // namespace

void RichText::printRange(int start, int length, Surface& surface, PrintWrap wrap, PrintPlace place) const
{
    if (length <= 0 || surface.width() <= 0 || surface.height() <= 0)
        return;
    // A place width of 0 or less uses the surface's width.
    const int width = place.width > 0 ? place.width : surface.width();
    QTextDocument line;
    layOutForPrint(start, length, line, wrap == PrintWrap::Wrap ? width : 0);
    // Set even without wrapping, so alignment works within the width.
    line.setTextWidth(width);
    if (place.justify) {
        line.documentLayout()->documentSize(); // the rows exist before they are told to spread
        for (QTextBlock b = line.begin(); b.isValid(); b = b.next())
            b.layout()->setFlags(Qt::TextJustificationForced);
    }
    double shift = 0;
    if (place.leftmost > 0 || place.rightmost > 0) {
        line.documentLayout()->documentSize(); // lays it out: the rows' places are known before drawing
        if (const std::optional<std::pair<double, double>> ink = glyphInk(line)) {
            // Whole pixels: the text is drawn as it would be unmoved.
            if (place.rightmost > 0 && std::ceil(ink->second) > place.rightmost)
                shift = std::floor(place.rightmost - std::ceil(ink->second));
            // The left limit wins. With rightmost 100 and ink 2.4..103.2, the right limit gives
            // -4, but 2 - 4 < 0, so the shift becomes -2.
            if (std::floor(ink->first) + shift < place.leftmost)
                shift = std::ceil(place.leftmost - std::floor(ink->first));
        }
    }
    const QRectF clip(0, 0, surface.width(), surface.height());
    const QColor text = defaultColor_.toQColor();
    surface.paint([&](QPainter& p) {
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setClipRect(clip);
        p.translate(shift, 0);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The paint clip is moved against the shift, so it still covers the surface.
        ctx.clip = clip.translated(-shift, 0);
        ctx.palette.setColor(QPalette::Text, text);
        line.documentLayout()->draw(&p, ctx);
    });
}

RichText::PrintedRange::PrintedRange(const RichText& text, int start, int length)
    : line_(std::make_unique<QTextDocument>())
    , defaultColor_(text.defaultColor_)
{
    // Laid out unwrapped; a negative length copies nothing.
    text.layOutForPrint(start, std::max(0, length), *line_, 0);
}

RichText::PrintedRange::~PrintedRange() = default;

double RichText::PrintedRange::naturalWidth() const
{
    // An empty range is 0 wide.
    return line_->isEmpty() ? 0 : line_->idealWidth();
}

double RichText::PrintedRange::wrapTo(int width)
{
    QTextOption option = line_->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    line_->setDefaultTextOption(option);
    // A width of at least 1; the returned value is the wrapped height.
    line_->setTextWidth(std::max(1, width));
    wrapped_ = true;
    return line_->documentLayout()->documentSize().height();
}

void RichText::PrintedRange::draw(QPainter& painter, QSizeF size)
{
    if (line_->isEmpty() || size.width() <= 0 || size.height() <= 0)
        return;
    // Any width other than the one last wrapped to, or any draw without wrapping first, lays the
    // text out to the drawn width.
    if (!wrapped_ || line_->textWidth() != size.width())
        line_->setTextWidth(size.width());
    const QRectF clip(QPointF(0, 0), size);
    // The painter's state is saved, so the clip and hint last only for this drawing.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    ctx.palette.setColor(QPalette::Text, defaultColor_.toQColor());
    line_->documentLayout()->draw(&painter, ctx);
    painter.restore();
}

} // namespace platform
