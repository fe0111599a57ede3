#pragma once

// Geometry of the editor window, computed once from the screen's size: the
// toolbar row in unscaled pixels, the editor box and the width-slider row from
// the 640 × 480 design frame. The window applies these rectangles as they are.

#include "editor/editor_command_table.h"
#include "platform/surface/color.h"
#include "shared_state/shared_state.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>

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

// A control of the toolbar row and its rectangle.
struct ToolbarPlace {
    EditorCommand command;
    QRect rect;
};

struct ToolbarLayout {
    int ToolbarButtonWidth = 0; // 70 down to 21

    // The row's controls, left to right.
    std::vector<ToolbarPlace> controls;
    // The rectangle of the command's control in the row; empty when it has none there.
    QRect rect(EditorCommand command) const;

    // The strip behind the row and the band in front of its lower edge.
    QRect Backpicture;
    QRect BackPicture2;
    // 3-D lines drawn into Backpicture: its top edge, then a grey and a white
    // column in the 2-pixel gap before each group start.
    std::vector<StripLine> stripLines;
};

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
