/*
 * Produces the mirrored window's strip pictures. The speed bar skin is the shared skin flipped
 * left to right. The Exit face is mirror-written text centred on a white 40 by 20 image.
 */
#include "prompter_mirrored/mirrored_artwork.h"

#include "prompter/artwork.h"
#include "prompter/mirrored_caption.h"

#include <QPainter>

namespace prompter_mirrored {

QImage mirroredSpeedBarSkin(bool fullRange) { return prompter::speedBarSkin(fullRange).mirrored(true, false); }

QImage mirroredExitPicture()
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        const QImage text = prompter::mirroredCaption(QStringLiteral("Exit"), {.pixelSize = 16});
        // Integer centring: a caption wider or taller than the image gets a negative offset and is
        // clipped on both sides.
        p.drawImage((img.width() - text.width()) / 2, (img.height() - text.height()) / 2, text);
    }
    return img;
}

} // namespace prompter_mirrored
