#pragma once

// Geometry of the editor window, computed once from the screen's size: the
// toolbar row in unscaled pixels, the editor box and the width-slider row from
// the 640 × 480 design frame. The window applies these rectangles as they are.

#include "platform/surface/color.h"
#include "shared_state/shared_state.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <functional>
#include <vector>

namespace orvello {

// Screen size and the scale factors the editor lays itself out with. The
// editor's ScaleY grows by a tenth of the height beyond 480, relative to 480.
void measureEditorScreen(ScreenMetrics& m, float widthPixels, float heightPixels);

// A one-pixel line drawn into the toolbar strip, end point excluded.
struct StripLine {
    QPoint from;
    QPoint to;
    platform::Color color;
};

inline constexpr platform::Color kSeparatorGrey = platform::Color::fromRgb(192, 192, 192);
inline constexpr platform::Color kSeparatorWhite = platform::Color::fromRgb(255, 255, 255);

struct ToolbarLayout {
    int ToolbarButtonWidth = 0; // 70 down to 21

    QRect ClearText, LoadText, SaveText, PrintButton, FindButton, ReplaceButton, SelectAll, Cut,
        Copy, Paste, Undo, Redo, Combo1, Combo2, BoldButton, ItalicButton, UnderLineButton,
        StrikeThruButton, ColorFormat, LeftAlign, Centered, RightAlign, InsertBookmark, BookMarkUp,
        BookMarkDown, ShortCutsButton, SetupButton, ExitButton;

    // The strip behind the row and the band in front of its lower edge.
    QRect Backpicture;
    QRect BackPicture2;
    // 3-D lines drawn into Backpicture: its top edge, then a grey and a white
    // column in the 2-pixel gap before each of the 13 group starts.
    std::vector<StripLine> stripLines;
};

struct ToolbarControl {
    const char* name;
    QRect ToolbarLayout::*rect;
};

// The toolbar controls in placement order, with their names.
const std::array<ToolbarControl, 28>& toolbarControls();

// The 13 controls that start a group, in order.
const std::array<QRect ToolbarLayout::*, 13>& toolbarGroupStarts();

// The widest button width from 70 down to 21 at which the row ends within the
// screen width; 21 when none does (the row then runs past the right edge).
// The font boxes keep the heights they take for their font.
ToolbarLayout layoutToolbar(int screenWidthPixels, int combo1Height, int combo2Height);

struct EditorBodyLayout {
    QRectF rtb1;
    QRectF Label4, Label14;  // "Min" and its white twin
    QRectF Label2, Label12;  // "Editor / Prompter Width"
    QRectF Label5, Label15;  // "Max"
    QRectF Hscroll1;         // the width slider
    QRectF StartButton;
    double captionFontSize = 8; // points, all six captions
};

// measureCaption gives the size of "Editor / Prompter Width" at a font size;
// Label2 and Label12 take it. Without it they keep their design size.
EditorBodyLayout layoutEditorBody(const ScreenMetrics& m,
                                  const std::function<QSizeF(double fontSize)>& measureCaption = {});

// Where the width slider at value v puts the editor box: centred, narrower as
// v grows (12 widest, 320 narrowest); top and height stay.
QRectF editorBoxForSliderValue(double scaleX, int v, const QRectF& current);

// Whole pixels for a fractional rectangle: each edge to the nearest pixel, so
// that boxes placed edge to edge stay so.
QRect toPixels(const QRectF& r);

} // namespace orvello
