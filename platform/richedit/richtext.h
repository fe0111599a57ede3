#pragma once

#include "platform/rtf/read_progress.h"
#include "platform/surface/color.h"
#include "platform/system/safe_write.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTextCharFormat>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextDocument;
class QTextCharFormat;

namespace platform {

class Clipboard;
class ParagraphLayout;
class Surface;

// Paragraph alignment with the numbers the system stores.
enum class Alignment { Left = 0, Right = 1, Center = 2 };

// Where RichText::printRange lays a range out on its surface: aligned across
// the first `width` pixels (all of them when 0), then moved, as little as
// needed, for the ink of its glyphs to lie in the columns from `leftmost` up
// to `rightmost` (0: no right bound); one too wide for both starts at
// `leftmost`. Without a right bound a leftmost of 0 moves nothing. With
// `justify` every row is spread to the width, the last one as well (a row cut
// out of a justified paragraph that does not end there).
struct PrintPlace {
    int width = 0;
    double leftmost = 0;
    double rightmost = 0;
    bool justify = false;
};

// A rich-text document with a selection: the content and formats of a
// rich-text box without any widget. Hidden boxes use it directly; RichEdit
// shows one on screen.
//
// Positions count characters of text(), in which every paragraph break is one
// '\n': text, selection, find and display lines all use the same positions.
//
// Selection properties read std::nullopt where the selection mixes values.
// With an empty selection they read and set the format of the text typed next.
//
// Display lines (wrapped lines) exist only for a box created with
// Layout::DisplayLines: the document is laid out in unzoomed units at
// viewWidth / zoom, and positions come back in zoomed pixels. A box created
// with Layout::None is never laid out as a whole (a whole magnified script
// would hang Qt's layout); it can still print any range of itself.
class RichText : public QObject {
    Q_OBJECT
public:
    enum class Layout { None, DisplayLines };

    explicit RichText(Layout layout = Layout::None, QObject* parent = nullptr);
    ~RichText() override;

    QTextDocument* document() const { return doc_; }
    Layout layoutMode() const { return layout_; }

    // --- content ---------------------------------------------------------
    QString text() const;
    int length() const;
    // Replaces the whole content by plain text in the default font and colour
    // ("\r\n", "\r" and "\n" are one paragraph break each); caret to 0.
    void setText(const QString& text);
    // setText of nothing, which also gives back the storage of all the text
    // the box held (its formats are then numbered anew).
    void clear();

    // Rich text of the whole box. Setting it puts the caret at 0 (and a
    // box on screen back at the top); what is not RTF goes in as plain text.
    // Returns whether RTF was read. progress follows the reading and may stop
    // it: the result is then false, content and selection as they were.
    QByteArray textRtf() const;
    bool setTextRtf(const QByteArray& rtf, const rtf::ReadProgress& progress = {});
    // Plain text whose paragraphs are split at '\n' alone (as
    // readPlainTextFile gives it) in place of the content, in the default
    // font and colour; caret to 0. progress may stop it: false, content and
    // selection as they were.
    bool setPlainText(const QString& text, const rtf::ReadProgress& progress);

    enum class FileType { Rtf = 0, Text = 1 };
    // Replaces the content by the file's (caret at 0). Plain text comes in in
    // the default font and colour. False when the file cannot be read, is
    // larger than kMaxScriptFileBytes (file_text.h), or a rich-text file is
    // not RTF; the content is then unchanged. progress follows the reading
    // from disk as well as the document's building and may stop either:
    // false too, content and selection as they were.
    bool loadFile(const QString& path, FileType type, const rtf::ReadProgress& progress = {});
    // Writes the whole content; the file is then the new content whole, or
    // when that fails the old file untouched, with the reason.
    FileWriteResult saveFile(const QString& path, FileType type) const;

