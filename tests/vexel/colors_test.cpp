/*
 * Tests how the control turns its colour scheme, back and fore colours and soft-bevel setting into
 * the SchemeColors it paints with, and the colour helpers ShiftColor, LightenColor and
 * TranslateColor. The fixture tests build a control on a FakeHost and call InitProperties first,
 * so each test starts from the property defaults. Setters recompute the scheme, but the ShadeBase
 * test shows one change that needs an explicit ComputeSchemeColors. The last test paints a button
 * and checks surface pixels while the cursor is over it and after the over timer sees it leave.
 */
#include "fake_host.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vexel;
using vexel_test::rgb;
using platform::Color;

namespace {

// The seven derived colours that expectScheme compares, in the order the braced lists in the tests
// give them.
struct Expected {
    Color shadow, light, highlight, darkShadow, selection, selectionLight, shadeBase;
};

void expectScheme(const SchemeColors& s, const Expected& e)
{
    EXPECT_EQ(s.ShadowColor, e.shadow);
    EXPECT_EQ(s.LightColor, e.light);
    EXPECT_EQ(s.HighlightColor, e.highlight);
    EXPECT_EQ(s.DarkShadowColor, e.darkShadow);
    EXPECT_EQ(s.SelectionColor, e.selection);
    EXPECT_EQ(s.SelectionLightColor, e.selectionLight);
    EXPECT_EQ(s.ShadeBaseColor, e.shadeBase);
}

// Each test gets a fresh host and control with InitProperties already applied, so no setting
// carries over between tests.
struct SchemeFixture : ::testing::Test {
    vexel_test::FakeHost host;
    Vexel v{&host};
    void SetUp() override { v.InitProperties(); }
};

} // namespace

TEST_F(SchemeFixture, CustomSchemeDerivesFromBackColor)
{
    v.setColorScheme(ColorTypes::Custom);
    v.setBackColor(0xC0C0C0);
    // With a back colour of 192 grey, the expectations give these offsets: shadow −64, light +31,
    // highlight +47, dark shadow −192, selection −128 and shade base +48. Selection light equals
    // the face.
    expectScheme(v.Scheme(), {rgb(128, 128, 128), rgb(223, 223, 223), rgb(239, 239, 239), rgb(0, 0, 0),
                              rgb(64, 64, 64), rgb(192, 192, 192), rgb(240, 240, 240)});
    EXPECT_EQ(v.Scheme().FaceColor, rgb(192, 192, 192));

    // Soft bevel halves each offset from 192: shadow −64 becomes −32 (160), highlight +47 becomes
    // +23 (215), dark shadow −192 becomes −96 (96) and shade base +48 becomes +24 (216).
    v.setSoftBevel(true);
    expectScheme(v.Scheme(), {rgb(160, 160, 160), rgb(207, 207, 207), rgb(215, 215, 215), rgb(96, 96, 96),
                              rgb(128, 128, 128), rgb(192, 192, 192), rgb(216, 216, 216)});
}

TEST_F(SchemeFixture, CustomCaptionColoursComeFromForeColours)
{
    v.setColorScheme(ColorTypes::Custom);
    v.setForeColor(oleColor(rgb(1, 2, 3)));
    v.setForeOver(oleColor(rgb(4, 5, 6)));
    v.setMaskColor(oleColor(rgb(255, 0, 0)));
    EXPECT_EQ(v.Scheme().CaptionColor, rgb(1, 2, 3));
    EXPECT_EQ(v.Scheme().CaptionOverColor, rgb(4, 5, 6));
    EXPECT_EQ(v.Scheme().MaskColorRgb, rgb(255, 0, 0));
}

// There is no setColorScheme call, so the scheme is the one InitProperties leaves. The back and
// fore colours are set only to show that they have no effect here.
TEST_F(SchemeFixture, UseWindowsIsTheFixedClassicTableAndIgnoresColourProperties)
{
    v.setBackColor(oleColor(rgb(1, 2, 3)));
    v.setForeColor(oleColor(rgb(9, 9, 9)));
    const SchemeColors& s = v.Scheme();
    EXPECT_EQ(s.FaceColor, rgb(212, 208, 200));
    EXPECT_EQ(s.CaptionColor, rgb(0, 0, 0));
    EXPECT_EQ(s.CaptionOverColor, rgb(0, 0, 0));
    // Selection light 179,187,208 is LightenColor of the selection colour 10,36,106 by 176, as the
    // LightenColor test also expects.
    expectScheme(s, {rgb(128, 128, 128), rgb(212, 208, 200), rgb(255, 255, 255), rgb(64, 64, 64), rgb(10, 36, 106),
                     rgb(179, 187, 208), rgb(255, 255, 248)});
}

