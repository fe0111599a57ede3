/*
 * Checks the control's stored properties and setters: a new button's defaults, writing and reading
 * a property bag, missing or mistyped entries, change notices, the shared font object, and which
 * setters repaint. Properties are written under short stored names in a fixed order and read back
 * by name without regard to case. A bad entry takes its default and is reported, while the rest of
 * the read goes on. A read ends by laying out the caption and giving the host its access key.
 * FakeHost records notices and the access key, and paintCount shows whether a call painted.
 */
#include "fake_host.h"

#include <QFont>

#include <gtest/gtest.h>

using namespace vexel;
using vexel_test::FakeHost;
using vexel_test::rgb;

namespace {

// The names WriteProperties emits, in order, when every property including both pictures is set.
const QStringList storedOrder = {"BTYPE", "TX",   "ENAB", "FONT",  "COLTYPE", "FOCUSR", "BCOL",  "BCOLO",
                                 "FCOL",  "FCOLO", "MCOL", "MPTR",  "MICON",   "PICN",   "PICH",  "UMCOL",
                                 "SOFT",  "PICPOS", "NGREY", "FX",  "HAND",    "CHECK",  "VALUE"};

// A solid picture of the given size, for tests that need one to store.
PicturePtr picture(int w, int h, QRgb fill)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return Picture::fromImage(image);
}

} // namespace

TEST(StoredProperties, NewlyPlacedButton)
{
    FakeHost host;
    Vexel v(&host);
    v.InitProperties();
    EXPECT_EQ(v.ButtonType(), 2);
    EXPECT_EQ(v.ColorScheme(), 1);
    EXPECT_TRUE(v.Enabled());
    EXPECT_TRUE(v.ShowFocusRect());
    EXPECT_TRUE(v.UseMaskColor());
    // InitProperties supplies a caption, unlike a read from an empty bag below.
    EXPECT_EQ(v.Caption(), "Vexel1");
    EXPECT_EQ(v.BackColor(), 0xC8D0D4u); // the classic button face as RGB
    EXPECT_EQ(v.BackOver(), 0xC8D0D4u);
    EXPECT_EQ(v.ForeColor(), 0u);
    EXPECT_EQ(v.ForeOver(), 0u);
    EXPECT_EQ(v.MaskColor(), 0xC0C0C0u);
    EXPECT_EQ(v.MousePointer(), 0);
    EXPECT_FALSE(v.PictureNormal());
    EXPECT_FALSE(v.SoftBevel() || v.UseGreyscale() || v.HandPointer() || v.CheckBoxBehaviour() || v.Value());
    EXPECT_EQ(v.PicturePosition(), 0);
    EXPECT_EQ(v.SpecialEffect(), 0);
    EXPECT_TRUE(host.accessKey.isNull());
    // Initialising does not paint.
    EXPECT_EQ(v.paintCount(), 0);
    EXPECT_EQ(Vexel::Version(), "2.0.6");
}

