#pragma once

#include <QString>

#include <cstdint>

namespace prompter {

// The step's place in the 91-step cycle over which the clock work is spread.
inline constexpr int PhaseCycleLength = 91;

// +1, back to 0 after 90 (a fresh cycle starts at -1).
inline int advancePhase(int phase) { return phase + 1 > 90 ? 0 : phase + 1; }

enum class PhaseTask {
    None,
    ShowRemaining,    // 0: the remaining clock shows the prepared text
    UpdateSlider,     // 15: the line slider follows the leading edge
    PrepareElapsed,   // 30
    ShowElapsed,      // 45
    PrepareRemaining, // 75
    MeasureStepTime,  // 90: seconds per step over the cycle
};
PhaseTask phaseTask(int phase);

// Elapsed time as minutes and seconds, "mm:ss" with as many minute digits as
// needed ("02:05", "125:07"). Negative times read as 0.
QString elapsedText(double seconds);

// Remaining time: the rows left, taken ScrollStep at a time, times the
// seconds per step; minutes and seconds of the time of day it makes (hours
// dropped), rounded to the nearest second.
QString remainingText(std::int64_t lastRow, std::int64_t currentRow, double secondsPerStep, int scrollStep);

// Seconds per step measured over one cycle of counter readings.
double secondsPerStep(std::int64_t counts, std::int64_t counterFrequency);

// The line slider's value at phase 15: the leading edge's line, from 0, as 16 bits.
int sliderValueForRow(std::int32_t rowMapLine);

} // namespace prompter