TEST_F(SchemeFixture, ForceStandardIsFixed)
{
    v.setColorScheme(ColorTypes::ForceStandard);
    v.setBackColor(oleColor(rgb(1, 2, 3)));
    const SchemeColors& s = v.Scheme();
    EXPECT_EQ(s.FaceColor, rgb(192, 192, 192));
    EXPECT_EQ(s.CaptionColor, rgb(0, 0, 0));
    EXPECT_EQ(s.CaptionOverColor, rgb(0, 0, 0));
    expectScheme(s, {rgb(128, 128, 128), rgb(223, 223, 223), rgb(255, 255, 255), rgb(0, 0, 0), rgb(0, 0, 128),
                     rgb(173, 173, 209), rgb(240, 240, 240)});
}

TEST_F(SchemeFixture, SoftBevelChangesOnlyShadeBaseUnderUseWindowsAndForceStandard)
{
    for (int scheme : {int(ColorTypes::UseWindows), int(ColorTypes::ForceStandard), 7}) {
        v.setSoftBevel(false);
        v.setColorScheme(scheme);
        SchemeColors before = v.Scheme();
        v.setSoftBevel(true);
        SchemeColors after = v.Scheme();
        EXPECT_NE(before.ShadeBaseColor, after.ShadeBaseColor) << scheme;
        // Copying the old shade base over the new one makes the two structs equal byte for byte
        // only if no other field moved.
        after.ShadeBaseColor = before.ShadeBaseColor;
        EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before)) << scheme;
    }
}

TEST_F(SchemeFixture, UseContainerTakesTheContainerContextColours)
{
    // The selection pair is the same as in the UseWindows table.
    v.setColorScheme(ColorTypes::UseContainer);
    const SchemeColors& s = v.Scheme();
    EXPECT_EQ(s.FaceColor, rgb(255, 255, 255));
    EXPECT_EQ(s.CaptionColor, rgb(0, 0, 0));
    EXPECT_EQ(s.ShadowColor, rgb(191, 191, 191));
    EXPECT_EQ(s.SelectionColor, rgb(10, 36, 106));
    EXPECT_EQ(s.SelectionLightColor, rgb(179, 187, 208));
}

TEST_F(SchemeFixture, ShadeBaseIsRelativeOnlyForWindowsXpAtTheLastComputation)
{
    v.setColorScheme(ColorTypes::Custom);
    // Under the default look the shade base is the back colour +48 on each channel: 100→148 and
    // 96→144.
    v.setBackColor(oleColor(rgb(100, 100, 96)));
    EXPECT_EQ(v.Scheme().ShadeBaseColor, rgb(148, 148, 144));
    // Setting the look leaves the stored scheme alone, so the old shade base survives until
    // ComputeSchemeColors runs.
    v.setButtonType(ButtonTypes::WindowsXP);
    // Changing the look alone does not recompute.
    EXPECT_EQ(v.Scheme().ShadeBaseColor, rgb(148, 148, 144));
    v.ComputeSchemeColors();
    // Recomputed under WindowsXP, red and green still gain 48, but blue gains only 24 (96→120).
    EXPECT_EQ(v.Scheme().ShadeBaseColor, rgb(148, 148, 120));
}

TEST_F(SchemeFixture, CustomBackColorReferringToASystemColourIsResolved)
{
    v.setColorScheme(ColorTypes::Custom);
    // FaceColor gets the resolved colour, while BackColor() still returns the system reference
    // that was set.
    v.setBackColor(systemColorRef(COLOR_HIGHLIGHT));
    EXPECT_EQ(v.Scheme().FaceColor, rgb(10, 36, 106));
    EXPECT_EQ(v.BackColor(), systemColorRef(COLOR_HIGHLIGHT));
}

TEST(ColourArithmetic, ShiftColor)
{
    // A default-constructed control with no host is enough for ShiftColor. Only the soft-bevel
    // setting changes between cases.
    vexel::Vexel v;
    struct Case {
        Color in;
        int amount;
        bool relative;
        bool soft;
        Color out;
    } cases[] = {
        {rgb(100, 100, 192), 48, true, false, rgb(148, 148, 240)},
        {rgb(200, 150, 96), -25, true, false, rgb(175, 125, 84)},
        {rgb(250, 250, 250), 20, false, false, rgb(255, 255, 255)},
        {rgb(10, 10, 10), -20, false, false, rgb(0, 0, 0)},
        {rgb(10, 20, 30), 0, false, false, rgb(10, 20, 30)},
        {rgb(100, 100, 100), 31, false, true, rgb(115, 115, 115)},  // 31 halves to 15
        {rgb(100, 100, 100), -25, false, true, rgb(88, 88, 88)},    // -25 halves to -12
        {rgb(0, 0, 255), 100, true, false, rgb(100, 100, 255)},     // blue scaled then limited
        {rgb(255, 0, 0), -40, false, false, rgb(215, 0, 0)},        // clamps only below 0
    };
    for (const Case& c : cases) {
        // ShiftColor reads soft bevel from the control, which is why each case sets it on v
        // instead of passing it.
        v.setSoftBevel(c.soft);
        EXPECT_EQ(v.ShiftColor(c.in, c.amount, c.relative), c.out)
            << c.in.value() << " " << c.amount << " " << c.relative << " " << c.soft;
    }
}

