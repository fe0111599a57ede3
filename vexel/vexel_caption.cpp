/*
 * Lays out and draws the button's caption. parsePrefixes turns the stored caption into the shown
 * text and its underlined index, breakLines wraps that text to a width, and QtTextService uses
 * both to measure and to draw centred lines. layoutCaption asks the text service for the caption's
 * size inside the area the picture leaves free, centres it, and derives the pressed rectangle one
 * pixel lower and to the right. drawCaption then picks rectangles and scheme colours by mode, and
 * drawCaptionEffect draws offset copies first, so the main text lands on top of them.
 */
#include "vexel/vexel_p.h"

#include <QFontMetrics>
#include <QPainter>

#include <vector>

namespace vexel {

using platform::Color;

namespace {

// Right and bottom are exclusive: fromLTRB(1, 1, 31, 14) has width 30 and height 13.
QRect fromLTRB(int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); }

// The caption as shown: prefix characters removed, and the index of the
// underlined character (-1 for none).
struct Shown {
    QString text;
    int underline = -1;
};

// "&&" gives one "&", "\r" is dropped, and only the first single "&" sets the underline. Example:
// "Sa&ve && Exit" gives "Save & Exit" with underline 2.
Shown parsePrefixes(const QString& caption)
{
    Shown out;
    const int n = int(caption.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = caption[i];
        if (c != QLatin1Char('&')) {
            if (c != QLatin1Char('\r'))
                out.text += c;
            continue;
        }
        if (i + 1 >= n)
            break; // a final "&" shows nothing
        if (caption[i + 1] == QLatin1Char('&')) {
            out.text += QLatin1Char('&');
            ++i;
        } else if (out.underline < 0) {
            // The underline takes the index the next character will have in the shown text.
            out.underline = int(out.text.size());
        }
    }
    return out;
}

// A span of the shown text; its length leaves out the blanks that end the line.
struct Line {
    int start;
    int length;
};

// Breaks at blanks so that each line fits `width`; a word that fits no line
// stands alone and overhangs. Explicit line breaks always break.
std::vector<Line> breakLines(const QString& t, const QFontMetrics& fm, int width)
{
    std::vector<Line> lines;
    const int n = int(t.size());
    int para = 0;
    // With <= an empty text, or one ending in "\n", still yields a final empty line, so measure
    // always counts at least one line height.
    while (para <= n) {
        int paraEnd = int(t.indexOf(QLatin1Char('\n'), para));
        if (paraEnd < 0)
            paraEnd = n;
        int lineStart = para;
        if (lineStart == paraEnd)
            lines.push_back({lineStart, 0});
        while (lineStart < paraEnd) {
            int end = -1; // end of the last word that fits
            int i = lineStart;
            while (i < paraEnd) {
                int wordEnd = i;
                while (wordEnd < paraEnd && t[wordEnd] != QLatin1Char(' '))
                    ++wordEnd;
                // The fit test measures from the line's start to the word's end, so blanks between
                // words count towards the width.
                const bool fits = fm.horizontalAdvance(t.mid(lineStart, wordEnd - lineStart)) <= width;
                if (!fits && end >= 0)
                    break;
                end = wordEnd;
                i = wordEnd;
                while (i < paraEnd && t[i] == QLatin1Char(' '))
                    ++i;
                // A first word that is too wide is taken alone; the break keeps the next word off
                // its line.
                if (!fits)
                    break;
            }
            lines.push_back({lineStart, end - lineStart});
            // i has already skipped the blanks after the last word, so the next line starts at a
            // word.
            lineStart = i;
        }
        para = paraEnd + 1;
    }
    return lines;
}

class QtTextService final : public TextService {
public:
    QSize measure(const platform::Surface& surface, const QString& caption, int width) override
    {
        const QFont font = surface.font().toQFont(surface.dpi());
        const QFontMetrics fm(font);
        const Shown shown = parsePrefixes(caption);
        const auto lines = breakLines(shown.text, fm, width);
        int widest = 0;
        for (const Line& l : lines)
            widest = std::max(widest, fm.horizontalAdvance(shown.text.mid(l.start, l.length)));
        return QSize(widest, int(lines.size()) * fm.height());
    }

    void draw(platform::Surface& surface, const QRect& rect, const QString& caption, Color color) override
    {
        const QFont font = surface.font().toQFont(surface.dpi());
        const QFontMetrics fm(font);
        const Shown shown = parsePrefixes(caption);
        const auto lines = breakLines(shown.text, fm, rect.width());
        const bool antialias = surface.font().antialias;
        surface.paint([&](QPainter& p) {
            p.setFont(font);
            p.setPen(color.toQColor());
            p.setRenderHint(QPainter::TextAntialiasing, antialias);
            int y = rect.top();
            for (const Line& l : lines) {
                const QString s = shown.text.mid(l.start, l.length);
                const int w = fm.horizontalAdvance(s);
                // Centres each line in rect: left 10, width 100, line width 40 gives x = (10 + 10
                // + 100 - 40) / 2 = 40.
                const int x = (rect.left() + rect.left() + rect.width() - w) / 2;
                p.drawText(QPoint(x, y + fm.ascent()), s);
                if (shown.underline >= l.start && shown.underline < l.start + l.length) {
                    const int ux = x + fm.horizontalAdvance(s.left(shown.underline - l.start));
                    const int uw = fm.horizontalAdvance(s.at(shown.underline - l.start));
                    // The underline is at least one pixel thick even when the font reports a width
                    // of 0.
                    const int thickness = std::max(1, fm.lineWidth());
                    p.fillRect(QRect(ux, y + fm.ascent() + fm.underlinePos(), uw, thickness), color.toQColor());
                }
                y += fm.height();
            }
        });
    }
};

} // namespace

