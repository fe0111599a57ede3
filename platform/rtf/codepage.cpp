#include "platform/rtf/codepage.h"

#include <QStringDecoder>

#include <map>
#include <memory>
#include <mutex>

namespace platform::rtf {

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1
// controls of the same value, as Windows does.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Symbol font's characters from 0x20 on, as Unicode; 0 where it has none.
// 0x96 is no Symbol glyph, but office suites write their bullet there.
constexpr char16_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0x2022, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};

// Wingdings' characters from 0x20 on, as Unicode; 0 where none in the Basic
// Multilingual Plane stands for the glyph (those stay in the symbol area and
// show where the font is installed) and where the nearest is ASCII, which a
// writer puts out as a byte that reads as another glyph. 0xB7 (a clock) and
// 0x96 are the bullet: office suites write their bullet there.
constexpr char16_t kWingdings[224] = {
    // 0x20
    0x0020, 0x270F, 0x2702, 0x2701, 0,      0,      0,      0,
    0x260E, 0x2706, 0x2709, 0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0x231B, 0x2328,
    0,      0,      0,      0,      0,      0,      0x2707, 0x270D,
    // 0x40
    0,      0x270C, 0,      0,      0,      0x261C, 0x261E, 0x261D,
    0x261F, 0x270B, 0x263A, 0,      0x2639, 0,      0x2620, 0x2690,
    0,      0x2708, 0x263C, 0,      0x2744, 0,      0x271E, 0,
    0x2720, 0x2721, 0x262A, 0x262F, 0x0950, 0x2638, 0x2648, 0x2649,
    // 0x60
    0x264A, 0x264B, 0x264C, 0x264D, 0x264E, 0x264F, 0x2650, 0x2651,
    0x2652, 0x2653, 0,      0,      0x25CF, 0x274D, 0x25A0, 0x25A1,
    0,      0x2751, 0x2752, 0x2B27, 0x29EB, 0x25C6, 0x2756, 0x2B25,
    0x2327, 0x2353, 0x2318, 0x2740, 0x273F, 0x275D, 0x275E, 0,
    // 0x80
    0x24EA, 0x2460, 0x2461, 0x2462, 0x2463, 0x2464, 0x2465, 0x2466,
    0x2467, 0x2468, 0x2469, 0x24FF, 0x2776, 0x2777, 0x2778, 0x2779,
    0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F, 0x2022, 0,
    0,      0,      0,      0,      0,      0,      0x00B7, 0x2022,
    // 0xA0
    0x25AA, 0x25CB, 0x2B55, 0,      0x25C9, 0x25CE, 0,      0x25AA,
    0x25FB, 0,      0x2726, 0x2605, 0x2736, 0x2734, 0x2739, 0x2735,
    0,      0x2316, 0x27E1, 0x2311, 0,      0x272A, 0x2730, 0x2022,
    0,      0,      0,      0,      0,      0,      0,      0,
    // 0xC0
    0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0x232B, 0x2326, 0,
    0x27A2, 0,      0,      0,      0x27B2, 0,      0,      0,
    // 0xE0
    0,      0,      0,      0,      0,      0,      0,      0,
    0x2794, 0,      0,      0,      0,      0,      0,      0x21E6,
    0x21E8, 0x21E7, 0x21E9, 0x2B04, 0x21F3, 0x2B01, 0x2B00, 0x2B03,
    0x2B02, 0x25AD, 0x25AB, 0x2717, 0x2713, 0x2612, 0x2611, 0,
};

QByteArray codecName(int codePage)
{
    switch (codePage) {
    case 932: case 10001: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: case 10002: return "Big5";
    case 10003: return "EUC-KR";
    case 10008: return "GB2312";
    case 10000: return "macintosh";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10021: return "TIS-620";
    case 10029: return "x-mac-centraleurroman";
    case 10081: return "x-mac-turkish";
    case 65001: return "UTF-8";
    case 437: case 737: case 775: case 850: case 852: case 855: case 857:
    case 860: case 861: case 862: case 863: case 864: case 865: case 866: case 869:
        return "IBM" + QByteArray::number(codePage);
    default: return "windows-" + QByteArray::number(codePage);
    }
}

QString decode1252(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i)
        d[i] = cp1252ToUnicode(static_cast<unsigned char>(data[i]));
    return out;
}