    // --- selection -------------------------------------------------------
    int selStart() const;
    int selLength() const;
    // Moves the caret to pos (clamped) and empties the selection.
    void setSelStart(int pos);
    // Selects length characters from the selection start (clamped to the end).
    void setSelLength(int length);
    void select(int start, int length);
    void selectAll() { select(0, length()); }
    QString selText() const;
    // Replaces the selection by plain text, which takes the format of the
    // first selected character (with nothing selected, the format at the
    // caret). The caret ends after the inserted text.
    void replaceSelection(const QString& text);
    // Replaces the selection by a paragraph break, as Return does: both
    // paragraphs keep the paragraph's format and their text its own, and
    // the caret goes to the start of the second. Its mark (and so what is
    // typed there) takes the format of its first character, or with none
    // the format that text replacing the selection would take.
    void breakParagraph();
    // Replaces every match of what (case-insensitive, left to right, a
    // replacement never searched again) as replaceSelection would, in one
    // edit: one layout pass and one notification. The caret ends after the
    // last inserted text; with no match nothing changes. Returns the count.
    int replaceAll(const QString& what, const QString& with);
    // Every `what` (exactly that character) becomes `with` (no break), in
    // the format it had, in one edit and one pass over the text: a load's
    // tabs becoming blanks. The selection stays where it was. progress counts characters
    // of the text and may stop it part way: false then, with what was
    // replaced until then replaced.
    bool replaceCharacter(QChar what, QChar with, const rtf::ReadProgress& progress = {});
    // Rich text of the selection, and replacing the selection by rich text
    // (caret after it; what is not RTF goes in as plain text). progress only
    // follows the replacement, which is never stopped half done.
    QByteArray selRtf() const;
    bool replaceSelectionRtf(const QByteArray& rtf, const rtf::ReadProgress& progress = {});

    // Clipboard: the selection goes out as rich and plain text (nothing when
    // nothing is selected); paste prefers rich text.
    void cut(Clipboard& clipboard);
    void copy(Clipboard& clipboard) const;
    void paste(Clipboard& clipboard);

    // --- paragraphs with their formats -----------------------------------
    // A stretch of a paragraph's text in one format.
    struct Run {
        int length = 0;
        QTextCharFormat format;
        bool operator==(const Run&) const = default;
    };
    // A paragraph's own format, its mark's (an empty paragraph's font) and
    // the formats of its stretches; the last stretch runs to the text's end
    // (its length is not counted), so paragraphs that look alike have equal ones.
    struct ParagraphFormats {
        QTextBlockFormat format;
        QTextCharFormat markFormat;
        std::vector<Run> runs;
        bool operator==(const ParagraphFormats&) const = default;
    };
    // A paragraph as an edit can put it back: its text and its formats.
    // Copies share the formats, and so do paragraphs copied together that
    // look alike: an undo step and the content it recorded hold a whole
    // script at times.
    struct ParagraphCopy {
        QString text;
        std::shared_ptr<const ParagraphFormats> formats;
        // Of the paragraph in the document it was copied from: equal
        // signatures there mean equal paragraphs (see paragraphSignatures).
        std::uint64_t signature = 0;
        bool operator==(const ParagraphCopy& o) const
        {
            return text == o.text && (formats == o.formats || (formats && o.formats && *formats == *o.formats));
        }
    };
    int paragraphCount() const;
    // Copies of count paragraphs from first (as many as there are).
    std::vector<ParagraphCopy> paragraphs(int first, int count) const;
    // The signatures of count paragraphs from first: a paragraph whose
    // signature equals that of a copy taken from this document is as the
    // copy, unless formatCount() shrank since the copy was taken.
    std::vector<std::uint64_t> paragraphSignatures(int first, int count) const;
    // Grows with every format the document has known; smaller than before
    // only when its formats were numbered anew.
    qsizetype formatCount() const;
    // Replaces count paragraphs from first (at least one) by with (at least
    // one), in one edit; the paragraphs around keep their own formats. With
    // as many paragraphs as it replaces, those equal already stay untouched.
    void replaceParagraphs(int first, int count, const std::vector<ParagraphCopy>& with);