std::shared_ptr<TextService> defaultTextService()
{
    // One instance is built on first use and shared by every caller.
    static const std::shared_ptr<TextService> service = std::make_shared<QtTextService>();
    return service;
}

void Vexel::LayoutCaption()
{
    // measure reads the surface's font, so applyFont runs before the layout.
    d->applyFont();
    d->layoutCaption();
}

void Vexel::Private::layoutCaption()
{
    const int W = clientWidth;
    const int H = clientHeight;
    const int pw = pictureWidth;
    const int ph = pictureHeight;
    const int pos = picturePosition;
    const bool known = pos >= VexelLeft && pos <= VexelBackground;

    // Seeds the measuring rectangle from the pressed rectangle, which an unknown position keeps.
    int l = pressedCaptionRect.left(), t = pressedCaptionRect.top();
    int r = l + pressedCaptionRect.width(), b = t + pressedCaptionRect.height();
    switch (pos) {
    case VexelLeft: l = pw + 1, t = 1, r = W - 2, b = H - 2; break;
    case VexelRight: l = 1, t = 1, r = W - 2 - pw, b = H - 2; break;
    case VexelTop: l = 1, t = ph + 1, r = W - 2, b = H - 2; break;
    case VexelBottom: l = 1, t = 1, r = W - 2, b = H - 2 - ph; break;
    case VexelBackground: l = 1, t = 1, r = W - 2, b = H - 2; break;
    default: break; // an unknown position keeps the previous measuring rectangle
    }
    // The layout width is the free width, but the rectangle then shrinks to the measured text
    // size.
    const QSize size = text->measure(surface, caption, r - l);
    r = l + size.width();
    b = t + size.height();
    captionWidth = r - l;
    captionHeight = b - t;

    int dx = 0, dy = 0;
    if (known) {
        // Example, VexelTop with W 80, H 40, ph 16 and a 30 by 13 caption: l 1, t 17, r 31, b 30,
        // so dx 24, dy 5 and captionRect runs from (25, 22) to (55, 35).
        dx = (W - r) / 2;
        dy = (H - b) / 2;
        if (pos == VexelRight)
            dx = (W - r - pw - 4) / 2;
        else if (pos == VexelBottom)
            dy = (H - b - ph - 4) / 2;
    }
    // An unknown position gets no shift, so its caption stays at the measuring rectangle's corner.
    captionRect = fromLTRB(l + dx, t + dy, r + dx, b + dy);
    pressedCaptionRect = captionRect.translated(1, 1);
    // Placing the picture comes after both caption rectangles are set.
    placePicture();
}

void Vexel::Private::drawCaption(int mode)
{
    // The mode is recorded even when it is unknown and draws nothing.
    lastCaptionMode = mode;
    const SchemeColors& s = *paint;
    switch (mode) {
    case 0:
        // The effect is drawn first so the caption covers its offset copies.
        drawCaptionEffect(captionRect);
        text->draw(surface, captionRect, caption, s.CaptionColor);
        break;
    case 1:
        drawCaptionEffect(captionRect);
        text->draw(surface, captionRect, caption, s.CaptionOverColor);
        break;
    case 2:
        drawCaptionEffect(pressedCaptionRect);
        text->draw(surface, pressedCaptionRect, caption,
                   buttonType == ButtonTypes::Mac ? s.LightColor : s.CaptionOverColor);
        break;
    case 3:
        // Two passes: the offset copy underneath, the main text on top.
        text->draw(surface, pressedCaptionRect, caption, s.HighlightColor);
        text->draw(surface, captionRect, caption, s.ShadowColor);
        break;
    case 4:
        text->draw(surface, captionRect, caption, s.ShadowColor);
        break;
    case 5:
        text->draw(surface, captionRect, caption, rshift(s.ShadeBaseColor, -104));
        break;
    case 6:
        text->draw(surface, pressedCaptionRect, caption, s.HighlightColor);
        text->draw(surface, captionRect, caption, s.FaceColor);
        break;
    case 7:
        text->draw(surface, pressedCaptionRect, caption, shift(s.ShadowColor, -50));
        text->draw(surface, captionRect, caption, s.HighlightColor);
        break;
    default:
        break;
    }
}

void Vexel::Private::drawCaptionEffect(const QRect& rect)
{
    // 0 or less draws no effect.
    if (specialEffect <= 0)
        return;
    Color base = paint->FaceColor;
    if (buttonType == ButtonTypes::WindowsXP || buttonType == ButtonTypes::Mac || buttonType == ButtonTypes::KDE2)
        base = paint->ShadeBaseColor;
    else if (paintState == 0 && hovered && colorScheme != ColorTypes::Custom && buttonType == ButtonTypes::OfficeXP)
        base = paint->SelectionLightColor;
    const bool engraved = specialEffect == VexelEngraved;
    text->draw(surface, rect.translated(1, 1), caption, shift(base, engraved ? 40 : -40));
    // From VexelShadowed on, only the lower-right copy is drawn; below it, an upper-left copy
    // follows with the opposite shift.
    if (specialEffect >= VexelShadowed)
        return;
    text->draw(surface, rect.translated(-1, -1), caption, shift(base, engraved ? -40 : 40));
}

} // namespace vexel
