/*
 * Pins the pure layout functions of the editor. layoutToolbar places the toolbar controls and
 * separator lines for a screen width and two combo-box heights. measureEditorScreen derives scale
 * factors, which layoutEditorBody turns into the editor box, captions, slider and start button.
 * editorBoxForSliderValue narrows the box for the width slider. Each test feeds fixed screen sizes
 * and compares the results against tabled pixel values, so a change to any layout rule shows up as
 * a mismatch in one of these tables.
 */
#include "editor/editor_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace orvello;

namespace {

constexpr int kComboHeight = 22;

// Gives the exclusive right edge: a 32-wide rectangle at x 970 ends at 1002, which is the row end
// at 1024.
int rightOf(const QRect& r) { return r.x() + r.width(); }

using C = EditorCommand;

// Looks up the control kind of a placed command, so tests can skip the lower half of the bookmark
// pair and any non-button controls.
ControlKind kindOf(const ToolbarPlace& p) { return editorCommand(p.command).control.kind; }

} // namespace

TEST(ToolbarLayout, WidestButtonThatFitsTheScreenWidth)
{
    // Button width grows with the screen, from 21 at the narrow end to 70 from 1914 on. The pairs
    // 1001/1002 and 1913/1914 pin the exact steps.
    const std::pair<int, int> cases[] = {
        {300, 21},  {640, 21},  {800, 23},  {1001, 31}, {1002, 32}, {1024, 32}, {1280, 43},
        {1366, 47}, {1600, 56}, {1913, 69}, {1914, 70}, {1920, 70}, {3840, 70},
    };
    for (auto [screen, width] : cases)
        EXPECT_EQ(layoutToolbar(screen, kComboHeight, kComboHeight).ToolbarButtonWidth, width) << screen;
}

TEST(ToolbarLayout, LeftEdgesForCommonScreenWidths)
{
    struct Case {
        int screen;
        std::vector<int> lefts; // left to right, without the lower half of the bookmark pair
        int rowEnd;
    } cases[] = {
        {640, {0, 21, 42, 65, 88, 109, 132, 155, 176, 197, 220, 241, 264, 414, 456, 477, 498, 519,
               542, 565, 586, 607, 630, 651, 671, 694, 717}, 738},
        {1024, {0, 32, 64, 98, 132, 164, 198, 232, 264, 296, 330, 362, 396, 546, 588, 620, 652, 684,
                718, 752, 784, 816, 850, 882, 902, 936, 970}, 1002},
        {1366, {0, 47, 94, 143, 192, 239, 288, 337, 384, 431, 480, 527, 576, 726, 768, 815, 862,
                909, 958, 1007, 1054, 1101, 1150, 1197, 1217, 1266, 1315}, 1362},
        {1920, {0, 70, 140, 212, 284, 354, 426, 498, 568, 638, 710, 780, 852, 1002, 1044, 1114,
                1184, 1254, 1326, 1398, 1468, 1538, 1610, 1680, 1700, 1772, 1844}, 1914},
    };
    // Worked example at 1024: buttons 32 wide follow each other directly (0, 32). A separator adds
    // two columns before a group (64 + 32 = 96, so the next starts at 98). The font-name box is
    // 150 wide (396 to 546), and the font-size box is 40 wide (546 to 586, then 588 after the
    // gap). The bookmark pair sits right after the insert button (850 + 32 = 882), and its
    // 18-pixel width plus a gap gives 902.
    for (const Case& c : cases) {
        const ToolbarLayout t = layoutToolbar(c.screen, kComboHeight, kComboHeight);
        std::vector<int> lefts;
        for (const ToolbarPlace& p : t.controls)
            if (kindOf(p) != ControlKind::LowerHalfButton)
                lefts.push_back(p.rect.x());
        EXPECT_EQ(lefts, c.lefts) << c.screen;
        EXPECT_EQ(rightOf(t.rect(C::Exit)), c.rowEnd) << c.screen;
        EXPECT_EQ(t.rect(C::BookmarkDown).x(), t.rect(C::BookmarkUp).x());
    }
}

