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

QByteArray codecName(int codePage)
{
    switch (codePage) {
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 10000: return "macintosh";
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
    case 77: return 10000;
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
    default: return 0; // ANSI, default, symbol and unknown: the document's
    }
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
