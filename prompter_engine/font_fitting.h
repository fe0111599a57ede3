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

struct FontFit {
    std::vector<QString> fontNames; // as read from the font table
    std::vector<int> fittedSizes;   // per font of fontNames (or the fallback font)
    int smallestSize = 0;
    double magnification = 0;       // smallestSize / 27
    bool usedFallbackFont = false;  // the table gave no font: the editor's font was fitted
    std::string rescaledRtf;
};

// Fits the script's fonts and rescales its sizes. A script whose font table
// yields no font is fitted with fallbackFont (the editor's font) rather than
// shown at magnification 0.
FontFit fitScript(std::string_view scriptRtf, const TextWidthFunction& width, double factor,
                  const QString& fallbackFont);

} // namespace prompter
