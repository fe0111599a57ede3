/*
 * Converts doubles to 16-bit and 32-bit integers with range checks, reads numbers from text
 * leniently, and formats doubles for display. lenientNumber strips blanks, then either reads an
 * "&H" or "&O" literal itself or hands the rest to parseLeadingNumber. parseLeadingNumber copies
 * the sign, digits, point and exponent into ASCII and converts that with the C locale. Text with
 * no number in it becomes 0 in lenientNumber. formatGeneral keeps 15 significant digits and drops
 * a leading zero before the point.
 */
#include "platform/numbers.h"

#include <QLocale>

#include <cmath>
#include <string>

namespace platform {

namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

std::optional<std::int16_t> toInt16(double x)
{
    const double r = nearest(x);
    // Infinities fail here and NaN fails the negated range test; both bounds are inclusive.
    if (!std::isfinite(r) || !(r >= -32768.0 && r <= 32767.0))
        return std::nullopt;
    return std::int16_t(r);
}

std::optional<std::int32_t> toInt32(double x)
{
    const double r = nearest(x);
    if (!std::isfinite(r) || !(r >= -2147483648.0 && r <= 2147483647.0))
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
    // An "&" followed by any letter other than H or O gives 0, while a lone "&" falls through to
    // the decimal reader, which finds no digits and also gives 0.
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
            // Reading stops at the first character that is not a digit of the base, so "&H1G"
            // reads as 1.
            if (d >= base)
                break;
            v = v * std::uint64_t(base) + std::uint64_t(d);
            if (++digits > 16)
                break;
        }
        // Short hexadecimal and octal literals are 16-bit or 32-bit patterns.
        if (v <= 0xFFFFu && ((base == 16 && digits <= 4) || (base == 8 && v <= 0xFFFFu && digits <= 6)))
            return v > 0x7FFFu ? double(std::int64_t(v) - 0x10000) : double(v);
        // Longer literals are read as a signed 32-bit value: "&HFFFFF" gives 1048575, and
        // "&HFFFFFFFF" gives -1.
        if (v <= 0xFFFFFFFFu)
            return v > 0x7FFFFFFFu ? double(std::int64_t(v) - 0x100000000LL) : double(v);
        return double(v);
    }

    return parseLeadingNumber(s).value_or(0.0);
}


std::optional<double> parseLeadingNumber(QStringView text, qsizetype* consumed)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    QString plain; // normalised for strtod: ASCII, E for the exponent
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        plain += text[i++];
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        plain += text[i++];
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        plain += u'.';
        ++i;
        while (i < n && isDigit(text[i])) {
            plain += text[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // D is accepted as an exponent letter and written as E, so "1.5D3" reads as 1500.
    if (i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("E");
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exponent += text[j++];
        const qsizetype firstExponentDigit = j;
        while (j < n && isDigit(text[j]))
            exponent += text[j++];
        if (j > firstExponentDigit) { // an "E" without digits is not part of the number
            plain += exponent;
            i = j;
        }
    }
    // Exponent characters without digits are not counted, so "2E" consumes 1 character.
    if (consumed)
        *consumed = i;
    // Never the C library here: the user's locale may use a decimal comma.
    // Overflow gives an infinity, which no whole-number conversion accepts.
    return QLocale::c().toDouble(plain);
}

QString formatGeneral(double x)
{
    if (x == 0)
        return QStringLiteral("0"); // also for -0
    // A leading zero is dropped, so 0.5 becomes ".5" and -0.25 becomes "-.25".
    QString text = QString::number(x, 'G', 15);
    if (text.startsWith(u"0."))
        text.remove(0, 1);
    else if (text.startsWith(u"-0."))
        text.remove(1, 1);
    return text;
}

} // namespace platform
