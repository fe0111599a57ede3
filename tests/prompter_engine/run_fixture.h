/*
 * Builds a prompter run on small surfaces with fake time, input, joystick and printing, and
 * records everything the run reports through its view callbacks. The tables are built from line
 * heights before the body runs, the settings and run variables are set in the body, and `make`
 * wires the run to them, so anything a test changes on them before `make` reaches the run. Elapsed
 * and remaining texts, keys, slider values and leave calls are appended in call order, remaining
 * texts and keys with the fake counter reading. `expectDisplayMatchesRowMap` then checks each text
 * row of the display, and the speaker's copy, against the row map.
 */
#pragma once

#include "platform/surface/surface.h"
#include "prompter_engine/prompter_run.h"
#include "prompter_engine/speaker_mirror.h"
#include "tests/support/fake_line_printer.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

// A run on small surfaces with fakes for time, input and printing.
struct RunFixture {
    // W and H size both the operator and the speaker display; the strip is ScreenW wide and one
    // row high.
    static constexpr int W = 200, H = 120, ScreenW = 240;
    // Set as the script background in `make`, and expected on every text row the row map leaves
    // without a line.
    const platform::Color bg = platform::Color::fromRgb(0, 0, 40);

    fakes::FakePlatform fp;
    orvello::Settings settings;
    orvello::RunVariables run;
    prompter::RunMemory memory;
    prompter::ProcessingTables tables;
    platform::Surface display{W, H};
    platform::Surface strip{ScreenW, 1};
    platform::Surface speakerDisplay{W, H};
    std::unique_ptr<prompter::SpeakerMirror> speaker;
    FakeLinePrinter printer;
    std::vector<QString> elapsed, remaining;
    std::vector<std::int64_t> remainingAt; // counter reading when each remaining text was shown
    std::vector<int> keys;
    std::vector<double> keyTimes;
    std::vector<int> sliderValues;
    int leaves = 0;
    std::function<void()> present; // the run's presentation point
    std::unique_ptr<prompter::PrompterRun> r;

    explicit RunFixture(const std::vector<int>& heights)
        : tables(tablesForHeights(heights))
    {
        settings.MaxSpeedFactor = 1;
        settings.SpeedFullRange = 1;
        settings.ScrollSpeed = 0;
        run.RunState = 0;
        run.ScrollStep = 1;
        fp.eventPump.setPassLimit(200000);
    }

    // A run that prints through `lines` instead of the coding printer.
    prompter::PrompterRun& make(bool twoDisplays = false, prompter::LinePrinter* lines = nullptr)
    {
        // The speaker mirror exists only for two displays; otherwise the run receives a null
        // speaker surface.
        if (twoDisplays)
            speaker = std::make_unique<prompter::SpeakerMirror>(speakerDisplay, strip);
        prompter::RunView view;
        view.showElapsed = [this](const QString& s) { elapsed.push_back(s); };
        view.showRemaining = [this](const QString& s) {
            remaining.push_back(s);
            remainingAt.push_back(fp.clock.now());
        };
        view.keyDown = [this](int k) {
            keys.push_back(k);
            // Key times are kept in seconds: counter reading divided by the counter frequency.
            keyTimes.push_back(double(fp.clock.now()) / platform::Clock::kCounterFrequency);
        };
        view.showSliderValue = [this](int v) { sliderValues.push_back(v); };
        view.leave = [this] { ++leaves; };
        // Reads `present` at call time, so a test may set it before or after `make`.
        view.present = [this] {
            if (present)
                present();
        };
        // The run keeps the chosen printer, which must outlive `r`.
        r = std::make_unique<prompter::PrompterRun>(
            prompter::PrompterRun::Services{fp.clock, fp.eventPump, fp.joystick},
            prompter::PrompterRun::Surfaces{display, strip, speaker.get()}, lines ? *lines : printer, tables, settings,
            run, memory,
            prompter::RunGeometry{W, H, ScreenW}, view);
        // Taken from the line table now, so the tables must be final before `make`.
        r->lineCount = int(tables.lineTable.size());
        r->sliderMax = r->lineCount;
        r->scriptBackColor = bg;
        return *r;
    }

    // With Direction 1 CurrentRow is the script row at the bottom text row y = H - 10, so the top
    // is 100 rows above it: CurrentRow 500 gives top 400 for H = 120.
    int topRow() const { return run.Direction == 1 ? run.CurrentRow - (H - 20) : run.CurrentRow; }

    // Every text row of the display shows the row map's row for its place.
    void expectDisplayMatchesRowMap(const char* when) const
    {
        const int top = topRow();
        // Text rows run from y = 10 to H - 10 inclusive, and display row y shows script row top +
        // y - 10.
        for (int y = 10; y <= H - 10; ++y) {
            const prompter::RowMapEntry e = tables.row(top + y - 10);
            const platform::Color want = e.line ? rowCode(e.line, e.stripY) : bg;
            ASSERT_EQ(display.pixel(5, y).value(), want.value()) << when << ": display row " << y << ", script row "
                                                                 << top + y - 10;
            if (e.line) {
                ASSERT_EQ(display.pixel(0, y), platform::colors::white) << when << " row " << y;
            }
        }
        // Speaker pixel W - 1 - x must equal display pixel x, a left-right mirror of every text
        // row.
        if (speaker) {
            for (int y = 10; y <= H - 10; ++y) {
                for (int x = 0; x < W; ++x) {
                    ASSERT_EQ(speakerDisplay.pixel(W - 1 - x, y).value(), display.pixel(x, y).value())
                        << when << ": speaker not mirrored at " << x << "," << y;
                }
            }
        }
    }
};

} // namespace testsupport
