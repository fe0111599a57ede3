#pragma once

#include <QString>

#include <ostream>

// gtest prints QStrings as text rather than as bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

// One paragraph long enough to wrap several times at any zoom the tests use.
inline const QString kParagraph = QStringLiteral(
    "The quick brown fox jumps over the lazy dog while the prompter keeps scrolling the script "
    "line by line, and every word of this long paragraph has to wrap at the same characters "
    "whatever the zoom of the box happens to be.");
