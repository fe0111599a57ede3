#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace prompter {

// Which prompter window a measurement is for: the timed windows (3 and 4)
// start their row map with a screen of blank lead-in rows.
enum class ProcessingTarget : int {
    Normal = 1,        // Form4
    Mirrored = 2,      // Form20
    Timed = 3,         // Form22
    TimedMirrored = 4, // Form25
};

inline constexpr int MaxLineCount = 32765;
inline constexpr int BookmarkCapacity = 1001;
inline constexpr int NewBookmarkCapacity = 401;

// The font of one character, as a one-character selection reports it.
struct CharFont {
    QString name;
    double pointSize = 0;
};

// What measurement reads from the editor's rich-text box, in display lines
// (wrapped lines) and character positions. The editor at the run's zoom
// provides it; tests use a fake.
class ScriptLines {
public:
    virtual ~ScriptLines() = default;
    virtual int lineCount() const = 0;
    // First character of a 0-based display line; -1 when there is no such line.
    virtual int lineIndex(int line) const = 0;
    // Whether a 0-based display line exists; a box may know it without
    // laying its text out that far.
    virtual bool hasLine(int line) const { return lineIndex(line) >= 0; }
    // Length, without the line break, of the display line holding a character.
    virtual int lineLength(int charIndex) const = 0;
    // Top of a character in the box, in pixels.
    virtual int charTop(int charIndex) const = 0;
    // 0-based display line of a character position.
    virtual int lineFromChar(int charIndex) const = 0;
    // The plain text; index i is character position i.
    virtual QString text() const = 0;
    // Positions of every bookmark marker "^" and story-break marker "~", in
    // text order; by default found in text().
    struct Markers {
        std::vector<int> bookmarks;
        std::vector<int> storyBreaks;
    };
    virtual Markers markers() const;
    // Font name and size (unmagnified) of the character at a position; the
    // position after a line's last character gives the line break's font.
    virtual CharFont charFont(int charIndex) const = 0;
};

// Height in pixels of "Yy" in a font, as the target window's strip measures it.
using TextHeightFunction = std::function<double(const QString& fontName, double pointSize)>;

// Measures on a surface at the screen's resolution.
TextHeightFunction surfaceTextHeight(int dpi = 96);

// The progress display of the processing window and the event pump; any of
// them may be empty.
struct MeasureHooks {
    std::function<void(const QString& label)> showLabel;
    // A grey box across the progress bar's full height between two x positions.
    std::function<void(double left, double right)> progressBox;
    std::function<void()> processEvents;
};

struct MeasureInput {
    ProcessingTarget target = ProcessingTarget::Normal;
    int lineCount = 1;          // display lines to measure, 1 to 32765
    double magnification = 1;   // of the run's fonts
    int lineSpacingIndex = 26;
    double displayHeight = 0;   // the target's display surface height (timed targets)
    QString groupSeparator = QStringLiteral(",");  // the locale's, for the label
};

struct LineTableRow {
    std::int32_t start = 0;  // first character
    std::int32_t length = 0; // characters without the line break
};

// One pixel row of the rendered script.
struct RowMapEntry {
    std::int32_t line = 0;        // 1-based line; -1 lead-in row; 0 after the script
    std::int32_t stripHeight = 0; // height of that line's strip
    std::int32_t stripY = 0;      // the row's y inside the strip
    friend bool operator==(const RowMapEntry&, const RowMapEntry&) = default;
};

// One entry per pixel row of the rendered script, kept as runs of rows (a
// line's strip, the lead-in, the rows after the script): a script millions
// of rows tall costs one run a line, not twelve bytes a row.
class RowMap {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The entry of row r, r < size().
    RowMapEntry operator[](std::size_t r) const;

    // count rows of one strip: line and strip height, the strip's y counting
    // up from firstY.
    void appendStrip(std::int32_t line, std::int32_t stripHeight, std::int64_t firstY, std::int64_t count);
    // One row, joined to the run before it when it carries it on.
    void push_back(const RowMapEntry& e);
    // Cuts to n rows, or pads with rows after the script (0, 0, 0).
    void resize(std::size_t n);

private:
    struct Run {
        std::int64_t start = 0; // first row
        std::int32_t line = 0;
        std::int32_t stripHeight = 0;
        std::int64_t firstY = 0;
        std::int32_t step = 1; // 1: the strip's y counts up; 0: it stays
    };
    std::vector<Run> runs_;
    std::size_t size_ = 0;
};

// The tables every prompter window reads during a run.
struct ProcessingTables {
    std::string lineSpacingText;
    double lineSpacingFactor = 1;
    // Row i describes line i + 1; row lineCount repeats the last line; the
    // ten rows after it are 0.
    std::vector<LineTableRow> lineTable;
    RowMap rowMap;
    std::int32_t lastRow = -1;
    std::int32_t totalHeight = 0;
    // Sorted 0-based lines holding "^" or "~" (a line with both is listed
    // twice); entries from bookmarkCount on are 0.
    std::array<std::int32_t, BookmarkCapacity> bookmarkLines{};
    int bookmarkCount = 0;
    std::array<std::int32_t, NewBookmarkCapacity> newBookmarkLines{};

    // The row map entry of a row; rows outside the map read as after the script.
    RowMapEntry row(std::int64_t r) const
    {
        return r >= 0 && r < std::int64_t(rowMap.size()) ? rowMap[std::size_t(r)] : RowMapEntry{};
    }
};

// The processing window's label: "Processing", the line count grouped by
// thousands followed by " Line", and "Script.", on three lines.
QString processingLabel(int lineCount, const QString& groupSeparator = QStringLiteral(","));

// Builds the line table, row map and bookmark list of a run. Line heights are
// the distances between the first characters of consecutive lines times the
// line-spacing factor; the last line's comes from its tallest font, magnified.
// Events are processed after the label and every 250 lines of each pass.
ProcessingTables measureScript(const ScriptLines& editor, const TextHeightFunction& textHeight,
                               const MeasureInput& input, const MeasureHooks& hooks = {});

// The line count a run measures (at most 32765) and where its last line starts.
struct ScriptExtent {
    int lineCount = 0;
    int lastLineStart = 0;  // SelLineStart
    int lastLineLength = 0; // SelLineLength
};
ScriptExtent scriptExtent(const ScriptLines& editor);
// The line count alone, which needs no line's position.
int measuredLineCount(const ScriptLines& editor);

} // namespace prompter