TEST(ToolbarLayout, SizesDoNotDependOnTheScreenExceptTheButtonWidth)
{
    for (int screen : {640, 1024, 1366, 1920}) {
        // The combo heights 25 and 21 differ here, so FontName and FontSize each show which height
        // they take.
        const ToolbarLayout t = layoutToolbar(screen, 25, 21);
        for (const ToolbarPlace& p : t.controls) {
            if (kindOf(p) != ControlKind::Button)
                continue;
            // Every ordinary button is 30 tall at y 2 whatever the screen. Only its x and the
            // shared width vary.
            EXPECT_EQ(p.rect, QRect(p.rect.x(), 2, t.ToolbarButtonWidth, 30))
                << editorCommand(p.command).control.name << " at " << screen;
        }
        // The bookmark pair stacks two 18 × 14 halves, and 2 + 14 = 16 is where the lower half
        // starts.
        const QRect up = t.rect(C::BookmarkUp);
        EXPECT_EQ(up, QRect(up.x(), 2, 18, 14));
        EXPECT_EQ(t.rect(C::BookmarkDown), QRect(up.x(), 16, 18, 14));
        const QRect names = t.rect(C::FontName);
        EXPECT_EQ(names, QRect(names.x(), 2, 150, 25));
        EXPECT_EQ(t.rect(C::FontSize), QRect(rightOf(names), 2, 40, 21));
        // Backpicture spans the strip 32 high, and BackPicture2 is a 5-pixel band from y 29. Both
        // take the full screen width.
        EXPECT_EQ(t.Backpicture, QRect(0, 0, screen, 32));
        EXPECT_EQ(t.BackPicture2, QRect(0, 29, screen, 5));
    }
}

TEST(ToolbarLayout, SeparatorsStandInTheGapBeforeEachGroupOnly)
{
    for (int screen : {640, 1024, 1366, 1920}) {
        const ToolbarLayout t = layoutToolbar(screen, kComboHeight, kComboHeight);
        // Two full-width top lines, plus one grey and white pair for each of the 13 group gaps.
        ASSERT_EQ(t.stripLines.size(), 2u + 2 * 13);
        EXPECT_EQ(t.stripLines[0].from, QPoint(0, 0));
        EXPECT_EQ(t.stripLines[0].to, QPoint(screen, 0));
        EXPECT_EQ(t.stripLines[0].color, kSeparatorGrey);
        EXPECT_EQ(t.stripLines[1].from, QPoint(0, 1));
        EXPECT_EQ(t.stripLines[1].to, QPoint(screen, 1));
        EXPECT_EQ(t.stripLines[1].color, kSeparatorWhite);

        std::set<int> columns;
        // Each pair is a grey column from y 2 to 31 with a white column directly to its right.
        for (size_t i = 2; i < t.stripLines.size(); i += 2) {
            const StripLine& grey = t.stripLines[i];
            const StripLine& white = t.stripLines[i + 1];
            EXPECT_EQ(grey.color, kSeparatorGrey);
            EXPECT_EQ(white.color, kSeparatorWhite);
            EXPECT_EQ(grey.from.y(), 2);
            EXPECT_EQ(grey.to.y(), 31);
            EXPECT_EQ(grey.from.x(), grey.to.x());
            EXPECT_EQ(white.from, grey.from + QPoint(1, 0));
            EXPECT_EQ(white.to, grey.to + QPoint(1, 0));
            columns.insert(grey.from.x());
            columns.insert(white.from.x());
        }
        // Every column is free of controls, and every free column left of the row's end is one.
        std::set<int> free;
        // Scans every x up to the last control's right edge and keeps the columns that no control
        // covers. That set must equal the separator columns, so both a gap without a separator and
        // a separator over a control fail.
        for (int x = 0; x < rightOf(t.controls.back().rect); ++x) {
            bool covered = false;
            for (const ToolbarPlace& p : t.controls)
                covered = covered || (x >= p.rect.x() && x < rightOf(p.rect));
            if (!covered)
                free.insert(x);
        }
        EXPECT_EQ(columns, free) << screen;
    }
    // At 1024 the last gap comes before Exit: 936 + 32 = 968, so grey is at 968, white at 969, and
    // Exit at 970.
    const ToolbarLayout t = layoutToolbar(1024, kComboHeight, kComboHeight);
    EXPECT_EQ(t.stripLines.back().from, QPoint(969, 2));
    EXPECT_EQ(t.stripLines[t.stripLines.size() - 2].from, QPoint(968, 2));
}

