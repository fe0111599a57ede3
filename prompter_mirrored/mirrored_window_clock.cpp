/*
 * Sets up a MirroredClockPicture with this window's source and clock sizes and its right-edge
 * inset. Its source then prints in bold Arial 12.
 */
#include "prompter_mirrored/mirrored_window_clock.h"

namespace prompter_mirrored {

MirroredWindowClock::MirroredWindowClock()
    : prompter::MirroredClockPicture(QSize(57, 15), QSize(49, 15), 2)
{
    platform::FontSpec f;
    f.name = QStringLiteral("Arial");
    f.pointSize = 12;
    f.bold = true;
    source.setFont(f);
}

} // namespace prompter_mirrored
