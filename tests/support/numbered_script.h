#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// A script of `lines` lines "Line 1<tail>", "Line 2<tail>", ... with the
// editor's '\n' between them.
inline QString numberedScript(int lines, const QString& tail = {})
{
    QStringList l;
    for (int i = 1; i <= lines; ++i)
        l << QStringLiteral("Line %1").arg(i) + tail;
    return l.join(QLatin1Char('\n'));
}

} // namespace testsupport
