#pragma once

// The widget-free steps of the editor window's start-up: what the settings
// make of the editor, the zoom, the colour table, the start of a run from the
// editor and the check that display 2 is there.

#include "platform/surface/color.h"
#include "shared_state/shared_state.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orvello {

// The editor's zoom as a fraction: 20 × ScaleX (nearest, ties to even) over 10.
struct EditorZoom {
    std::int32_t numerator = 20;
    std::int32_t denominator = 10;

    double factor() const { return double(numerator) / denominator; }
    friend bool operator==(const EditorZoom&, const EditorZoom&) = default;
};
EditorZoom editorZoom(double scaleX);

// The 16 colours of the colour menus: 0..7 dark, 8..15 bright.
ColorTable standardColorTable();
void fillColorTable(ColorTable& table);

// What the settings give the editor box and the font boxes.
struct EditorAppearance {
    QString fontName;
    std::int16_t fontSize = 0;
    // Nothing when the stored number is no colour: the box keeps its own.
    std::optional<platform::Color> textColor; // colour of the text typed next
    std::optional<platform::Color> backColor; // the box's background
    QString fontSizeText;                     // Combo2's text; no entry matches outside 8..48
};
EditorAppearance editorAppearance(const Settings& s);

// A stored colour number as a colour: nearest whole number within 0..0xFFFFFF.
std::optional<platform::Color> colorFromSetting(double value);

// The entries of the font-size list: "8" to "48".
QStringList fontSizeChoices();

// The width slider: Min 320 at its left end (narrowest editor), Max 12 at its
// right end (widest), 310 as designed.
inline constexpr int kSliderNarrowest = 320;
inline constexpr int kSliderWidest = 12;
inline constexpr int kSliderDesignValue = 310;

// The slider value for the stored width, held within the slider's range.
int initialSliderValue(double prompterWidthLoaded);

// The display-2 check, when two displays are set up and display 2 is there
// (see display2Missing in shared_state/display_geometry.h).
struct Display2Check {
    std::optional<int> sliderValue;     // raise the slider to this value (narrower editor)
    std::optional<int> sliderWidest;    // new Max: the editor may get no wider
    friend bool operator==(const Display2Check&, const Display2Check&) = default;
};
// On a narrower display 2 the editor's text column must fit it less 53 pixels.
Display2Check checkDisplay2(double scaleX, const DisplayRect& display1, const DisplayRect& display2,
                            int sliderValue, int sliderWidest = kSliderWidest,
                            int sliderNarrowest = kSliderNarrowest);

// The editor's change notification. Returns false while the program itself
// changes the editor (nothing happens then); else marks a non-empty text
// changed, and the caller shows the box's vertical scroll bar.
bool editorTextChanged(EditorFlags& editor, bool textEmpty);

// Start buttons and keys of the editor (only with a non-empty text).
// Start button: from the caret's line when StartAtCurrentLine is set, else from
// the top (StartLine then holds the caret's character position, unused).
void startFromButton(const Settings& s, RunVariables& run, std::int32_t caretPosition, std::int32_t caretLine);
// F1: from the first line.
void startFromBeginning(RunVariables& run);
// F2: from the caret's line (0-based).
void startFromCaretLine(RunVariables& run, std::int32_t caretLine);

} // namespace orvello
