/*
 * Lays out the timed windows' control strip in pixels, anchored to a 480-row frame at the screen's
 * bottom, with rows at +445 and +462. Each rectangle is placed from the previous one's right edge
 * plus a fixed gap. The mirrored order runs from Start to the clocks, the normal order the other
 * way round.
 */
#include "prompter_timed/timed_layout.h"

#include "prompter_engine/layout.h"

namespace prompter_timed {

TimedControlStrip timedControlStrip(int W, int H, double tpp, bool mirrored)
{
    TimedControlStrip c;
    const int oy = H - 480;
    const int top = oy + 445;
    const int x0 = prompter::timedStripLeft(W);
    // The point sizes scale by twips per pixel over 15. At 15 they stay 12, 8 and 20; at 12 they
    // become 9.6, 6.4 and 16.
    const double scale = tpp / 15.0;
    c.clockPointSize = 12 * scale;
    c.captionPointSize = 8 * scale;
    c.durationPointSize = 20 * scale;
    c.cueControl = prompter::cueArrowControl(W, H, mirrored);
    if (!mirrored) {
        // Example with x0 0: captions at 0, clocks at 67, duration caption at 142, duration text
        // at 267, bar at 350, and Start at 460, ending at 540.
        c.exitButton = QRect(W - 68, top, 68, 33);
        c.elapsedCaption = QRect(x0, oy + 446, 65, 15);
        c.remainingCaption = QRect(x0, oy + 463, 65, 15);
        c.elapsedClock = QRect(c.remainingCaption.x() + 65 + 2, top, 65, 16);
        c.remainingClock = QRect(c.elapsedClock.x(), oy + 462, 65, 16);
        c.durationCaption = QRect(c.elapsedClock.x() + 65 + 10, top, 120, 33);
        c.durationText = QRect(c.durationCaption.x() + 120 + 5, top, 80, 33);
        c.durationBar = QRect(c.durationText.x() + 80 + 3, top, 100, 33);
        c.startButton = QRect(c.durationBar.x() + 100 + 10, top, 80, 33);
    } else {
        // Start sits at x0, the bar at x0+90, the duration text at x0+193, its caption at x0+278
        // and four rows lower, the clocks at x0+408, and the captions at x0+473.
        c.exitButton = QRect(0, top, 68, 33);
        c.startButton = QRect(x0, top, 80, 33);
        c.durationBar = QRect(x0 + 80 + 10, top, 100, 33);
        c.durationText = QRect(c.durationBar.x() + 100 + 3, top, 80, 33);
        c.durationCaption = QRect(c.durationText.x() + 80 + 5, oy + 450, 120, 33);
        c.elapsedClock = QRect(c.durationCaption.x() + 120 + 10, top, 65, 16);
        c.remainingClock = QRect(c.elapsedClock.x(), oy + 462, 65, 16);
        c.remainingCaption = QRect(c.elapsedClock.x() + 65, oy + 462, 80, 16);
        c.elapsedCaption = QRect(c.remainingCaption.x(), top, 80, 16);
    }
    return c;
}

} // namespace prompter_timed
