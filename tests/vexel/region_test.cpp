/*
 * Checks the window shape that Vexel::BuildWindowRegion produces for each button look, and how a
 * Vexel applies that shape through a fake host. The first two tests call the region builder
 * directly. They probe points given relative to the corners at several client sizes, and sample an
 * ellipse. The last two tests drive a Vexel over a FakeHost: they read back the region the host
 * was handed, and set the host's cursor to test IsCursorOver.
 */
#include "fake_host.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vexel;

namespace {

// Probe points given relative to the corners: negative coordinates count from
// the right or bottom edge (-1 the last column or row).
struct Probe {
    int x, y;
    bool inside;
};

// Maps a corner-relative probe to a real pixel: for an 80-wide client, x = -1 gives 79 and x = -2
// gives 78, while non-negative values pass through unchanged.
QPoint at(const Probe& p, int w, int h) { return QPoint(p.x < 0 ? w + p.x : p.x, p.y < 0 ? h + p.y : p.y); }

struct LookCase {
    int type;
    std::vector<Probe> probes;
};

// Expected of looks with square corners: all four corner pixels, plus an inner point, lie inside
// the region.
const std::vector<Probe> fullRectangle = {{0, 0, true}, {-1, 0, true}, {0, -1, true}, {-1, -1, true}, {5, 5, true}};

// Per-look expectations: Windows16bit and KDE2 cut single corner pixels, WindowsXP cuts three
// pixels at each corner, and JavaMetal keeps two opposite corners. The plain numbers 10 and 99 are
// expected to give the full rectangle.
const std::vector<LookCase> looks = {
    {ButtonTypes::Windows16bit,
     {{0, 0, false}, {-1, 0, false}, {0, -1, false}, {-1, -1, false}, {1, 0, true}, {0, 1, true}, {-2, -1, true}}},
    {ButtonTypes::KDE2, {{0, 0, false}, {-1, 0, false}, {0, -1, false}, {-1, -1, false}, {1, 0, true}, {0, 1, true}}},
    {ButtonTypes::JavaMetal, {{0, 0, true}, {-1, -1, true}, {0, -1, false}, {-1, 0, false}, {1, -1, true}}},
    {ButtonTypes::WindowsXP,
     {{0, 0, false}, {1, 0, false}, {0, 1, false}, {-2, 0, false}, {-1, 0, false}, {-1, 1, false},
      {0, -1, false}, {1, -1, false}, {0, -2, false}, {-2, -1, false}, {-1, -1, false}, {-1, -2, false},
      {1, 1, true}, {2, 0, true}, {0, 2, true}, {-3, 0, true}, {-2, -2, true}}},
    {ButtonTypes::Mac, {{0, 0, false}, {1, 0, false}, {0, 1, false}, {-1, -2, false}, {1, 1, true}, {2, 0, true}}},
    {ButtonTypes::Windows32bit, fullRectangle},
    {ButtonTypes::Netscape6, fullRectangle},
    {ButtonTypes::SimpleFlat, fullRectangle},
    {ButtonTypes::FlatHighlight, fullRectangle},
    {ButtonTypes::OfficeXP, fullRectangle},
    {ButtonTypes::Transparent, fullRectangle},
    {ButtonTypes::Hover3D, fullRectangle},
    {10, fullRectangle},
    {99, fullRectangle},
    {ButtonTypes::OvalFlat, {{0, 0, false}, {-1, 0, false}, {0, -1, false}, {-1, -1, false}}},
};

} // namespace

TEST(WindowRegion, ProbePointsPerLookAndSize)
{
    // The odd, small 13x7 size checks that corner cuts still fit when there is little room.
    for (const QSize size : {QSize(80, 24), QSize(13, 7), QSize(200, 61)}) {
        for (const LookCase& look : looks) {
            const QRegion r = Vexel::BuildWindowRegion(look.type, size.width(), size.height());
            for (const Probe& p : look.probes) {
                const QPoint q = at(p, size.width(), size.height());
                EXPECT_EQ(r.contains(q), p.inside) << "look " << look.type << " size " << size.width() << "x"
                                                   << size.height() << " at " << q.x() << "," << q.y();
            }
            // Nothing outside the client rectangle, and its centre always inside.
            EXPECT_TRUE(QRegion(0, 0, size.width(), size.height()).contains(r.boundingRect())) << look.type;
            // Integer halving puts the centre of 13x7 at (6,3).
            EXPECT_TRUE(r.contains(QPoint(size.width() / 2, size.height() / 2))) << look.type;
        }
    }
}

// For 100x40 the ellipse is centred at (50,20) with semi-axes 50 and 20. At (8,3) the normalised
// sum is 0.84² + 0.85² ≈ 1.43, which is above 1, so the point is outside. At (50,1) it is 0.95² ≈
// 0.90, so the point is inside.
TEST(WindowRegion, OvalFollowsTheInscribedEllipse)
{
    const QRegion r = Vexel::BuildWindowRegion(ButtonTypes::OvalFlat, 100, 40);
    EXPECT_TRUE(r.contains(QPoint(50, 1)));
    EXPECT_TRUE(r.contains(QPoint(1, 20)));
    EXPECT_TRUE(r.contains(QPoint(98, 20)));
    EXPECT_FALSE(r.contains(QPoint(8, 3)));
    EXPECT_FALSE(r.contains(QPoint(92, 37)));
}

TEST(WindowRegion, AppliedOnResizeAndOnLookChange)
{
    vexel_test::FakeHost host;
    Vexel v(&host);
    v.InitProperties();
    v.setButtonType(ButtonTypes::OvalFlat);
    v.OnResize(80, 24);
    EXPECT_FALSE(host.region.contains(QPoint(0, 0)));
    EXPECT_EQ(host.region, v.WindowRegion());

    // Changing the look at an unchanged size must push a new region to the host without another
    // OnResize.
    v.setButtonType(ButtonTypes::SimpleFlat);
    EXPECT_EQ(host.region, QRegion(0, 0, 80, 24));

    v.setButtonType(ButtonTypes::Windows16bit);
    v.OnResize(30, 10);
    // For Windows16bit at 30x10 only the last pixel (29,9) is cut, and its neighbour (28,9) stays.
    EXPECT_FALSE(host.region.contains(QPoint(29, 9)));
    EXPECT_TRUE(host.region.contains(QPoint(28, 9)));
}

TEST(WindowRegion, CursorOverHonoursTheRegionAndTheEnabledState)
{
    vexel_test::FakeHost host;
    Vexel v(&host);
    v.InitProperties();
    v.setButtonType(ButtonTypes::OvalFlat);
    v.OnResize(80, 24);
    host.cursor = QPoint(40, 12);
    EXPECT_TRUE(v.IsCursorOver());
    host.cursor = QPoint(0, 0); // a corner cut away by the ellipse
    EXPECT_FALSE(v.IsCursorOver());
    // An empty host cursor means the pointer is not over this window at all, so no region test can
    // make it true.
    host.cursor.reset();        // another window on top
    EXPECT_FALSE(v.IsCursorOver());
    host.cursor = QPoint(40, 12);
    v.setEnabled(false);
    // A disabled control never reports the cursor as over it, even at the centre of the region.
    EXPECT_FALSE(v.IsCursorOver());
}
