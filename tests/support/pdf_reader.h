#pragma once

// Reads a printed PDF back with poppler-utils.

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>

namespace testsupport {

inline bool havePdfTools()
{
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() && !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of every page, laid out as on the page.
inline QString pdfText(const QString& path)
{
    return runTool("pdftotext", {"-layout", path, "-"});
}

inline int pdfPages(const QString& path)
{
    const auto m = QRegularExpression("Pages: +(\\d+)").match(runTool("pdfinfo", {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first page's size in points.
inline QSizeF pdfPageSize(const QString& path)
{
    const auto m = QRegularExpression("Page size: +([\\d.]+) x ([\\d.]+) pts").match(runTool("pdfinfo", {path}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// True when every text appears, each after the one before it.
inline bool inOrder(const QString& text, const QStringList& parts)
{
    qsizetype at = 0;
    for (const QString& part : parts) {
        at = text.indexOf(part, at);
        if (at < 0)
            return false;
        at += part.size();
    }
    return true;
}

} // namespace testsupport
