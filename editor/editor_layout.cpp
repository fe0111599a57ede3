/*
 * Computes the editor window's geometry from the screen size. The toolbar is laid out in unscaled
 * pixels: layoutToolbar rebuilds the whole row through placeRow at each button width, from widest
 * down, and keeps the first row that fits, then adds the strip behind it and separator lines at
 * every group start. The body is scaled from the 640 × 480 design frame: the editor box first, the
 * captions just below it, the slider below the captions, and the Start button spanning both.
 * toPixels turns the fractional rectangles into whole pixels by rounding edges.
 */
#include "editor/editor_layout.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace orvello {

namespace {

constexpr int kWidestButton = 70;
constexpr int kNarrowestButton = 21;
constexpr int kButtonTop = 2;
constexpr int kButtonHeight = 30;
constexpr int kGap = 2;
constexpr int kStripHeight = 32;

int rightOf(const QRect& r) { return r.x() + r.width(); }

// The whole part, as the design frame's formulas take it.
double whole(double x) { return std::floor(x); }

// The row with buttons `width` wide, each control after the one before it.
std::vector<ToolbarPlace> placeRow(int width, int combo1Height, int combo2Height)
{
    std::vector<ToolbarPlace> row;
    QRect previous;
    // Each control starts at the right edge of the control placed before it. The first starts at
    // 0, because the default rectangle's x plus width is 0, or at 2 when it starts a group.
    for (const EditorCommandInfo* c : toolbarRow()) {
        const EditorControlInfo& control = c->control;
        const int left = rightOf(previous) + (control.groupStart ? kGap : 0);
        QRect r;
        switch (control.kind) {
        case ControlKind::Button:
            r = QRect(left, kButtonTop, width, kButtonHeight);
            break;
        case ControlKind::FontNameList:
            r = QRect(left, kButtonTop, 150, combo1Height);
            break;
        case ControlKind::FontSizeList:
            r = QRect(left, kButtonTop, 40, combo2Height);
            break;
        // The bookmark pair stacks two small buttons in one button's place.
        case ControlKind::UpperHalfButton:
            // With a 30-pixel button the upper half is 14 high at y 2, and the lower half starts
            // at y 16 and is 14 high, in the same column.
            r = QRect(left, kButtonTop, 18, kButtonHeight / 2 - 1);
            break;
        case ControlKind::LowerHalfButton:
            r = QRect(previous.x(), previous.y() + previous.height(), 18, kButtonHeight - previous.height() - 2);
            break;
        case ControlKind::BodyButton:
            // Body buttons take no place in the row, and previous stays as it was.
            continue;
        }
        row.push_back({c->command, r});
        previous = r;
    }
    return row;
}

} // namespace

void measureEditorScreen(ScreenMetrics& m, float widthPixels, float heightPixels)
{
    m.ScreenWidthPixels = widthPixels;
    m.ScreenHeightPixels = heightPixels;
    m.ScaleX = double(widthPixels) / 640;
    m.ScaleY = double(heightPixels) / 480;
    // With a 1024 × 768 screen, ScaleX is 1.6 and ScaleY is 1.6 + 288 / 480 / 10 = 1.66.
    m.ScaleY += (double(heightPixels) - 480) / 480 / 10;
}

QRect ToolbarLayout::rect(EditorCommand command) const
{
    for (const ToolbarPlace& p : controls)
        if (p.command == command)
            return p.rect;
    return {};
}

