/*
 * Computes the pixel geometry of the prompter windows from the screen size, twips per pixel and
 * the editor's column width. This covers the text margin and width, slider, cue strip, control
 * strip and speaker copy, plus a few run values taken from settings. Control positions come from a
 * 640 × 480 frame placed at the screen's bottom centre, offset ((W - 640) / 2, H - 480).
 * prompterLayout places the slider and cue strip by a TextAreaStyle, then adjusts for a shorter
 * display 2 and for full screen.
 */
#include "prompter_engine/layout.h"

#include "prompter_engine/font_fitting.h"
#include "prompter_engine/line_printer.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace prompter {

namespace {

// Design widths of the cue strip and the line slider, in twips.
constexpr double CueStripDesignTwips = 600;
constexpr double SliderDesignTwips = 255;
// The slider as placed is 19 pixels, while the margin reckons with its 17-pixel design width at 15
// twips per pixel.
constexpr int SliderWidth = 19;
constexpr int CueArrowHeight = 74;

int px(double v) { return int(platform::nearestInt(v)); }

} // namespace

TextAreaStyle normalTextArea() { return TextAreaStyle{}; }

TextAreaStyle mirroredTextArea()
{
    TextAreaStyle s;
    // The 19-pixel left slider then starts exactly at textMargin.
    s.pictureLeft = 19;
    s.sliderRight = false;
    s.cueStripWidth = 50;
    s.cueStripLeft = false;
    s.adjustForDisplay2 = false;
    s.fullScreenShiftX = -10;
    return s;
}

TextAreaStyle timedMirroredTextArea()
{
    TextAreaStyle s = mirroredTextArea();
    s.cueStripWidth = 40;
    return s;
}

// y = screenHeight - 35, which is row 445 of the 480-pixel frame.
QRect cueControlRect(int screenWidth, int screenHeight, bool mirrored)
{
    return QRect(mirrored ? screenWidth - 18 : 0, screenHeight - 480 + 445, 18, 32);
}

int timedStripLeft(int screenWidth)
{
    // At width 1024 this gives 242, which stays. At 640 it gives 50, but 570 ≤ 590, so the result
    // becomes 30.
    int x0 = int(platform::nearestInt((screenWidth - 540) / 2.0));
    if (screenWidth - 70 <= x0 + 540)
        x0 = 30;
    return x0;
}

double designCueStripWidth(double twipsPerPixel) { return CueStripDesignTwips / twipsPerPixel; }

double designSliderWidth(double twipsPerPixel) { return SliderDesignTwips / twipsPerPixel; }

double screenFitFactor(const LayoutInput& in)
{
    return fitFactor(in.screenWidth, designCueStripWidth(in.twipsPerPixel), designSliderWidth(in.twipsPerPixel),
                     in.screenWidth / 640.0);
}

int textMargin(const LayoutInput& in)
{
    const double cue = designCueStripWidth(in.twipsPerPixel);
    const double slider = designSliderWidth(in.twipsPerPixel);
    // At 1024 wide and 15 twips per pixel with editorWidth 600: (1024 - 40 - 17 - 572) / 2 =
    // 197.5, floored to 197.
    const int margin = platform::clampToInt16(platform::floorInt((in.screenWidth - cue - slider - (in.editorWidth - 28)) / 2));
    return std::max(margin, 0);
}

// Continuing the example: 1024 - 39 - 394 - 20 = 571.
int textAreaWidth(const LayoutInput& in) { return (in.screenWidth - 39) - 2 * textMargin(in) - 20; }

ColumnLimit columnLimit(const LayoutInput& in, double editorLineWidth, double dpi)
{
    return ColumnLimit{editorLineWidth, double(textColumnWidth(textAreaWidth(in))), dpi};
}

ControlStripLayout normalControlStrip(const LayoutInput& in)
{
    // ox is a half pixel on odd widths; px rounds each left edge. The Exit button ignores ox and
    // stays at the screen's right edge.
    const double ox = (in.screenWidth - 640) / 2.0;
    const int oy = in.screenHeight - 480;
    ControlStripLayout c;
    c.directionIcons = QRect(px(ox + 25), oy + 445, 39, 33);
    c.speedBar = QRect(px(ox + 74), oy + 445, 347, 34);
    c.elapsedCaption = QRect(px(ox + 433), oy + 446, 65, 15);
    c.remainingCaption = QRect(px(ox + 433), oy + 463, 65, 15);
    c.elapsedClock = QRect(px(ox + 500), oy + 445, 65, 16);
    c.remainingClock = QRect(px(ox + 500), oy + 462, 65, 16);
    c.exitButton = QRect(in.screenWidth - 68, oy + 445, 68, 33);
    c.cueControl = cueControlRect(in.screenWidth, in.screenHeight, false);
    // Point sizes scale with twips per pixel: 12 and 8 at 15.
    c.clockPointSize = 12 * in.twipsPerPixel / 15;
    c.captionPointSize = 8 * in.twipsPerPixel / 15;
    return c;
}

