#include "platform/system/termination_signals.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using platform::TerminationSignals;

namespace {

void serveEventLoop()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// The signals that end a program by default reach it on the event loop, in
// order, each once; the process goes on.
TEST(TerminationSignals, ArriveOnTheEventLoopInsteadOfEndingTheProgram)
{
    std::vector<int> arrived;
    TerminationSignals signals_([&](int s) { arrived.push_back(s); });
    ASSERT_TRUE(signals_.active());
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGTERM})
        ASSERT_EQ(::raise(s), 0);
    EXPECT_TRUE(arrived.empty()) << "not inside the handler";
    serveEventLoop();
    EXPECT_EQ(arrived, (std::vector<int>{SIGTERM, SIGHUP, SIGINT, SIGTERM}));

    // A second object while one is active takes nothing over.
    TerminationSignals second([](int) {});
    EXPECT_FALSE(second.active());
}

// When the object goes, the earlier handling comes back.
TEST(TerminationSignals, TheEarlierHandlingComesBackAfterwards)
{
    int earlier = 0;
    static int* seen = nullptr;
    seen = &earlier;
    struct sigaction mine {}, old {};
    mine.sa_handler = [](int) { ++*seen; };
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGHUP, &mine, &old), 0);
    {
        int arrived = 0;
        TerminationSignals signals_([&](int) { ++arrived; });
        ::raise(SIGHUP);
        serveEventLoop();
        EXPECT_EQ(arrived, 1);
        EXPECT_EQ(earlier, 0);
    }
    ::raise(SIGHUP);
    EXPECT_EQ(earlier, 1);
    // Made again, it works again.
    int again = 0;
    {
        TerminationSignals signals_([&](int) { ++again; });
        ::raise(SIGTERM);
        serveEventLoop();
    }
    EXPECT_EQ(again, 1);
    ::sigaction(SIGHUP, &old, nullptr);
}
