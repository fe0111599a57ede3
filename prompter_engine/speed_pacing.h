#pragma once

#include "prompter_engine/pacing.h"
#include "prompter_engine/run_pacing.h"

#include <cstdint>

namespace prompter {

// The pace of an untimed run: a step, then the delay table's wait at the
// scroll speed, or no step in the speed's stop band. In split range the
// speed's half sets the direction. At the end of the script the run waits
// for a turn, loops, or, with the end on the first screen, waits to be left.
class SpeedPacing final : public RunPacing {
public:
    Traits traits() const override { return {}; }
    void runStarting(PacedRun&) override {}
    void passStarting(PacedRun&) override {}
    void passReady(PacedRun& r) override;
    RunNext pausedPass(PacedRun& r) override;
    bool readyToStep(PacedRun& r) override;
    void stepStarting(PacedRun& r, std::int64_t row, bool cycleWrapped) override;
    void waitAfterStep(PacedRun& r, std::int64_t drawnAt) override;
    void scheduleBroken() override { onSchedule_ = false; }
    RunNext endOfScript(PacedRun& r) override;
    double stopLine(PacedRun& r) override;

private:
    void stoppedPass(PacedRun& r);
    RunNext endWait(PacedRun& r);

    DelayTable delays_{};
    std::int64_t stepStartCount_ = 0;
    std::int64_t lastDeadline_ = 0; // when the last step's wait was due
    bool onSchedule_ = false;       // the next step's delay counts from lastDeadline_
};

// The 1-based line StopLine gives the editor: the line of the row at the
// display's top edge (0 when the script ended on the first screen), within
// 0 to lineCount. Rows before the script read as its first row.
double stopLineFor(const ProcessingTables& tables, int direction, std::int64_t currentRow, int displayHeight,
                   bool endOnScreen, int lineCount);

} // namespace prompter
