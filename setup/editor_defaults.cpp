/*
 * Holds the defaults window's candidate values, copied from Settings at construction and written
 * back only by save. Colours are picked from a ColorTable held by reference, so that table must
 * outlive the object.
 */
#include "setup/editor_defaults.h"

#include "platform/numbers.h"

namespace orvello::setup {

QRectF previewRect(const QRectF& slider, const QRectF& preview, std::int16_t sliderValue)
{
    // For a slider 400 wide at value 160: 400 - 148 × 0.45 = 333.4 wide, starting 33.3 right of
    // the slider's left. At 12 the preview is full width.
    const double width = slider.width() - (sliderValue - 12) * 0.45;
    const double left = slider.left() + (slider.width() - width) / 2;
    return {left, preview.top(), width, preview.height()};
}

EditorDefaults::EditorDefaults(const Settings& settings, const ColorTable& colors)
    : screenColor(std::uint32_t(platform::nearestInt(settings.ScreenColor)))
    , textColor(std::uint32_t(platform::nearestInt(settings.TextColor)))
    , fontName(settings.EditorFontName)
    , fontSize(settings.EditorFontSize)
    , width(settings.PrompterWidth)
    , colors_(colors)
{
}

void EditorDefaults::pickTextColor(int button)
{
    // Button 1 takes entry 8 and button 8 takes entry 15; any other button leaves the colour
    // unchanged.
    if (button >= 1 && button <= 8)
        textColor = colors_[std::size_t(7 + button)];
}

void EditorDefaults::pickScreenColor() { screenColor = colors_[0]; }

void EditorDefaults::pickSize(const QString& entry)
{
    // An empty entry keeps the previous size.
    if (!entry.isEmpty())
        fontSize = platform::lenientNumber(entry);
}

void EditorDefaults::save(Settings& settings) const
{
    settings.ScreenColor = screenColor.value();
    settings.TextColor = textColor.value();
    // A stored font or size that the lists do not offer stays as it was.
    if (!fontName.isEmpty())
        settings.EditorFontName = fontName;
    // The size is stored only when toInt16 yields a value; otherwise the old setting stays.
    if (auto size = platform::toInt16(fontSize))
        settings.EditorFontSize = *size;
    settings.PrompterWidth = width;
}

} // namespace orvello::setup
