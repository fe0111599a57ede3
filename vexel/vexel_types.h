#pragma once

#include "vexel/vexel_export.h"

#include "platform/surface/color.h"
#include "platform/surface/surface.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace vexel {

// A colour as a property holds it: either red + 256 × green + 65536 × blue,
// or a reference to a system colour (high bit set, index in the low byte).
// Only TranslateColor turns it into a plain platform::Color.
using OleColor = std::uint32_t;

constexpr OleColor systemColorRef(int index) { return 0x80000000u | std::uint32_t(index & 0xFF); }
constexpr OleColor oleColor(platform::Color c) { return c.value(); }

// System colour indices the control reads.
enum SystemColorIndex : int {
    COLOR_HIGHLIGHT = 13,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
};

enum ButtonTypes : int {
    Windows16bit = 1,
    Windows32bit = 2,
    WindowsXP = 3,
    Mac = 4,
    JavaMetal = 5,
    Netscape6 = 6,
    SimpleFlat = 7,
    FlatHighlight = 8,
    OfficeXP = 9,
    Transparent = 11,
    Hover3D = 12,
    OvalFlat = 13,
    KDE2 = 14,
};

enum ColorTypes : int {
    UseWindows = 1,
    Custom = 2,
    ForceStandard = 3,
    UseContainer = 4,
};

enum PicPositions : int {
    VexelLeft = 0,
    VexelRight = 1,
    VexelTop = 2,
    VexelBottom = 3,
    VexelBackground = 4,
};

enum fx : int {
    VexelNone = 0,
    VexelEmbossed = 1,
    VexelEngraved = 2,
    VexelShadowed = 3,
};

// A picture object: a bitmap or an icon, with its size in HIMETRIC units
// (hundredths of a millimetre), as the host hands it over.
struct VEXEL_EXPORT Picture {
    enum Kind : int { Bitmap = 1, Icon = 3 };
    int kind = Bitmap;
    QImage image;
    int himetricWidth = 0;
    int himetricHeight = 0;

    // A picture of the image's pixel size at the given screen resolution.
    static std::shared_ptr<const Picture> fromImage(const QImage& image, int kind = Bitmap, int dpi = 96);
};
using PicturePtr = std::shared_ptr<const Picture>;

// The control's font object. Getting Font returns this very object, so a host
// that changes it changes the control's font.
using FontPtr = std::shared_ptr<platform::FontSpec>;

// The font a FONT property holds.
VEXEL_EXPORT QFont toQFont(const platform::FontSpec& spec);

// The host's property store for a saved design. Names match without regard to
// letter case; values keep the order in which they were written.
class VEXEL_EXPORT PropertyBag {
public:
    void write(const QString& name, const QVariant& value);
    bool contains(const QString& name) const;
    // An invalid QVariant when the name is missing.
    QVariant read(const QString& name) const;
    void remove(const QString& name);
    QStringList names() const;
    int size() const { return int(entries_.size()); }

private:
    int indexOf(const QString& name) const;
    std::vector<std::pair<QString, QVariant>> entries_;
};

} // namespace vexel

Q_DECLARE_METATYPE(vexel::PicturePtr)
