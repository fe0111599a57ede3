#include "shared_state/command_line.h"

#include "platform/numbers.h"

#include <QRegularExpression>

namespace orvello {

CommandLineRects parseCommandLineRects(const QString& commandLine)
{
    CommandLineRects out;
    // Only space characters are trimmed, not other blanks.
    qsizetype b = 0, e = commandLine.size();
    while (b < e && commandLine[b] == u' ')
        ++b;
    while (e > b && commandLine[e - 1] == u' ')
        --e;
    const QString text = commandLine.mid(b, e - b);
    if (text.isEmpty())
        return out;
    out.CmdLineRectsGiven = 1;

    std::int16_t* fields[8] = {&out.CmdLineRect1.Left, &out.CmdLineRect1.Top, &out.CmdLineRect1.Width,
                               &out.CmdLineRect1.Height, &out.CmdLineRect2.Left, &out.CmdLineRect2.Top,
                               &out.CmdLineRect2.Width, &out.CmdLineRect2.Height};
    // A number ends at a blank, however many characters it has: "1920" and
    // "0" read alike whether padded to four characters or not.
    static const QRegularExpression blanks(QStringLiteral("[ \t\r\n]+"));
    const QStringList numbers = text.split(blanks, Qt::SkipEmptyParts);
    for (int f = 0; f < 8 && f < numbers.size(); ++f) {
        // A value that does not fit 16 bits leaves the field at 0.
        if (auto v = platform::toInt16(platform::lenientNumber(numbers[f])))
            *fields[f] = *v;
    }
    return out;
}

} // namespace orvello
