/*
 * Tests how a Vexel measures, places and draws its caption. A FakeHost and a FakeText take the
 * host's and the text service's part, and FakeText records each measuring width and each draw with
 * its rectangle, colour and caption, so the tests compare those records with worked numbers. The
 * fixture sets the caption "Caption" and drops the draws of the first paint, so each test sees
 * only what its own steps draw. The last two tests use a Vexel with no host and real text, and
 * check prefixes and wrapping by size and by pixels.
 */
#include "fake_host.h"

#include <gtest/gtest.h>

using namespace vexel;
using vexel_test::FakeHost;
using vexel_test::FakeText;
using vexel_test::rgb;
using platform::Color;

namespace {

// Right and bottom are exclusive: ltrb(30, 9, 70, 22) is 40 wide and 13 tall, the measured caption
// size.
QRect ltrb(int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); }

// A solid black picture where only its size matters.
PicturePtr picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    return Picture::fromImage(image);
}

struct CaptionFixture : ::testing::Test {
    FakeHost host;
    std::shared_ptr<FakeText> text = std::make_shared<FakeText>();
    Vexel v{&host};
    void SetUp() override
    {
        v.InitProperties();
        v.setTextService(text);
        v.setCaption("Caption");
    }
    // Resize before show; the draws of that first paint are cleared so later counts start at zero.
    void show(int w, int h)
    {
        v.OnResize(w, h);
        v.OnShow();
        text->draws.clear();
    }
};

} // namespace

TEST_F(CaptionFixture, CentredInTheClientArea)
{
    text->size = QSize(40, 13);
    show(100, 30);
    EXPECT_EQ(text->widths.back(), 97); // measuring rectangle (1, 1, 98, 28)
    // The pressed rectangle is the up one moved one pixel right and one down.
    EXPECT_EQ(v.CaptionRect(), ltrb(30, 9, 70, 22));
    EXPECT_EQ(v.PressedCaptionRect(), ltrb(31, 10, 71, 23));
    EXPECT_EQ(v.CaptionWidth(), 40);
    EXPECT_EQ(v.CaptionHeight(), 13);

    // A word wider than the button overhangs both sides: negative dx.
    text->size = QSize(150, 13);
    // LayoutCaption alone measures again, so the new 150-pixel width shows up with no resize: the
    // rectangle sticks out 24 pixels on the left and 26 on the right.
    v.LayoutCaption();
    EXPECT_EQ(v.CaptionRect(), ltrb(-24, 9, 126, 22));
}

TEST_F(CaptionFixture, PlacementByPicturePosition)
{
    text->size = QSize(40, 13);
    v.setPictureNormal(picture(16, 16));
    // One 100x40 button with a 16x16 picture. Left and right positions both narrow the measuring
    // width to 81, while top, bottom and background keep 97. In the background case the picture
    // sits in the middle: (100 - 16) / 2 = 42 and (40 - 16) / 2 = 12.
    struct Case {
        int position;
        int measureWidth;
        QRect caption;
        QPoint picture;
    } cases[] = {
        // W 100, H 40; measured 40 x 13.
        {VexelLeft, 100 - 2 - 17, ltrb(38, 14, 78, 27), QPoint(18, 12)},
        {VexelRight, 100 - 2 - 16 - 1, ltrb(20, 14, 60, 27), QPoint(64, 12)},
        {VexelTop, 97, ltrb(30, 22, 70, 35), QPoint(42, 4)},
        {VexelBottom, 97, ltrb(30, 4, 70, 17), QPoint(42, 19)},
        {VexelBackground, 97, ltrb(30, 14, 70, 27), QPoint(42, 12)},
    };
    show(100, 40);
    for (const Case& c : cases) {
        // setPicturePosition alone lays the caption out again; widths.back() is the latest
        // measuring width.
        v.setPicturePosition(c.position);
        EXPECT_EQ(text->widths.back(), c.measureWidth) << c.position;
        EXPECT_EQ(v.CaptionRect(), c.caption) << c.position;
        EXPECT_EQ(QPoint(v.PictureLeft(), v.PictureTop()), c.picture) << c.position;
    }
}

TEST_F(CaptionFixture, PictureBesideTheCaption)
{
    text->size = QSize(20, 13);
    v.setPictureNormal(picture(20, 20));
    // Only a resize, no show: layout is checked without painting.
    v.OnResize(104, 40);
    // The measuring rectangle starts at 21; centred from there: (104 - 41) / 2.
    EXPECT_EQ(v.CaptionRect().left(), 21 + 31);
    // The 20-pixel picture plus a 4-pixel gap puts it 24 to the left of the caption.
    EXPECT_EQ(v.PictureLeft(), v.CaptionRect().left() - 24);

    // A caption of blanks centres the picture whatever the position says.
    v.setCaption("   ");
    // Centred: (104 - 20) / 2 = 42 across and (40 - 20) / 2 = 10 down.
    EXPECT_EQ(v.PictureLeft(), 42);
    EXPECT_EQ(v.PictureTop(), 10);
}

