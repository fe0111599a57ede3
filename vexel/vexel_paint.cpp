/*
 * Draws the control's image into its surface. PaintButton decides whether a repaint is due, picks
 * the colour set (a separate hover set for a hovered Custom button), clears the surface to the
 * face colour and calls drawLook. drawLook draws the frame and caption of each button type in the
 * up, pressed or disabled state, passing numbered caption modes to drawCaption, and ends with
 * drawContent. The primitives below draw nothing for empty boxes or off-surface pixels. bevel
 * takes its edges from clientWidth and clientHeight, and focus from innerRect.
 */
#include "vexel/vexel_p.h"

#include <QPainter>

#include <cmath>

namespace vexel {

using platform::Color;

// ---- Primitives ------------------------------------------------------------------

void Vexel::Private::fill(int x, int y, int w, int h, Color c)
{
    // Zero or negative widths and heights draw nothing.
    if (w > 0 && h > 0)
        surface.fillRect(x, y, w, h, c);
}

// Built from four one-pixel fills. For example, frame(0, 0, 10, 5) covers rows 0 and 4 and columns
// 0 and 9.
void Vexel::Private::frame(int x, int y, int w, int h, Color c)
{
    if (w <= 0 || h <= 0)
        return;
    fill(x, y, w, 1, c);
    fill(x, y + h - 1, w, 1, c);
    fill(x, y, 1, h, c);
    fill(x + w - 1, y, 1, h, c);
}

void Vexel::Private::line(int x1, int y1, int x2, int y2, Color c) { surface.drawLine(x1, y1, x2, y2, c); }

void Vexel::Private::pixel(int x, int y, Color c)
{
    // Pixels outside the surface are dropped.
    if (x >= 0 && y >= 0 && x < surface.width() && y < surface.height())
        surface.setPixel(x, y, c);
}

void Vexel::Private::bevel(Color c1, Color c2, Color c3, Color c4, int inset, bool outerOnly)
{
    // A negative inset pulls the bevel in from the client edge. With a 100 x 30 client, inset -1
    // gives p = 1, R = 98 and B = 28, while inset 0 gives 0, 99 and 29. c1 and c2 are the outer
    // top-left and bottom-right strokes, and c3 and c4 the ring one pixel inside.
    const int p = std::abs(inset);
    const int R = clientWidth - 1 + inset;
    const int B = clientHeight - 1 + inset;
    // Each stroke starts where the last ended; end points are not drawn.
    line(p, B, p, p, c1);
    line(p, p, R, p, c1);
    line(R, p, R, B, c2);
    // Ending at p - 1 means that, with its end point excluded, the bottom stroke still reaches
    // column p.
    line(R, B, p - 1, B, c2);
    // Outer-only bevels ignore c3 and c4, which is why callers pass empty colours for them.
    if (outerOnly)
        return;
    line(p + 1, B - 1, p + 1, p + 1, c3);
    line(p + 1, p + 1, R - 1, p + 1, c3);
    line(R - 1, p + 1, R - 1, B - 1, c4);
    line(R - 1, B - 1, p, B - 1, c4);
}

void Vexel::Private::ellipse(int x, int y, int w, int h, Color pen, Color brush)
{
    surface.paint([&](QPainter& p) {
        // Antialiasing is off, so the outline is hard pixels. For a 100 x 30 box the ellipse
        // rectangle is (1, 1, 98, 28), and the pen's extra pixel on each side fills columns 0
        // through 99.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(pen.toQColor(), 2));
        p.setBrush(brush.toQColor());
        // A 2-pixel pen centred on the outline of the box shrunk by one pixel
        // stays inside the box, as the device context draws it.
        p.drawEllipse(QRectF(x + 1, y + 1, w - 2, h - 2));
    });
}

void Vexel::Private::focus()
{
    // Drawn only when the control has focus and ShowFocusRect is on.
    if (!hasFocus || !showFocusRect)
        return;
    const QRect r = innerRect;
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // A dotted rectangle that inverts every other pixel of its outline.
    auto invert = [this](int x, int y) {
        // Only pixels with an even x + y are inverted, which gives the dots. XOR with 0xFFFFFF
        // flips the three colour bytes, so inverting the same pixel twice would restore it.
        if ((x + y) % 2 == 0 && x >= 0 && y >= 0 && x < surface.width() && y < surface.height())
            surface.setPixel(x, y, Color(surface.pixel(x, y).value() ^ 0xFFFFFFu));
    };
    // rr and b are inclusive edges.
    const int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
    for (int x = l; x <= rr; ++x) {
        invert(x, t);
        // A single-row or single-column rectangle is inverted only once on its shared edge;
        // inverting it again would cancel the dots.
        if (b != t)
            invert(x, b);
    }
    for (int y = t + 1; y < b; ++y) {
        invert(l, y);
        if (rr != l)
            invert(rr, y);
    }
}

void Vexel::Private::javaFocus()
{
    // The frame surrounds the caption, two pixels out on each side and one pixel above and below.
    // A caption at (30, 10) measuring 40 x 13 gives the frame (28, 9, 44, 15).
    if (hasFocus && showFocusRect)
        frame(captionRect.left() - 2, captionRect.top() - 1, captionWidth + 4, captionHeight + 2,
              Color::fromRgb(153, 153, 204));
}

// ---- PaintButton -------------------------------------------------------------------

void Vexel::PaintButton(int state, bool force)
{
    // A checked check-box button always paints pressed.
    if (d->checkBoxBehaviour && d->value)
        state = 2;
    // An unforced paint is skipped when neither the caption nor the state has changed.
    if (!force && d->caption == d->paintedCaption && state == d->paintState)
        return;
    // With no height, or while hidden, nothing is drawn and paintState keeps its old value, so the
    // next unforced call compares against that value.
    if (d->clientHeight == 0 || !d->showing)
        return;
    d->paintState = state;
    d->paintedCaption = d->caption;
    ++d->paintCount;
    // The font is applied on every paint, so layout and drawing use the current Font.
    d->applyFont();

    // Hover colours of the Custom scheme come from BackOver, computed into
    // their own set; BackColor and the control's set stay as they are.
    d->paint = &d->scheme;
    // Only Custom has hover colours; they come from BackOver and go into hoverScheme, so scheme
    // keeps BackColor's set.
    if (d->hovered && d->colorScheme == ColorTypes::Custom) {
        d->computeScheme(d->hoverScheme, d->backOver);
        d->paint = &d->hoverScheme;
    }
    d->surface.setBackground(d->paint->FaceColor);
    d->surface.clear();
    // The whole client is filled with the face colour before the look is drawn, so looks that draw
    // no fill still have a face.
    d->fill(0, 0, d->clientWidth, d->clientHeight, d->paint->FaceColor);
    d->drawLook(state);
    // paint points back at scheme, so code outside a paint always sees the control's own set.
    d->paint = &d->scheme;
    d->host->imageChanged();
}

namespace {
// Gradient amounts: a(i) = -k × i with k = span / H in single precision,
// rounded half to even.
int gradientAmount(float k, int i)
{
    // The default rounding mode rounds halves to even. With H = 50 and span 25, k = 0.5: row 3
    // gives -1.5, which rounds to -2, and row 5 gives -2.5, which also rounds to -2.
    const float v = -k * float(i);
    return int(std::nearbyint(v));
}
} // namespace

void Vexel::Private::drawLook(int state)
{
    const SchemeColors& s = *paint;
    const int W = clientWidth;
    const int H = clientHeight;
    const int t = buttonType;
    // State 0 is up and state 2 is pressed. Any other state draws nothing, not even the content,
    // unless the control is disabled, and disabled always wins over the state.
    const bool up = state == 0;
    const bool pressed = state == 2;
    const bool disabled = !enabled;
    if (!disabled && !up && !pressed)
        return;
    // A hovered up button draws its caption in mode 1, an unhovered one in mode 0.
    const int upMode = hovered ? 1 : 0;

    // The looks that draw no frame of their own when out of range.
    int content = disabled ? 2 : (pressed ? 1 : 0);

    switch (t) {
    // Each branch draws the caption first, then a bevel one pixel in and a dark one-pixel frame at
    // the edge; the pressed branch swaps the bevel colours.
    case ButtonTypes::Windows16bit:
        if (disabled) {
            drawCaption(3);
            bevel(s.HighlightColor, s.ShadowColor, s.HighlightColor, s.ShadowColor, -1, false);
            frame(0, 0, W, H, s.DarkShadowColor);
        } else if (up) {
            drawCaption(upMode);
            bevel(s.HighlightColor, s.ShadowColor, s.HighlightColor, s.ShadowColor, -1, false);
            frame(0, 0, W, H, s.DarkShadowColor);
            focus();
        } else {
            drawCaption(2);
            bevel(s.ShadowColor, s.HighlightColor, s.ShadowColor, s.HighlightColor, -1, false);
            frame(0, 0, W, H, s.DarkShadowColor);
            focus();
        }
        break;

    case ButtonTypes::Windows32bit: {
        // A button counts as the default only when the host says so and ShowFocusRect is on. Its
        // up look adds the outer frame around an inset bevel, and its pressed look uses two flat
        // frames instead of a bevel.
        const bool isDefault = host->ambientDisplayAsDefault() && showFocusRect;
        if (disabled) {
            drawCaption(3);
            bevel(s.HighlightColor, s.DarkShadowColor, s.LightColor, s.ShadowColor, 0, false);
        } else if (up) {
            drawCaption(upMode);
            if (isDefault) {
                bevel(s.HighlightColor, s.DarkShadowColor, s.LightColor, s.ShadowColor, -1, false);
                focus();
                frame(0, 0, W, H, s.DarkShadowColor);
            } else {
                bevel(s.HighlightColor, s.DarkShadowColor, s.LightColor, s.ShadowColor, 0, false);
            }
        } else {
            drawCaption(2);
            if (isDefault) {
                frame(0, 0, W, H, s.DarkShadowColor);
                frame(1, 1, W - 2, H - 2, s.ShadowColor);
                focus();
            } else {
                bevel(s.DarkShadowColor, s.HighlightColor, s.ShadowColor, s.LightColor, 0, false);
            }
        }
        break;
    }

    case ButtonTypes::WindowsXP: {
        // H is never zero here, because PaintButton returns first for a zero height. With H = 50
        // the rows run from amount 0 at row 1 to -25 at row 50.
        const float k = 25.0f / float(H);
        const Color base = s.ShadeBaseColor;
        // Four pixels, each one in from a corner, round the frame.
        auto corners = [&](Color c) {
            pixel(1, 1, c);
            pixel(1, H - 2, c);
            pixel(W - 2, 1, c);
            pixel(W - 2, H - 2, c);
        };
        // Disabled: a flat shaded fill, caption mode 5, then the frame and corners.
        if (disabled) {
            fill(0, 0, W, H, rshift(base, -24));
            drawCaption(5);
            frame(0, 0, W, H, rshift(base, -84));
            corners(rshift(base, -72));
        } else if (up) {
            for (int i = 1; i <= H; ++i)
                line(0, i, W, i, rshift(base, gradientAmount(k, i)));
            drawCaption(upMode);
            frame(0, 0, W, H, Color::fromRgb(0, 60, 115));
            corners(Color::fromRgb(16, 77, 123));
            // The fixed-RGB hover highlight takes precedence over the focus highlight. The focus
            // highlight needs ShowFocusRect together with focus or the default flag.
            if (hovered) {
                frame(1, 2, W - 2, H - 4, Color::fromRgb(255, 178, 49));
                line(2, H - 2, W - 2, H - 2, Color::fromRgb(231, 150, 0));
                line(2, 1, W - 2, 1, Color::fromRgb(255, 243, 206));
                line(1, 2, W - 1, 2, Color::fromRgb(255, 219, 140));
                line(2, 3, 2, H - 3, Color::fromRgb(255, 203, 107));
                line(W - 3, 3, W - 3, H - 3, Color::fromRgb(255, 203, 107));
            } else if ((hasFocus || host->ambientDisplayAsDefault()) && showFocusRect) {
                frame(1, 2, W - 2, H - 4, Color::fromRgb(140, 174, 231));
                line(2, H - 2, W - 2, H - 2, Color::fromRgb(107, 130, 239));
                line(2, 1, W - 2, 1, Color::fromRgb(206, 231, 255));
                line(1, 2, W - 1, 2, Color::fromRgb(189, 215, 247));
                line(2, 3, 2, H - 3, Color::fromRgb(181, 209, 240));
                line(W - 3, 3, W - 3, H - 3, Color::fromRgb(181, 209, 240));
            } else {
                line(2, H - 2, W - 2, H - 2, rshift(base, -48));
                line(1, H - 3, W - 2, H - 3, rshift(base, -32));
                line(W - 2, 2, W - 2, H - 2, rshift(base, -36));
                line(W - 3, 3, W - 3, H - 3, rshift(base, -24));
                line(2, 1, W - 2, 1, rshift(base, 16));
                line(1, 2, W - 2, 2, rshift(base, 10));
                line(1, 2, 1, H - 2, rshift(base, -5));
                line(2, 3, 2, H - 3, rshift(base, -10));
            }
        } else {
            // The pressed gradient starts from a darker base D and runs from the bottom row
            // upwards.
            const Color D = rshift(base, -32);
            for (int i = 1; i <= H; ++i)
                line(0, H - i, W, H - i, rshift(D, gradientAmount(k, i)));
            drawCaption(2);
            frame(0, 0, W, H, Color::fromRgb(0, 60, 115));
            corners(Color::fromRgb(16, 77, 123));
            line(2, H - 2, W - 2, H - 2, rshift(D, 16));
            line(1, H - 3, W - 2, H - 3, rshift(D, 10));
            line(W - 2, 2, W - 2, H - 2, rshift(D, 5));
            line(W - 3, 3, W - 3, H - 3, base);
            line(2, 1, W - 2, 1, rshift(D, -32));
            line(1, 2, W - 2, 2, rshift(D, -24));
            line(1, 2, 1, H - 2, rshift(D, -32));
            line(2, 2, 2, H - 2, rshift(D, -22));
        }
        break;
    }

    case ButtonTypes::Mac:
        // Disabled and up share one drawing and differ only in caption mode. The dark pixels one
        // in from each corner round the frame.
        if (disabled || up) {
            fill(1, 1, W - 2, H - 2, s.LightColor);
            drawCaption(disabled ? 3 : upMode);
            frame(0, 0, W, H, s.DarkShadowColor);
            pixel(1, 1, s.DarkShadowColor);
            pixel(1, H - 2, s.DarkShadowColor);
            pixel(W - 2, 1, s.DarkShadowColor);
            pixel(W - 2, H - 2, s.DarkShadowColor);
            line(1, 2, 2, 0, s.FaceColor);
            line(3, 2, W - 3, 2, s.HighlightColor);
            line(2, 2, 2, H - 3, s.HighlightColor);
            pixel(3, 3, s.HighlightColor);
            line(W - 3, 1, W - 3, H - 3, s.FaceColor);
            line(1, H - 3, W - 3, H - 3, s.FaceColor);
            pixel(W - 4, H - 4, s.FaceColor);
            line(W - 2, 2, W - 2, H - 2, s.ShadowColor);
            line(2, H - 2, W - 2, H - 2, s.ShadowColor);
            pixel(W - 3, H - 3, s.ShadowColor);
        } else {
            const Color sh = s.ShadowColor;
            fill(1, 1, W - 2, H - 2, shift(sh, -16));
            // The caption effect is shaded against the pressed face.
            paint->ShadeBaseColor = shift(sh, -16);
            drawCaption(2);
            paint->ShadeBaseColor = shift(s.FaceColor, 48);
            frame(0, 0, W, H, s.DarkShadowColor);
            frame(1, 1, W - 2, H - 2, shift(sh, -64));
            frame(2, 2, W - 4, H - 4, shift(sh, -32));
            pixel(2, 2, shift(sh, -64));
            pixel(3, 3, shift(sh, -32));
            pixel(1, 1, s.DarkShadowColor);
            pixel(1, H - 2, s.DarkShadowColor);
            pixel(W - 2, 1, s.DarkShadowColor);
            pixel(W - 2, H - 2, s.DarkShadowColor);
            line(W - 3, 1, W - 3, H - 3, sh);
            line(1, H - 3, W - 2, H - 3, sh);
            pixel(W - 4, H - 4, sh);
            line(W - 2, 3, W - 2, H - 2, shift(sh, -16));
            line(3, H - 2, W - 2, H - 2, shift(sh, -16));
            line(W - 2, H - 3, W - 4, H - 1, shift(sh, -32));
            pixel(2, H - 2, shift(sh, -32));
            pixel(W - 2, 2, shift(sh, -32));
        }
        break;

    // Disabled draws only caption mode 4 and a shadow frame.
    case ButtonTypes::JavaMetal:
        if (disabled) {
            drawCaption(4);
            frame(0, 0, W, H, s.ShadowColor);
        } else if (up) {
            // Two frames offset by one pixel, a highlight one at (1, 1) and a dark one at (0, 0),
            // give the etched edge; the two end pixels soften where they meet.
            fill(1, 1, W - 1, H - 1, shift(s.FaceColor, 12));
            drawCaption(upMode);
            frame(1, 1, W - 1, H - 1, s.HighlightColor);
            frame(0, 0, W - 1, H - 1, shift(s.ShadowColor, -26));
            pixel(1, H - 2, shift(s.ShadowColor, 26));
            pixel(W - 2, 1, shift(s.ShadowColor, 26));
            javaFocus();
        } else {
            // Pressed: a flat shadow fill with the highlight on the right and bottom edges. The
            // caption is drawn directly in CaptionOverColor, not through drawCaption.
            fill(1, 1, W - 2, H - 2, shift(s.ShadowColor, 16));
            frame(0, 0, W - 1, H - 1, shift(s.ShadowColor, -26));
            line(W - 1, 1, W - 1, H, s.HighlightColor);
            line(1, H - 1, W - 1, H - 1, s.HighlightColor);
            // Drawn unmoved and without effects; the last caption mode stays.
            text->draw(surface, captionRect, caption, s.CaptionOverColor);
            javaFocus();
        }
        break;

    case ButtonTypes::Netscape6: {
        // L is the light colour shifted by 8; the pressed branch swaps it with the shadow colour.
        const Color L = shift(s.LightColor, 8);
        if (disabled) {
            drawCaption(4);
            bevel(L, s.ShadowColor, L, s.ShadowColor, 0, false);
        } else if (up) {
            drawCaption(upMode);
            bevel(L, s.ShadowColor, L, s.ShadowColor, 0, false);
            focus();
        } else {
            drawCaption(2);
            bevel(s.ShadowColor, L, s.ShadowColor, L, 0, false);
            focus();
        }
        break;
    }

    case ButtonTypes::SimpleFlat:
    case ButtonTypes::FlatHighlight:
    case ButtonTypes::Hover3D:
        // Disabled: only SimpleFlat keeps its edge. Up: SimpleFlat always draws an outer bevel,
        // FlatHighlight only while hovered, and Hover3D a full bevel only while hovered. Pressed:
        // Hover3D draws a reversed full bevel, the other two a reversed outer bevel.
        if (disabled) {
            drawCaption(3);
            if (t == ButtonTypes::SimpleFlat)
                bevel(s.HighlightColor, s.ShadowColor, {}, {}, 0, true);
        } else if (up) {
            drawCaption(upMode);
            if (t == ButtonTypes::SimpleFlat || (t == ButtonTypes::FlatHighlight && hovered))
                bevel(s.HighlightColor, s.ShadowColor, {}, {}, 0, true);
            else if (t == ButtonTypes::Hover3D && hovered)
                bevel(s.HighlightColor, s.DarkShadowColor, s.LightColor, s.ShadowColor, 0, false);
            focus();
        } else {
            drawCaption(2);
            if (t == ButtonTypes::Hover3D)
                bevel(s.DarkShadowColor, s.HighlightColor, s.ShadowColor, s.LightColor, 0, false);
            else
                bevel(s.ShadowColor, s.HighlightColor, {}, {}, 0, true);
            focus();
        }
        break;

    case ButtonTypes::OfficeXP:
        // Disabled draws the caption alone, and an unhovered up button shows only the face.
        if (disabled) {
            drawCaption(4);
        } else if (up) {
            if (hovered)
                fill(1, 1, W, H, s.SelectionLightColor);
            drawCaption(upMode);
            if (hovered)
                frame(0, 0, W, H, s.SelectionColor);
            focus();
        } else {
            // A pressed look is filled only while hovered: Custom shifts its SelectionLightColor,
            // other schemes lighten SelectionColor by 128. The selection frame is drawn in every
            // pressed paint.
            if (hovered)
                fill(0, 0, W, H,
                     colorScheme == ColorTypes::Custom ? shift(s.SelectionLightColor, -32)
                                                       : Vexel::LightenColor(s.SelectionColor, 128));
            drawCaption(2);
            frame(0, 0, W, H, s.SelectionColor);
            focus();
        }
        break;

    case ButtonTypes::Transparent:
        // The captured container image covers the face fill; without a capture the face stays.
        if (!background.isNull())
            surface.drawImage(0, 0, background);
        if (disabled) {
            drawCaption(3);
        } else {
            drawCaption(up ? upMode : 2);
            focus();
        }
        break;

    case ButtonTypes::OvalFlat:
        if (disabled) {
            drawCaption(3);
        } else if (up) {
            // An unhovered up outline is drawn in the face colour, so it blends in; hovering draws
            // it in the shadow colour.
            ellipse(0, 0, W, H, hovered ? s.ShadowColor : s.FaceColor, s.FaceColor);
            drawCaption(upMode);
        } else {
            ellipse(0, 0, W, H, s.DarkShadowColor, shift(s.FaceColor, -32));
            drawCaption(2);
        }
        break;

    case ButtonTypes::KDE2: {
        // The gradient uses a span of 58. frames draws two nested frames and two-pixel highlight
        // strips along the top and left inside them.
        const float k = 58.0f / float(H);
        auto gradient = [&] {
            for (int i = 1; i <= H; ++i)
                line(0, i, W, i, shift(s.HighlightColor, gradientAmount(k, i)));
        };
        auto frames = [&] {
            frame(0, 0, W, H, shift(s.ShadowColor, -50));
            frame(1, 1, W - 2, H - 2, shift(s.FaceColor, -9));
            fill(2, 2, W - 4, 2, s.HighlightColor);
            fill(2, 4, 2, H - 6, s.HighlightColor);
        };
        if (disabled) {
            gradient();
            frames();
            drawCaption(6);
        } else if (up) {
            if (hovered)
                fill(0, 0, W, H, s.LightColor);
            else
                gradient();
            if (host->ambientDisplayAsDefault()) {
                // A default button's caption is bold; the shared font object
                // stays as it is, only this drawing uses a bold copy.
                const QRect savedRect = captionRect, savedPressed = pressedCaptionRect;
                const int savedW = captionWidth, savedH = captionHeight;
                const int savedLeft = pictureLeft, savedTop = pictureTop;
                platform::FontSpec bold = *font;
                bold.bold = true;
                surface.setFont(bold);
                layoutCaption();
                drawCaption(upMode);
                // applyFont puts the control's own font back on the surface.
                applyFont();
                captionRect = savedRect;
                pressedCaptionRect = savedPressed;
                captionWidth = savedW;
                captionHeight = savedH;
                pictureLeft = savedLeft;
                pictureTop = savedTop;
            } else {
                drawCaption(upMode);
            }
            frames();
            focus();
        } else {
            // Pressed: a darker face fill, a dark frame and highlights on the bottom and right
            // edges, with caption mode 7.
            fill(1, 1, W, H, shift(s.FaceColor, -9));
            frame(0, 0, W, H, shift(s.ShadowColor, -48));
            line(2, H - 2, W - 2, H - 2, s.HighlightColor);
            line(W - 2, 2, W - 2, H - 1, s.HighlightColor);
            drawCaption(7);
            focus();
        }
        break;
    }

    default:
        // No look of this number: the face and the picture only.
        break;
    }
    // Reached for every disabled, up or pressed paint, including unknown look numbers; content is
    // 2 for disabled, 1 for pressed and 0 for up.
    drawContent(content);
}

} // namespace vexel
