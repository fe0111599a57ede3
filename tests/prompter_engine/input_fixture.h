#pragma once

// A prompter window stand-in for the input maps: records what the maps ask of
// the window, with a line slider that refuses out-of-range values.

#include "prompter_engine/input_context.h"
#include "prompter_engine/input_keys.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inputtest {

class FakeInputOps final : public prompter::InputOperations {
public:
    void focusDisplay() override { ++focusCount; }
    void moveSpeedKnob(float left) override { knobMoves.push_back(left); }
    void showDirectionIcons(bool forward, bool reverse) override
    {
        forwardIcon = forward;
        reverseIcon = reverse;
    }

    int lineSliderMax() override { return sliderMax; }
    int shownTopLine() override { return topLine; }
    void setLineSliderValue(int value) override
    {
        ++sliderSets;
        if (value >= 0 && value <= sliderMax)
            sliderValue = value;
    }
    // The jump puts the slider's line at the top.
    void JumpToLine() override
    {
        jumps.push_back(sliderValue);
        topLine = sliderValue;
    }
    void startElapsedClock() override { ++elapsedStarts; }

    int findAgain(const QString& text) override
    {
        searches.push_back(text);
        return foundLine;
    }

    void hideControls() override { log.push_back("hide"); }
    void showControls() override
    {
        log.push_back("show");
        forwardIcon = reverseIcon = true;
    }
    void showExitControls() override { log.push_back("exit"); }
    void moveDisplay(int dx, int dy) override
    {
        display.left += dx;
        display.right += dx;
        display.top += dy;
        display.bottom += dy;
        log.push_back("display " + std::to_string(dx) + "," + std::to_string(dy));
    }
    void moveMarginStrip(int dx, int dy) override
    {
        log.push_back("margin " + std::to_string(dx) + "," + std::to_string(dy));
    }
    void setDisplayCursor(platform::CursorShape shape) override
    {
        log.push_back(shape == platform::CursorShape::Hidden ? "cursor hidden" : "cursor arrow");
    }
    platform::ScreenRect displayScreenRect() override { return display; }

    int focusCount = 0;
    std::vector<float> knobMoves;
    bool forwardIcon = true;
    bool reverseIcon = false;
    int sliderValue = 0;
    int sliderMax = 100;
    int topLine = 0; // the display's top line, 0-based
    int sliderSets = 0;
    std::vector<int> jumps; // slider value at each JumpToLine
    int elapsedStarts = 0;
    int foundLine = -1;
    std::vector<QString> searches;
    std::vector<std::string> log;
    platform::ScreenRect display{100, 50, 1100, 750};
};

// A run as the prompter window's load leaves it: waiting for the first
// start, jog keys on, default controller actions, full range.
struct InputRig {
    InputRig()
    {
        settings.ScrollSpeed = 60;
        settings.SpeedFullRange = 1;
        settings.ShuttleButton1Action = 5;
        settings.ShuttleButton2Action = 4;
        settings.ShuttleButton3Action = 8;
        settings.ShuttleButton4Action = 2;
        settings.ShuttleButton5Action = 3;
        run.RunState = 3;
        run.JogKeysEnabled = 1;
        pump.setPassLimit(1000);
    }

    // The key as the handler left it.
    std::pair<int, int> press(int code, int shift = 0)
    {
        prompter::keyDown(context, code, shift);
        return {code, shift};
    }

    orvello::Settings settings;
    orvello::RunVariables run;
    prompter::InputState state;
    std::int16_t endWaitState = 1;
    QString lastSearchText;
    FakeInputOps ops;
    fakes::FakeClock clock;
    fakes::FakeEventPump pump{&clock};
    fakes::FakeCursorControl cursor;
    prompter::InputContext context{settings, run, state, endWaitState, lastSearchText,
                                   ops, clock, pump, cursor};
};

struct InputFixture : ::testing::Test, InputRig {};

} // namespace inputtest
