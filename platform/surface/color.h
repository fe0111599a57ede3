#pragma once

#include <QColor>
#include <QRgb>

#include <cstdint>

namespace platform {

// A colour as the program stores and computes it: red + 256 × green + 65536 × blue.
// Conversions to and from Qt's ARGB are explicit so the two never mix by accident.
class Color {
public:
    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t value) : value_(value & 0xFFFFFFu) {}

    static constexpr Color fromRgb(int red, int green, int blue)
    {
        return Color(std::uint32_t(clampByte(red)) | std::uint32_t(clampByte(green)) << 8
                     | std::uint32_t(clampByte(blue)) << 16);
    }
    static constexpr Color fromQRgb(QRgb rgb) { return fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)); }
    static Color fromQColor(const QColor& c) { return fromRgb(c.red(), c.green(), c.blue()); }

    constexpr std::uint32_t value() const { return value_; }
    constexpr int red() const { return int(value_ & 0xFF); }
    constexpr int green() const { return int((value_ >> 8) & 0xFF); }
    constexpr int blue() const { return int((value_ >> 16) & 0xFF); }

    constexpr QRgb toQRgb() const { return qRgb(red(), green(), blue()); }
    QColor toQColor() const { return QColor(red(), green(), blue()); }

    friend constexpr bool operator==(Color a, Color b) { return a.value_ == b.value_; }

private:
    static constexpr int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
    std::uint32_t value_ = 0;
};

namespace colors {
inline constexpr Color black = Color::fromRgb(0, 0, 0);
inline constexpr Color white = Color::fromRgb(255, 255, 255);
} // namespace colors

} // namespace platform
