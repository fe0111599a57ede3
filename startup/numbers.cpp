#include "startup/numbers.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace orvello {

double nearest(double x)
{
    // The default floating-point rounding mode is to nearest, ties to even.
    return std::nearbyint(x);
}

namespace {

template<typename T>
std::optional<T> toWhole(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double r = nearest(x);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(r);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

std::optional<std::int16_t> toInt16(double x) { return toWhole<std::int16_t>(x); }
std::optional<std::int32_t> toInt32(double x) { return toWhole<std::int32_t>(x); }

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
    QString text = QString::number(x, 'G', 15);
    if (text.startsWith(u"0."))
        text.remove(0, 1);
    else if (text.startsWith(u"-0."))
        text.remove(1, 1);
    return text;
}

} // namespace orvello
