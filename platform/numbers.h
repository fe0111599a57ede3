#pragma once

#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

namespace platform {

// The ordinary conversion of a real number to a whole number: the nearest
// whole number, ties going to the even one.
inline double nearest(double x) { return std::nearbyint(x); }

// The largest whole number not above x.
inline double floorOf(double x) { return std::floor(x); }

// nearest(x) as a 16-bit signed value; empty when it does not fit.
std::optional<std::int16_t> toInt16(double x);
// nearest(x) as a 32-bit signed value; empty when it does not fit.
std::optional<std::int32_t> toInt32(double x);

// Lenient number reading: blanks (spaces, tabs, line feeds) anywhere are
// skipped; an optional sign, digits, a decimal point with fraction and an
// exponent (E or D) are read up to the first character that cannot continue
// the number; &H and &O read hexadecimal and octal. No number gives 0.
double lenientNumber(const QString& text);

} // namespace platform
