#include "shared_state/command_line.h"

#include "platform/numbers.h"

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
    for (int f = 0; f < 8; ++f) {
        const QString field = text.mid(f * 5, 4);
        // A value that does not fit 16 bits leaves the field at 0.
        if (auto v = platform::toInt16(platform::lenientNumber(field)))
            *fields[f] = *v;
    }
    return out;
}

} // namespace orvello
