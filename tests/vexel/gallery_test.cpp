/*
 * Renders every listed look, in seven states under schemes 1 to 3, into one image saved at
 * VEXEL_GALLERY_PATH, and checks that no two looks render the same. render builds a fresh host and
 * control for each cell, so no state leaks between cells. It drives the control into the requested
 * state through the same entry points the interaction tests use, and keeps only the pixels inside
 * the window region. The test lays the cells out with labels and, for each scheme, compares one
 * strip per look that holds its seven cells side by side.
 */
#include "fake_host.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vexel;
using vexel_test::FakeHost;

// Renders every look in every state under the first three schemes into one
// picture for people to look at (written next to the test binary).

namespace {

// Look values in the same order as lookNames; the two arrays must stay parallel, since
// lookNames[l] labels looks[l].
const int looks[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14};
const char* lookNames[] = {"Windows 16-bit", "Windows 32-bit", "Windows XP", "Mac", "Java metal",
                           "Netscape 6", "Simple Flat", "Flat Highlight", "Office XP", "Transparent",
                           "3D Hover", "Oval Flat", "KDE 2"};
// The index into this array is the state number render switches on: 0 up, 1 hover, 2 pressed, 3
// focus, 4 disabled, 5 checked, 6 picture.
const char* states[] = {"up", "hover", "pressed", "focus", "disabled", "checked", "picture"};
const char* schemes[] = {"1 Use Windows", "2 Custom", "3 Force Standard"};

constexpr int cellW = 96, cellH = 30, pad = 6, labelW = 110, headerH = 36;

// A checker of 6-pixel squares, given to the host as the container background so that whatever a
// look takes from the container shows in the picture.
QImage containerPattern()
{
    QImage image(cellW, cellH, QImage::Format_RGB32);
    for (int y = 0; y < cellH; ++y)
        for (int x = 0; x < cellW; ++x)
            image.setPixel(x, y, ((x / 6 + y / 6) % 2) ? qRgb(180, 210, 240) : qRgb(230, 240, 250));
    return image;
}

PicturePtr toolbarPicture()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0)); // the mask colour
    QPainter p(&image);
    p.fillRect(2, 2, 12, 12, QColor(0, 110, 0));
    p.fillRect(5, 5, 6, 6, QColor(250, 250, 120));
    return Picture::fromImage(image);
}

QImage render(int scheme, int look, int state)
{
    FakeHost host;
    host.background = containerPattern();
    Vexel v(&host);
    v.InitProperties();
    v.Font()->name = QStringLiteral("Arial");
    v.Font()->pointSize = 9;
    v.setCaption(QStringLiteral("&Button"));
    v.setButtonType(look);
    v.setColorScheme(scheme);
    v.setBackColor(oleColor(platform::Color::fromRgb(240, 200, 160)));
    v.setBackOver(oleColor(platform::Color::fromRgb(255, 230, 180)));
    v.setForeColor(oleColor(platform::Color::fromRgb(0, 0, 128)));
    v.setForeOver(oleColor(platform::Color::fromRgb(160, 0, 0)));
    v.setMaskColor(0x0000FF);
    // Only state 6 sets a picture and a special effect before the first paint; the other states
    // are reached after showing.
    if (state == 6) {
        v.setPictureNormal(toolbarPicture());
        v.setSpecialEffect(VexelShadowed);
    }
    v.OnResize(cellW, cellH);
    v.OnShow();
    switch (state) {
    case 1:
        // The host cursor is set before the move because the control asks the host where the
        // cursor is.
        host.cursor = QPoint(cellW / 2, cellH / 2);
        v.OnMouseMove(0, 0, cellW / 2, cellH / 2);
        break;
    case 2: v.OnMouseDown(1, 0, 5, 5); break;
    case 3: v.OnGotFocus(); break;
    case 4: v.setEnabled(false); break;
    case 5:
        v.setCheckBoxBehaviour(true);
        v.setValue(true);
        break;
    default: break;
    }
    // What the window shows: the image inside the window region.
    QImage out(cellW, cellH, QImage::Format_RGB32);
    // Pixels outside the window region stay white, as the window would not show them.
    out.fill(qRgb(255, 255, 255));
    const QImage image = v.surface().toImage();
    const QRegion region = v.WindowRegion();
    for (int y = 0; y < cellH; ++y)
        for (int x = 0; x < cellW; ++x)
            if (region.contains(QPoint(x, y)))
                out.setPixel(x, y, image.pixel(x, y));
    return out;
}

} // namespace

TEST(Gallery, EveryLookStateAndSchemeIntoOnePicture)
{
    const int nStates = int(std::size(states));
    const int blockW = nStates * (cellW + pad) + pad;
    // With 7 states, blockW = 7·(96+6)+6 = 720, so the sheet is 110 + 3·720 = 2270 pixels wide and
    // 36 + 13·36 + 6 = 510 high.
    QImage sheet(labelW + 3 * blockW, headerH + int(std::size(looks)) * (cellH + pad) + pad, QImage::Format_RGB32);
    sheet.fill(qRgb(255, 255, 255));
    QPainter p(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);

    for (int s = 0; s < 3; ++s) {
        const int x0 = labelW + s * blockW;
        p.drawText(QRect(x0, 2, blockW, 16), Qt::AlignCenter, QString::fromLatin1(schemes[s]));
        for (int st = 0; st < nStates; ++st)
            p.drawText(QRect(x0 + pad + st * (cellW + pad), 18, cellW, 16), Qt::AlignCenter,
                       QString::fromLatin1(states[st]));
        std::vector<QImage> strips;
        for (int l = 0; l < int(std::size(looks)); ++l) {
            const int y = headerH + l * (cellH + pad);
            // Look names are drawn only once, in the label column to the left of the first scheme.
            if (s == 0)
                p.drawText(QRect(4, y, labelW - 8, cellH), Qt::AlignVCenter | Qt::AlignLeft,
                           QString::fromLatin1(lookNames[l]));
            QImage strip(nStates * cellW, cellH, QImage::Format_RGB32);
            QPainter sp(&strip);
            for (int st = 0; st < nStates; ++st) {
                // Scheme numbers start at 1, so block s shows scheme s+1.
                const QImage cell = render(s + 1, looks[l], st);
                p.drawImage(x0 + pad + st * (cellW + pad), y, cell);
                sp.drawImage(st * cellW, 0, cell);
            }
            // Ending the painter finishes drawing into strip before it is copied into the list and
            // compared.
            sp.end();
            strips.push_back(strip);
        }
        // Every look differs from every other in at least one state.
        for (std::size_t a = 0; a < strips.size(); ++a)
            for (std::size_t b = a + 1; b < strips.size(); ++b)
                EXPECT_NE(strips[a], strips[b]) << schemes[s] << ": " << lookNames[a] << " and " << lookNames[b];
    }
    p.end();
    // The test fails if the sheet cannot be saved at the path the build defines.
    EXPECT_TRUE(sheet.save(QStringLiteral(VEXEL_GALLERY_PATH)));
}