TEST_F(CaptionFixture, DrawModesByState)
{
    show(100, 30);
    const QRect up = v.CaptionRect(), down = v.PressedCaptionRect();
    v.setButtonType(ButtonTypes::SimpleFlat);
    v.setColorScheme(ColorTypes::Custom);
    // Both back colours are the same grey, so only the fore colours tell normal from hover.
    v.setBackColor(oleColor(rgb(192, 192, 192)));
    v.setBackOver(oleColor(rgb(192, 192, 192)));
    v.setForeColor(oleColor(rgb(1, 1, 1)));
    v.setForeOver(oleColor(rgb(2, 2, 2)));
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::pair<QRect, Color>> draws;
        int mode;
    };
    // The steps run in order on one button. The first argument of PaintButton matches the recorded
    // mode for up (0) and pressed (2). Pressed and hovered draw in the hover fore colour, pressed
    // at the moved rectangle. Disabled, which comes last, draws a light copy at the pressed
    // rectangle and then grey at the up one.
    const Step steps[] = {
        {"up", [&] { v.PaintButton(0, true); }, {{up, rgb(1, 1, 1)}}, 0},
        {"pressed", [&] { v.PaintButton(2, true); }, {{down, rgb(2, 2, 2)}}, 2},
        {"hovered", [&] {
             // Both the host's cursor and the move event put the pointer in the middle of the
             // button.
             host.cursor = QPoint(50, 15);
             v.OnMouseMove(0, 0, 50, 15);
         }, {{up, rgb(2, 2, 2)}}, 1},
        {"disabled", [&] { v.setEnabled(false); }, {{down, rgb(239, 239, 239)}, {up, rgb(128, 128, 128)}}, 3},
    };
    for (const Step& s : steps) {
        text->draws.clear();
        s.act();
        ASSERT_EQ(text->draws.size(), s.draws.size()) << s.name;
        for (std::size_t i = 0; i < s.draws.size(); ++i) {
            EXPECT_EQ(text->draws[i].rect, s.draws[i].first) << s.name;
            EXPECT_EQ(text->draws[i].color, s.draws[i].second) << s.name;
            EXPECT_EQ(text->draws[i].caption, "Caption") << s.name;
        }
        EXPECT_EQ(v.LastCaptionMode(), s.mode) << s.name;
    }
}

TEST_F(CaptionFixture, DisabledModesPerLook)
{
    show(100, 30);
    v.setColorScheme(ColorTypes::ForceStandard);
    v.setEnabled(false);
    const QRect up = v.CaptionRect(), down = v.PressedCaptionRect();
    const Color hi = rgb(255, 255, 255), sh = rgb(128, 128, 128), face = rgb(192, 192, 192);
    struct Case {
        int look;
        int mode;
        std::vector<std::pair<QRect, Color>> draws;
    } cases[] = {
        {ButtonTypes::Windows16bit, 3, {{down, hi}, {up, sh}}},
        {ButtonTypes::Mac, 3, {{down, hi}, {up, sh}}},
        {ButtonTypes::JavaMetal, 4, {{up, sh}}},
        {ButtonTypes::Netscape6, 4, {{up, sh}}},
        {ButtonTypes::OfficeXP, 4, {{up, sh}}},
        // 240 shifted by -104, blue scaled: 240 - 130.
        {ButtonTypes::WindowsXP, 5, {{up, rgb(136, 136, 110)}}},
        {ButtonTypes::KDE2, 6, {{down, hi}, {up, face}}},
    };
    // The same disabled button is painted under each look. The first two looks draw a white copy
    // at the pressed rectangle under a grey caption (mode 3). The next three draw a single grey
    // (mode 4). The next draws a single tinted colour (mode 5). The last draws white under the
    // face colour (mode 6).
    for (const Case& c : cases) {
        v.setButtonType(c.look);
        v.ComputeSchemeColors(); // the relative shade base of look 3
        text->draws.clear();
        v.PaintButton(0, true);
        EXPECT_EQ(v.LastCaptionMode(), c.mode) << c.look;
        ASSERT_EQ(text->draws.size(), c.draws.size()) << c.look;
        for (std::size_t i = 0; i < c.draws.size(); ++i) {
            EXPECT_EQ(text->draws[i].rect, c.draws[i].first) << c.look;
            EXPECT_EQ(text->draws[i].color, c.draws[i].second) << c.look;
        }
    }
}

