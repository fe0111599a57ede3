/*
 * Maps between the RTF reader and writer's resolved character and paragraph states and Qt's text
 * formats. toCharFormat and toBlockFormat build Qt formats from those states; fromCharFormat and
 * fromBlockFormat read them back, filling what a format lacks from the document's font or fixed
 * defaults and clamping sizes and spacing to the ranges RTF holds. fontTableName strips a family
 * of what a font table entry cannot hold.
 */
#include "platform/rtf/rtfformat.h"

#include <QBrush>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace platform::rtf {

QTextCharFormat toCharFormat(const CharFormatSpec& spec)
{
    QTextCharFormat f;
    // The family goes in as a string, which Qt reads as a one-element list: Qt
    // hashes a list property by its type alone, so formats that differ only in
    // family would share one hash, and every format lookup of a document with
    // thousands of fonts would compare against all of them.
    if (!spec.family.isEmpty())
        f.setProperty(QTextFormat::FontFamilies, spec.family);
    // Half-points to points: 24 gives 12.0. The weight is always set, so a spec that is not bold
    // overrides any inherited bold.
    f.setFontPointSize(spec.halfPoints / 2.0);
    f.setFontWeight(spec.bold ? QFont::Bold : QFont::Normal);
    if (spec.italic)
        f.setFontItalic(true);
    if (spec.underline)
        f.setFontUnderline(true);
    if (spec.strike)
        f.setFontStrikeOut(true);
    if (spec.foreground.isValid())
        f.setForeground(spec.foreground);
    if (spec.background.isValid())
        f.setBackground(spec.background);
    f.setFontHintingPreference(QFont::PreferNoHinting);
    return f;
}

CharFormatSpec fromCharFormat(const QTextCharFormat& format, const QFont& documentFont)
{
    CharFormatSpec s;
    // toStringList turns the single string that toCharFormat stores into a one-element list, so
    // both forms read back.
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        s.family = families.first();
    else if (format.hasProperty(QTextFormat::FontFamily))
        s.family = format.stringProperty(QTextFormat::FontFamily);
    if (s.family.isEmpty()) {
        const QStringList docFamilies = documentFont.families();
        s.family = docFamilies.isEmpty() ? documentFont.family() : docFamilies.first();
    }
    // The size falls back to the format's own, then the document font's point size, then its pixel
    // size at 96 DPI (16 px gives 12 pt), and finally 12 points.
    double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : 0;
    if (points <= 0)
        points = documentFont.pointSizeF();
    if (points <= 0 && documentFont.pixelSize() > 0)
        points = documentFont.pixelSize() * 72.0 / 96.0;
    if (points <= 0)
        points = 12;
    // Rounded to half-points (10.3 pt gives 21) and kept at least 1, so a tiny size never writes
    // zero.
    s.halfPoints = std::clamp(static_cast<int>(std::lround(points * 2)), 1, kMaxHalfPoints);
    // RTF bold is on or off only: weights from DemiBold up count as bold.
    s.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                         : documentFont.weight() >= QFont::DemiBold;
    s.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : documentFont.italic();
    s.underline = format.fontUnderline();
    s.strike = format.fontStrikeOut();
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QBrush b = format.foreground();
        if (b.style() != Qt::NoBrush)
            s.foreground = b.color().toRgb();
    }
    if (format.hasProperty(QTextFormat::BackgroundBrush)) {
        const QBrush b = format.background();
        if (b.style() != Qt::NoBrush && b.color().alpha() != 0) // transparent: no background
            s.background = b.color().toRgb();
    }
    // Colour table entries carry only red, green and blue, so alpha is made opaque to compare
    // equal with what reads back.
    if (s.foreground.isValid())
        s.foreground.setAlpha(255);
    if (s.background.isValid())
        s.background.setAlpha(255);
    return s;
}

QString fontTableName(const QString& family)
{
    QString name;
    name.reserve(family.size());
    for (QChar c : family)
        if (c.unicode() >= 0x20 && c != u';' && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            name += c;
    return name.trimmed();
}

QTextBlockFormat toBlockFormat(const ParaState& para)
{
    QTextBlockFormat f;
    switch (para.align) {
    case Align::Left: f.setAlignment(Qt::AlignLeft); break;
    case Align::Center: f.setAlignment(Qt::AlignHCenter); break;
    case Align::Right: f.setAlignment(Qt::AlignRight); break;
    case Align::Justify: f.setAlignment(Qt::AlignJustify); break;
    }
    // With lineMultiple the value is 240ths of a line, so 360 gives 150 percent; otherwise it is
    // twips, positive meaning at least and negative exactly, so -300 gives a fixed 20 pixels.
    if (para.lineSpacing != 0) {
        const int sl = para.lineSpacing;
        if (para.lineMultiple)
            f.setLineHeight(std::abs(sl) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (sl > 0)
            f.setLineHeight(sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    return f;
}

ParaState fromBlockFormat(const QTextBlockFormat& format)
{
    ParaState p;
    // Right alignment may come back as AlignTrailing|AlignAbsolute.
    switch (format.alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) {
    case Qt::AlignHCenter: p.align = Align::Center; break;
    case Qt::AlignRight: p.align = Align::Right; break;
    case Qt::AlignJustify: p.align = Align::Justify; break;
    default: p.align = Align::Left; break;
    }
    const double h = format.lineHeight();
    switch (format.lineHeightType()) {
    case QTextBlockFormat::MinimumHeight:
        // Capped at 31680 twips, the range the reader clamps \sl to; 30 pixels give 450 twips.
        if (h > 0)
            p.lineSpacing = static_cast<int>(std::lround(std::min(h * kTwipsPerPixel, 31680.0)));
        break;
    case QTextBlockFormat::FixedHeight:
        if (h > 0)
            p.lineSpacing = -static_cast<int>(std::lround(std::min(h * kTwipsPerPixel, 31680.0)));
        break;
    case QTextBlockFormat::ProportionalHeight:
        // 100 percent is plain single spacing and writes nothing; 150 percent gives 360 with
        // lineMultiple set.
        if (h > 0 && h != 100) {
            p.lineSpacing = static_cast<int>(std::lround(std::min(h * 2.4, 31680.0)));
            p.lineMultiple = true;
        }
        break;
    default: break;
    }
    return p;
}

} // namespace platform::rtf
