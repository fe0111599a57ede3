#pragma once

// Formatting state shared by the RTF reader and writer, and its mapping onto
// Qt's text formats. Internal to platform/rtf.

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextFormat>

#include <cstddef>
#include <functional>

namespace platform::rtf {

// Largest \fs: 1638 points, as in a rich-text box.
constexpr int kMaxHalfPoints = 3276;
// Twips per pixel at 96 DPI: line heights are stored in pixels.
constexpr double kTwipsPerPixel = 15.0;

enum class Align { Left, Center, Right, Justify };

struct ParaState {
    Align align = Align::Left;
    int lineSpacing = 0;       // \sl, twips; negative: exactly
    bool lineMultiple = false; // \slmult1: \sl is in 240ths of a line

    bool operator==(const ParaState&) const = default;
};

struct CharState {
    int font = 0; // font number
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int fg = -1; // colour table index; -1 never set
    int bg = -1;

    bool operator==(const CharState&) const = default;
};

struct CharStateHash {
    std::size_t operator()(const CharState& s) const noexcept
    {
        std::size_t h = std::hash<int>()(s.font);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(static_cast<std::size_t>(s.halfPoints));
        mix((s.bold ? 1u : 0u) | (s.italic ? 2u : 0u) | (s.underline ? 4u : 0u) | (s.strike ? 8u : 0u));
        mix(static_cast<std::size_t>(s.fg));
        mix(static_cast<std::size_t>(s.bg));
        return h;
    }
};

// A character format resolved to what RTF can say about it.
struct CharFormatSpec {
    QString family;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor foreground; // invalid: automatic
    QColor background; // invalid: none

    bool operator==(const CharFormatSpec&) const = default;
};

QTextCharFormat toCharFormat(const CharFormatSpec& spec);
// Family and size missing from the format come from the document's font.
CharFormatSpec fromCharFormat(const QTextCharFormat& format, const QFont& documentFont);

// A font name as a font table can hold it and a reader gives it back: no
// control characters, no ";" (which ends the entry), no line or paragraph
// separator, no outer blanks.
QString fontTableName(const QString& family);

QTextBlockFormat toBlockFormat(const ParaState& para);
ParaState fromBlockFormat(const QTextBlockFormat& format);

} // namespace platform::rtf
