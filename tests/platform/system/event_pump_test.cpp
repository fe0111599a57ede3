#include "platform/system/event_pump.h"
#include "tests/support/fake_platform.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

// The real pump over a fake clock: the deadline is whatever the fake clock
// says, so no test waits for real time.
class QtEventPumpTest : public ::testing::Test {
protected:
    fakes::FakeClock clock;
    platform::QtEventPump pump{clock};
    QObject receiver;
};

TEST_F(QtEventPumpTest, ProcessPendingDeliversPostedEvents)
{
    int delivered = 0;
    QMetaObject::invokeMethod(&receiver, [&] { ++delivered; }, Qt::QueuedConnection);
    pump.processPending();
    EXPECT_EQ(delivered, 1);
}

TEST_F(QtEventPumpTest, PassedDeadlineStillDeliversPendingEventsOnce)
{
    clock.setCounter(1000);
    int delivered = 0;
    QMetaObject::invokeMethod(&receiver, [&] { ++delivered; }, Qt::QueuedConnection);
    EXPECT_TRUE(pump.waitUntil(500));
    EXPECT_EQ(delivered, 1);
}

TEST_F(QtEventPumpTest, ReturnsEarlyAfterAnEventSoTheCallerCanLook)
{
    // The fake clock never moves: only the event can end these waits. A fast
    // step's wait (1 ms) sleeps outside the dispatcher, a long one in it; both
    // deliver input and let the caller look at it.
    for (const std::int64_t wait : {clock.frequency() / 1000, 3600 * clock.frequency()}) {
        SCOPED_TRACE(wait);
        bool handled = false;
        QTimer::singleShot(0, &receiver, [&] { handled = true; });
        EXPECT_FALSE(pump.waitUntil(clock.now() + wait));
        EXPECT_TRUE(handled);
    }
}

TEST_F(QtEventPumpTest, FinalStretchEndsAtTheDeadline)
{
    // Half a millisecond per read: the wait is in its fine phase from the
    // start and ends once the clock reaches the deadline.
    clock.setAdvancePerRead(5000);
    while (!pump.waitUntil(15000)) {
    }
    EXPECT_GE(clock.now(), 15000);
    EXPECT_LE(clock.now(), 25000);
}
