/*
 * Repeats the operator display's drawing on the speaker's surface, mirrored: each stretch copy
 * starts at the right edge with a negative width. Rows come from the shared line strip, shifts
 * move the band within this surface, and whole-display and cue-strip copies stretch the operator's
 * surfaces to this one's size.
 */
#include "prompter_engine/speaker_mirror.h"

#include "prompter_engine/display_band.h"

namespace prompter {

void SpeakerMirror::rowsAt(int y, int scrollStep, int stripY, int stripX, int sourceRows)
{
    const int w = display_.width();
    // Each strip row is stretched over scrollStep display rows; both callers pass one source row.
    display_.stretchBlt(w, y, -w, scrollStep, strip_, stripX, stripY, w, sourceRows);
}

void SpeakerMirror::fillRow(int currentRow, int scrollStep, int stripY, int stripX)
{
    rowsAt(BandTop + currentRow, scrollStep, stripY, stripX, 1);
}

void SpeakerMirror::stepRow(int y, int stripY, int stripX)
{
    rowsAt(y, 1, stripY, stripX, 1);
}

void SpeakerMirror::shiftForward(int scrollStep)
{
    const int rows = bandRows(display_.height()) + ForwardShiftExtraRows;
    // Copying from scrollStep rows lower up to BandTop moves the band up by scrollStep.
    display_.bitBlt(0, BandTop, display_.width(), rows, display_, 0, BandTop + scrollStep);
}

void SpeakerMirror::shiftReverse(int scrollStep)
{
    const int rows = bandRows(display_.height()) + ReverseShiftExtraRows;
    display_.bitBlt(0, BandTop + scrollStep, display_.width(), rows, display_, 0, BandTop);
}

void SpeakerMirror::copyWhole(const platform::Surface& operatorDisplay)
{
    const int w = display_.width(), h = display_.height();
    display_.stretchBlt(w, 0, -w, h, operatorDisplay, 0, 0, operatorDisplay.width(), operatorDisplay.height());
}

void SpeakerMirror::copyCueStrip(const platform::Surface& operatorCueStrip)
{
    // No cue strip: nothing to mirror.
    if (!cueStrip_)
        return;
    const int w = cueStrip_->width(), h = cueStrip_->height();
    cueStrip_->stretchBlt(w, 0, -w, h, operatorCueStrip, 0, 0, operatorCueStrip.width(), operatorCueStrip.height());
}

void drawCueArrow(platform::Surface& s, int v)
{
    const platform::Color grey = platform::Color::fromRgb(128, 128, 128);
    const platform::Color light = platform::Color::fromRgb(192, 192, 192);
    const platform::Color white = platform::colors::white;
    s.clear();
    s.drawLine(0, v, 37, v + 37, grey);
    s.drawLine(0, v, 0, v + 73, grey);
    s.drawLine(0, v + 73, 37, v + 36, grey);
    const platform::Color rings[4] = {light, white, light, grey};
    for (int k = 1; k <= 4; ++k) {
        const platform::Color c = rings[k - 1];
        s.drawLine(k, v + 2 * k, 37 - k, v + 37, c);
        s.drawLine(k, v + 2 * k, k, v + 74 - 2 * k, c);
        s.drawLine(k, v + 73 - 2 * k, 37 - k, v + 36, c);
    }
    // The inside is filled column by column, two rows shorter each: column 5 spans v + 10 to v +
    // 64, column 32 only v + 37.
    for (int i = 5; i <= 32; ++i)
        s.drawLine(i, v + i + 5, i, v + 69 - i, grey);
}

} // namespace prompter
