#pragma once

// Scripts the benchmarks load, as RTF written by the program's own writer.
//
// oneFontScript: every paragraph in Arial 12 (18 for headings), the shape the
// first benchmarks used.
// mixedScript: what real scripts look like: five families in ten sizes
// (11.5 pt among them), one or two sizes a paragraph, bold, italic and
// underline, eight colours, left, centred and right paragraphs, 8 % empty and
// 4 % long (60-140 words) paragraphs. At 32,765 paragraphs it is about 2.5 M
// characters and 3-4 MB of RTF, about 115,000 display lines at the editor's
// default width. Deterministic: the same paragraphs on every run.
// sizeChangeScript: one family, and a font size in every paragraph other than
// the one before it (sizes whose magnified value has a digit more among
// them); about 89 bytes of RTF a paragraph, so 180,000 paragraphs are 16 MB.
#include "platform/rtf/rtfwriter.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>

namespace benchscripts {

inline QByteArray oneFontScript(int paragraphs)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat body;
    body.setFontFamilies({"Arial"});
    body.setFontPointSize(12);
    body.setForeground(QColor(255, 255, 255));
    QTextCharFormat cue = body;
    cue.setFontWeight(QFont::Bold);
    cue.setForeground(QColor(255, 0, 0));
    QTextCharFormat heading = body;
    heading.setFontPointSize(18);
    QTextBlockFormat left;
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.beginEditBlock();
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0)
            c.insertBlock(i % 40 == 0 ? centred : left, body);
        if (i % 40 == 0) {
            c.insertText(QStringLiteral("Story %1").arg(i / 40), heading);
        } else if (i % 3 == 0) {
            c.insertText(QStringLiteral("[CUE %1] ").arg(i), cue);
            c.insertText(QStringLiteral("and the café stays open"), body);
        } else if (i % 13 == 0) {
            // blank line
        } else {
            c.insertText(QStringLiteral("The quick brown fox jumps, line %1.").arg(i), body);
        }
    }
    c.endEditBlock();
    return platform::rtf::writeRtf(doc);
}

// A small, fixed generator: the same script everywhere, whatever the library.
class ScriptRandom {
public:
    explicit ScriptRandom(uint64_t seed) : s_(seed * 2654435761u + 1) {}
    uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return uint32_t(s_ >> 11);
    }
    int below(int n) { return int(next() % uint32_t(n)); }

private:
    uint64_t s_;
};

inline QTextCharFormat mixedFormat(ScriptRandom& r, double size)
{
    static const char* const families[] = {"Arial", "Times New Roman", "Courier New", "Verdana", "Georgia"};
    static const QColor colours[] = {QColor(255, 255, 255), QColor(255, 255, 0), QColor(0, 255, 255),
                                     QColor(0, 255, 0),     QColor(255, 0, 255), QColor(255, 0, 0),
                                     QColor(128, 128, 255), QColor(255, 128, 0)};
    QTextCharFormat f;
    f.setFontFamilies({QString::fromLatin1(families[r.below(5)])});
    f.setFontPointSize(size);
    f.setForeground(colours[r.below(8)]);
    if (r.below(6) == 0)
        f.setFontWeight(QFont::Bold);
    if (r.below(10) == 0)
        f.setFontItalic(true);
    if (r.below(14) == 0)
        f.setFontUnderline(true);
    return f;
}

// The words of mixedScript; "CUE" stands in about 10,000 paragraphs so
// Replace All has as many matches as on the one-font script.
inline QString mixedParagraph(ScriptRandom& r, int words, int index)
{
    static const char* const lexicon[] = {
        "the",     "quick", "brown",   "fox",    "jumps",   "over",    "lazy",   "dog",    "and",
        "studio",  "camera", "speaker", "script", "evening", "weather", "news",   "report", "tonight",
        "we",      "will",  "talk",    "about",  "café",    "market",  "city",   "council", "after",
        "break",   "story", "people",  "morning", "follow", "closely", "minister", "said", "that",
        "a",       "of",    "to",      "in",     "is",      "it",      "for",    "on",     "with"};
    constexpr int n = int(sizeof lexicon / sizeof lexicon[0]);
    QString text;
    if (index % 3 == 0)
        text += QStringLiteral("[CUE %1] ").arg(index);
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            text += r.below(12) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
        QString word = QString::fromUtf8(lexicon[r.below(n)]);
        if (w == 0)
            word[0] = word[0].toUpper();
        text += word;
    }
    if (words > 0)
        text += QLatin1Char('.');
    return text;
}

