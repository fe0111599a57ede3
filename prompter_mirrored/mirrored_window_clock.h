#pragma once

#include "prompter/mirrored_clock_picture.h"

namespace prompter_mirrored {

// One clock of the mirrored window: a 57-pixel source copied into a 49-pixel
// clock, the mirrored image ending two pixels left of its right edge, in bold
// Arial 12.
class MirroredWindowClock : public prompter::MirroredClockPicture {
public:
    MirroredWindowClock();
};

} // namespace prompter_mirrored
