/*
 * Checks SystemClock against the wall clock: a positive, non-decreasing counter at 10 MHz (100 ns
 * ticks) and the seconds since local midnight. Also checks FakeClock, whose counter starts at 0
 * and moves only through advanceMs, advanceSeconds or a fixed step per read.
 */
#include "platform/system/clock.h"
#include "tests/support/fake_platform.h"

#include <QTime>
#include <gtest/gtest.h>

#include <cmath>

TEST(SystemClock, CounterIsMonotonicAtTenMegahertz)
{
    platform::SystemClock clock;
    EXPECT_EQ(clock.frequency(), 10'000'000);
    const std::int64_t a = clock.counter();
    const std::int64_t b = clock.counter();
    EXPECT_LE(a, b);
    EXPECT_GT(a, 0);
}

TEST(SystemClock, TimeOfDayIsSecondsSinceLocalMidnight)
{
    platform::SystemClock clock;
    const double before = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    const double t = clock.timeOfDay();
    const double after = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 86400.0);
    // If midnight falls between the two samples, after is less than before, so only the range
    // check applies.
    if (after >= before) { // not across midnight
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
    }
}

TEST(FakeClock, MovesOnlyWhenMovedOrPerRead)
{
    fakes::FakeClock clock;
    clock.setTimeOfDayAtStart(100.0);
    clock.setMillisecondsAtStart(5000);
    EXPECT_EQ(clock.counter(), 0);
    EXPECT_EQ(clock.counter(), 0);
    EXPECT_DOUBLE_EQ(clock.timeOfDay(), 100.0);
    EXPECT_EQ(clock.milliseconds(), 5000u);

    clock.advanceMs(2.5);
    // 2.5 ms at 10 MHz is 25,000 ticks; time of day becomes 100.0025 and milliseconds 5000 + 2.5,
    // cut to 5002.
    EXPECT_EQ(clock.counter(), 25'000);
    EXPECT_DOUBLE_EQ(clock.timeOfDay(), 100.0025);
    EXPECT_EQ(clock.milliseconds(), 5002u);

    clock.setAdvancePerRead(10'000); // 1 ms per read
    EXPECT_EQ(clock.counter(), 25'000);
    // The first read returned 25,000 and the second 35,000, so each read returns the value before
    // its own step. After two reads the counter stands at 45,000, which is 4.5 ms and gives 5004.
    EXPECT_EQ(clock.counter(), 35'000);
    EXPECT_EQ(clock.milliseconds(), 5004u);
    EXPECT_EQ(clock.now(), 55'000);
}

TEST(FakeClock, TimeOfDayRestartsAtMidnightAndMillisecondsWrap)
{
    fakes::FakeClock clock;
    clock.setTimeOfDayAtStart(86399.5);
    clock.setMillisecondsAtStart(0xFFFFFFFFu - 1);
    clock.advanceSeconds(1.0);
    // 86399.5 + 1 s passes 86400 and restarts at 0.5. Meanwhile (2^32 − 2) + 1000 wraps modulo
    // 2^32 to 998.
    EXPECT_NEAR(clock.timeOfDay(), 0.5, 1e-9);
    EXPECT_EQ(clock.milliseconds(), 998u);
}
