#pragma once

#include <QRect>

namespace prompter_timed {

// The timed windows' control strip at the bottom of the screen: a 540-pixel
// row from Start/Reset to the clocks, the Exit button and the cue-arrow
// control at the screen's edges. The mirrored window's strip is the mirror
// image of the normal one's.
struct TimedControlStrip {
    QRect cueControl;       // Vscroll2
    QRect exitButton;       // Command3
    QRect startButton;      // Command1 (and Command2, Reset, of the mirrored window)
    QRect durationBar;      // HScroll1
    QRect durationText;     // Label3 / Picture4
    QRect durationCaption;  // Label2 / Image2 "Duration:"
    QRect elapsedCaption;   // Label6 / Picture11
    QRect remainingCaption; // Label5 / Picture12
    QRect elapsedClock;     // Label1 / ElapsedTime
    QRect remainingClock;   // Label4 / Remainingtime
    // Point sizes, scaled by twips per pixel / 15 to keep their pixel size.
    double clockPointSize = 12;
    double captionPointSize = 8;
    double durationPointSize = 20;
};

TimedControlStrip timedControlStrip(int screenWidth, int screenHeight, double twipsPerPixel, bool mirrored);

} // namespace prompter_timed
