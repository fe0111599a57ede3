#include "platform/numbers.h"

#include <cstdlib>
#include <string>

namespace platform {

std::optional<std::int16_t> toInt16(double x)
{
    const double r = nearest(x);
    if (!(r >= -32768.0 && r <= 32767.0))
        return std::nullopt;
    return std::int16_t(r);
}

std::optional<std::int32_t> toInt32(double x)
{
    const double r = nearest(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return std::nullopt;
    return std::int32_t(r);
}

double lenientNumber(const QString& text)
{
    // Blanks are ignored wherever they stand, so strip them first.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s.append(c);

    const qsizetype n = s.size();
    qsizetype i = 0;
    if (n >= 2 && s[0] == u'&') {
        const QChar kind = s[1].toUpper();
        int base = kind == u'H' ? 16 : (kind == u'O' ? 8 : 0);
        if (base == 0)
            return 0.0;
        i = 2;
        std::uint64_t v = 0;
        int digits = 0;
        for (; i < n; ++i) {
            const char16_t c = QChar(s[i]).toUpper().unicode();
            const int d = (c >= u'0' && c <= u'9') ? c - u'0' : (c >= u'A' && c <= u'F') ? c - u'A' + 10 : 99;
            if (d >= base)
                break;
            v = v * std::uint64_t(base) + std::uint64_t(d);
            if (++digits > 16)
                break;
        }
        // Short hexadecimal and octal literals are 16-bit or 32-bit patterns.
        if (v <= 0xFFFFu && ((base == 16 && digits <= 4) || (base == 8 && v <= 0xFFFFu && digits <= 6)))
            return v > 0x7FFFu ? double(std::int64_t(v) - 0x10000) : double(v);
        if (v <= 0xFFFFFFFFu)
            return v > 0x7FFFFFFFu ? double(std::int64_t(v) - 0x100000000LL) : double(v);
        return double(v);
    }

    std::string number;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        number += char(s[i++].unicode());
    bool any = false;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        number += char(s[i++].unicode());
        any = true;
    }
    if (i < n && s[i] == u'.') {
        number += '.';
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            number += char(s[i++].unicode());
            any = true;
        }
    }
    if (!any)
        return 0.0;
    if (i < n && (s[i].toUpper() == u'E' || s[i].toUpper() == u'D')) {
        std::string exp = "e";
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            exp += char(s[j++].unicode());
        bool expDigits = false;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128) {
            exp += char(s[j++].unicode());
            expDigits = true;
        }
        if (expDigits)
            number += exp;
    }
    return std::strtod(number.c_str(), nullptr);
}

} // namespace platform
