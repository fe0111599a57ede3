#pragma once

// What must hold for any input, shared by the libFuzzer target and the
// replay test: reading never fails on RTF, writing what was read and
// reading it again gives the same bytes, and a paste of it works too.

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QTextCursor>
#include <QTextDocument>

namespace rtftest {

// Returns an empty string when every property holds, else what failed.
inline const char* checkRtfInput(const QByteArray& input)
{
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    const auto r = platform::rtf::readRtf(input, doc);
    if (r.ok != platform::rtf::isRtf(input))
        return "readRtf and isRtf disagree";
    if (!r.ok)
        return "";
    const QByteArray once = platform::rtf::writeRtf(doc);
    QTextDocument again;
    again.setUndoRedoEnabled(false);
    if (!platform::rtf::readRtf(once, again).ok)
        return "written RTF does not read";
    if (platform::rtf::writeRtf(again) != once)
        return "write-read-write differs";
    if (again.toPlainText() != doc.toPlainText())
        return "text differs after write-read";

    QTextDocument target;
    target.setUndoRedoEnabled(false);
    target.setPlainText("ab");
    QTextCursor cur(&target);
    cur.setPosition(1);
    if (!platform::rtf::insertRtf(input, cur).ok)
        return "insertRtf failed";
    const int n = doc.characterCount() - 1;
    if (n > 0 && platform::rtf::writeRtf(doc, n / 3, n - n / 3).isEmpty())
        return "range write empty";
    return "";
}

} // namespace rtftest
