#include "prompter_engine/font_fitting.h"

#include "platform/surface/surface.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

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

FontFit fitScript(std::string_view scriptRtf, const TextWidthFunction& width, double factor,
                  const QString& fallbackFont)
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
    fit.magnification = fit.smallestSize / 27.0;
    fit.rescaledRtf = rescaleFontSizes(scriptRtf, fit.magnification);
    return fit;
}

} // namespace prompter