inline QByteArray mixedScript(int paragraphs)
{
    static const double sizes[] = {10, 11.5, 12, 14, 16, 18, 20, 24, 28, 36};
    ScriptRandom r(0x5C819);
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat aligns[3];
    aligns[1].setAlignment(Qt::AlignHCenter);
    aligns[2].setAlignment(Qt::AlignRight);
    c.beginEditBlock();
    for (int i = 0; i < paragraphs; ++i) {
        const int shape = r.below(100);
        const int align = r.below(10) < 7 ? 0 : r.below(2) + 1;
        const double size = sizes[r.below(10) < 3 ? r.below(4) : r.below(10)];
        const QTextCharFormat first = mixedFormat(r, size);
        if (i > 0)
            c.insertBlock(aligns[align], first);
        else
            c.setBlockFormat(aligns[align]);
        if (shape < 8)
            continue; // an empty paragraph
        const int words = shape < 12 ? 60 + r.below(81) : 4 + r.below(13);
        const QString text = mixedParagraph(r, words, i);
        if (r.below(3) == 0) {
            // a second size (and look) for the paragraph's second half
            const int cut = text.indexOf(QLatin1Char(' '), text.size() / 2);
            if (cut > 0) {
                c.insertText(text.left(cut), first);
                c.insertText(text.mid(cut), mixedFormat(r, sizes[r.below(10)]));
                continue;
            }
        }
        c.insertText(text, first);
    }
    c.endEditBlock();
    return platform::rtf::writeRtf(doc);
}

// Plain text of about `bytes` bytes (UTF-8): lines of 3 to 40 common words,
// as a script typed or exported elsewhere comes in.
inline QByteArray plainScript(qint64 bytes)
{
    static const char* const words[] = {
        "the", "of", "and", "a", "to", "in", "is", "you", "that", "it", "he", "was", "for", "on", "are",
        "as", "with", "his", "they", "I", "at", "be", "this", "have", "from", "or", "one", "had", "by",
        "word", "but", "not", "what", "all", "were", "we", "when", "your", "can", "said", "there", "use",
        "an", "each", "which", "she", "do", "how", "their", "if", "will", "up", "other", "about", "out",
        "many", "then", "them", "these", "so", "some", "her", "would", "make", "like", "him", "into",
        "time", "has", "look", "two", "more", "write", "go", "see", "number", "no", "way", "could",
        "people", "my", "than", "first", "water", "been", "call", "who", "oil", "its", "now", "find"};
    constexpr int n = int(sizeof words / sizeof words[0]);
    ScriptRandom r(0x7E47);
    QByteArray out;
    out.reserve(bytes + 512);
    while (out.size() < bytes) {
        const int count = 3 + r.below(38);
        for (int w = 0; w < count; ++w) {
            if (w > 0)
                out += ' ';
            out += words[r.below(n)];
        }
        out += '\n';
    }
    return out;
}

inline QByteArray sizeChangeScript(int paragraphs)
{
    static const double sizes[] = {12, 14, 11.5, 18, 10, 24, 16, 36};
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontFamilies({"Arial"});
    f.setForeground(QColor(255, 255, 255));
    c.beginEditBlock();
    for (int i = 0; i < paragraphs; ++i) {
        f.setFontPointSize(sizes[i % 8]);
        if (i > 0)
            c.insertBlock(QTextBlockFormat(), f);
        c.insertText(QStringLiteral("Line %1 of the script, where the font size changes again in every paragraph.").arg(i), f);
    }
    c.endEditBlock();
    return platform::rtf::writeRtf(doc);
}

} // namespace benchscripts
