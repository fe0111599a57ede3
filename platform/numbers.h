#pragma once

#include <QString>
#include <QStringView>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace platform {

// The ordinary conversion of a real number to a whole number: the nearest
// whole number, ties going to the even one.
inline double nearest(double x) { return std::nearbyint(x); }

// The largest whole number not above x.
inline double floorOf(double x) { return std::floor(x); }

// nearest(x) as an integer, saturated to the 64-bit range (NaN gives 0).
inline std::int64_t nearestInt(double x)
{
    const double r = std::nearbyint(x);
    if (std::isnan(r))
        return 0;
    if (r >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// floor(x) as an integer (saturated, NaN gives 0).
inline std::int64_t floorInt(double x) { return nearestInt(std::floor(x)); }

// A value forced into a signed 32-bit or 16-bit integer.
inline std::int32_t clampToInt32(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
inline std::int16_t clampToInt16(std::int64_t v)
{
    if (v > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    if (v < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(v);
}

// nearest(x) as a 16-bit signed value; empty when it does not fit.
std::optional<std::int16_t> toInt16(double x);
// nearest(x) as a 32-bit signed value; empty when it does not fit.
std::optional<std::int32_t> toInt32(double x);

// Lenient number reading: blanks (spaces, tabs, line feeds) anywhere are
// skipped; an optional sign, digits, a decimal point with fraction and an
// exponent (E or D) are read up to the first character that cannot continue
// the number; &H and &O read hexadecimal and octal. No number gives 0.
double lenientNumber(const QString& text);

// The number at the start of text: optional sign, digits with an optional
// fraction (".5" is 0.5), optional exponent (E or D). Nothing when text does
// not start with a number; consumed tells how many characters it used.
// Independent of the user's locale.
std::optional<double> parseLeadingNumber(QStringView text, qsizetype* consumed = nullptr);

// General form, at most 15 significant digits, "." as the point, no trailing
// zeros and no "0" before the point: 1, 0.5 -> ".5", 1.5, 1E+20.
QString formatGeneral(double x);

} // namespace platform