TEST(ColourArithmetic, LightenColor)
{
    // The expectations fit moving each channel k/255 of the way to 255, truncated: 10 +
    // 245·176/255 = 179.1 → 179, and 106 + 149·176/255 = 208.8 → 208.
    EXPECT_EQ(Vexel::LightenColor(rgb(0, 0, 0), 176), rgb(176, 176, 176));
    EXPECT_EQ(Vexel::LightenColor(rgb(10, 36, 106), 176), rgb(179, 187, 208));
    EXPECT_EQ(Vexel::LightenColor(rgb(10, 36, 106), 0), rgb(10, 36, 106));
    // White stays white for each listed k, since it has no room left toward 255.
    for (int k : {0, 1, 100, 176, 255})
        EXPECT_EQ(Vexel::LightenColor(rgb(255, 255, 255), k), rgb(255, 255, 255)) << k;
    EXPECT_EQ(Vexel::LightenColor(rgb(0, 128, 7), 255), rgb(255, 255, 255));
}

TEST(ColourArithmetic, TranslateColor)
{
    // A value with a zero top byte passes through as a plain colour.
    EXPECT_EQ(Vexel::TranslateColor(0x00123456), Color(0x123456));
    EXPECT_EQ(Vexel::TranslateColor(systemColorRef(COLOR_BTNFACE)), rgb(212, 208, 200));
    EXPECT_EQ(Vexel::TranslateColor(systemColorRef(COLOR_3DDKSHADOW)), rgb(64, 64, 64));
    // Unknown system colours and other kinds fail to black.
    EXPECT_EQ(Vexel::TranslateColor(0x800000FF), rgb(0, 0, 0));
    EXPECT_EQ(Vexel::TranslateColor(0x80010005), rgb(0, 0, 0));
    EXPECT_EQ(Vexel::TranslateColor(0x40FFFFFF), rgb(0, 0, 0));
}

// This test builds its own host and control so that it can set an empty caption and a flat look
// before the first paint.
TEST(HoverColours, CustomHoverPaintsFromBackOverAndLeavesBackColor)
{
    vexel_test::FakeHost host;
    Vexel v(&host);
    v.InitProperties();
    v.setCaption("");
    v.setButtonType(ButtonTypes::SimpleFlat);
    v.setColorScheme(ColorTypes::Custom);
    v.setBackColor(oleColor(rgb(192, 192, 192)));
    v.setBackOver(oleColor(rgb(100, 150, 200)));
    v.OnResize(40, 20);
    v.OnShow();
    const platform::Surface& s = v.surface();
    // On the 40×20 button, pixel (20,10) is in the face, (0,5) is on the left edge and (39,5) is
    // on the right edge.
    EXPECT_EQ(s.pixel(20, 10), rgb(192, 192, 192));
    EXPECT_EQ(s.pixel(0, 5), rgb(239, 239, 239));  // highlight edge
    EXPECT_EQ(s.pixel(39, 5), rgb(128, 128, 128)); // shadow edge

    host.cursor = QPoint(20, 10);
    v.OnMouseMove(0, 0, 20, 10);
    // Over the button, the face uses BackOver and the edges shift from it by the same offsets as
    // from the back colour: 100+47=147 and 100−64=36.
    EXPECT_EQ(s.pixel(20, 10), rgb(100, 150, 200));
    EXPECT_EQ(s.pixel(0, 5), rgb(147, 197, 247));
    EXPECT_EQ(s.pixel(39, 5), rgb(36, 86, 136));
    // Hover paints from BackOver without storing it, so the BackColor property and the scheme's
    // face stay as they were.
    EXPECT_EQ(v.BackColor(), oleColor(rgb(192, 192, 192)));
    EXPECT_EQ(v.Scheme().FaceColor, rgb(192, 192, 192));

    // With the host cursor gone, the next over-timer tick ends the hover and repaints from the
    // back colour.
    host.cursor.reset();
    v.OverTimerTick();
    EXPECT_EQ(s.pixel(20, 10), rgb(192, 192, 192));
    EXPECT_EQ(s.pixel(0, 5), rgb(239, 239, 239));
}
