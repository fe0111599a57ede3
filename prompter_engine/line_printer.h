#pragma once

#include "platform/surface/color.h"

#include <QString>

#include <optional>

namespace platform {
class RichText;
class Surface;
} // namespace platform

namespace prompter {

struct ProcessingTables;

// A line that starts with this is drawn as a colour band, not as text.
inline const QString SeparatorMarker = QStringLiteral("^----");

// Prints one display line of the script into the line strip. The strip has
// been cleared to the script's background and has the line's strip height.
class LinePrinter {
public:
    virtual ~LinePrinter() = default;
    // Called at every (re)start of a run, before any line is printed.
    virtual void restart() {}
    // Prints line (1-based) across the whole strip from its top left. Returns
    // the x in the strip from which the display copies, or nothing when the
    // line printed nothing (the previous offset stays).
    virtual std::optional<int> printLine(int line, platform::Surface& strip) = 0;
};

// The horizontal band that stands for a separator line: a ramp up to the text
// colour and back down to black over the middle half of the strip.
void drawSeparatorBand(platform::Surface& strip, platform::Color textColor);

// Where the copies into the display start in the strip for an alignment (0
// left, 1 centred, 2 right).
struct StripOffsets {
    int centre = 0; // nearest((screen width - display width) / 2)
    int right = 0;  // nearest(screen width - display width + 12)
};
StripOffsets stripOffsets(int screenWidth, int displayWidth);
// The strip's width: the screen's, and more where a copy reads past it (the
// right-aligned copy ends 12 pixels beyond it), so that a line as wide as the
// display fits within what every copy shows.
int stripWidth(int screenWidth, int displayWidth);
// The column the printed lines keep to, from the display's left edge: a
// right-aligned line ends 12 pixels short of its right edge, and a justified
// one is spread to the same place.
int textColumnWidth(int displayWidth);

// The prompter's printer: the line is taken with its formats from the
// magnified script, the markers "^" and "~" are removed, and the line is
// placed by its own paragraph's alignment, as a script aligned that way as a
// whole shows it: a left-aligned line from the display's left edge (its text
// highlight carried on with blanks), a centred one across the screen's width
// and copied from its middle, a right-aligned one against the screen's right
// edge and copied from there, a justified one spread across the text column
// unless it ends its paragraph. The whitespace where the editor wrapped a line
// counts neither in its alignment nor in its width. The line is printed with
// a line spacing of at least the strip height; nothing is laid out but the
// line. Its glyphs' ink is kept within the part of the strip the display
// shows, moved as little as needed (a glyph that reaches past its place);
// a line too wide for it starts at the display's left edge.
class RichTextLinePrinter final : public LinePrinter {
public:
    RichTextLinePrinter(const platform::RichText& script, const ProcessingTables& tables, int screenWidth,
                        int displayWidth, double twipsPerPixelY = 15);
    ~RichTextLinePrinter() override;

    // Font smoothing of the run: off prints two-coloured glyphs.
    void setAntialias(bool on) { antialias_ = on; }

    std::optional<int> printLine(int line, platform::Surface& strip) override;

private:
    const platform::RichText& script_;
    const ProcessingTables& tables_;
    int screenWidth_;
    int displayWidth_;
    int columnWidth_;
    StripOffsets offsets_;
    double twipsPerPixelY_;
    bool antialias_ = true;
};

} // namespace prompter
