#pragma once

// Whole-number conversions with the program's rounding, and the plain decimal
// form the settings file uses for numbers.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace orvello {

// The nearest whole number, ties to the even one (2.5 -> 2, 3.5 -> 4).
double nearest(double x);

// nearest(x) when it fits the type; nothing for NaN, infinities and overflow.
std::optional<std::int16_t> toInt16(double x);
std::optional<std::int32_t> toInt32(double x);

// The number at the start of text: optional sign, digits with an optional
// fraction (".5" is 0.5), optional exponent (E or D). Nothing when text does
// not start with a number; consumed tells how many characters it used.
std::optional<double> parseLeadingNumber(QStringView text, qsizetype* consumed = nullptr);

// General form, at most 15 significant digits, "." as the point, no trailing
// zeros and no "0" before the point: 1, 0.5 -> ".5", 1.5, 1E+20.
QString formatGeneral(double x);

} // namespace orvello