ToolbarLayout layoutToolbar(int screenWidthPixels, int combo1Height, int combo2Height)
{
    ToolbarLayout t;
    // Every width places the row anew. When no width fits, the loop ends at 21 with that row kept.
    for (int width = kWidestButton; width >= kNarrowestButton; --width) {
        t.ToolbarButtonWidth = width;
        t.controls = placeRow(width, combo1Height, combo2Height);
        if (rightOf(t.controls.back().rect) <= screenWidthPixels)
            break;
    }

    t.Backpicture = QRect(0, 0, screenWidthPixels, kStripHeight);
    // With the 32-high strip, the band runs from y 29 to 33, over its last three rows and two
    // below them.
    t.BackPicture2 = QRect(0, t.Backpicture.y() + t.Backpicture.height() - 3, t.Backpicture.width(), 5);
    const int stripWidth = t.Backpicture.width();
    t.stripLines.push_back({QPoint(0, 0), QPoint(stripWidth, 0), kSeparatorGrey});
    t.stripLines.push_back({QPoint(0, 1), QPoint(stripWidth, 1), kSeparatorWhite});
    for (const ToolbarPlace& p : t.controls) {
        if (!editorCommand(p.command).control.groupStart)
            continue;
        const int x = p.rect.x();
        // The grey and white columns fill the 2-pixel gap left before the group's first control,
        // from y 2 down to 31.
        t.stripLines.push_back({QPoint(x - 2, 2), QPoint(x - 2, 31), kSeparatorGrey});
        t.stripLines.push_back({QPoint(x - 1, 2), QPoint(x - 1, 31), kSeparatorWhite});
    }
    return t;
}

EditorBodyLayout layoutEditorBody(const ScreenMetrics& m, const std::function<QSizeF(double)>& measureCaption)
{
    EditorBodyLayout b;
    const double sx = m.ScaleX;
    const double sy = m.ScaleY;
    const double height = m.ScreenHeightPixels;
    // At a height of 768 the box is 768 − 160 − 8.4 = 599.6 high, and with ScaleX 1.6 it is 1024
    // wide.
    b.rtb1 = QRectF(0, 35, whole(640 * sx), height - 160 - (height - 600) / 20);
    auto bottom = [](const QRectF& r) { return r.y() + r.height(); };
    auto twin = [](const QRectF& r) { return r.translated(-1, -1); };

    b.captionFontSize = 8 * std::min(sx, sy);
    const double captionTop = bottom(b.rtb1) + 2;
    const double captionHeight = whole(10 * sy);
    b.Label4 = QRectF(230, captionTop, whole(25 * sx), captionHeight);
    // The twin sits one pixel up and left of its caption.
    b.Label14 = twin(b.Label4);
    b.Label2 = QRectF(whole(252 * sx) + 60, captionTop, whole(137 * sx), captionHeight);
    if (measureCaption)
        b.Label2.setSize(measureCaption(b.captionFontSize));
    b.Label12 = twin(b.Label2);
    b.Label5 = QRectF(whole(615 * sx), captionTop, whole(25 * sx), captionHeight);
    b.Label15 = twin(b.Label5);
    b.Hscroll1 = QRectF(230, bottom(b.Label4) + 2, whole(640 * sx) - 230, whole(12 * sy));
    // Label4 and Label2 share captionTop, so the button spans from the captions' top down to the
    // slider's bottom.
    b.StartButton = QRectF(2, b.Label4.y(), 220, bottom(b.Hscroll1) - b.Label2.y());
    return b;
}

QRectF editorBoxForSliderValue(double scaleX, int v, const QRectF& current)
{
    // The left edge moves by half of v·scaleX and the width shrinks by all of it, so the box stays
    // centred. With scaleX 1.6 and v 100 this gives left 80 and width 864 of 1024, leaving 80 on
    // each side.
    return QRectF(whole(0.5 * scaleX * v), current.y(), whole(640 * scaleX - v * scaleX), current.height());
}

QRect toPixels(const QRectF& r)
{
    // Rounding edges, not sizes, keeps neighbours touching: x 0.4 with width 10.4 gives left 0 and
    // right 11, and a box starting at 10.8 also starts at 11.
    const int left = int(platform::nearest(r.x()));
    const int top = int(platform::nearest(r.y()));
    const int right = int(platform::nearest(r.x() + r.width()));
    const int bottom = int(platform::nearest(r.y() + r.height()));
    return QRect(left, top, right - left, bottom - top);
}

} // namespace orvello