TEST(ToolbarLayout, TooNarrowAScreenKeepsTheNarrowestRowPastTheEdge)
{
    // At 640 the 21-wide buttons still run on to x 738, so the insert button crosses the edge and
    // every control after it starts at or past x 640.
    const ToolbarLayout t = layoutToolbar(640, kComboHeight, kComboHeight);
    EXPECT_EQ(t.rect(C::InsertBookmark), QRect(630, 2, 21, 30)); // cut by the screen edge
    for (EditorCommand c : {C::BookmarkUp, C::BookmarkDown, C::Shortcuts, C::Setup, C::Exit})
        EXPECT_GE(t.rect(c).x(), 640);
}

TEST(EditorScreen, ScaleFactors)
{
    ScreenMetrics m;
    // ScaleX here matches width over 640: 1024 / 640 = 1.6, and 640 gives 1.
    measureEditorScreen(m, 1024, 768);
    EXPECT_DOUBLE_EQ(m.ScaleX, 1.6);
    EXPECT_DOUBLE_EQ(m.ScaleY, 1.66);
    measureEditorScreen(m, 640, 480);
    EXPECT_EQ(m.ScaleX, 1);
    EXPECT_EQ(m.ScaleY, 1);
    // The editor box must span the whole screen width at every width.
    for (int width = 320; width <= 7680; ++width) {
        measureEditorScreen(m, float(width), 768);
        ASSERT_EQ(layoutEditorBody(m).rtb1.width(), width) << width;
    }
}

TEST(EditorBodyLayout, GeometryForCommonScreens)
{
    struct Case {
        float w, h;
        QRectF rtb1, label4, label2, label5, slider, start;
        double fontSize;
    } cases[] = {
        {640, 480, {0, 35, 640, 326}, {230, 363, 25, 10}, {312, 363, 137, 10}, {615, 363, 25, 10},
         {230, 375, 410, 12}, {2, 363, 220, 24}, 8},
        {1024, 768, {0, 35, 1024, 599.6}, {230, 636.6, 40, 16}, {463, 636.6, 219, 16},
         {984, 636.6, 40, 16}, {230, 654.6, 794, 19}, {2, 636.6, 220, 37}, 12.8},
        {1366, 768, {0, 35, 1366, 599.6}, {230, 636.6, 53, 16}, {597, 636.6, 292, 16},
         {1312, 636.6, 53, 16}, {230, 654.6, 1136, 19}, {2, 636.6, 220, 37}, 13.28},
        {1920, 1080, {0, 35, 1920, 896}, {230, 933, 75, 23}, {816, 933, 411, 23},
         {1845, 933, 75, 23}, {230, 958, 1690, 28}, {2, 933, 220, 53}, 19},
    };
    // Compares the four coordinates within 1e-6, because values such as 599.6 and 636.6 are not
    // exact in binary floating point.
    auto near = [](const QRectF& a, const QRectF& b) {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6
            && std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
    };
    for (const Case& c : cases) {
        ScreenMetrics m;
        measureEditorScreen(m, c.w, c.h);
        const EditorBodyLayout b = layoutEditorBody(m);
        EXPECT_PRED2(near, b.rtb1, c.rtb1) << c.w;
        EXPECT_PRED2(near, b.Label4, c.label4) << c.w;
        // The labels 14, 12 and 15 are expected one pixel up and one pixel left of labels 4, 2 and
        // 5.
        EXPECT_PRED2(near, b.Label14, c.label4.translated(-1, -1)) << c.w;
        EXPECT_PRED2(near, b.Label2, c.label2) << c.w;
        EXPECT_PRED2(near, b.Label12, c.label2.translated(-1, -1)) << c.w;
        EXPECT_PRED2(near, b.Label5, c.label5) << c.w;
        EXPECT_PRED2(near, b.Label15, c.label5.translated(-1, -1)) << c.w;
        EXPECT_PRED2(near, b.Hscroll1, c.slider) << c.w;
        EXPECT_PRED2(near, b.StartButton, c.start) << c.w;
        EXPECT_NEAR(b.captionFontSize, c.fontSize, 1e-9) << c.w;
    }
}

