/*
 * Turns the settings and the display sizes into the editor window's start-up values: the zoom
 * fraction, the 16-colour table, the text and background colours, the font-size list, the width
 * slider's start value, and its new range when display 2 is narrower. It also sets the run-start
 * variables for the Start button, F1 and F2. Each function only reads its arguments and writes its
 * result or the struct it is given, so they can be called in any order.
 */
#include "editor/editor_startup.h"

#include "platform/numbers.h"

#include <algorithm>

namespace orvello {

EditorZoom editorZoom(double scaleX)
{
    EditorZoom zoom;
    // When the product does not convert, the zoom falls back to 20/10, a factor of 1. For example,
    // scaleX 1.25 gives 25/10, a factor of 2.5.
    zoom.numerator = platform::toInt32(20 * scaleX).value_or(20);
    return zoom;
}

ColorTable standardColorTable()
{
    using platform::Color;
    return {
        Color::fromRgb(0, 0, 0),       Color::fromRgb(0, 0, 128),     Color::fromRgb(0, 128, 128),
        Color::fromRgb(0, 128, 0),     Color::fromRgb(128, 0, 128),   Color::fromRgb(128, 0, 0),
        Color::fromRgb(128, 128, 0),   Color::fromRgb(255, 255, 255), Color::fromRgb(0, 0, 0),
        Color::fromRgb(0, 0, 255),     Color::fromRgb(0, 255, 255),   Color::fromRgb(0, 255, 0),
        Color::fromRgb(255, 0, 255),   Color::fromRgb(255, 0, 0),     Color::fromRgb(255, 255, 0),
        Color::fromRgb(255, 255, 255),
    };
}

void fillColorTable(ColorTable& table) { table = standardColorTable(); }

std::optional<platform::Color> colorFromSetting(double value)
{
    const auto whole = platform::toInt32(value);
    // Values that do not convert or lie outside 24 bits give nothing, so the box keeps its own
    // colour. For example, -1 and 16777216 both give nothing.
    if (!whole || *whole < 0 || *whole > 0xFFFFFF)
        return std::nullopt;
    return platform::Color(std::uint32_t(*whole));
}

EditorAppearance editorAppearance(const Settings& s)
{
    EditorAppearance a;
    a.fontName = s.EditorFontName;
    a.fontSize = s.EditorFontSize;
    a.textColor = colorFromSetting(s.TextColor);
    a.backColor = colorFromSetting(s.ScreenColor);
    // Built from the same size, so a stored 60 shows "60", which none of the 8..48 entries
    // matches.
    a.fontSizeText = QString::number(s.EditorFontSize);
    return a;
}

QStringList fontSizeChoices()
{
    QStringList sizes;
    for (int size = 8; size <= 48; ++size)
        sizes << QString::number(size);
    return sizes;
}

int initialSliderValue(double prompterWidthLoaded)
{
    const auto v = platform::toInt16(prompterWidthLoaded);
    if (!v)
        return kSliderDesignValue;
    // The widest end is the smaller number, so this clamps to 12..320. A stored 400 gives 320, and
    // a failed conversion gives 310.
    return std::clamp(int(*v), kSliderWidest, kSliderNarrowest);
}

Display2Check checkDisplay2(double scaleX, const DisplayRect& display1, const DisplayRect& display2,
                            int sliderValue, int sliderWidest, int sliderNarrowest)
{
    Display2Check check;
    // When display 2 is at least as wide as display 1, both fields stay empty and nothing changes.
    if (display2.Width >= display1.Width)
        return check;
    for (int v = sliderWidest; v <= sliderNarrowest; ++v) {
        // Takes the first value, counting from the widest end, whose column scaleX × (640 − v)
        // fits. For example, scaleX 1 and a display 2 width of 600 need 640 − v ≤ 547, so v is 93.
        // A slider at 50 is then raised to 93. When no value up to 320 fits, the check stays
        // empty.
        if (scaleX * 640 - scaleX * v <= display2.Width - 53) {
            if (sliderValue < v)
                check.sliderValue = v;
            check.sliderWidest = v;
            break;
        }
    }
    return check;
}

bool editorTextChanged(EditorFlags& editor, bool textEmpty)
{
    if (editor.SuppressEditorEvents == 1)
        return false;
    // An empty text leaves ScriptDirty as it was, yet the call still returns true.
    if (!textEmpty)
        editor.ScriptDirty = 1;
    return true;
}

void startFromButton(const Settings& s, RunVariables& run, std::int32_t caretPosition, std::int32_t caretLine)
{
    if (s.StartAtCurrentLine == 0) {
        run.StartFromCursor = 0;
        run.StartLine = caretPosition;
    } else {
        run.StartFromCursor = 1;
        run.StartLine = caretLine;
    }
}

void startFromBeginning(RunVariables& run)
{
    run.StartLine = 0;
    run.StartFromCursor = 0;
}

void startFromCaretLine(RunVariables& run, std::int32_t caretLine)
{
    run.StartLine = caretLine;
    run.StartFromCursor = 1;
}

} // namespace orvello
