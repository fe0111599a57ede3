#pragma once

class QScrollBar;

namespace platform {

// Lays the scroll bar out backwards (its maximum at the left or top end) with
// arrows, track clicks and dragging that move the thumb the way they point on
// screen. Qt's inverted appearance alone draws the bar backwards but leaves
// arrows and track clicks stepping the value forwards, against the click.
void reverseScrollBar(QScrollBar& bar);

} // namespace platform
