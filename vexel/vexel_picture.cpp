/*
 * Turns the picture's HIMETRIC size into pixels, places the picture around the caption rectangle,
 * and paints it for a given state with per-button-type offsets, silhouettes, greyscale, fade and
 * embossed or engraved copies. measurePicture fills pictureWidth and pictureHeight, which
 * placePicture and every drawing step read, so it runs before them; placePicture also reads
 * captionRect. All painting goes through blitPicture, which composites pixel by pixel onto
 * surface. captureBackground fetches the container's image while a flag marks the capture as
 * running.
 */
#include "vexel/vexel_p.h"

#include <QPainter>

#include <cmath>

namespace vexel {

using platform::Color;

void Vexel::Private::measurePicture()
{
    if (!pictureNormal) {
        pictureWidth = pictureHeight = 0;
        return;
    }
    // There are 2540 HIMETRIC units to an inch, so 1270 units at 96 dpi give 1270 × 96 / 2540 = 48
    // pixels, and 500 units give 18.9, rounded to 19.
    pictureWidth = roundHalfEven(pictureNormal->himetricWidth * double(dpi) / 2540.0);
    pictureHeight = roundHalfEven(pictureNormal->himetricHeight * double(dpi) / 2540.0);
}

void Vexel::Private::placePicture()
{
    if (!pictureNormal && !pictureOver)
        return;
    const int W = clientWidth, H = clientHeight, pw = pictureWidth, ph = pictureHeight;
    const QRect& C = captionRect;
    // A blank or all-space caption, or the background position, centres the picture: W = 100 and
    // pw = 32 give pictureLeft = 34.
    if (caption.trimmed().isEmpty() || picturePosition == VexelBackground) {
        pictureLeft = (W - pw) / 2;
        pictureTop = (H - ph) / 2;
        return;
    }
    switch (picturePosition) {
    case VexelLeft:
        // The picture ends 4 pixels left of the caption: a caption left of 40 and pw = 16 give
        // pictureLeft = 20.
        pictureLeft = C.left() - pw - 4;
        pictureTop = (H - ph) / 2;
        break;
    case VexelRight:
        pictureLeft = C.left() + C.width() + 4;
        pictureTop = (H - ph) / 2;
        break;
    case VexelTop:
        pictureLeft = (W - pw) / 2;
        // Vertical placements leave a 2-pixel gap to the caption instead of the 4 used sideways.
        pictureTop = C.top() - ph - 2;
        break;
    case VexelBottom:
        pictureLeft = (W - pw) / 2;
        pictureTop = C.top() + C.height() + 2;
        break;
    // Any other position keeps the previous pictureLeft and pictureTop.
    default:
        break;
    }
}

void Vexel::Private::drawContent(int state)
{
    if (!pictureNormal)
        return;
    const SchemeColors& s = *paint;
    const Color mask = s.MaskColorRgb;
    const int pw = pictureWidth, ph = pictureHeight;
    auto draw = [&](const PicturePtr& p, int dx, int dy, int silhouette = -1, bool darkOnly = false,
                    bool greyscale = false, bool fade = false) {
        blitPicture(pictureLeft + dx, pictureTop + dy, pw, ph, p, mask, silhouette, darkOnly, greyscale, fade);
    };
    auto colour = [](Color c) { return int(c.value()); };
    const int t = buttonType;

    if (state == 0) {
        if (!hovered) {
            drawPictureEffect(0, pictureNormal);
            // Only this branch passes useGreyscale, and OfficeXP adds fade, blending two parts
            // picture with one part background.
            draw(pictureNormal, 0, 0, -1, false, useGreyscale, t == ButtonTypes::OfficeXP);
        } else if (t == ButtonTypes::OfficeXP) {
            // The OfficeXP hover look draws a shadow-coloured silhouette one pixel down-right,
            // then the picture one pixel up-left over it.
            drawPictureEffect(-1, pictureNormal);
            draw(pictureNormal, 1, 1, colour(s.ShadowColor));
            draw(pictureNormal, -1, -1);
        } else if (pictureOver) {
            drawPictureEffect(0, pictureOver);
            draw(pictureOver, 0, 0);
        } else {
            drawPictureEffect(0, pictureNormal);
            draw(pictureNormal, 0, 0);
        }
    } else if (state == 1) {
        if (pictureOver && t != ButtonTypes::OfficeXP) {
            // JavaMetal draws the alternate picture in place; other types shift it one pixel
            // down-right.
            const int o = t == ButtonTypes::JavaMetal ? 0 : 1;
            draw(pictureOver, o, o);
        } else if (t == ButtonTypes::JavaMetal || t == ButtonTypes::OfficeXP) {
            drawPictureEffect(0, pictureNormal);
            draw(pictureNormal, 0, 0);
        } else {
            drawPictureEffect(1, pictureNormal);
            draw(pictureNormal, 1, 1);
        }
    } else if (state == 2) {
        if (t == ButtonTypes::JavaMetal || t == ButtonTypes::Netscape6) {
            // With darkOnly, only pixels whose channel sum is at most 384 take the silhouette
            // colour, so light parts of the picture vanish.
            draw(pictureNormal, 0, 0, colour(s.ShadowColor), true);
        } else if (t == ButtonTypes::OfficeXP) {
            draw(pictureNormal, 0, 0, colour(shift(s.ShadowColor, 13)), true);
        } else if (t == ButtonTypes::WindowsXP) {
            draw(pictureNormal, 1, 1, -1, false, true);
        } else {
            // The highlight silhouette goes down-right first so that the shadow silhouette drawn
            // in place covers all but its lower-right edge.
            draw(pictureNormal, 1, 1, colour(s.HighlightColor), true);
            draw(pictureNormal, 0, 0, colour(s.ShadowColor), true);
        }
    }
    // With the picture behind the caption, the caption is drawn again afterwards so its text stays
    // on top.
    if (picturePosition == VexelBackground)
        drawCaption(lastCaptionMode);
}

// With offset 0 it draws silhouette copies at one pixel down-right and one pixel up-left of the
// picture, the caller's picture then covering their middle; offset shifts both copies together.
void Vexel::Private::drawPictureEffect(int offset, const PicturePtr& picture)
{
    if (specialEffect <= 0)
        return;
    Color base = paint->FaceColor;
    if (buttonType == ButtonTypes::WindowsXP)
        base = paint->ShadeBaseColor;
    else if (offset == -1 && colorScheme != ColorTypes::Custom)
        base = paint->SelectionLightColor;
    const bool engraved = specialEffect == VexelEngraved;
    const int pw = pictureWidth, ph = pictureHeight;
    const Color mask = paint->MaskColorRgb;
    // Engraved shifts the base by +40 for the down-right copy and -40 for the up-left one;
    // embossed swaps the signs.
    blitPicture(pictureLeft + 1 + offset, pictureTop + 1 + offset, pw, ph, picture, mask,
                int(shift(base, engraved ? 40 : -40).value()), false, false, false);
    // Shadowed and any higher value keep only the down-right copy.
    if (specialEffect >= VexelShadowed)
        return;
    blitPicture(pictureLeft - 1 + offset, pictureTop - 1 + offset, pw, ph, picture, mask,
                int(shift(base, engraved ? -40 : 40).value()), false, false, false);
}

// Reads the destination block, replaces each source pixel's spot in it, and draws the block back
// in one call; a non-positive size or null picture draws nothing.
void Vexel::Private::blitPicture(int x, int y, int w, int h, const PicturePtr& picture, Color mask,
                                 int silhouette, bool darkOnly, bool greyscale, bool fade)
{
    if (w <= 0 || h <= 0 || !picture)
        return;
    // The source: a bitmap as it is; an icon drawn over the mask colour.
    QImage source;
    if (picture->kind == Picture::Bitmap) {
        source = picture->image.convertToFormat(QImage::Format_RGB32);
    } else {
        source = QImage(w, h, QImage::Format_RGB32);
        source.fill(mask.toQRgb());
        if (picture->kind == Picture::Icon) {
            QPainter p(&source);
            p.drawImage(0, 0, picture->image);
        }
    }
    const bool masking = useMaskColor;
    // Work on a copy of the destination block and write it back in one go.
    QImage out(w, h, QImage::Format_RGB32);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            out.setPixel(col, row, surface.pixel(x + col, y + row).toQRgb());
    for (int row = 0; row < h && row < source.height(); ++row) {
        const QRgb* src = reinterpret_cast<const QRgb*>(source.constScanLine(row));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(row));
        // Outside a smaller source there is nothing to draw.
        for (int col = 0; col < w && col < source.width(); ++col) {
            const Color p = Color::fromQRgb(src[col]);
            // When useMaskColor is set, pixels equal to the mask colour leave the destination as
            // it was, which makes them transparent.
            if (masking && p == mask)
                continue;
            const Color b = Color::fromQRgb(dst[col]);
            Color result;
            if (silhouette >= 0) {
                if (darkOnly && p.red() + p.green() + p.blue() > 384)
                    continue;
                result = Color(std::uint32_t(silhouette));
            } else if (greyscale) {
                // The weights sum to one, so a grey of (100, 100, 100) gives 30 + 59 + 11 = 100
                // and stays 100.
                const double sum = double(roundHalfEven(0.3 * p.red())) + 0.59 * p.green() + 0.11 * p.blue();
                const int g = roundHalfEven(sum);
                result = Color::fromRgb(g, g, g);
            } else if (fade) {
                // A picture red of 90 over a background red of 0 gives (180 + 0) / 3 = 60.
                result = Color::fromRgb((2 * p.red() + b.red()) / 3, (2 * p.green() + b.green()) / 3,
                                        (2 * p.blue() + b.blue()) / 3);
            } else {
                result = p;
            }
            dst[col] = result.toQRgb();
        }
    }
    surface.drawImage(x, y, out);
}

void Vexel::Private::captureBackground()
{
    // The container draws itself without its child controls into an image of
    // the control's size; no events are processed meanwhile.
    // Rendering the container may deliver pending resize events to this
    // control; they must not start another capture.
    capturingBackground = true;
    background = host->containerBackground(QSize(clientWidth, clientHeight));
    capturingBackground = false;
}

} // namespace vexel