TEST_F(CaptionFixture, PressedCaptionsOfKdeMacAndJava)
{
    show(100, 30);
    v.setColorScheme(ColorTypes::ForceStandard);
    const QRect up = v.CaptionRect(), down = v.PressedCaptionRect();
    v.setButtonType(ButtonTypes::KDE2);
    text->draws.clear();
    // This look draws its pressed caption as a dark copy at the moved rectangle with white on top
    // at the up one: mode 7.
    v.PaintButton(2, true);
    ASSERT_EQ(text->draws.size(), 2u);
    EXPECT_EQ(text->draws[0].rect, down);
    EXPECT_EQ(text->draws[0].color, rgb(78, 78, 78));
    EXPECT_EQ(text->draws[1].rect, up);
    EXPECT_EQ(text->draws[1].color, rgb(255, 255, 255));
    EXPECT_EQ(v.LastCaptionMode(), 7);

    v.setButtonType(ButtonTypes::Mac);
    text->draws.clear();
    v.PaintButton(2, true);
    ASSERT_EQ(text->draws.size(), 1u);
    EXPECT_EQ(text->draws[0].color, rgb(223, 223, 223)); // light colour on the dark pressed face

    // Java draws its pressed caption unmoved, with no effect, and keeps the last mode.
    v.setSpecialEffect(VexelEmbossed);
    v.setButtonType(ButtonTypes::JavaMetal);
    // The up paint first sets the last mode to 0, so the check below shows that the pressed paint
    // leaves it as it was.
    v.PaintButton(0, true);
    text->draws.clear();
    v.PaintButton(2, true);
    ASSERT_EQ(text->draws.size(), 1u);
    EXPECT_EQ(text->draws[0].rect, up);
    EXPECT_EQ(text->draws[0].color, rgb(0, 0, 0));
    EXPECT_EQ(v.LastCaptionMode(), 0);

    // Its focus is a frame around the caption, not on the inner rectangle.
    v.OnGotFocus();
    const Color focus = rgb(153, 153, 204);
    // The pixels two left of, one above and just past the right of the caption carry the focus
    // colour; the inner rectangle's edge does not.
    EXPECT_EQ(v.surface().pixel(up.left() - 2, up.top() + 3), focus);
    EXPECT_EQ(v.surface().pixel(up.left() + 5, up.top() - 1), focus);
    EXPECT_EQ(v.surface().pixel(up.left() + up.width() + 1, up.top() + 3), focus);
    EXPECT_NE(v.surface().pixel(v.InnerRect().left(), v.InnerRect().top() + 6), focus);
}

TEST_F(CaptionFixture, SpecialEffectCopies)
{
    show(100, 30);
    v.setButtonType(ButtonTypes::SimpleFlat);
    v.setColorScheme(ColorTypes::Custom);
    v.setBackColor(oleColor(rgb(192, 192, 192)));
    const QRect up = v.CaptionRect();
    // Copies are shaded from the 192 back colour. The shadow is 192 - 40 = 152, or 192 - 20 = 172
    // when soft. Embossed adds a 192 + 40 = 232 copy up and to the left, and engraved swaps the
    // two shades. Effect 7 draws like shadowed, and none or -1 draw only the caption.
    struct Case {
        int effect;
        bool soft;
        std::vector<std::pair<QRect, Color>> copies;
    } cases[] = {
        {VexelShadowed, false, {{up.translated(1, 1), rgb(152, 152, 152)}}},
        {VexelShadowed, true, {{up.translated(1, 1), rgb(172, 172, 172)}}},
        {VexelEmbossed, false, {{up.translated(1, 1), rgb(152, 152, 152)}, {up.translated(-1, -1), rgb(232, 232, 232)}}},
        {VexelEngraved, false, {{up.translated(1, 1), rgb(232, 232, 232)}, {up.translated(-1, -1), rgb(152, 152, 152)}}},
        {7, false, {{up.translated(1, 1), rgb(152, 152, 152)}}},
        {VexelNone, false, {}},
        {-1, false, {}},
    };
    for (const Case& c : cases) {
        v.setSoftBevel(c.soft);
        v.setSpecialEffect(c.effect);
        text->draws.clear();
        v.PaintButton(0, true);
        // The copies come first and the caption last, so the caption lies on top at the up
        // rectangle.
        ASSERT_EQ(text->draws.size(), c.copies.size() + 1) << c.effect;
        for (std::size_t i = 0; i < c.copies.size(); ++i) {
            EXPECT_EQ(text->draws[i].rect, c.copies[i].first) << c.effect;
            EXPECT_EQ(text->draws[i].color, c.copies[i].second) << c.effect;
        }
        EXPECT_EQ(text->draws.back().rect, up);
    }
    // Disabled captions carry no copies.
    v.setSoftBevel(false);
    v.setSpecialEffect(VexelEmbossed);
    v.setEnabled(false);
    text->draws.clear();
    v.PaintButton(0, true);
    // Two draws are the disabled pair alone: embossed adds nothing.
    EXPECT_EQ(text->draws.size(), 2u);
}

