/*
 * Test helpers for the RTF writer: DocBuilder fills a QTextDocument through one cursor, paragraph
 * by paragraph and run by run. write wraps platform::rtf::writeRtf over a character range. The
 * small readers return a format's first family, the format at a position, or a block's horizontal
 * alignment. Each paragraph must be opened with para() before its text(), since text goes in at
 * the cursor's current block.
 */
#pragma once

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <string>

namespace rtftest {

// Builds test documents run by run.
struct DocBuilder {
    QTextDocument doc;
    QTextCursor cur{&doc};
    // A new QTextDocument already holds one block, so the first para() only reformats it; later
    // calls insert a new block.
    bool firstBlock = true;

    explicit DocBuilder(const QString& family = "Arial", double points = 10)
    {
        QFont f(family);
        f.setPointSizeF(points);
        doc.setDefaultFont(f);
    }

    static QTextCharFormat fmt(const QString& family, double points)
    {
        QTextCharFormat f;
        f.setFontFamilies({family});
        f.setFontPointSize(points);
        f.setFontWeight(QFont::Normal);
        return f;
    }

    DocBuilder& text(const QString& s, const QTextCharFormat& f)
    {
        cur.insertText(s, f);
        return *this;
    }

    DocBuilder& para(Qt::Alignment a = Qt::AlignLeft, const QTextCharFormat& mark = {})
    {
        QTextBlockFormat b;
        b.setAlignment(a);
        if (firstBlock) {
            cur.setBlockFormat(b);
            firstBlock = false;
        } else {
            cur.insertBlock(b, mark);
        }
        return *this;
    }
};

inline std::string str(const QByteArray& b)
{
    return b.toStdString();
}

// A to of -1 runs to the document's end.
inline QByteArray write(const QTextDocument& d, int from = 0, int to = -1)
{
    return platform::rtf::writeRtf(d, from, to);
}

// The character format at a document position (of the character after it).
inline QTextCharFormat formatAt(const QTextDocument& doc, int pos)
{
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // A cursor's char format is that of the character before it, so pos + 1 yields the format of
    // the character at pos.
    c.setPosition(pos + 1);
    return c.charFormat();
}

inline QString family(const QTextCharFormat& f)
{
    const QStringList l = f.fontFamilies().toStringList();
    return l.isEmpty() ? QString() : l.first();
}

inline Qt::Alignment align(const QTextBlock& b)
{
    return b.blockFormat().alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
}

} // namespace rtftest