    // --- character formats of the selection -----------------------------
    std::optional<bool> selBold() const;
    std::optional<bool> selItalic() const;
    std::optional<bool> selUnderline() const;
    std::optional<bool> selStrikeThru() const;
    void setSelBold(bool on);
    void setSelItalic(bool on);
    void setSelUnderline(bool on);
    void setSelStrikeThru(bool on);
    // Text colour; characters without a colour of their own read as defaultColor().
    std::optional<Color> selColor() const;
    void setSelColor(Color c);
    // Text background colour; characters without one read as 0.
    std::optional<Color> selBackColor() const;
    void setSelBackColor(Color c);
    std::optional<QString> selFontName() const;
    void setSelFontName(const QString& name);
    // Points (half points are kept). Sizes of 0 or less are refused (false).
    std::optional<double> selFontSize() const;
    bool setSelFontSize(double points);

    // --- paragraph formats of the paragraphs the selection touches -------
    std::optional<Alignment> selAlignment() const;
    void setSelAlignment(Alignment a);
    // Line spacing "at least N twips" (15 twips per pixel); 0 or less gives
    // single spacing back.
    void setSelLineSpacingAtLeast(int twips);

    // --- box properties --------------------------------------------------
    Color backColor() const { return backColor_; }
    void setBackColor(Color c);
    // Font and colour of text that has none of its own.
    QString defaultFontName() const;
    double defaultFontSize() const;
    void setDefaultFont(const QString& name, double points);
    Color defaultColor() const { return defaultColor_; }
    void setDefaultColor(Color c);
    // Distance between the tab stops, in unzoomed pixels: half an inch (48)
    // unless set. A magnified copy of a script magnifies it with its fonts.
    double tabStopDistance() const;
    void setTabStopDistance(double pixels);

    // Case-insensitive search for what from start to the end; selects and
    // returns the match's position, or -1 (selection unchanged).
    int find(const QString& what, int start);

    // --- zoom and width --------------------------------------------------
    // Zoom numerator / denominator: 0 / 0 is no zoom; other ratios must lie
    // strictly between 1/64 and 64. Returns false (zoom unchanged) otherwise.
    bool setZoom(int numerator, int denominator);
    double zoom() const { return zoom_; }
    // Width of the box's client area in pixels; text wraps at viewWidth / zoom.
    void setViewWidth(int pixels);
    int viewWidth() const { return viewWidth_; }
    double layoutWidth() const;
    // The width, in unzoomed pixels, within which the lines wrap: the layout
    // width less the document's margins; -1 without a view width.
    double lineWidth() const;

    // --- display lines (Layout::DisplayLines; a Layout::None box has none) ---
    int lineCount() const;
    // First character of line (0-based), -1 when there is no such line.
    int lineIndex(int line) const;
    // Length, without the paragraph break, of the line that holds pos.
    int lineLength(int pos) const;
    int lineFromChar(int pos) const;
    // Top-left of the character at pos in zoomed pixels from the document's top left.
    QPoint posFromChar(int pos) const;
    // The same in unzoomed units, unrounded.
    QPointF charPlace(int pos) const;
    // Top of a line in unzoomed units.
    double lineTop(int line) const;
    // The line at unzoomed height y (the first line whose bottom lies below y).
    int lineAtY(double y) const;
    // The first character of that line, found without counting the lines above it.
    int lineStartAtY(double y) const;
    // Unzoomed height of the laid-out document.
    double documentHeight() const;

    // --- printing --------------------------------------------------------
    // Prints the characters start .. start + length - 1 onto the surface:
    // laid out from its top left across its width (or the place's) without
    // wrapping (a display line is never broken again), alignment and line
    // spacing as the paragraphs have them, tab stops as the box has them, cut
    // off at the surface's edges, text backgrounds drawn, grey-scale
    // antialiasing only. The rest of the surface is kept. With
    // PrintWrap::Wrap the range wraps within that width instead (inside a
    // word that is wider than a row).
    enum class PrintWrap { None, Wrap };
    void printRange(int start, int length, Surface& surface, PrintWrap wrap = PrintWrap::None,
                    PrintPlace place = {}) const;
    // The size, in unzoomed pixels, that printRange gives the range: on one
    // row (wrapWidth 0), or wrapped within wrapWidth.
    QSizeF printedSize(int start, int length, int wrapWidth = 0) const;