PrompterLayout prompterLayout(const LayoutInput& in, const TextAreaStyle& style)
{
    PrompterLayout l;
    const int SW = in.screenWidth, SH = in.screenHeight;
    l.textMargin = textMargin(in);

    int left = l.textMargin + style.pictureLeft;
    int width = textAreaWidth(in);
    int top = 0;
    // The 36 pixels below are left for the control strip.
    int height = SH - 36;
    if (in.twoDisplays && style.adjustForDisplay2) {
        // The speaker's copy has the operator's height: a shorter display 2
        // shrinks the text area, centred and raised by 18 once the difference
        // covers the control strip.
        const int H1 = in.display1.height(), H2 = in.display2.height();
        // With SH 768, H1 768 and H2 600: d = 168, height = 732 - 168 + 36 = 600, and top =
        // floor(132 / 2) - 18 = 48.
        if (H1 > H2) {
            const int d = H1 - H2;
            height = (SH - 36) - d + (d >= 36 ? 36 : 0);
            top = int(platform::floorInt(((SH - 36) - height) / 2.0)) - (d >= 36 ? 18 : 0);
            top = std::max(top, 0);
            if (in.display1.width() - in.display2.width() >= 39) {
                width += 39;
                left -= 20;
            }
        }
    }
    l.display = QRect(left, top, width, height);
    l.displayWidth = width;
    l.displayHeight = height;
    // The slider and cue strip sit on opposite sides of the text area, according to the style.
    l.slider = style.sliderRight ? QRect(left + width, top, SliderWidth, height)
                                 : QRect(left - SliderWidth, top, SliderWidth, height);
    l.cueStrip = style.cueStripLeft ? QRect(left - style.cueStripWidth, top, style.cueStripWidth, height)
                                    : QRect(left + width, top, style.cueStripWidth, height);
    l.strip = QRect(0, 0, SW, 0);
    l.cueArrowMin = height - CueArrowHeight;
    l.controls = normalControlStrip(in);

    if (in.twoDisplays) {
        l.hasSpeaker = true;
        l.speakerRect = in.speakerRect;
        SpeakerLayout& s = l.speaker;
        const int d2w = in.speakerRect.width();
        // The speaker copy is centred vertically in display 2. Its text and cue strip are centred
        // together horizontally, with the cue strip always on the right.
        const int sTop = px((in.speakerRect.height() - height) / 2.0);
        const int sLeft = int(platform::floorInt((d2w - (style.cueStripWidth + width)) / 2.0));
        s.display = QRect(sLeft, sTop, width, height);
        s.cueStrip = QRect(sLeft + width, sTop, style.cueStripWidth, height);
    }

    // Only the text area and cue strip shift; the slider, displayWidth/displayHeight and the
    // speaker copy keep their positions.
    if (in.fullScreen) {
        l.display.translate(style.fullScreenShiftX, 20);
        l.cueStrip.translate(style.fullScreenShiftX, 20);
    }
    return l;
}

platform::Color clockCaptionColor(platform::Color scriptBackground)
{
    return scriptBackground == platform::colors::white ? platform::colors::black : platform::colors::white;
}

// 5 % of the lines: 100 lines give 5, and 10 lines give at least 1.
int sliderLargeChange(int lineCount) { return std::max(1, int(platform::nearestInt(lineCount * 0.05))); }

int startSpeed(int scrollSpeed, bool fullRange)
{
    // With full range, 200 becomes 55.
    if (fullRange && scrollSpeed > 127)
        scrollSpeed = 255 - scrollSpeed;
    return std::clamp(scrollSpeed, 0, 255);
}

int runStartLine(bool startFromCursor, double startLine, int lineCount)
{
    if (!startFromCursor)
        return 0;
    // The start line is rounded and capped at lineCount; it has no lower bound.
    return int(std::min<std::int64_t>(platform::nearestInt(startLine), lineCount));
}

int clampCueArrowTop(int cueArrowTop, int cueArrowMin)
{
    // The upper bound is applied first, so a negative cueArrowMin yields 0.
    if (cueArrowTop > cueArrowMin)
        cueArrowTop = cueArrowMin;
    if (cueArrowTop < 0)
        cueArrowTop = 0;
    return cueArrowTop;
}

} // namespace prompter
