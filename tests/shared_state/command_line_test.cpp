#include "shared_state/command_line.h"

#include <gtest/gtest.h>

using orvello::parseCommandLineRects;
using orvello::CommandLineRect;

TEST(CommandLineRects, Examples)
{
    struct Case {
        const char* text;
        CommandLineRect display1, display2;
        int given;
    };
    const Case cases[] = {
        {"0000 0000 1280 1024 1280 0000 1024 0768", {0, 0, 1280, 1024}, {1280, 0, 1024, 768}, 1},
        // Numbers of any length, separated by any run of blanks.
        {"0 0 1920 1080 1920 0 1920 1080", {0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, 1},
        {"  0 0 1024 768", {0, 0, 1024, 768}, {0, 0, 0, 0}, 1},
        {"-1920\t0   1920\n1080 10000 00000 0001920 032767", {-1920, 0, 1920, 1080}, {10000, 0, 1920, 32767}, 1},
        {"   ", {}, {}, 0},
        {"", {}, {}, 0},
        // Each number is read leniently: up to what cannot continue it.
        {"1 2x 0000 abcd", {1, 2, 0, 0}, {}, 1},
        {"12.5 13.5 -7.5 &H10", {12, 14, -8, 16}, {}, 1},
        {"1e3  2D2  +5.  9999 -999", {1000, 200, 5, 9999}, {-999, 0, 0, 0}, 1},
        // Only blanks separate; numbers past the eighth are ignored.
        {"0001x0002x0003x0004", {1, 0, 0, 0}, {}, 1},
        {"1 2 3 4 5 6 7 8 9999", {1, 2, 3, 4}, {5, 6, 7, 8}, 1},
        // Out of 16-bit range: the field stays 0, and the numbers after it keep their places.
        {"9e99 &HFF 100000 100000 -32769 32768 -32768 7", {0, 255, 0, 0}, {0, 0, -32768, 7}, 1},
    };
    for (const Case& c : cases) {
        const auto r = parseCommandLineRects(QString::fromLatin1(c.text));
        EXPECT_EQ(r.CmdLineRect1, c.display1) << c.text;
        EXPECT_EQ(r.CmdLineRect2, c.display2) << c.text;
        EXPECT_EQ(r.CmdLineRectsGiven, c.given) << c.text;
    }
}
