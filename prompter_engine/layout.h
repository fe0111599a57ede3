#pragma once

#include "platform/surface/color.h"
#include "prompter_engine/font_fitting.h"

#include <QRect>
#include <QSize>

namespace prompter {

// The prompter windows differ in where the line slider and the cue strip sit
// beside the text area; everything else of the text area is shared.
struct TextAreaStyle {
    int pictureLeft = 40;       // text area left = TextMargin + this
    bool sliderRight = true;    // line slider right of the text area (else left)
    int cueStripWidth = 40;
    bool cueStripLeft = true;   // cue strip left of the text area (else right)
    bool adjustForDisplay2 = true; // fit the text area to a shorter display 2
    int fullScreenShiftX = 10;  // full screen moves text area and cue strip by (this, 20)
};

// The normal and timed windows: slider right, cue strip left.
TextAreaStyle normalTextArea();
// The mirrored window: slider left, a 50-pixel cue strip right.
TextAreaStyle mirroredTextArea();
// The mirrored timed window: slider left, a 40-pixel cue strip right.
TextAreaStyle timedMirroredTextArea();

struct LayoutInput {
    int screenWidth = 0;        // primary screen, pixels
    int screenHeight = 0;
    double twipsPerPixel = 15;  // 1440 / logical DPI
    double editorWidth = 0;     // the editor's text column, pixels
    bool twoDisplays = false;   // the speaker window on display 2
    QSize display1;             // sizes from the display check
    QSize display2;             // 0 x 0 when there is no display 2
    QRect speakerRect;          // display 2's rectangle (two displays)
    bool fullScreen = false;
};

struct ControlStripLayout {
    QRect directionIcons; // forward, reverse and the hidden indicator share it
    QRect speedBar;
    QRect elapsedCaption;   // "Elapsed:"
    QRect remainingCaption; // "Remaining:"
    QRect elapsedClock;
    QRect remainingClock;
    QRect exitButton;
    QRect cueControl;     // Vscroll2, the cue arrow's up-down arrows
    double clockPointSize = 12;   // at the screen's twips per pixel
    double captionPointSize = 8;
};

struct SpeakerLayout {
    QRect display;  // its Picture1 (mirrored text)
    QRect cueStrip; // right of the mirrored text
};

struct PrompterLayout {
    int textMargin = 0;
    QRect display;    // Picture1, the text area
    QRect slider;     // Vscroll1
    QRect cueStrip;   // Picture3
    QRect strip;      // Picture2, the line strip: screen wide
    int displayWidth = 0;  // DisplayWidth / DisplayHeight: the text area before
    int displayHeight = 0; // any full-screen shift
    int cueArrowMin = 0;   // Vscroll2's top value: cue strip height - 74
    ControlStripLayout controls;
    bool hasSpeaker = false;
    QRect speakerRect;
    SpeakerLayout speaker;
};

// Widths of the cue strip and the line slider before the set-up places them
// (their design widths, 600 and 255 twips, in pixels): 40 and 17 at 15 twips
// per pixel. Text margin and font fitting both reckon with these.
double designCueStripWidth(double twipsPerPixel);
double designSliderWidth(double twipsPerPixel);

// The font-fitting factor for this screen (scaleX = screen width / 640).
double screenFitFactor(const LayoutInput& in);

// TextMargin: half of what the screen leaves beside the editor's column, so
// that the magnified text wraps as the editor's does; 16-bit, and never
// negative, so that an editor column wider than the screen allows keeps the
// line slider and the cue strip on the screen.
int textMargin(const LayoutInput& in);

// The text area's width (DisplayWidth) before a shorter display 2 widens it.
int textAreaWidth(const LayoutInput& in);

// What the magnification must keep to: the editor's lines, editorLineWidth
// wide at the most (unzoomed pixels), inside the prompter's text column.
ColumnLimit columnLimit(const LayoutInput& in, double editorLineWidth, double dpi);

// The normal prompter window's control strip: a 640 x 480 frame at the
// bottom centre of the screen, the Exit button at the screen's right edge.
ControlStripLayout normalControlStrip(const LayoutInput& in);

// The cue arrow's up-down arrows: at the screen's left edge on the control
// strip's row (the right edge when the window is mirrored).
QRect cueControlRect(int screenWidth, int screenHeight, bool mirrored);

// Left edge of the timed windows' 540-pixel control strip: centred (ties to
// even), or 30 when that leaves less than 70 pixels on the right.
int timedStripLeft(int screenWidth);

// The text area, slider, cue strip, line strip and speaker pictures.
PrompterLayout prompterLayout(const LayoutInput& in, const TextAreaStyle& style = normalTextArea());

// The clock captions are white, or black on a white script background.
platform::Color clockCaptionColor(platform::Color scriptBackground);

// Run values the set-up derives from settings.
inline int scrollStepFor(bool turboScroll) { return turboScroll ? 2 : 1; }
int sliderLargeChange(int lineCount);        // platform::nearest(lines / 20), at least 1
int startSpeed(int scrollSpeed, bool fullRange); // a split-range reverse speed turns forward; 0..255
int runStartLine(bool startFromCursor, double startLine, int lineCount);
int clampCueArrowTop(int cueArrowTop, int cueArrowMin);

} // namespace prompter