TEST(EditorBodyLayout, TheCentreCaptionTakesItsMeasuredSize)
{
    ScreenMetrics m;
    measureEditorScreen(m, 1024, 768);
    double askedSize = 0;
    // The measuring callback receives the caption font size (12.8 at 1024, as in the table). The
    // size it returns replaces Label2's size, while the position stays at the table's 463, 636.6.
    const EditorBodyLayout b = layoutEditorBody(m, [&](double size) {
        askedSize = size;
        return QSizeF(180, 21);
    });
    EXPECT_DOUBLE_EQ(askedSize, 12.8);
    EXPECT_EQ(b.Label2, QRectF(463, 636.6, 180, 21));
    EXPECT_EQ(b.Label12, QRectF(462, 635.6, 180, 21));
    EXPECT_DOUBLE_EQ(b.StartButton.height(), 37); // from Label2's top, which stays
}

TEST(EditorBodyLayout, TheWidthSliderCentresAndNarrowsTheEditorBox)
{
    // The cases fit left = v × scaleX / 2 and width = (640 − v) × scaleX, each cut to whole
    // pixels. For example, 1.6 and 12 give 9.6 → 9 and 1004.8 → 1004; 1.0 and 310 give 155 and
    // 330; 3.0 and 317 give 475.5 → 475 and 969. Top and height stay those of the box.
    const QRectF box(0, 35, 1024, 599.6);
    struct Case {
        double scaleX;
        int v;
        double left, width;
    } cases[] = {
        {1.6, 12, 9, 1004},   // 9.6 and 1004.8
        {1.6, 310, 248, 528},
        {1.6, 320, 256, 512},
        {1.0, 310, 155, 330},
        {3.0, 317, 475, 969},
    };
    for (const Case& c : cases) {
        const QRectF r = editorBoxForSliderValue(c.scaleX, c.v, box);
        EXPECT_EQ(r, QRectF(c.left, 35, c.width, 599.6)) << c.scaleX << " " << c.v;
    }
}

TEST(EditorBodyLayout, WholePixelsKeepNeighboursTouching)
{
    ScreenMetrics m;
    measureEditorScreen(m, 1024, 768);
    const EditorBodyLayout b = layoutEditorBody(m);
    // toPixels turns the fractional layout into whole pixels, so at 1024 the box's 599.6 height
    // becomes 600. The checks below show that the caption, slider and start button still line up
    // after the conversion.
    const QRect box = toPixels(b.rtb1);
    const QRect caption = toPixels(b.Label4);
    const QRect slider = toPixels(b.Hscroll1);
    const QRect start = toPixels(b.StartButton);
    EXPECT_EQ(box, QRect(0, 35, 1024, 600));
    // QRect::bottom is the last row that is covered, so +3 leaves rows bottom+1 and bottom+2
    // empty.
    EXPECT_EQ(caption.top(), box.bottom() + 3); // the 2-pixel gap stays
    EXPECT_EQ(slider.top(), caption.bottom() + 3);
    EXPECT_EQ(start.top(), caption.top());
    EXPECT_EQ(start.bottom(), slider.bottom());
}
