#include "app/outside_close.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using orvello::OutsideCloseRequest;

namespace {

// The program as the request sees it, with what the request did to it.
struct Program {
    bool runActive = false, closing = false, busy = false;
    int leaves = 0, helperStops = 0, closes = 0;

    OutsideCloseRequest::Program hooks()
    {
        return {[this] { return runActive; }, [this] { ++leaves; },        [this] { ++helperStops; },
                [this] { return closing; },   [this] { return busy; },     [this] { ++closes; }};
    }
};

// What the event loop holds: the request is carried out from there, never
// inside the signal's own call.
void serveEventLoop() { QCoreApplication::sendPostedEvents(); }

} // namespace

TEST(OutsideCloseRequest, ClosesTheMainWindowFromTheEventLoopOnceNothingStandsInTheWay)
{
    enum class Obstacle { None, Run, Dialog };
    const struct {
        const char* name;
        Obstacle obstacle;
    } cases[] = {{"idle", Obstacle::None}, {"during a run", Obstacle::Run}, {"with a dialog open", Obstacle::Dialog}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.runActive = c.obstacle == Obstacle::Run;
        p.busy = c.obstacle == Obstacle::Dialog;
        OutsideCloseRequest r(p.hooks());
        r.request();
        EXPECT_EQ(p.helperStops, 1) << "a conversion stops at once";
        EXPECT_EQ(p.closes, 0) << "not inside the signal's call";
        serveEventLoop();
        if (c.obstacle != Obstacle::None) {
            EXPECT_EQ(p.closes, 0);
            EXPECT_TRUE(r.waiting());
            // Each look asks the run to end: its window may not have been up at the first.
            r.deliver();
            EXPECT_EQ(p.leaves, c.obstacle == Obstacle::Run ? 2 : 0);
            EXPECT_EQ(p.closes, 0);
            p.runActive = p.busy = false; // the run has ended, the dialog was answered
            r.deliver();
        }
        EXPECT_EQ(p.closes, 1);
        EXPECT_FALSE(r.waiting());
        r.deliver();
        EXPECT_EQ(p.closes, 1) << "one request, one close";
    }
}

// While the save question or its save dialog is open, a request is the
// question's business: its answer decides, nothing asks a second time.
TEST(OutsideCloseRequest, ARequestDuringTheClosesQuestionLeavesItToTheAnswer)
{
    Program p;
    OutsideCloseRequest r(p.hooks());
    p.closing = true;
    r.request();
    serveEventLoop();
    EXPECT_FALSE(r.waiting());
    EXPECT_EQ(p.closes, 0);

    // A request waiting for a dialog when a close starts asking is taken up by it.
    p.closing = false;
    p.busy = true;
    r.request();
    serveEventLoop();
    ASSERT_TRUE(r.waiting());
    p.closing = true;
    r.deliver();
    EXPECT_FALSE(r.waiting());
    EXPECT_EQ(p.closes, 0);

    // Answered Cancel, the editor stays; a new request asks again.
    p.closing = p.busy = false;
    r.request();
    serveEventLoop();
    EXPECT_EQ(p.closes, 1);
}
