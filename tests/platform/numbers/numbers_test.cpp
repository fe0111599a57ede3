/*
 * Checks the number helpers: ties round to even, toInt16 gives no value once the rounded result
 * leaves the signed 16-bit range, and lenientNumber reads text as far as it can, giving 0 when
 * nothing reads.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

using platform::lenientNumber;

TEST(Numbers, NearestTiesToEvenAndSixteenBitLimits)
{
    EXPECT_EQ(platform::nearest(12.5), 12);
    EXPECT_EQ(platform::nearest(13.5), 14);
    EXPECT_EQ(platform::nearest(-2.5), -2);
    EXPECT_EQ(platform::nearest(2.5000001), 3);
    EXPECT_EQ(platform::toInt16(32767.4).value(), 32767);
    EXPECT_FALSE(platform::toInt16(32767.5).has_value()); // rounds to 32768
    // -32768.5 ties to the even -32768, so it still fits.
    EXPECT_EQ(platform::toInt16(-32768.5).value(), -32768);
    EXPECT_FALSE(platform::toInt16(-32769).has_value());
    EXPECT_EQ(platform::floorOf(-0.5), -1);
}

TEST(Numbers, LenientReading)
{
    struct Case {
        const char* text;
        double value;
    };
    // Blanks are skipped even inside a number; "&hffff" reads as -1, while five hex digits stay
    // positive.
    const Case cases[] = {
        {"", 0},        {"abc", 0},        {"1 2x", 12},       {" - 4 2", -42},   {"3.25", 3.25},
        {".5", 0.5},    {"1e3", 1000},     {"2D-1", 0.2},      {"7e", 7},         {"1.2.3", 1.2},
        {"&H1F", 31},   {"&hffff", -1},    {"&O17", 15},       {"&HFFFFF", 1048575}, {"&X1", 0},
        {"+8", 8},      {"\t9\n", 9},      {"12,5", 12},       {"--1", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(lenientNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}