TEST(StoredProperties, RoundTripThroughTheBagInOrder)
{
    FakeHost host;
    Vexel a(&host);
    a.InitProperties();
    a.setButtonType(ButtonTypes::FlatHighlight);
    a.setCaption("&Save");
    a.setEnabled(false);
    a.setFontName("Arial");
    a.setFontSize(18);
    a.setFontBold(true);
    a.setColorScheme(ColorTypes::Custom);
    a.setShowFocusRect(false);
    a.setBackColor(0xF0F0F0);
    a.setBackOver(0xE0E0E0);
    a.setForeColor(0x000080);
    a.setForeOver(0x0000FF);
    a.setMaskColor(0x0000FF);
    a.setMousePointer(11);
    a.setPictureNormal(picture(16, 15, qRgb(1, 2, 3)));
    a.setPictureOver(picture(16, 15, qRgb(4, 5, 6)));
    a.setUseMaskColor(false);
    a.setSoftBevel(true);
    a.setPicturePosition(VexelTop);
    a.setUseGreyscale(true);
    a.setSpecialEffect(VexelShadowed);
    a.setCheckBoxBehaviour(true);
    a.setValue(true);

    PropertyBag bag;
    a.WriteProperties(bag);
    // With every property set, each name appears once and in stored order.
    EXPECT_EQ(bag.names(), storedOrder);

    FakeHost host2;
    Vexel b(&host2);
    // An empty list means no entry was rejected.
    EXPECT_TRUE(b.ReadProperties(bag).isEmpty());
    EXPECT_EQ(b.ButtonType(), ButtonTypes::FlatHighlight);
    EXPECT_EQ(b.Caption(), "&Save");
    EXPECT_FALSE(b.Enabled());
    EXPECT_EQ(b.FontName(), "Arial");
    EXPECT_EQ(b.FontSize(), 18);
    EXPECT_TRUE(b.FontBold());
    EXPECT_EQ(b.ColorScheme(), ColorTypes::Custom);
    EXPECT_FALSE(b.ShowFocusRect());
    EXPECT_EQ(b.BackColor(), 0xF0F0F0u);
    EXPECT_EQ(b.BackOver(), 0xE0E0E0u);
    EXPECT_EQ(b.ForeColor(), 0x000080u);
    EXPECT_EQ(b.ForeOver(), 0x0000FFu);
    EXPECT_EQ(b.MaskColor(), 0x0000FFu);
    // Pictures come back as the same shared objects, compared as pointers.
    EXPECT_EQ(b.PictureNormal(), a.PictureNormal());
    EXPECT_EQ(b.PictureOver(), a.PictureOver());
    EXPECT_EQ(b.PictureWidth(), 16);
    EXPECT_EQ(b.PictureHeight(), 15);
    EXPECT_FALSE(b.UseMaskColor());
    EXPECT_TRUE(b.SoftBevel());
    EXPECT_EQ(b.PicturePosition(), VexelTop);
    EXPECT_TRUE(b.UseGreyscale());
    EXPECT_EQ(b.SpecialEffect(), VexelShadowed);
    EXPECT_TRUE(b.CheckBoxBehaviour());
    EXPECT_TRUE(b.Value());
    // The '&' marks S as the access key, and the host receives it in lower case.
    EXPECT_EQ(host2.accessKey, QChar('s'));
    // HAND False goes through its setter: arrow pointer, no icon, with a notice.
    EXPECT_EQ(b.MousePointer(), 1);
    EXPECT_FALSE(b.MouseIcon());
    EXPECT_EQ(host2.changes, QStringList{"HAND"});
    // Reading paints nothing.
    EXPECT_EQ(b.paintCount(), 0);

    // Writing again gives the same values; unset pictures leave no entry.
    b.setPictureOver(nullptr);
    PropertyBag again;
    b.WriteProperties(again);
    // Only a set picture leaves an entry.
    EXPECT_FALSE(again.contains("PICH"));
    EXPECT_EQ(again.read("BCOLO"), bag.read("BCOLO"));
    // The font size travels inside the FONT entry.
    EXPECT_EQ(again.read("FONT").value<QFont>().pointSizeF(), 18.0);
}

TEST(StoredProperties, NamesMatchWithoutCase)
{
    PropertyBag bag;
    // Lower-case names still match.
    bag.write("btype", 7);
    bag.write("tx", "Exit");
    bag.write("coltype", 2);
    bag.write("bcol", 15790320);
    Vexel v;
    EXPECT_TRUE(v.ReadProperties(bag).isEmpty());
    EXPECT_EQ(v.ButtonType(), 7);
    EXPECT_EQ(v.Caption(), "Exit");
    EXPECT_EQ(v.BackColor(), 15790320u);
    EXPECT_EQ(v.BackOver(), 15790320u); // missing BCOLO takes the BCOL just read
}

