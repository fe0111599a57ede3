#pragma once

// The default editor settings window's candidates: a preview of font, size,
// colours and width that reaches the settings only on "Save And Exit".

#include "platform/surface/color.h"
#include "shared_state/shared_state.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace orvello::setup {

inline constexpr char kPreviewText[] =
    "The quick brown fox jumped over the lazy dog.  Now is the time for all good men to come to the aid of "
    "their countries.  The quick brown fox jumped over the lazy dog.  Now is the time for all good men to "
    "come to the aid of their countries.";

// The width slider runs from 320 at its left end to 12 at its right end.
inline constexpr int kWidthSliderLeftEnd = 320;
inline constexpr int kWidthSliderRightEnd = 12;
inline constexpr int kWidthSliderDesignValue = 160;

// The preview over the slider: narrower by 0.45 pixels per step above 12,
// centred over the slider; its top and height stay.
QRectF previewRect(const QRectF& slider, const QRectF& preview, std::int16_t sliderValue);

class EditorDefaults {
public:
    EditorDefaults(const Settings& settings, const ColorTable& colors);

    platform::Color screenColor;
    platform::Color textColor;
    QString fontName;
    double fontSize = 0;
    std::int16_t width = 0;

    // TC1..TC8 give entries 8..15; SC1 gives entry 0.
    void pickTextColor(int button); // 1..8
    void pickScreenColor();
    void pickFont(const QString& name) { fontName = name; }
    void pickSize(const QString& entry);
    void slide(int value) { width = std::int16_t(value); }

    // Save And Exit: the five settings at once.
    void save(Settings& settings) const;

private:
    const ColorTable& colors_;
};

} // namespace orvello::setup
