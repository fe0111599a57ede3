#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Surface;
}

namespace prompter {

// The text whose width decides how large a font may be shown (94 characters).
extern const QString FontTestString;

// Fitted point sizes lie between these bounds.
inline constexpr int MinFittedFontSize = 43;
inline constexpr int MaxFittedFontSize = 1001;

// Width in whole pixels of FontTestString in the named font at a point size.
using TextWidthFunction = std::function<int(const QString& fontName, int pointSize)>;

// Measures on a surface at the screen's resolution (the prompter's display).
class SurfaceTextWidth {
public:
    explicit SurfaceTextWidth(int dpi = 96);
    ~SurfaceTextWidth();
    int operator()(const QString& fontName, int pointSize) const;
    TextWidthFunction function() const;

private:
    std::shared_ptr<platform::Surface> surface_;
};

// The font names of an RTF font table, in the order of their numbers \f0,
// \f1, ...; a gap in the numbering ends the list. Empty without a table.
std::vector<QString> scriptFontNames(std::string_view rtf);

// The width factor the test string is scaled by: the screen width less the
// cue strip and the line slider, over 300 + 20 / scaleX.
double fitFactor(double screenWidth, double cueStripWidth, double sliderWidth, double scaleX);

// The largest point size (43 to 1001) at which the test string in this font
// stays narrower than width(27 pt) × factor - 12: searched in steps of 10 from
// 54, then in steps of 1.
int fittedFontSize(const TextWidthFunction& width, const QString& fontName, double factor);

// Every RTF font size (\fsN, half points) multiplied by the magnification and
// floored. Other control words starting with "fs" (\fswiss) and escaped
// backslashes in the text ("\\fs24") are left alone.
std::string rescaleFontSizes(std::string_view rtf, double magnification);

// Every font size (\fsN, half points) the rich text sets, each once, ascending.
std::vector<int> scriptFontSizes(std::string_view rtf);

// The editor's lines against the prompter's column. A line never runs wider
// than the editor's line width, and the prompter prints it unwrapped, so the
// magnified line must fit the column.
struct ColumnLimit {
    double editorLineWidth = 0; // unzoomed pixels; 0 or less: no limit
    double columnWidth = 0;     // the prompter's text column, pixels
    double dpi = 96;            // the screen's logical resolution
};

// The most a stretch of text at this size (half points) can grow, relative to
// its width in the editor, once its size is magnified (and floored to half
// points). Fonts are shown at whole pixel sizes, so the magnified text keeps
// the pixel size's ratio, not the magnification; glyph advances, each cut to
// 1/64 pixel at the editor's size and none narrower than an eighth of an em,
// add up to 1 / (8 × pixel size) more. 0 for a size shown at no pixels.
double magnifiedWidthRatio(int halfPoints, double magnification, double dpi);

// The largest magnification, at most `fitted`, at which the editor's widest
// line in every size stays inside the column.
double columnMagnification(double fitted, const std::vector<int>& halfPointSizes, const ColumnLimit& limit);

struct FontFit {
    std::vector<QString> fontNames; // as read from the font table
    std::vector<int> fittedSizes;   // per font of fontNames (or the fallback font)
    int smallestSize = 0;
    double fittedMagnification = 0; // smallestSize / 27
    double magnification = 0;       // that, kept to the column
    // The most any stretch of the magnified text grows against the editor:
    // tab stops grow by it, so that text never passes a stop the editor's
    // text stops short of.
    double textScale = 0;
    bool usedFallbackFont = false;  // the table gave no font: the editor's font was fitted
    std::string rescaledRtf;
};

// Fits the script's fonts and rescales its sizes. A script whose font table
// yields no font is fitted with fallbackFont (the editor's font) rather than
// shown at magnification 0. The magnification is kept to the column.
FontFit fitScript(std::string_view scriptRtf, const TextWidthFunction& width, double factor,
                  const QString& fallbackFont, const ColumnLimit& column = {});

} // namespace prompter
