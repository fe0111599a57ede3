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

using L = ToolbarLayout;

} // namespace

void measureEditorScreen(ScreenMetrics& m, float widthPixels, float heightPixels)
{
    m.ScreenWidthPixels = widthPixels;
    m.ScreenHeightPixels = heightPixels;
    m.ScaleX = double(widthPixels) / 640;
    m.ScaleY = double(heightPixels) / 480;
    m.ScaleY += (double(heightPixels) - 480) / 480 / 10;
}

const std::array<ToolbarControl, 28>& toolbarControls()
{
    static const std::array<ToolbarControl, 28> controls = {{
        {"ClearText", &L::ClearText},
        {"LoadText", &L::LoadText},
        {"SaveText", &L::SaveText},
        {"PrintButton", &L::PrintButton},
        {"FindButton", &L::FindButton},
        {"ReplaceButton", &L::ReplaceButton},
        {"SelectAll", &L::SelectAll},
        {"Cut", &L::Cut},
        {"Copy", &L::Copy},
        {"Paste", &L::Paste},
        {"Undo", &L::Undo},
        {"Redo", &L::Redo},
        {"Combo1", &L::Combo1},
        {"Combo2", &L::Combo2},
        {"BoldButton", &L::BoldButton},
        {"ItalicButton", &L::ItalicButton},
        {"UnderLineButton", &L::UnderLineButton},
        {"StrikeThruButton", &L::StrikeThruButton},
        {"ColorFormat", &L::ColorFormat},
        {"LeftAlign", &L::LeftAlign},
        {"Centered", &L::Centered},
        {"RightAlign", &L::RightAlign},
        {"InsertBookmark", &L::InsertBookmark},
        {"BookMarkUp", &L::BookMarkUp},
        {"BookMarkDown", &L::BookMarkDown},
        {"ShortCutsButton", &L::ShortCutsButton},
        {"SetupButton", &L::SetupButton},
        {"ExitButton", &L::ExitButton},
    }};
    return controls;
}

const std::array<QRect ToolbarLayout::*, 13>& toolbarGroupStarts()
{
    static const std::array<QRect ToolbarLayout::*, 13> starts = {
        &L::PrintButton, &L::FindButton, &L::SelectAll, &L::Cut, &L::Undo,
        &L::Combo1, &L::BoldButton, &L::ColorFormat, &L::LeftAlign, &L::InsertBookmark,
        &L::ShortCutsButton, &L::SetupButton, &L::ExitButton,
    };
    return starts;
}

ToolbarLayout layoutToolbar(int screenWidthPixels, int combo1Height, int combo2Height)
{
    ToolbarLayout t;
    for (int width = kWidestButton; width >= kNarrowestButton; --width) {
        t.ToolbarButtonWidth = width;
        t.ClearText = QRect(0, kButtonTop, width, kButtonHeight);
        // A square button right after `previous`, or a group gap further on.
        auto next = [&](const QRect& previous, int gap) {
            return QRect(rightOf(previous) + gap, t.ClearText.y(), t.ClearText.width(),
                         t.ClearText.height());
        };
        t.LoadText = next(t.ClearText, 0);
        t.SaveText = next(t.LoadText, 0);
        t.PrintButton = next(t.SaveText, kGap);
        t.FindButton = next(t.PrintButton, kGap);
        t.ReplaceButton = next(t.FindButton, 0);
        t.SelectAll = next(t.ReplaceButton, kGap);
        t.Cut = next(t.SelectAll, kGap);
        t.Copy = next(t.Cut, 0);
        t.Paste = next(t.Copy, 0);
        t.Undo = next(t.Paste, kGap);
        t.Redo = next(t.Undo, 0);
        t.Combo1 = QRect(rightOf(t.Redo) + kGap, kButtonTop, 150, combo1Height);
        t.Combo2 = QRect(rightOf(t.Combo1), kButtonTop, 40, combo2Height);
        t.BoldButton = next(t.Combo2, kGap);
        t.ItalicButton = next(t.BoldButton, 0);
        t.UnderLineButton = next(t.ItalicButton, 0);
        t.StrikeThruButton = next(t.UnderLineButton, 0);
        t.ColorFormat = next(t.StrikeThruButton, kGap);
        t.LeftAlign = next(t.ColorFormat, kGap);
        t.Centered = next(t.LeftAlign, 0);
        t.RightAlign = next(t.Centered, 0);
        t.InsertBookmark = next(t.RightAlign, kGap);
        // The bookmark pair stacks two small buttons in one button's place.
        const int upHeight = t.InsertBookmark.height() / 2 - 1;
        t.BookMarkUp = QRect(rightOf(t.InsertBookmark), t.ClearText.y(), 18, upHeight);
        t.BookMarkDown = QRect(t.BookMarkUp.x(), t.BookMarkUp.y() + t.BookMarkUp.height(), 18,
                               t.ClearText.height() - t.BookMarkUp.height() - 2);
        t.ShortCutsButton = next(t.BookMarkUp, kGap);
        t.SetupButton = next(t.ShortCutsButton, kGap);
        t.ExitButton = next(t.SetupButton, kGap);
        if (rightOf(t.ExitButton) <= screenWidthPixels)
            break;
    }

    t.Backpicture = QRect(0, 0, screenWidthPixels, kStripHeight);
    t.BackPicture2 = QRect(0, t.Backpicture.y() + t.Backpicture.height() - 3, t.Backpicture.width(), 5);
    const int stripWidth = t.Backpicture.width();
    t.stripLines.push_back({QPoint(0, 0), QPoint(stripWidth, 0), kSeparatorGrey});
    t.stripLines.push_back({QPoint(0, 1), QPoint(stripWidth, 1), kSeparatorWhite});
    for (QRect ToolbarLayout::*start : toolbarGroupStarts()) {
        const int x = (t.*start).x();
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
    b.rtb1 = QRectF(0, 35, whole(640 * sx), height - 160 - (height - 600) / 20);
    auto bottom = [](const QRectF& r) { return r.y() + r.height(); };
    auto twin = [](const QRectF& r) { return r.translated(-1, -1); };

    b.captionFontSize = 8 * std::min(sx, sy);
    const double captionTop = bottom(b.rtb1) + 2;
    const double captionHeight = whole(10 * sy);
    b.Label4 = QRectF(230, captionTop, whole(25 * sx), captionHeight);
    b.Label14 = twin(b.Label4);
    b.Label2 = QRectF(whole(252 * sx) + 60, captionTop, whole(137 * sx), captionHeight);
    if (measureCaption)
        b.Label2.setSize(measureCaption(b.captionFontSize));
    b.Label12 = twin(b.Label2);
    b.Label5 = QRectF(whole(615 * sx), captionTop, whole(25 * sx), captionHeight);
    b.Label15 = twin(b.Label5);
    b.Hscroll1 = QRectF(230, bottom(b.Label4) + 2, whole(640 * sx) - 230, whole(12 * sy));
    b.StartButton = QRectF(2, b.Label4.y(), 220, bottom(b.Hscroll1) - b.Label2.y());
    return b;
}

QRectF editorBoxForSliderValue(double scaleX, int v, const QRectF& current)
{
    return QRectF(whole(0.5 * scaleX * v), current.y(), whole(640 * scaleX - v * scaleX), current.height());
}

QRect toPixels(const QRectF& r)
{
    const int left = int(platform::nearest(r.x()));
    const int top = int(platform::nearest(r.y()));
    const int right = int(platform::nearest(r.x() + r.width()));
    const int bottom = int(platform::nearest(r.y() + r.height()));
    return QRect(left, top, right - left, bottom - top);
}

} // namespace orvello