TEST(StoredProperties, EveryNameMissing)
{
    PropertyBag bag;
    Vexel v;
    // An empty bag is not an error.
    EXPECT_TRUE(v.ReadProperties(bag).isEmpty());
    EXPECT_EQ(v.ButtonType(), 2);
    EXPECT_EQ(v.ColorScheme(), 1);
    EXPECT_TRUE(v.Enabled());
    EXPECT_TRUE(v.ShowFocusRect());
    EXPECT_TRUE(v.UseMaskColor());
    // Unlike InitProperties, a read without TX leaves the caption empty.
    EXPECT_EQ(v.Caption(), "");
    // Missing colours are the system colours as plain RGB, not references.
    EXPECT_EQ(v.BackColor(), 0xC8D0D4u);
    EXPECT_EQ(v.BackOver(), 0xC8D0D4u);
    EXPECT_EQ(v.ForeColor(), 0u);
    EXPECT_EQ(v.MaskColor(), 0xC0C0C0u);
}

TEST(StoredProperties, AValueOfTheWrongKindTakesItsDefaultAndTheReadGoesOn)
{
    PropertyBag bag;
    bag.write("BTYPE", "flat");      // text where a number belongs
    bag.write("TX", "OK");
    bag.write("ENAB", "maybe");      // not a Boolean
    bag.write("FONT", 12);           // not a font
    bag.write("COLTYPE", 2);
    bag.write("BCOL", QVariantList{1, 2});
    bag.write("BCOLO", 0x112233);
    bag.write("MPTR", 70000);        // beyond 16 bits
    bag.write("PICN", "picture.bmp");
    bag.write("SOFT", "True");
    bag.write("FX", 3.0);
    bag.write("VALUE", -1);

    FakeHost host;
    Vexel v(&host);
    const QStringList bad = v.ReadProperties(bag);
    // Rejected names come back in stored order. TX, COLTYPE, BCOLO, SOFT, FX and VALUE are
    // accepted, so the text "True", the real 3.0 and -1 all convert.
    EXPECT_EQ(bad, (QStringList{"BTYPE", "ENAB", "FONT", "BCOL", "MPTR", "PICN"}));
    // Each rejected entry falls back to its default.
    EXPECT_EQ(v.ButtonType(), 2);
    EXPECT_EQ(v.Caption(), "OK");
    EXPECT_TRUE(v.Enabled());
    EXPECT_EQ(v.ColorScheme(), 2);
    EXPECT_EQ(v.BackColor(), 0xC8D0D4u);
    EXPECT_EQ(v.BackOver(), 0x112233u);
    EXPECT_EQ(v.MousePointer(), 1); // HAND False after it
    EXPECT_FALSE(v.PictureNormal());
    EXPECT_TRUE(v.SoftBevel());
    EXPECT_EQ(v.SpecialEffect(), 3);
    // -1 reads as true.
    EXPECT_TRUE(v.Value());
    // The read finished: the caption is laid out and the access key set.
    EXPECT_EQ(host.accessKey, QChar());
    EXPECT_GT(v.CaptionHeight(), 0);
}

TEST(StoredProperties, PointerCodeWithHandPointerFalse)
{
    PropertyBag bag;
    bag.write("MPTR", 11);
    bag.write("MICON", QVariant::fromValue(picture(32, 32, qRgb(0, 0, 0))));
    // HAND is read after MPTR and MICON and overrides both.
    bag.write("HAND", false);
    Vexel v;
    v.ReadProperties(bag);
    EXPECT_EQ(v.MousePointer(), 1);
    EXPECT_FALSE(v.MouseIcon());

    v.setHandPointer(true);
    // Turning the hand pointer on gives pointer code 99 and an icon.
    EXPECT_EQ(v.MousePointer(), 99);
    EXPECT_TRUE(v.MouseIcon());
}

TEST(Properties, DesignerSettersCopyToTheHoverColours)
{
    FakeHost host;
    Vexel v(&host);
    v.InitProperties();
    v.setBackColor(0x111111);
    v.setForeColor(0x222222);
    EXPECT_EQ(v.BackOver(), 0xC8D0D4u); // at run time the hover colours stay
    EXPECT_EQ(v.ForeOver(), 0u);
    v.setButtonType(ButtonTypes::JavaMetal);
    // At run time, JavaMetal leaves the font alone.
    EXPECT_FALSE(v.FontBold());

    // Design mode from here on.
    host.userMode = false;
    v.setBackColor(0x333333);
    v.setForeColor(0x444444);
    EXPECT_EQ(v.BackOver(), 0x333333u);
    EXPECT_EQ(v.ForeOver(), 0x444444u);
    // Switches away and back so that JavaMetal is chosen again in design mode, where it makes the
    // font bold.
    v.setButtonType(ButtonTypes::SimpleFlat);
    v.setButtonType(ButtonTypes::JavaMetal);
    EXPECT_TRUE(v.FontBold());
}