// Symbol's own names.
bool isSymbolFontName(const QString& family)
{
    for (const char* n : {"Symbol", "OpenSymbol", "StarSymbol"})
        if (family.compare(QLatin1StringView(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Fonts of Symbol's encoding under names of their own (Symbol MT, the
// stand-ins of free systems), or of none: said so only by their \fcharset2.
bool isSymbolLikeName(const QString& family)
{
    if (family.isEmpty())
        return true;
    for (const char* n : {"Symbol", "Standard Symbols"})
        if (family.startsWith(QLatin1StringView(n), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

char16_t cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh1252[byte - 0x80];
    return byte;
}

int unicodeToCp1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == ch)
            return 0x80 + i;
    return -1;
}

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return kCodePage1252;
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // default, symbol and unknown: the document's
    }
}

SymbolArea symbolAreaOfFont(const QString& family, bool markedSymbol)
{
    if (family.compare(QLatin1StringView("Wingdings"), Qt::CaseInsensitive) == 0)
        return SymbolArea::Wingdings;
    for (const char* own : {"Wingdings", "Webdings", "Marlett", "Zapf Dingbats", "ZapfDingbats", "Dingbats",
                            "MT Extra", "Bookshelf Symbol", "MS Outlook", "Font Awesome", "FontAwesome"})
        if (family.startsWith(QLatin1StringView(own), Qt::CaseInsensitive))
            return SymbolArea::Own;
    if (isSymbolFontName(family) || (markedSymbol && isSymbolLikeName(family)))
        return SymbolArea::Symbol;
    // Another symbol font (Monotype Sorts) has glyphs of its own at its bytes,
    // not Symbol's Greek.
    return markedSymbol ? SymbolArea::Own : SymbolArea::None;
}

char16_t fromSymbolArea(char16_t ch, SymbolArea area)
{
    if (ch < 0xF020 || ch > 0xF0FF)
        return ch;
    const auto byte = static_cast<unsigned char>(ch & 0xFF);
    // A blank is a blank in every symbol font.
    if (byte == 0x20 && area != SymbolArea::None)
        return u' ';
    char16_t mapped = 0;
    switch (area) {
    case SymbolArea::Symbol: mapped = kSymbol[byte - 0x20]; break;
    case SymbolArea::Wingdings: mapped = kWingdings[byte - 0x20]; break;
    case SymbolArea::None:
    case SymbolArea::Own: break;
    }
    return mapped ? mapped : ch;
}

bool bytesAreGlyphs(SymbolArea area, bool markedSymbol)
{
    return markedSymbol || area == SymbolArea::Symbol || area == SymbolArea::Wingdings;
}

QString decodeCodePage(int codePage, const char* data, qsizetype size)
{
    if (codePage == kCodePage1252 || codePage <= 0)
        return decode1252(data, size);
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(data[i]) < 0x80;
    if (ascii)
        return QString::fromLatin1(data, size);

    // Decoders are created once per code page; ICU lookups are slow.
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<QStringDecoder>> decoders;
    std::lock_guard lock(mutex);
    auto it = decoders.find(codePage);
    // resetState() leaves an ICU decoder's error flag set: after one invalid
    // byte, every later lone byte would read as 1252. Start that one afresh.
    if (it != decoders.end() && it->second && it->second->hasError()) {
        decoders.erase(it);
        it = decoders.end();
    }
    if (it == decoders.end()) {
        auto dec = std::make_unique<QStringDecoder>(codecName(codePage).constData(),
                                                    QStringConverter::Flag::Stateless);
        if (!dec->isValid())
            dec.reset();
        it = decoders.emplace(codePage, std::move(dec)).first;
    }
    if (!it->second)
        return decode1252(data, size);
    QStringDecoder& dec = *it->second;
    dec.resetState();
    QString text = dec.decode(QByteArrayView(data, size));
    // A lone lead byte of a double-byte code page (a symbol font's bullet
    // marked with a CJK charset) would vanish: read it as 1252 instead.
    if (size == 1 && (dec.hasError() || text.isEmpty() || text == QChar(QChar::ReplacementCharacter)))
        return decode1252(data, size);
    return text;
}

} // namespace platform::rtf