    // A range laid out alone as printRange lays it out, from one copy of it:
    // measured on one row and wrapped, and drawn onto any painter (a
    // printer's keeps text as text), without laying it out again.
    class PrintedRange {
    public:
        PrintedRange(const RichText& text, int start, int length);
        ~PrintedRange();
        PrintedRange(const PrintedRange&) = delete;
        PrintedRange& operator=(const PrintedRange&) = delete;

        // The copy; its formats may be changed before it is measured or drawn.
        QTextDocument& document() { return *line_; }
        // The colour of characters without one of their own.
        Color defaultColor() const { return defaultColor_; }
        // Width on one row, in unzoomed pixels.
        double naturalWidth() const;
        // Wraps within width pixels (inside a word wider than a row); the
        // height it then takes.
        double wrapTo(int width);
        // Draws it from the painter's origin, aligned within size.width() and
        // clipped to size.
        void draw(QPainter& painter, QSizeF size);

    private:
        std::unique_ptr<QTextDocument> line_;
        Color defaultColor_;
        bool wrapped_ = false;
    };

    // Copies the characters start .. end - 1 with their formats into dst
    // (replacing its content). A range that takes in a paragraph break starts
    // a new paragraph after it.
    void copyRange(int start, int end, QTextDocument& dst) const;

signals:
    // The content changed (edits and formats, programmatic ones included).
    // The selection change of an edit is delivered before its change.
    void changed();
    void selectionChanged();
    void zoomChanged();
    void backColorChanged();
    void defaultColorChanged();

public:
    // Groups the steps of one operation into one notification; a box on
    // screen also scrolls to its caret once, at the end.
    class EditScope {
    public:
        explicit EditScope(RichText& t) : t_(t)
        {
            if (t_.editDepth_++ == 0)
                t_.editStarting();
        }
        ~EditScope()
        {
            if (--t_.editDepth_ == 0) {
                t_.editEnded();
                t_.notify();
            }
        }
        EditScope(const EditScope&) = delete;
        EditScope& operator=(const EditScope&) = delete;

    private:
        RichText& t_;
    };

protected:
    // The cursor that is the selection; a widget keeps it in its text control.
    virtual QTextCursor cursor() const;
    virtual void setCursor(const QTextCursor& c);
    // Run when the outermost edit scope begins, and when it ends (before its notifications).
    virtual void editStarting() {}
    virtual void editEnded() {}
    // Delivers pending selection-change and change notifications in that order.
    // A box an edit emptied keeps the format of the text it last held for
    // what is typed next, as a rich-edit control does.
    void notify();
    bool insideEdit() const { return editDepth_ > 0; }
    // Sets c's anchor and position, within an edit scope.
    void moveCursor(QTextCursor& c, int anchor, int position) const;

private:
    // Replaces the whole content through read (false when progress stopped
    // it, content as it was); caret to 0 when done.
    template <class Read>
    bool readWhole(Read read);
    template <class Read>
    auto readCharFormats(Read read) const -> std::optional<decltype(read(std::declval<const QTextCharFormat&>()))>;
    void mergeSelCharFormat(const QTextCharFormat& f);
    // The format text replacing c's selection takes.
    QTextCharFormat replacementFormat(const QTextCursor& c) const;
    int clampPos(int pos) const;
    // The layout that keeps the display lines; null for a box without them.
    const ParagraphLayout* lines() const;
    void onContentsChange(int from, int removed, int added);
    // Block number and line within it of display line `line`.
    std::pair<int, int> locateLine(int line) const;
    // The range alone in line, laid out as printRange lays it out.
    void layOutForPrint(int start, int length, QTextDocument& line, int wrapWidth) const;

    QTextDocument* doc_;
    Layout layout_;
    QTextCursor cursor_;
    Color backColor_ = colors::white;
    Color defaultColor_ = colors::black;
    double zoom_ = 1.0;
    int viewWidth_ = 0;

    int editDepth_ = 0;
    bool pendingChange_ = false;
    std::pair<int, int> lastSel_{0, 0};
    // The format at the selection when the box last held text, and whether
    // an edit (not a replacement of the whole content) has emptied it since.
    QTextCharFormat typingFormat_;
    bool emptiedByEdit_ = false;
};

} // namespace platform