TEST(Properties, SettersNotifyUnderTheStoredNames)
{
    FakeHost host;
    Vexel v(&host);
    v.InitProperties();
    v.setBackColor(1);
    v.setBackOver(1);
    v.setForeColor(1);
    v.setForeOver(1);
    v.setMaskColor(1);
    v.setButtonType(7);
    v.setCaption("x");
    v.setEnabled(true);
    v.setFont(v.Font());
    v.setColorScheme(2);
    v.setShowFocusRect(true);
    v.setMousePointer(2);
    v.setMouseIcon(nullptr);
    v.setHandPointer(false);
    v.setSoftBevel(true);
    v.setPictureNormal(nullptr);
    v.setPictureOver(nullptr);
    v.setPicturePosition(1);
    v.setUseMaskColor(true);
    v.setUseGreyscale(true);
    v.setSpecialEffect(1);
    v.setCheckBoxBehaviour(true);
    v.setValue(true);
    const QStringList notNotified = {};
    // Notices arrive in call order, one per setter, each under its stored name.
    EXPECT_EQ(host.changes, (QStringList{"BCOL", "BCOLO", "FCOL", "FCOLO", "MCOL", "BTYPE", "TX", "ENAB", "FONT",
                                         "COLTYPE", "FOCUSR", "MPTR", "MICON", "HAND", "SOFT", "PICN", "PICH",
                                         "PICPOS", "UMCOL", "NGREY", "FX", "CHECK", "VALUE"}));
    host.changes.clear();
    // The font part setters change the shared font object and send no notice.
    v.setFontBold(true);
    v.setFontItalic(true);
    v.setFontUnderline(true);
    v.setFontSize(9);
    v.setFontName("Arial");
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST(Properties, FontIsTheSharedObject)
{
    Vexel v;
    v.InitProperties();
    FontPtr f = v.Font();
    // Writes through the shared pointer are seen by the control.
    f->pointSize = 10.5;
    // Sizes read back rounded, with halves going to the even neighbour: 10.5 gives 10 and 11.5
    // gives 12.
    EXPECT_EQ(v.FontSize(), 10);
    f->pointSize = 11.5;
    EXPECT_EQ(v.FontSize(), 12);
    v.setFontSize(14);
    // The setter writes into the same object.
    EXPECT_EQ(f->pointSize, 14.0);
}

TEST(Properties, RepaintRulesOfTheSetters)
{
    FakeHost host;
    Vexel v(&host);
    v.InitProperties();
    v.OnResize(80, 24);
    v.OnShow();
    int paints = v.paintCount();

    // PictureOver repaints only while hovered.
    v.setPictureOver(picture(4, 4, qRgb(0, 0, 0)));
    // Not hovered, so no repaint.
    EXPECT_EQ(v.paintCount(), paints);
    // Value without check-box behaviour is stored without a repaint.
    v.setValue(true);
    EXPECT_EQ(v.paintCount(), paints);
    v.setCheckBoxBehaviour(true);
    // Turning on check-box behaviour with a stored true value repaints once.
    EXPECT_EQ(v.paintCount(), paints + 1);
    EXPECT_EQ(v.PaintState(), 2); // a checked button paints pressed
    // Unchecked again before the count is taken below.
    v.setValue(false);

    // After DisableRefresh nothing repaints until Refresh.
    v.DisableRefresh();
    paints = v.paintCount();
    v.setCaption("Other");
    v.setBackColor(0x123456);
    v.setButtonType(ButtonTypes::Mac);
    EXPECT_EQ(v.paintCount(), paints);
    // Refresh paints once for all the blocked changes, showing the latest caption.
    v.Refresh();
    EXPECT_EQ(v.paintCount(), paints + 1);
    EXPECT_EQ(v.PaintedCaption(), "Other");
}
