#include "prompter_engine/font_fitting.h"

#include "platform/surface/surface.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace prompter {

const QString FontTestString = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz1234567890`~!@#$%^&*()-_=+\\|[]{};':,./<>?");

SurfaceTextWidth::SurfaceTextWidth(int dpi) : surface_(std::make_shared<platform::Surface>(1, 1))
{
    surface_->setDpi(dpi);
}

SurfaceTextWidth::~SurfaceTextWidth() = default;

int SurfaceTextWidth::operator()(const QString& fontName, int pointSize) const
{
    platform::FontSpec f;
    f.name = fontName;
    f.pointSize = pointSize;
    surface_->setFont(f);
    return surface_->textWidth(FontTestString);
}

TextWidthFunction SurfaceTextWidth::function() const
{
    return [self = *this](const QString& name, int size) { return self(name, size); };
}

std::vector<QString> scriptFontNames(std::string_view rtf)
{
    std::vector<QString> names;
    std::size_t i = rtf.find("\\fonttbl");
    if (i == std::string::npos)
        return names;
    const std::size_t end = rtf.find(";}}", i);
    if (end == std::string::npos)
        return names;
    i = rtf.find("\\f0", i);
    while (i != std::string::npos && i <= end) {
        // The entry's control words end at the first blank; the name follows.
        while (i <= end && rtf[i] != ' ')
            ++i;
        ++i;
        const std::size_t semicolon = rtf.find(';', i);
        if (semicolon == std::string::npos)
            break;
        names.push_back(QString::fromLatin1(rtf.data() + i, qsizetype(semicolon - i)));
        std::string next = "\\f";
        next += std::to_string(names.size());
        i = rtf.find(next, i);
    }
    return names;
}

double fitFactor(double screenWidth, double cueStripWidth, double sliderWidth, double scaleX)
{
    const float avail = float(screenWidth - cueStripWidth - sliderWidth);
    return avail / (300 + 20 / scaleX);
}

int fittedFontSize(const TextWidthFunction& width, const QString& fontName, double factor)
{
    const double target = width(fontName, 27) * factor - 12;
    const auto fits = [&](int size) { return width(fontName, size) < target; };

    int s = 54;
    while (s <= 1000 && fits(s))
        s += 10;
    s -= 10;
    for (; s <= 1000; ++s) {
        if (!fits(s))
            return s - 1;
    }
    return MaxFittedFontSize;
}

namespace {

bool isControlBackslash(std::string_view s, std::size_t p)
{
    // A backslash starts a control word unless it is itself escaped: count
    // the run of backslashes that ends at p.
    std::size_t run = 0;
    while (run <= p && s[p - run] == '\\')
        ++run;
    return run % 2 == 1;
}

std::string wholeNumberText(double v)
{
    if (v < 9.0e18)
        return std::to_string(static_cast<long long>(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

} // namespace

std::string rescaleFontSizes(std::string_view rtf, double magnification)
{
    // One pass into a new string: a size that grows a digit must not move
    // the rest of a script of many megabytes.
    std::string out;
    out.reserve(rtf.size() + rtf.size() / 16);
    std::size_t copied = 0;
    for (std::size_t p = rtf.find("\\fs"); p != std::string::npos; p = rtf.find("\\fs", p + 1)) {
        const std::size_t q = p + 3;
        if (q >= rtf.size() || !std::isdigit(static_cast<unsigned char>(rtf[q])) || !isControlBackslash(rtf, p))
            continue;
        std::size_t e = q;
        double n = 0;
        while (e < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[e]))) {
            n = n * 10 + (rtf[e] - '0');
            ++e;
        }
        out.append(rtf, copied, q - copied);
        out += wholeNumberText(std::floor(n * magnification));
        copied = e;
        p = e - 1;
    }
    out.append(rtf, copied, std::string::npos);
    return out;
}

std::vector<int> scriptFontSizes(std::string_view rtf)
{
    std::vector<int> sizes;
    for (std::size_t p = rtf.find("\\fs"); p != std::string::npos; p = rtf.find("\\fs", p + 1)) {
        std::size_t e = p + 3;
        if (e >= rtf.size() || !std::isdigit(static_cast<unsigned char>(rtf[e])) || !isControlBackslash(rtf, p))
            continue;
        std::int64_t n = 0;
        for (; e < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[e])); ++e)
            n = std::min<std::int64_t>(n * 10 + (rtf[e] - '0'), std::numeric_limits<int>::max());
        // Scripts change sizes often but use few: most sizes are already known.
        if (std::find(sizes.begin(), sizes.end(), int(n)) == sizes.end())
            sizes.push_back(int(n));
        p = e - 1;
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

namespace {

// The whole pixel size a font of this many half points is shown at.
double pixelSize(double halfPoints, double dpi) { return std::round(halfPoints / 2 * dpi / 72); }

// Room for the glyph advances cut to 1/64 pixel: 1/64 of at least an eighth of an em.
double advanceAllowance(double pixels) { return 1 + 1 / (8 * pixels); }

} // namespace

double magnifiedWidthRatio(int halfPoints, double magnification, double dpi)
{
    const double shown = pixelSize(halfPoints, dpi);
    if (shown <= 0)
        return 0;
    return pixelSize(std::floor(halfPoints * magnification), dpi) / shown * advanceAllowance(shown);
}

double columnMagnification(double fitted, const std::vector<int>& halfPointSizes, const ColumnLimit& limit)
{
    if (!(limit.editorLineWidth > 0) || limit.dpi <= 0)
        return fitted;
    const double allowed = std::max(0.0, limit.columnWidth) / limit.editorLineWidth;
    double m = fitted;
    for (const int n : halfPointSizes) {
        const double shown = pixelSize(n, limit.dpi);
        if (shown <= 0)
            continue;
        // The largest pixel size this size may grow to, then the most half
        // points shown at no more than that.
        const double pixels = std::floor(allowed * shown / advanceAllowance(shown));
        double q = std::floor((pixels + 0.5) * 144 / limit.dpi);
        while (q > 0 && pixelSize(q, limit.dpi) > pixels)
            --q;
        while (pixelSize(q + 1, limit.dpi) <= pixels)
            ++q;
        // floor(n × m) must stay at q or below: m under (q + 1) / n.
        m = std::min(m, (q + 1) / n * (1 - 1e-9));
    }
    return m;
}

FontFit fitScript(std::string_view scriptRtf, const TextWidthFunction& width, double factor,
                  const QString& fallbackFont, const ColumnLimit& column)
{
    FontFit fit;
    fit.fontNames = scriptFontNames(scriptRtf);
    std::vector<QString> fitted = fit.fontNames;
    if (fitted.empty()) {
        fitted.push_back(fallbackFont);
        fit.usedFallbackFont = true;
    }
    for (const QString& name : fitted) {
        const int size = fittedFontSize(width, name, factor);
        fit.fittedSizes.push_back(size);
        if (fit.smallestSize == 0 || size < fit.smallestSize)
            fit.smallestSize = size;
    }
    fit.fittedMagnification = fit.smallestSize / 27.0;
    const std::vector<int> sizes = scriptFontSizes(scriptRtf);
    fit.magnification = columnMagnification(fit.fittedMagnification, sizes, column);
    fit.textScale = fit.magnification;
    for (const int n : sizes)
        fit.textScale = std::max(fit.textScale, magnifiedWidthRatio(n, fit.magnification, column.dpi));
    fit.rescaledRtf = rescaleFontSizes(scriptRtf, fit.magnification);
    return fit;
}

} // namespace prompter
