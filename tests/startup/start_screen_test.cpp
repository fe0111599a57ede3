/*
 * Checks the start screen's pieces on their own. It covers the rows paintStartGradient writes, the
 * StartAnimation timeline frame by frame with a fixed random source, and how runStartAnimation
 * paces frames against a fake clock and pump until the start choice changes.
 */
#include "startup/start_screen.h"

#include "platform/numbers.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace orvello;

TEST(StartScreen, GradientRowsRiseFromGrey32)
{
    platform::Surface s(498, 536);
    paintStartGradient(s);
    EXPECT_EQ(s.pixel(10, 0), platform::Color::fromRgb(32, 32, 32));
    // Each row adds 198 / 536 to a grey that starts at 32 and is rounded to nearest. Row 535 gives
    // 32 + 535 × 198 / 536 ≈ 229.6, hence the check for at least 228.
    const float step = 198.0f / 536.0f;
    float c = 32.0f;
    for (int y = 0; y < 536; ++y) {
        const int g = int(platform::nearest(c));
        ASSERT_EQ(s.pixel(250, y), platform::Color::fromRgb(g, g, g)) << y;
        c += step;
    }
    EXPECT_GE(s.pixel(0, 535).red(), 228);
}

TEST(StartScreen, FramesFollowTheTimelineAndStopAfterStart)
{
    double seed = 0.0;
    // Steps by 0.37 and keeps the fraction, so the random source repeats identically on every run.
    StartAnimation a([&] {
        seed = seed + 0.37;
        seed -= std::floor(seed);
        return seed;
    });
    // StripX falls one per frame: after 15 frames it is 645.
    EXPECT_EQ(a.StripX, 660);
    for (int frame = 1; frame <= 15; ++frame)
        a.composeFrame();
    EXPECT_EQ(a.LogoWidth, 0);
    EXPECT_EQ(a.StripX, 645);
    a.composeFrame(); // frame 16: the first zoom frame
    // The logo grows by 20 per frame from frame 16, reaching 220 at frame 26.
    EXPECT_EQ(a.LogoWidth, 20);
    EXPECT_EQ(int(std::floor(a.LogoHeight)), 16);
    for (int frame = 17; frame <= 26; ++frame)
        a.composeFrame();
    EXPECT_EQ(a.LogoWidth, 220);
    EXPECT_EQ(int(std::floor(a.LogoHeight)), 186);
    a.composeFrame(); // frame 27: logo complete, banner starts
    EXPECT_EQ(a.LogoWidth, 235);
    EXPECT_EQ(a.BannerWidth, 5);
    EXPECT_LT(a.BannerHeight, 0);
    for (int frame = 28; frame <= 96; ++frame)
        a.composeFrame();
    EXPECT_EQ(a.BannerWidth, 350);
    EXPECT_EQ(int(std::floor(a.BannerHeight)), 32);
    a.composeFrame(); // frame 97: the banner rests in place
    EXPECT_EQ(a.BannerWidth, 354);
    const auto& banner = a.pictures().Picture15;
    // The banner is drawn onto the canvas at offset (60, 324).
    EXPECT_EQ(a.canvas().pixel(60 + 5, 324 + 3), banner.pixel(5, 3));

    // StripX wraps from 0 back to 660.
    while (a.StripX != 0)
        a.composeFrame();
    // The frame after StripX reaches 0 sets it back to 660.
    a.composeFrame();
    EXPECT_EQ(a.StripX, 660);
}

TEST(StartScreen, RunPacesFramesAndEndsAtTheFrameAfterStart)
{
    StartAnimation a([] { return 0.5; });
    fakes::FakeClock clock;
    fakes::FakeEventPump pump(&clock);
    pump.setPassLimit(10000);
    std::int16_t startChoice = 0;
    std::vector<std::int64_t> frameStarts;
    pump.onEveryPass([&](int) { frameStarts.push_back(clock.now()); });
    // Start is chosen at pass 20, so fewer than 20 frames may run.
    pump.at(20, [&] { startChoice = 1; });
    const int frames = runStartAnimation(a, clock, pump, startChoice);
    EXPECT_GT(frames, 1);
    EXPECT_LT(frames, 20);
    // Each frame lasted more than 0.025 s on the counter.
    EXPECT_GT(clock.now(), std::int64_t(frames) * clock.frequency() / 40);
}
