#pragma once

#include "platform/surface/surface.h"

namespace prompter {

// The speaker's display: every drawing step of the operator's display is
// repeated here, mirrored left to right. The strip is the operator's own line
// strip (the speaker prints nothing of its own), so both always hold the same
// line.
class SpeakerMirror {
public:
    SpeakerMirror(platform::Surface& display, const platform::Surface& strip, platform::Surface* cueStrip = nullptr)
        : display_(display), strip_(strip), cueStrip_(cueStrip)
    {
    }

    platform::Surface& display() { return display_; }
    platform::Surface* cueStrip() { return cueStrip_; }

    // Strip row stripY, from stripX on, is a fill row at script row currentRow.
    void fillRow(int currentRow, int scrollStep, int stripY, int stripX);
    // One new row of a step at display row y (forward at the bottom, reverse
    // at the top).
    void stepRow(int y, int stripY, int stripX);
    // The display moves up (forward) or down (reverse) by scrollStep rows.
    void shiftForward(int scrollStep);
    void shiftReverse(int scrollStep);
    // The whole operator display, mirrored and stretched to this display.
    void copyWhole(const platform::Surface& operatorDisplay);
    // The operator's cue strip, mirrored and stretched.
    void copyCueStrip(const platform::Surface& operatorCueStrip);

private:
    void rowsAt(int y, int scrollStep, int stripY, int stripX, int sourceRows);

    platform::Surface& display_;
    const platform::Surface& strip_;
    platform::Surface* cueStrip_;
};

// The cue arrow at top row v of the margin strip: a bevelled grey arrow
// pointing right, columns 0 to 37 and rows v to v + 73. The strip is
// cleared first.
void drawCueArrow(platform::Surface& cueStrip, int v);

} // namespace prompter
