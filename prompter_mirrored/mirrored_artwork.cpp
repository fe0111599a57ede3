#include "prompter_mirrored/mirrored_artwork.h"

#include "prompter/artwork.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace prompter_mirrored {

QImage mirroredSpeedBarSkin(bool fullRange) { return prompter::speedBarSkin(fullRange).mirrored(true, false); }

QImage mirrorWriting(const QString& text, int pixelHeight, platform::Color color)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelHeight);
    f.setBold(true);
    const QFontMetrics fm(f);
    QImage img(std::max(1, fm.horizontalAdvance(text)), std::max(1, fm.height()), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setFont(f);
        p.setPen(color.toQColor());
        p.drawText(0, fm.ascent(), text);
    }
    return img.mirrored(true, false);
}

QImage mirroredExitPicture()
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        const QImage text = mirrorWriting(QStringLiteral("Exit"), 16, platform::colors::black);
        p.drawImage((img.width() - text.width()) / 2, (img.height() - text.height()) / 2, text);
    }
    return img;
}

} // namespace prompter_mirrored
