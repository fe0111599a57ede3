#pragma once

// Small numeric rules shared by the prompter code. They may move to a shared
// place once other folders need them.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace prompter {

// The nearest whole number, ties to the even one (the ordinary conversion of
// a real number to a whole number everywhere in the program).
inline double nearest(double x) { return std::nearbyint(x); }

// nearest() as an integer, saturated to the 64-bit range (NaN gives 0).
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

// The largest whole number not above x, as an integer (saturated, NaN gives 0).
inline std::int64_t floorInt(double x) { return nearestInt(std::floor(x)); }

// A value forced into a signed 32-bit integer.
inline std::int32_t clampToInt32(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// A value forced into a signed 16-bit integer.
inline std::int16_t clampToInt16(std::int64_t v)
{
    if (v > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    if (v < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(v);
}

// The numeric value of a text as its leading number: leading blanks are
// skipped, then an optional sign, digits with an optional decimal point and
// an optional exponent. Text without a leading number gives 0 ("1.5 x" gives
// 1.5, ".75" gives 0.75, "abc" gives 0).
double leadingNumber(std::string_view text);

} // namespace prompter
