/*
 * Checks how the button draws its picture: mask colour transparency, greyscale and faded rest
 * states, disabled renderings per look, pressed and hovered offsets, icons, and a background
 * picture under the caption. PictureFixture sets up a 60 x 50 SimpleFlat button under the forced
 * standard scheme with red as the mask colour. Its at() reads surface pixels relative to
 * PictureLeft and PictureTop, so the expectations hold wherever the picture is placed. Setters
 * repaint, so pixels are read right after each call. The last tests check that the Transparent
 * look copies its container, through both a fake host background and a real Qt parent widget.
 */
#include "fake_host.h"

#include "vexel/vexel_button.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vexel;
using vexel_test::FakeHost;
using vexel_test::FakeText;
using vexel_test::rgb;
using platform::Color;

namespace {

// The fixture's mask colour, as a Qt pixel value.
const QRgb red = qRgb(255, 0, 0);

// A bitmap whose every pixel differs, with its corners in the mask colour.
QImage patterned(int w, int h)
{
    // A 32-bit RGB image has no alpha, so any transparency here can only come from the mask
    // colour.
    QImage image(w, h, QImage::Format_RGB32);
    // Blue is always 50, so no patterned pixel can match the red mask colour by accident.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 200, y * 9 % 200, 50));
    // Red corners make masked pixels appear on the first and last row and column.
    for (QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        image.setPixel(p, red);
    return image;
}

QImage solid(int w, int h, QRgb c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

struct PictureFixture : ::testing::Test {
    FakeHost host;
    Vexel v{&host};
    void SetUp() override
    {
        v.InitProperties();
        v.setCaption("");
        v.setButtonType(ButtonTypes::SimpleFlat);
        v.setColorScheme(ColorTypes::ForceStandard);
        // Colours given to the control keep red in the low byte, so 0x0000FF is pure red and
        // matches qRgb(255, 0, 0).
        v.setMaskColor(0x0000FF); // red
        v.OnResize(60, 50);
        v.OnShow();
    }
    // Offsets are relative to the picture's top-left corner; negative offsets reach pixels above
    // and to the left of it.
    Color at(int dx, int dy) const { return v.surface().pixel(v.PictureLeft() + dx, v.PictureTop() + dy); }
};

// The standard face grey that masked or vacated pixels show.
const Color face = rgb(192, 192, 192);

} // namespace

TEST_F(PictureFixture, MaskColourShowsTheBackgroundInEveryRow)
{
    // Three widths at the same height, each compared pixel by pixel in every row.
    for (int w : {23, 14, 33}) {
        const QImage image = patterned(w, 23);
        v.setPictureNormal(Picture::fromImage(image));
        ASSERT_EQ(v.PictureWidth(), w);
        ASSERT_EQ(v.PictureHeight(), 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < w; ++x) {
                // Red pixels must show the face, and every other pixel its own colour.
                const Color expected = image.pixel(x, y) == red ? face : Color::fromQRgb(image.pixel(x, y));
                ASSERT_EQ(at(x, y), expected) << "width " << w << " at " << x << "," << y;
            }
    }
    // With masking off, the red corners are drawn as they are. The picture still set is the
    // width-33 one from the last loop pass, hence patterned(33, 23) below.
    v.setUseMaskColor(false);
    EXPECT_EQ(at(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(at(1, 0), Color::fromQRgb(patterned(33, 23).pixel(1, 0)));
}

TEST_F(PictureFixture, GreyscaleOnlyAtRest)
{
    QImage image(5, 1, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int x = 0; x < 5; ++x)
        image.setPixel(x, 0, colours[x]);
    // None of the five pixels has this mask colour, so all five are drawn.
    v.setMaskColor(0x010203);
    v.setPictureNormal(Picture::fromImage(image));
    v.setUseGreyscale(true);
    // The expected grey for red, green, blue, white and black, in that order.
    const int greys[] = {76, 150, 28, 254, 0};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(at(x, 0), rgb(greys[x], greys[x], greys[x])) << x;

    host.cursor = QPoint(30, 25);
    // Hovered, the picture is back in colour.
    v.OnMouseMove(0, 0, 30, 25);
    EXPECT_EQ(at(0, 0), rgb(255, 0, 0));
    v.OnMouseDown(1, 0, 30, 25);
    EXPECT_EQ(at(1, 1), rgb(255, 0, 0)); // pressed: one pixel right and down
    EXPECT_EQ(at(2, 1), rgb(0, 255, 0));
}

TEST_F(PictureFixture, DisabledSimpleFlatShowsDarkPixelsAsAnEngravedShape)
{
    QImage image = solid(4, 1, qRgb(255, 255, 255));
    image.setPixel(0, 0, qRgb(0, 0, 0));       // dark
    image.setPixel(1, 0, qRgb(128, 128, 128)); // 384: still dark
    image.setPixel(2, 0, qRgb(129, 128, 128)); // 385: light
    v.setPictureNormal(Picture::fromImage(image));
    // Disabling repaints; SimpleFlat then draws only the dark pixels, in shadow grey, with a white
    // copy one pixel right and down.
    v.setEnabled(false);
    EXPECT_EQ(at(0, 0), rgb(128, 128, 128));
    EXPECT_EQ(at(1, 0), rgb(128, 128, 128));
    EXPECT_EQ(at(2, 0), face); // light pixels vanish
    EXPECT_EQ(at(1, 1), rgb(255, 255, 255)); // the highlight copies, one pixel right and down
    EXPECT_EQ(at(2, 1), rgb(255, 255, 255));
    // The copy of the light pixel at (2, 0) would land here, so the face stays.
    EXPECT_EQ(at(3, 1), face);
}

TEST_F(PictureFixture, DisabledPicturePerLook)
{
    // A dark 2 x 2 picture on a disabled button is compared under five looks in turn.
    v.setPictureNormal(Picture::fromImage(solid(2, 2, qRgb(10, 20, 30))));
    v.setEnabled(false);
    struct Case {
        int look;
        QPoint where;
        Color colour;
    } cases[] = {
        {ButtonTypes::JavaMetal, {0, 0}, rgb(128, 128, 128)},
        {ButtonTypes::Netscape6, {1, 1}, rgb(128, 128, 128)},
        {ButtonTypes::OfficeXP, {0, 0}, rgb(141, 141, 141)},
        {ButtonTypes::WindowsXP, {1, 1}, rgb(18, 18, 18)}, // greyscale at (1, 1)
        {ButtonTypes::Hover3D, {2, 2}, rgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        // Changing the look repaints the disabled button, so each expectation sees that look's
        // rendering.
        v.setButtonType(c.look);
        EXPECT_EQ(at(c.where.x(), c.where.y()), c.colour) << c.look;
    }
}

TEST_F(PictureFixture, OfficeXpFadesAtRestAndRaisesWhenHovered)
{
    // White custom faces, so the faded picture is blended toward white.
    v.setButtonType(ButtonTypes::OfficeXP);
    v.setColorScheme(ColorTypes::Custom);
    v.setBackColor(0xFFFFFF);
    v.setBackOver(0xFFFFFF);
    QImage image = solid(3, 3, qRgb(0, 0, 0));
    v.setPictureNormal(Picture::fromImage(image));
    v.setPictureOver(Picture::fromImage(solid(3, 3, qRgb(0, 255, 0))));
    // At rest the black picture is faded toward the face and reads 85.
    EXPECT_EQ(at(1, 1), rgb(85, 85, 85));
    v.setUseGreyscale(true);
    EXPECT_EQ(at(1, 1), rgb(0, 0, 0)); // grey, not faded

    host.cursor = QPoint(30, 25);
    v.OnMouseMove(0, 0, 30, 25);
    // The picture one pixel up and left, its shadow one pixel down and right.
    // PictureOver plays no part in this look.
    EXPECT_EQ(at(-1, -1), rgb(0, 0, 0));
    EXPECT_EQ(at(1, 1), rgb(0, 0, 0));
    // The shadow shows where it lies outside the raised picture.
    EXPECT_EQ(at(2, 2), rgb(191, 191, 191));
}

TEST_F(PictureFixture, EngravedPressedWindows32)
{
    v.setButtonType(ButtonTypes::Windows32bit);
    v.setSpecialEffect(VexelEngraved);
    v.setPictureNormal(Picture::fromImage(solid(4, 4, qRgb(0, 0, 0))));
    // The three layers overlap: the darker copy starts at offset 0, the picture at 1 and the
    // lighter copy at 2. With a 4 x 4 picture, (5, 5) is reached only by the lighter copy and (0,
    // 0) only by the darker one.
    v.OnMouseDown(1, 0, 30, 25);
    EXPECT_EQ(at(0, 0), rgb(152, 152, 152)); // the darker copy at the place
    EXPECT_EQ(at(5, 5), rgb(232, 232, 232)); // the lighter copy two pixels further
    EXPECT_EQ(at(1, 1), rgb(0, 0, 0));       // the picture one pixel in
    EXPECT_EQ(at(4, 4), rgb(0, 0, 0));
}

TEST_F(PictureFixture, PictureOverWhileHoveredAndPressed)
{
    v.setPictureNormal(Picture::fromImage(solid(3, 3, qRgb(0, 0, 0))));
    v.setPictureOver(Picture::fromImage(solid(3, 3, qRgb(0, 0, 255))));
    EXPECT_EQ(at(0, 0), rgb(0, 0, 0));
    host.cursor = QPoint(30, 25);
    v.OnMouseMove(0, 0, 30, 25);
    EXPECT_EQ(at(0, 0), rgb(0, 0, 255));
    v.OnMouseDown(1, 0, 30, 25);
    EXPECT_EQ(at(1, 1), rgb(0, 0, 255));
    // The pressed shift of one pixel leaves the top-left corner showing the face.
    EXPECT_EQ(at(0, 0), face);
}

TEST_F(PictureFixture, IconsDrawOverTheMaskColour)
{
    QImage icon(4, 4, QImage::Format_ARGB32);
    // The alpha channel, not the mask colour, decides what shows through an icon.
    icon.fill(Qt::transparent);
    icon.setPixel(1, 1, qRgba(0, 0, 200, 255));
    // Loaded as an icon rather than a bitmap.
    v.setPictureNormal(Picture::fromImage(icon, Picture::Icon));
    EXPECT_EQ(at(0, 0), face);
    EXPECT_EQ(at(1, 1), rgb(0, 0, 200));
}

TEST_F(PictureFixture, BackgroundPictureRedrawsTheCaptionOverIt)
{
    auto text = std::make_shared<FakeText>();
    v.setTextService(text);
    v.setCaption("On top");
    v.setPicturePosition(VexelBackground);
    v.setPictureNormal(Picture::fromImage(solid(8, 8, qRgb(0, 0, 0))));
    // Drops the drawing done during setup, so only the press is counted.
    text->draws.clear();
    v.OnMouseDown(1, 0, 30, 25);
    // The press draws the caption twice: once as usual and once more after the background picture.
    ASSERT_EQ(text->draws.size(), 2u);
    // The redraw lands at the pressed caption position, in the same colour as the first drawing.
    EXPECT_EQ(text->draws[1].rect, v.PressedCaptionRect());
    EXPECT_EQ(text->draws[1].color, text->draws[0].color);
}

TEST(Pictures, MeasuredFromHimetricAtTheScreenResolution)
{
    // A picture whose size is given in himetric units, hundredths of a millimetre, apart from its
    // 2 x 2 image.
    auto p = std::make_shared<Picture>();
    p->image = solid(2, 2, 0);
    p->himetricWidth = 2540;  // one inch
    p->himetricHeight = 4233; // 159.99 pixels
    Vexel v;
    v.InitProperties();
    v.setPictureNormal(p);
    // 2540 himetric is one inch, which is 96 pixels; 4233 * 96 / 2540 = 159.99, which rounds to
    // 160.
    EXPECT_EQ(v.PictureWidth(), 96);
    EXPECT_EQ(v.PictureHeight(), 160);
    // Clearing the picture drops its measured size to zero.
    v.setPictureNormal(nullptr);
    EXPECT_EQ(v.PictureWidth(), 0);
}

TEST(TransparentLook, PaintsTheContainerAtTheCurrentSize)
{
    FakeHost host;
    // Each background pixel encodes its own coordinate as red = x and green = y, so any read shows
    // which part was copied.
    host.background = QImage(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            host.background.setPixel(x, y, qRgb(x, y, 7));
    Vexel v(&host);
    v.InitProperties();
    v.setCaption("");
    v.setButtonType(ButtonTypes::Transparent);
    v.OnResize(40, 20);
    v.OnShow();
    EXPECT_EQ(v.surface().pixel(5, 6), rgb(5, 6, 7));
    // After growing, a point beyond the old 40 x 20 area still shows the matching background, so
    // the copy follows the new size.
    v.OnResize(120, 60);
    EXPECT_EQ(v.surface().pixel(110, 50), rgb(110, 50, 7));
}

TEST(TransparentLook, WidgetShowsItsParentWithoutTheOtherControls)
{
    // The parent fills itself blue, and the red sibling covers the whole parent.
    struct Parent : QWidget {
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(0, 0, 200));
        }
    } parent;
    parent.resize(200, 100);
    auto* sibling = new QWidget(&parent);
    sibling->setAutoFillBackground(true);
    QPalette pal = sibling->palette();
    pal.setColor(QPalette::Window, Qt::red);
    sibling->setPalette(pal);
    sibling->setGeometry(0, 0, 200, 100);
    // Owned by the parent through Qt parenting, like the sibling, so neither is deleted by hand.
    auto* button = new VexelButton(&parent);
    button->control().setCaption("");
    button->control().setButtonType(ButtonTypes::Transparent);
    button->setGeometry(20, 20, 60, 30);
    parent.show();
    // Blue, not the red sibling beneath: only the parent is painted into the button.
    EXPECT_EQ(button->control().surface().pixel(30, 15), rgb(0, 0, 200));
    button->resize(100, 40);
    // (90, 35) lies inside the button only after the resize to 100 x 40.
    EXPECT_EQ(button->control().surface().pixel(90, 35), rgb(0, 0, 200));
}