TEST_F(CaptionFixture, OfficeXpHoverShadesEffectsFromTheSelectionFace)
{
    show(100, 30);
    v.setButtonType(ButtonTypes::OfficeXP);
    v.setColorScheme(ColorTypes::ForceStandard);
    v.setSpecialEffect(VexelShadowed);
    host.cursor = QPoint(50, 15);
    text->draws.clear();
    // The hover move paints the button: a shadow copy, then the caption.
    v.OnMouseMove(0, 0, 50, 15);
    ASSERT_EQ(text->draws.size(), 2u);
    EXPECT_EQ(text->draws[0].color, rgb(133, 133, 169)); // (173, 173, 209) - 40
    text->draws.clear();
    v.PaintButton(2, true);
    EXPECT_EQ(text->draws[0].color, rgb(152, 152, 152)); // pressed: from the face
}

TEST(AccessKey, TheCharacterTheDrawingUnderlines)
{
    // "&" marks the next character, reported in lower case, and "&&" stands for a literal
    // ampersand. In "&&A&B" the pair is literal and &B gives b; "&&&Q" is a literal ampersand and
    // then &Q. A trailing "&" marks nothing.
    struct Case {
        const char* caption;
        QChar key;
    } cases[] = {
        {"&File", 'f'}, {"Save&", QChar()}, {"&", QChar()}, {"A&&B", QChar()}, {"&&A&B", 'b'},
        // The drawing underlines the C: the key is C, not none.
        {"&&A&&B&C", 'c'}, {"E&xit", 'x'}, {"No key", QChar()}, {"&&&Q", 'q'}, {"", QChar()},
    };
    for (const Case& c : cases) {
        // A fresh host and button for each case, so no key carries over; the host is handed the
        // same key as AccessKey.
        FakeHost host;
        Vexel v(&host);
        v.InitProperties();
        v.setCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(v.AccessKey(), c.key) << c.caption;
        EXPECT_EQ(host.accessKey, c.key) << c.caption;
    }
}

TEST(CaptionText, PrefixesAreMeasuredAndDrawnAsShown)
{
    Vexel v;
    v.InitProperties();
    // With antialiasing off, text pixels come out in the single colour that inkBelow counts.
    v.Font()->antialias = false;
    v.setFontSize(12);
    v.OnResize(200, 40);
    v.setCaption("&&A");
    const int doubled = v.CaptionWidth();
    v.setCaption("&A");
    const int prefixed = v.CaptionWidth();
    v.setCaption("A");
    const int plain = v.CaptionWidth();
    // The marking "&" takes no width, while a doubled one draws an ampersand.
    EXPECT_EQ(prefixed, plain);
    EXPECT_GT(doubled, plain);

    // The underlined letter has ink below the baseline; the plain one has none.
    auto inkBelow = [&](int fromRow) {
        int ink = 0;
        for (int y = fromRow; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if (v.surface().pixel(x, y) == rgb(0, 0, 0))
                    ++ink;
        return ink;
    };
    // After OnShow each setCaption redraws the surface that inkBelow reads, from two rows above
    // the caption's bottom down.
    v.OnShow();
    const int baselineBottom = v.CaptionRect().bottom() - 2;
    v.setCaption("A");
    const int plainInk = inkBelow(baselineBottom);
    v.setCaption("&A");
    EXPECT_GT(inkBelow(baselineBottom), plainInk);
}

TEST(CaptionText, WrapsAtWordBoundaries)
{
    Vexel v;
    v.InitProperties();
    v.OnResize(60, 60);
    v.setCaption("Go");
    const int oneLine = v.CaptionHeight();
    v.setCaption("Start the prompter");
    EXPECT_GE(v.CaptionHeight(), 2 * oneLine);
    // 57 is the measuring width of a 60-pixel button, as 97 is for 100.
    EXPECT_LE(v.CaptionWidth(), 57);
    // A single long word keeps its width and overhangs.
    v.setCaption("Extraordinarily");
    EXPECT_EQ(v.CaptionHeight(), oneLine);
    EXPECT_GT(v.CaptionWidth(), 57);
    // The overhanging word starts left of the button's edge.
    EXPECT_LT(v.CaptionRect().left(), 0);
}
