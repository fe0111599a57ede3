#pragma once

#include "prompter_engine/layout.h"

#include <QRect>

namespace prompter_mirrored {

// The clock panel and what it holds, in pixels. The clocks and their caption
// pictures sit inside the panel at offsets relative to it.
struct StatusPanelLayout {
    QRect panel;            // Statuspic
    QRect elapsedClock;     // ElapsedTime, inside the panel
    QRect remainingClock;   // Remainingtime, inside the panel
    QRect elapsedCaption;   // the mirror-written "Elapsed:", inside the panel
    QRect remainingCaption; // the mirror-written "Remaining:", inside the panel
};

// The control strip as the normal one seen in a mirror: the direction icons
// at the right, the Exit button at the screen's left edge, in a 640 x 480
// frame at the bottom centre of the screen. The clocks' places in the
// returned strip layout are those inside the status panel, moved by its
// corner.
struct MirroredControlStrip {
    prompter::ControlStripLayout strip;
    StatusPanelLayout status;
};
MirroredControlStrip mirroredControlStrip(const prompter::LayoutInput& in);

// The whole window: the text area with the line slider on its left and a
// 50-pixel cue strip on its right, and the mirrored control strip.
struct MirroredLayout {
    prompter::PrompterLayout text;
    StatusPanelLayout status;
};
MirroredLayout mirroredLayout(const prompter::LayoutInput& in);

} // namespace prompter_mirrored
