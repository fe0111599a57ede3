/*
 * Computes the mirrored window's pixel rectangles from the screen size. The control strip sits in
 * a 640 by 480 frame centred horizontally at the screen's bottom. mirroredLayout() joins it to the
 * shared text layout and forces a single display.
 */
#include "prompter_mirrored/mirrored_layout.h"

#include "platform/numbers.h"

namespace prompter_mirrored {

namespace {

int px(double v) { return int(platform::nearestInt(v)); }

} // namespace

MirroredControlStrip mirroredControlStrip(const prompter::LayoutInput& in)
{
    // x0 can be a half pixel, and px() rounds each derived x. Example: a 1024 by 768 screen gives
    // x0 192 and y0 288, so the strip's top is 733 and the panel starts at x 263.
    const double x0 = (in.screenWidth - 640) / 2.0;
    const int y0 = in.screenHeight - 480;
    MirroredControlStrip m;
    StatusPanelLayout& s = m.status;
    s.panel = QRect(px(x0 + 71), y0 + 445, 145, 34);
    // These are panel-relative: clocks at x 0 and captions from x 58. The -1 places the elapsed
    // row one pixel above the panel's top.
    s.elapsedClock = QRect(0, -1, 49, 15);
    s.remainingClock = QRect(0, 15, 49, 15);
    s.elapsedCaption = QRect(58, -1, 87, 15);
    s.remainingCaption = QRect(58, 14, 87, 15);

    prompter::ControlStripLayout& c = m.strip;
    c.directionIcons = QRect(px(x0 + 576), y0 + 445, 39, 33);
    c.speedBar = QRect(px(x0 + 219), y0 + 445, 347, 34);
    // Exit is pinned to the screen's left edge, not to the frame.
    c.exitButton = QRect(0, y0 + 445, 68, 33);
    const QPoint corner = s.panel.topLeft();
    c.elapsedClock = s.elapsedClock.translated(corner);
    c.remainingClock = s.remainingClock.translated(corner);
    c.elapsedCaption = s.elapsedCaption.translated(corner);
    c.remainingCaption = s.remainingCaption.translated(corner);
    // The sizes scale with twipsPerPixel over 15, so at 15 twips per pixel they stay 12 and 8
    // points.
    c.clockPointSize = 12 * in.twipsPerPixel / 15;
    c.captionPointSize = 8 * in.twipsPerPixel / 15;
    return m;
}

MirroredLayout mirroredLayout(const prompter::LayoutInput& in)
{
    prompter::LayoutInput one = in;
    one.twoDisplays = false; // this window never uses display 2
    MirroredLayout l;
    // The text area comes from the shared layout with the mirrored text-area shape. Its control
    // strip is then replaced by the mirrored one.
    l.text = prompter::prompterLayout(one, prompter::mirroredTextArea());
    const MirroredControlStrip strip = mirroredControlStrip(one);
    l.text.controls = strip.strip;
    l.status = strip.status;
    return l;
}

} // namespace prompter_mirrored
