/*
 * Checks that the fake platform drives a paced loop the same way on every run and records what the
 * code asked of it. MiniRun reads the foot controller, starts a step on the fake counter and waits
 * to a deadline set by its speed, while actions scheduled on numbered pump passes change the speed
 * and end the loop. The other tests cover pass scheduling and the pass limit, scripted dialog
 * answers, the cursor, monitor lookup and the single-instance claim.
 */
#include "tests/support/fake_platform.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A paced loop of the prompter's shape: one step per pass, a wait on the
// counter whose length the speed selects, input arriving while it waits,
// and the foot controller polled each step.
struct MiniRun {
    platform::Platform& p;
    int speed = 0; // index into delayMs
    bool exitRequest = false;
    std::vector<std::int64_t> stepStarts;
    std::vector<unsigned> footButtons;

    static constexpr double delayMs[3] = {1.0, 2.5, 10.0};

    void run()
    {
        while (!exitRequest) {
            footButtons.push_back(p.joystick.buttons());
            const std::int64_t start = p.clock.counter();
            stepStarts.push_back(start);
            // The trace shows 1 ms as 10,000 counts, so speed 0, 1 and 2 give steps of 10,000,
            // 25,000 and 100,000 counts.
            const auto deadline = start + static_cast<std::int64_t>(delayMs[speed] * p.clock.frequency() / 1000);
            // A false return means input ended the wait early, so the same deadline is waited on
            // again until it is reached.
            while (!p.eventPump.waitUntil(deadline)) {
            }
        }
        // One last pass after the loop; scriptedRun counts it as the sixth pass.
        p.eventPump.processPending();
    }
};

struct Trace {
    std::vector<std::int64_t> stepStarts;
    std::vector<unsigned> footButtons;
    std::int64_t end;
    bool operator==(const Trace&) const = default;
};

Trace scriptedRun()
{
    fakes::FakePlatform fake;
    MiniRun run{fake.platform};
    fake.joystick.queue({0, 1, 1});
    fake.joystick.hold(4);
    fake.eventPump.at(2, [&] { run.speed = 1; });
    fake.eventPump.at(4, [&] { run.speed = 2; });
    fake.eventPump.at(5, [&] { run.exitRequest = true; });
    fake.eventPump.setPassLimit(100);
    run.run();
    // Passes 2 and 4 fall in the waits of the steps starting at 10,000 and 45,000, so the next
    // steps start 25,000 and 100,000 counts on; pass 5 sets the exit flag during the fifth wait.
    EXPECT_EQ(fake.eventPump.passes(), 6); // five waits and the final pass
    EXPECT_EQ(fake.eventPump.waits(), 5);
    return {run.stepStarts, run.footButtons, fake.clock.now()};
}

} // namespace

TEST(FakePlatform, DrivesAPacedLoopDeterministically)
{
    const Trace first = scriptedRun();
    // The speed change during a wait applies from the next step on.
    const std::vector<std::int64_t> starts{0, 10'000, 20'000, 45'000, 70'000};
    EXPECT_EQ(first.stepStarts, starts);
    EXPECT_EQ(first.end, 170'000);
    // The three queued readings are used first, then the held value 4 repeats.
    EXPECT_EQ(first.footButtons, (std::vector<unsigned>{0, 1, 1, 4, 4}));
    EXPECT_EQ(scriptedRun(), first);
}

TEST(FakePlatform, ActionsMayScheduleMoreAndAPassLimitEndsARunawayLoop)
{
    fakes::FakePlatform fake;
    std::vector<int> seen;
    fake.eventPump.at(1, [&] {
        seen.push_back(1);
        fake.eventPump.at(3, [&] { seen.push_back(3); });
    });
    fake.eventPump.onEveryPass([&](int pass) { seen.push_back(-pass); });
    fake.eventPump.setCountsPerPass(7);
    fake.eventPump.setPassLimit(3);
    for (int i = 0; i < 3; ++i)
        fake.eventPump.processPending();
    // Each pass runs the every-pass callback before that pass's actions, and an action added at
    // pass 1 for pass 3 still runs.
    EXPECT_EQ(seen, (std::vector<int>{-1, 1, -2, -3, 3}));
    // Three passes at 7 counts each.
    EXPECT_EQ(fake.clock.now(), 21);
    // The limit is 3 passes, so a fourth pass throws.
    EXPECT_THROW(fake.eventPump.processPending(), fakes::PassLimitExceeded);
}

TEST(FakePlatform, DialogsAnswerAsScriptedAndRecordWhatWasAsked)
{
    fakes::FakePlatform fake;
    platform::Dialogs& dialogs = fake.platform.dialogs;
    fake.dialogs.answer(platform::AnswerNo);

    const platform::MessageBoxRequest append{"Append Text", "Append New Text To The End Of Existing Text?",
                                             platform::MessageButtons::YesNoCancel, platform::MessageIcon::None,
                                             platform::AnswerYes};
    EXPECT_EQ(dialogs.messageBox(append), platform::AnswerNo);
    // Unscripted: the default button answers.
    EXPECT_EQ(dialogs.messageBox(append), platform::AnswerYes);
    const platform::MessageBoxRequest erase{"Erase Text?", "Are You Sure You Want To Erase The Text?",
                                            platform::MessageButtons::OkCancel, platform::MessageIcon::Critical,
                                            platform::AnswerCancel};
    EXPECT_EQ(dialogs.messageBox(erase), platform::AnswerCancel);

    // Unscripted requests are recorded too, three in all.
    ASSERT_EQ(fake.dialogs.asked().size(), 3u);
    EXPECT_EQ(fake.dialogs.asked()[0], append);
    EXPECT_EQ(fake.dialogs.asked()[2].title, "Erase Text?");
}

TEST(FakePlatform, CursorScreensAndSingleInstance)
{
    fakes::FakePlatform fake;
    platform::Platform& p = fake.platform;

    p.cursor.confine({0, 0, 640, 480});
    EXPECT_EQ(p.cursor.position(), QPoint(639, 479));
    p.cursor.setPosition({320, 240});
    fake.cursor.userMove({2000, 10});
    EXPECT_EQ(p.cursor.position(), QPoint(2000, 10));
    p.cursor.release();
    EXPECT_FALSE(fake.cursor.confined().has_value());
    // Only program-set positions are listed; the user's move is not.
    EXPECT_EQ(fake.cursor.moves(), (std::vector<QPoint>{{320, 240}}));

    QWidget surface;
    p.cursor.setShape(surface, platform::CursorShape::Hidden);
    EXPECT_EQ(fake.cursor.shapeOf(surface), platform::CursorShape::Hidden);

    fake.screens.setMonitors({{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}});
    // The point lies on the second monitor, reported as 2.
    EXPECT_EQ(p.screens.monitorFromPoint(2000, 10, platform::MonitorFallback::Null), 2);
    EXPECT_GT(fake.screens.enumerations, 0);

    EXPECT_TRUE(p.singleInstance.claim());
    fake.singleInstance.otherInstanceRunning = true;
    EXPECT_FALSE(p.singleInstance.claim());
}
