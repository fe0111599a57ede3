#include "prompter/mirrored_caption.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace prompter {

QImage mirroredCaption(const QString& text, const MirroredCaptionStyle& style)
{
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(style.pixelSize);
    f.setHintingPreference(style.hinting);
    const QFontMetrics fm(f);
    const bool fit = style.size.isEmpty();
    const QSize size = fit ? QSize(std::max(1, fm.horizontalAdvance(text)), std::max(1, fm.height())) : style.size;
    QImage img(size, style.ground ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    img.fill(style.ground ? style.ground->toQColor() : QColor(Qt::transparent));
    {
        QPainter p(&img);
        p.setFont(f);
        p.setPen(style.ink.toQColor());
        if (fit)
            p.drawText(0, fm.ascent(), text);
        else
            p.drawText(img.rect(), Qt::AlignCenter, text);
    }
    return img.mirrored(true, false);
}

} // namespace prompter
