/*
 * Turns run timing into what the prompter shows: the clock job for each step of the 91-step phase
 * cycle, both clock texts, the measured seconds per step and the slider value. The functions keep
 * no state between calls.
 */
#include "prompter_engine/run_clock.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace prompter {

PhaseTask phaseTask(int phase)
{
    switch (phase) {
    case 0: return PhaseTask::ShowRemaining;
    case 15: return PhaseTask::UpdateSlider;
    case 30: return PhaseTask::PrepareElapsed;
    case 45: return PhaseTask::ShowElapsed;
    case 75: return PhaseTask::PrepareRemaining;
    case 90: return PhaseTask::MeasureStepTime;
    default: return PhaseTask::None;
    }
}

QString elapsedText(double seconds)
{
    const double e = std::isnan(seconds) ? 0.0 : std::max(0.0, seconds);
    const std::int64_t m = platform::floorInt(e / 60);
    const std::int64_t s = platform::floorInt(e) - m * 60;
    // Minutes and seconds packed as one number so padding and colon come together: 125.5 s gives m
    // 2, s 5, v 205, "0205", then "02:05".
    const std::int64_t v = m * 100 + s;
    // "00:00": at least four digits, a colon before the last two.
    QString digits = QString::number(v).rightJustified(4, QLatin1Char('0'));
    digits.insert(digits.size() - 2, QLatin1Char(':'));
    return digits;
}

QString remainingText(std::int64_t lastRow, std::int64_t currentRow, double secondsPerStep, int scrollStep)
{
    const double steps = double(lastRow - currentRow) / std::max(1, scrollStep);
    double t = steps * secondsPerStep;
    if (!(t > 0))
        t = 0;
    // Hours are dropped: 3725 s keeps 125 and reads "02:05".
    const std::int64_t whole = platform::nearestInt(t) % 3600;
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

double secondsPerStep(std::int64_t counts, std::int64_t counterFrequency)
{
    // A zero or negative frequency yields 0 instead of dividing by it.
    if (counterFrequency <= 0)
        return 0;
    return double(counts) / PhaseCycleLength / double(counterFrequency);
}

int sliderValueForRow(std::int32_t rowMapLine) { return platform::clampToInt16(std::int64_t(rowMapLine) - 1); }

} // namespace prompter
