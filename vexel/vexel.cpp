/*
 * Implements the Vexel button control's property layer: property getters and setters, a
 * case-insensitive property bag, and loading and saving of a stored design. Each setter stores
 * into the private state and recomputes what depends on it: scheme colours, caption layout or the
 * window region. It then repaints and reports the change under the same short key that
 * ReadProperties and WriteProperties use. ReadProperties converts each stored value with a
 * type-checking helper, falls back to a default when the value is missing or of the wrong kind,
 * and returns the names it rejected. The host supplies ambient font, user mode, pointer and
 * enabled state throughout.
 */
#include "vexel/vexel_p.h"

#include <QFont>

#include <cmath>
#include <limits>

namespace vexel {

using platform::Color;

// With the default rounding mode, 8.5 becomes 8 and 9.5 becomes 10, so FontSize reports a
// pointSize of 10.5 as 10.
int roundHalfEven(double v) { return int(std::nearbyint(v)); } // the default rounding mode sends halves to even

platform::FontSpec fontSpecOf(const QFont& f)
{
    platform::FontSpec spec;
    spec.name = f.family();
    // QFont reports a non-positive point size when the font is sized in pixels, so 8.25 is used
    // instead.
    spec.pointSize = f.pointSizeF() > 0 ? f.pointSizeF() : 8.25;
    spec.bold = f.bold();
    spec.italic = f.italic();
    spec.underline = f.underline();
    spec.strikeout = f.strikeOut();
    return spec;
}

VexelHost::~VexelHost() = default;
TextService::~TextService() = default;

platform::FontSpec VexelHost::ambientFont() const
{
    platform::FontSpec f;
    f.name = QStringLiteral("Arial");
    f.pointSize = 8.25;
    return f;
}

PicturePtr Picture::fromImage(const QImage& image, int kind, int dpi)
{
    auto p = std::make_shared<Picture>();
    p->kind = kind;
    p->image = image;
    // HIMETRIC: hundredths of a millimetre.
    p->himetricWidth = int(std::lround(image.width() * 2540.0 / dpi));
    p->himetricHeight = int(std::lround(image.height() * 2540.0 / dpi));
    return p;
}

// ---- Property bag ------------------------------------------------------------

int PropertyBag::indexOf(const QString& name) const
{
    // Linear, case-insensitive search, so "bcol" and "BCOL" find the same entry; entries keep
    // insertion order.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void PropertyBag::write(const QString& name, const QVariant& value)
{
    const int i = indexOf(name);
    // Replacing an existing entry keeps the name's original spelling and position; only new names
    // are appended.
    if (i >= 0)
        entries_[std::size_t(i)].second = value;
    else
        entries_.emplace_back(name, value);
}

bool PropertyBag::contains(const QString& name) const { return indexOf(name) >= 0; }

QVariant PropertyBag::read(const QString& name) const
{
    const int i = indexOf(name);
    // A missing name reads as an invalid QVariant, which toPicture treats as no picture and the
    // other converters reject.
    return i >= 0 ? entries_[std::size_t(i)].second : QVariant();
}

void PropertyBag::remove(const QString& name)
{
    const int i = indexOf(name);
    // Erasing keeps the order of the remaining entries, so names() still lists them in insertion
    // order.
    if (i >= 0)
        entries_.erase(entries_.begin() + i);
}

QStringList PropertyBag::names() const
{
    QStringList out;
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

// ---- Construction --------------------------------------------------------------

Vexel::Private::Private(Vexel* q_, VexelHost* host_) : q(q_), host(host_ ? host_ : &nullHost)
{
    *font = host->ambientFont();
    surface.setFont(*font);
}

Vexel::Vexel(VexelHost* host) : d(std::make_unique<Private>(this, host)) {}

Vexel::~Vexel()
{
    // Stops the host's hover timer if this control started it, so the host is not left polling a
    // destroyed control.
    if (d->overTimerRunning)
        d->host->setOverTimer(false);
}

QString Vexel::Version() { return QStringLiteral("2.0.6"); }

void Vexel::setDpi(int dpi)
{
    // The stored dpi is also used by ReadProperties to size pictures that arrive as plain images.
    d->dpi = dpi;
    d->surface.setDpi(dpi);
}

void Vexel::setTextService(std::shared_ptr<TextService> service)
{
    // Passing null restores the default text service, so d->text is never left empty.
    d->text = service ? std::move(service) : defaultTextService();
}

// ---- Properties ------------------------------------------------------------------

OleColor Vexel::BackColor() const { return d->backColor; }
void Vexel::setBackColor(OleColor value)
{
    d->backColor = value;
    // At design time the hover colour follows the normal colour, so setting only BackColor gives a
    // consistent look.
    if (!d->host->ambientUserMode())
        d->backOver = value;
    // The scheme colours are derived from these colours, so they must be recomputed before the
    // repaint reads them.
    ComputeSchemeColors();
    d->repaintLast();
    // The key matches the property bag name used by ReadProperties and WriteProperties.
    d->changed("BCOL");
}

OleColor Vexel::BackOver() const { return d->backOver; }
void Vexel::setBackOver(OleColor value)
{
    d->backOver = value;
    ComputeSchemeColors();
    d->repaintLast();
    d->changed("BCOLO");
}

OleColor Vexel::ForeColor() const { return d->foreColor; }
void Vexel::setForeColor(OleColor value)
{
    d->foreColor = value;
    if (!d->host->ambientUserMode())
        d->foreOver = value;
    ComputeSchemeColors();
    d->repaintLast();
    d->changed("FCOL");
}

OleColor Vexel::ForeOver() const { return d->foreOver; }
void Vexel::setForeOver(OleColor value)
{
    d->foreOver = value;
    ComputeSchemeColors();
    d->repaintLast();
    d->changed("FCOLO");
}

OleColor Vexel::MaskColor() const { return d->maskColor; }
void Vexel::setMaskColor(OleColor value)
{
    d->maskColor = value;
    ComputeSchemeColors();
    d->repaintLast();
    d->changed("MCOL");
}

int Vexel::ButtonType() const { return d->buttonType; }
void Vexel::setButtonType(int value)
{
    d->buttonType = value;
    // At design time JavaMetal forces bold on the shared font object, so every holder of the
    // FontPtr from Font() sees the change.
    if (value == ButtonTypes::JavaMetal && !d->host->ambientUserMode())
        d->font->bold = true;
    else if (value == ButtonTypes::Transparent && d->showing)
        d->captureBackground();
    // Rebuilds the window region for the new look at the current size and hands it to the host.
    d->resizeHandling();
    d->changed("BTYPE");
}

QString Vexel::Caption() const { return d->caption; }
void Vexel::setCaption(const QString& value)
{
    d->caption = value;
    d->setAccessKeyFromCaption();
    LayoutCaption();
    d->repaintUp();
    d->changed("TX");
}

bool Vexel::Enabled() const { return d->enabled; }
void Vexel::setEnabled(bool value)
{
    d->enabled = value;
    d->repaintUp();
    d->host->setWindowEnabled(value);
    d->changed("ENAB");
}

FontPtr Vexel::Font() const { return d->font; }
void Vexel::setFont(FontPtr value)
{
    // A null font is replaced by a fresh copy of the ambient font rather than left empty.
    d->font = value ? std::move(value) : std::make_shared<platform::FontSpec>(d->host->ambientFont());
    LayoutCaption();
    d->repaintUp();
    d->changed("FONT");
}

bool Vexel::FontBold() const { return d->font->bold; }
void Vexel::setFontBold(bool value)
{
    // Edits the shared font object in place; these font-part setters relayout and repaint but
    // report no change key.
    d->font->bold = value;
    LayoutCaption();
    d->repaintUp();
}

bool Vexel::FontItalic() const { return d->font->italic; }
void Vexel::setFontItalic(bool value)
{
    d->font->italic = value;
    LayoutCaption();
    d->repaintUp();
}

bool Vexel::FontUnderline() const { return d->font->underline; }
void Vexel::setFontUnderline(bool value)
{
    d->font->underline = value;
    LayoutCaption();
    d->repaintUp();
}

// Uses the half-to-even rounding above, for example 10.5 becomes 10 and 11.5 becomes 12.
short Vexel::FontSize() const { return short(roundHalfEven(d->font->pointSize)); }
void Vexel::setFontSize(short value)
{
    d->font->pointSize = value;
    LayoutCaption();
    d->repaintUp();
}

QString Vexel::FontName() const { return d->font->name; }
void Vexel::setFontName(const QString& value)
{
    d->font->name = value;
    LayoutCaption();
    d->repaintUp();
}

int Vexel::ColorScheme() const { return d->colorScheme; }
void Vexel::setColorScheme(int value)
{
    d->colorScheme = value;
    ComputeSchemeColors();
    d->repaintUp();
    d->changed("COLTYPE");
}

bool Vexel::ShowFocusRect() const { return d->showFocusRect; }
void Vexel::setShowFocusRect(bool value)
{
    d->showFocusRect = value;
    d->repaintLast();
    d->changed("FOCUSR");
}

int Vexel::MousePointer() const { return d->mousePointer; }
void Vexel::setMousePointer(int value)
{
    d->mousePointer = value;
    // Both the pointer number and the icon go to the host together, so an icon change also
    // re-applies the current pointer.
    d->host->setPointer(d->mousePointer, d->mouseIcon);
    d->changed("MPTR");
}

PicturePtr Vexel::MouseIcon() const { return d->mouseIcon; }
void Vexel::setMouseIcon(PicturePtr value)
{
    d->mouseIcon = std::move(value);
    d->host->setPointer(d->mousePointer, d->mouseIcon);
    d->changed("MICON");
}

namespace {
// The library's own hand pointer picture: a small pointing hand, drawn here.
PicturePtr handCursorPicture()
{
    // Built once, on first use, then shared by every control that turns HandPointer on.
    static const PicturePtr picture = [] {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        static const char* rows[] = {
            "     XX         ", "    X..X        ", "    X..X        ", "    X..X        ",
            "    X..XXX      ", "    X..X..XXX   ", "    X..X..X..XX ", "XXX X..X..X..X.X",
            "X..XX........X.X", "X...X..........X", " X.............X", " X.............X",
            "  X............X", "  X...........X ", "   X..........X ", "   X.........X  ",
            "    X........X  ", "    XXXXXXXXXX  "};
        // Paints only the top-left 16 × 18 pixels of the 32 × 32 image: 'X' is black, '.' is
        // white, and spaces stay transparent.
        for (int y = 0; y < int(std::size(rows)); ++y)
            for (int x = 0; x < 16; ++x) {
                const char c = rows[y][x];
                if (c == 'X')
                    image.setPixel(x, y, qRgb(0, 0, 0));
                else if (c == '.')
                    image.setPixel(x, y, qRgb(255, 255, 255));
            }
        return Picture::fromImage(image, Picture::Icon);
    }();
    return picture;
}
} // namespace

bool Vexel::HandPointer() const { return d->handPointer; }
void Vexel::setHandPointer(bool value)
{
    d->handPointer = value;
    // Overwrites any earlier MousePointer and MouseIcon in both branches, and the host receives
    // the result.
    if (value) {
        d->mouseIcon = handCursorPicture();
        d->mousePointer = 99;
    } else {
        d->mouseIcon.reset();
        d->mousePointer = 1;
    }
    d->host->setPointer(d->mousePointer, d->mouseIcon);
    d->changed("HAND");
}

bool Vexel::SoftBevel() const { return d->softBevel; }
void Vexel::setSoftBevel(bool value)
{
    d->softBevel = value;
    ComputeSchemeColors();
    d->repaintLast();
    d->changed("SOFT");
}

PicturePtr Vexel::PictureNormal() const { return d->pictureNormal; }
void Vexel::setPictureNormal(PicturePtr value)
{
    d->pictureNormal = std::move(value);
    d->measurePicture();
    LayoutCaption();
    d->repaintLast();
    d->changed("PICN");
}

PicturePtr Vexel::PictureOver() const { return d->pictureOver; }
void Vexel::setPictureOver(PicturePtr value)
{
    d->pictureOver = std::move(value);
    // The hover picture is only visible while hovered, so there is no repaint otherwise.
    if (d->hovered)
        d->repaintLast();
    d->changed("PICH");
}

int Vexel::PicturePosition() const { return d->picturePosition; }
void Vexel::setPicturePosition(int value)
{
    d->picturePosition = value;
    LayoutCaption();
    d->repaintLast();
    d->changed("PICPOS");
}

bool Vexel::UseMaskColor() const { return d->useMaskColor; }
void Vexel::setUseMaskColor(bool value)
{
    d->useMaskColor = value;
    // The mask and greyscale options affect only the normal picture, so there is nothing to redraw
    // without one.
    if (d->pictureNormal)
        d->repaintLast();
    d->changed("UMCOL");
}

bool Vexel::UseGreyscale() const { return d->useGreyscale; }
void Vexel::setUseGreyscale(bool value)
{
    d->useGreyscale = value;
    if (d->pictureNormal)
        d->repaintLast();
    d->changed("NGREY");
}

int Vexel::SpecialEffect() const { return d->specialEffect; }
void Vexel::setSpecialEffect(int value)
{
    d->specialEffect = value;
    d->repaintLast();
    d->changed("FX");
}

bool Vexel::CheckBoxBehaviour() const { return d->checkBoxBehaviour; }
void Vexel::setCheckBoxBehaviour(bool value)
{
    d->checkBoxBehaviour = value;
    d->repaintLast();
    d->changed("CHECK");
}

bool Vexel::Value() const { return d->value; }
void Vexel::setValue(bool value)
{
    d->value = value;
    // The value is drawn only in checkbox mode; otherwise it is stored and reported without a
    // repaint.
    if (d->checkBoxBehaviour)
        d->repaintUp();
    d->changed("VALUE");
}

// ---- Methods ---------------------------------------------------------------------

void Vexel::DisableRefresh() { d->showing = false; }

void Vexel::Refresh()
{
    // A Transparent look needs a fresh copy of what lies behind it before it paints.
    if (d->buttonType == ButtonTypes::Transparent)
        d->captureBackground();
    ComputeSchemeColors();
    LayoutCaption();
    // Also re-enables the background capture that setButtonType performs only while showing.
    d->showing = true;
    d->repaintLast();
}

// ---- Stored design -----------------------------------------------------------------

void Vexel::InitProperties()
{
    d->enabled = true;
    d->showFocusRect = true;
    d->useMaskColor = true;
    d->caption = d->host->ambientDisplayName();
    d->font = std::make_shared<platform::FontSpec>(d->host->ambientFont());
    d->buttonType = ButtonTypes::Windows32bit;
    d->colorScheme = ColorTypes::UseWindows;
    // Must run before the colour defaults below, which read FaceColor and CaptionColor from the
    // computed scheme.
    ComputeSchemeColors();
    d->backColor = d->backOver = oleColor(d->scheme.FaceColor);
    // Same mask default that ReadProperties uses when MCOL is missing.
    d->maskColor = 0xC0C0C0;
    d->foreColor = d->foreOver = oleColor(d->scheme.CaptionColor);
    LayoutCaption();
}

namespace {

// Conversions of stored values; each fails (ok false) on a value of the wrong kind.
std::optional<long long> toInteger(const QVariant& v)
{
    // Accepts booleans, integers, floating values and text; any other kind, including an invalid
    // QVariant, fails.
    switch (v.typeId()) {
    case QMetaType::Bool:
        // True maps to -1, the all-bits-set integer, and false to 0.
        return v.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = v.toDouble();
        // Rejects NaN, infinities and magnitudes beyond 9e18 so the cast to long long stays in
        // range. 2.5 rounds to 2 under the default rounding mode.
        if (!std::isfinite(x) || std::fabs(x) > 9e18)
            return std::nullopt;
        return (long long)std::nearbyint(x);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = v.toString().trimmed();
        bool ok = false;
        // Tries decimal first, then "&H" hex ("&H1F" gives 31), then a decimal fraction ("3.7"
        // gives 4). Empty text fails every step.
        long long n = s.toLongLong(&ok);
        if (ok)
            return n;
        if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
            n = s.mid(2).toLongLong(&ok, 16);
            if (ok)
                return n;
        }
        const double x = s.toDouble(&ok);
        if (ok && std::isfinite(x) && std::fabs(x) < 9e18)
            return (long long)std::nearbyint(x);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int> toInt32(const QVariant& v)
{
    const auto n = toInteger(v);
    // Colours arrive as unsigned 32-bit values too.
    if (!n || *n < std::numeric_limits<int>::min() || *n > 0xFFFFFFFFLL)
        return std::nullopt;
    // Values above INT_MAX keep their 32-bit pattern: 4294967295 becomes -1, and WriteProperties
    // stores colours back as that same int.
    return int(std::uint32_t(*n));
}

std::optional<int> toInt16(const QVariant& v)
{
    const auto n = toInteger(v);
    // Out-of-range values such as 40000 fail rather than wrap.
    if (!n || *n < -32768 || *n > 32767)
        return std::nullopt;
    return int(*n);
}

std::optional<bool> toBool(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString s = v.toString().trimmed();
        // Only the words true and false, in any case, are read as text; other text such as "1" or
        // "-1" goes through the integer path, where non-zero means true.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    const auto n = toInteger(v);
    if (!n)
        return std::nullopt;
    return *n != 0;
}

std::optional<QString> toText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        // Numbers and booleans become their text form, for example true gives "true"; fonts,
        // images and other kinds fail.
        return v.toString();
    default:
        return std::nullopt;
    }
}

std::optional<platform::FontSpec> toFont(const QVariant& v)
{
    QFont f;
    // Takes a QFont directly, or a string in QFont::toString form; anything else, or an unparsable
    // string, fails.
    if (v.typeId() == QMetaType::QFont)
        f = v.value<QFont>();
    else if (v.typeId() == QMetaType::QString && f.fromString(v.toString()))
        ;
    else
        return std::nullopt;
    return fontSpecOf(f);
}


// A stored picture: a picture object, an image, or an empty value (none).
std::optional<PicturePtr> toPicture(const QVariant& v, int dpi)
{
    // An empty value is a valid result meaning no picture, unlike the other converters, which fail
    // on it.
    if (!v.isValid() || v.isNull())
        return PicturePtr();
    if (v.canConvert<PicturePtr>() && v.metaType() == QMetaType::fromType<PicturePtr>())
        return v.value<PicturePtr>();
    if (v.typeId() == QMetaType::QImage) {
        const QImage image = v.value<QImage>();
        // Plain images are wrapped as bitmaps, sized by the control's dpi; a null image counts as
        // no picture.
        return image.isNull() ? PicturePtr() : Picture::fromImage(image, Picture::Bitmap, dpi);
    }
    return std::nullopt;
}

} // namespace

// Converts back for WriteProperties, so a saved FONT entry is a QFont that toFont reads again.
QFont toQFont(const platform::FontSpec& spec)
{
    QFont f(spec.name);
    f.setPointSizeF(spec.pointSize);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeout);
    return f;
}

QStringList Vexel::ReadProperties(const PropertyBag& bag)
{
    QStringList bad;
    // Reads one name: missing takes `fallback`, a value of the wrong kind too.
    auto get = [&](const char* name, auto convert, auto fallback) {
        const QString key = QString::fromLatin1(name);
        if (!bag.contains(key))
            return fallback;
        const auto v = convert(bag.read(key));
        if (!v) {
            bad << key;
            return fallback;
        }
        return decltype(fallback)(*v);
    };
    auto pic = [this](const QVariant& v) { return toPicture(v, d->dpi); };

    d->buttonType = get("BTYPE", toInt32, int(ButtonTypes::Windows32bit));
    d->caption = get("TX", toText, QString());
    d->enabled = get("ENAB", toBool, true);
    // A missing FONT keeps a copy of the current font rather than sharing the old object.
    d->font = std::make_shared<platform::FontSpec>(get("FONT", toFont, platform::FontSpec(*d->font)));
    d->colorScheme = get("COLTYPE", toInt32, int(ColorTypes::UseWindows));
    d->showFocusRect = get("FOCUSR", toBool, true);
    // Missing colours take the system colours as RGB values at load time.
    d->backColor = OleColor(get("BCOL", toInt32, int(oleColor(SystemColor(COLOR_BTNFACE)))));
    // Reads after BCOL so that a missing BCOLO copies the just-loaded BackColor; FCOLO depends on
    // FCOL the same way.
    d->backOver = OleColor(get("BCOLO", toInt32, int(d->backColor)));
    d->foreColor = OleColor(get("FCOL", toInt32, int(oleColor(SystemColor(COLOR_BTNTEXT)))));
    d->foreOver = OleColor(get("FCOLO", toInt32, int(d->foreColor)));
    d->maskColor = OleColor(get("MCOL", toInt32, 0xC0C0C0));
    d->mousePointer = get("MPTR", toInt16, 0);
    d->mouseIcon = get("MICON", pic, PicturePtr());
    // The pointer is pushed once here, but setHandPointer below runs later, so its pointer and
    // icon are the ones left in force.
    d->host->setPointer(d->mousePointer, d->mouseIcon);
    d->pictureNormal = get("PICN", pic, PicturePtr());
    d->pictureOver = get("PICH", pic, PicturePtr());
    d->useMaskColor = get("UMCOL", toBool, true);
    d->softBevel = get("SOFT", toBool, false);
    d->picturePosition = get("PICPOS", toInt32, 0);
    d->useGreyscale = get("NGREY", toBool, false);
    d->specialEffect = get("FX", toInt32, 0);
    setHandPointer(get("HAND", toBool, false));
    d->checkBoxBehaviour = get("CHECK", toBool, false);
    d->value = get("VALUE", toBool, false);

    d->host->setWindowEnabled(d->enabled);
    // The picture is measured before LayoutCaption, which places the caption around the picture
    // size.
    d->measurePicture();
    LayoutCaption();
    d->setAccessKeyFromCaption();
    return bad;
}

void Vexel::WriteProperties(PropertyBag& bag) const
{
    bag.write("BTYPE", d->buttonType);
    bag.write("TX", d->caption);
    bag.write("ENAB", d->enabled);
    bag.write("FONT", toQFont(*d->font));
    bag.write("COLTYPE", d->colorScheme);
    bag.write("FOCUSR", d->showFocusRect);
    // Colours are stored as their signed 32-bit pattern, which toInt32 accepts back.
    bag.write("BCOL", int(d->backColor));
    bag.write("BCOLO", int(d->backOver));
    bag.write("FCOL", int(d->foreColor));
    bag.write("FCOLO", int(d->foreOver));
    bag.write("MCOL", int(d->maskColor));
    // Stored as a short so the value reads back through toInt16's range check.
    bag.write("MPTR", short(d->mousePointer));
    bag.write("MICON", QVariant::fromValue(d->mouseIcon));
    // A picture that is not set leaves no entry.
    if (d->pictureNormal)
        bag.write("PICN", QVariant::fromValue(d->pictureNormal));
    else
        bag.remove("PICN");
    if (d->pictureOver)
        bag.write("PICH", QVariant::fromValue(d->pictureOver));
    else
        bag.remove("PICH");
    bag.write("UMCOL", d->useMaskColor);
    bag.write("SOFT", d->softBevel);
    bag.write("PICPOS", d->picturePosition);
    bag.write("NGREY", d->useGreyscale);
    bag.write("FX", d->specialEffect);
    bag.write("HAND", d->handPointer);
    bag.write("CHECK", d->checkBoxBehaviour);
    bag.write("VALUE", d->value);
}

// ---- State -------------------------------------------------------------------------

int Vexel::PaintState() const { return d->paintState; }
// Read-only views of the layout, paint and input state that the painting and event code keeps in
// the private object.
QString Vexel::PaintedCaption() const { return d->paintedCaption; }
bool Vexel::Showing() const { return d->showing; }
bool Vexel::Hovered() const { return d->hovered; }
bool Vexel::HasFocus() const { return d->hasFocus; }
int Vexel::LastButton() const { return d->lastButton; }
int Vexel::LastKey() const { return d->lastKey; }
int Vexel::ClientWidth() const { return d->clientWidth; }
int Vexel::ClientHeight() const { return d->clientHeight; }
QRect Vexel::InnerRect() const { return d->innerRect; }
QRegion Vexel::WindowRegion() const { return d->windowRegion; }
QChar Vexel::AccessKey() const { return d->accessKey; }
const SchemeColors& Vexel::Scheme() const { return d->scheme; }
QRect Vexel::CaptionRect() const { return d->captionRect; }
QRect Vexel::PressedCaptionRect() const { return d->pressedCaptionRect; }
int Vexel::CaptionWidth() const { return d->captionWidth; }
int Vexel::CaptionHeight() const { return d->captionHeight; }
int Vexel::LastCaptionMode() const { return d->lastCaptionMode; }
int Vexel::PictureWidth() const { return d->pictureWidth; }
int Vexel::PictureHeight() const { return d->pictureHeight; }
int Vexel::PictureLeft() const { return d->pictureLeft; }
int Vexel::PictureTop() const { return d->pictureTop; }
const platform::Surface& Vexel::surface() const { return d->surface; }
int Vexel::paintCount() const { return d->paintCount; }

} // namespace vexel
