#pragma once

#include <QString>
#include <QStringView>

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

// The number at the start of text: optional sign, digits with an optional
// fraction (".5" is 0.5), optional exponent (E or D). Nothing when text does
// not start with a number; consumed tells how many characters it used.
// Independent of the user's locale.
std::optional<double> parseLeadingNumber(QStringView text, qsizetype* consumed = nullptr);

// General form, at most 15 significant digits, "." as the point, no trailing
// zeros and no "0" before the point: 1, 0.5 -> ".5", 1.5, 1E+20.
QString formatGeneral(double x);

} // namespace platform
