#pragma once

#include <QByteArray>
#include <QString>

namespace platform::rtf {

// Windows code pages as RTF uses them (\ansicpg, \fcharset). Windows-1252
// has its own table: it is the common case and must not depend on ICU.
constexpr int kCodePage1252 = 1252;

// Decodes single-byte or multi-byte text of a Windows code page. Unknown
// code pages decode as 1252, so text is never lost.
QString decodeCodePage(int codePage, const char* data, qsizetype size);

// The Unicode character of one Windows-1252 byte.
char16_t cp1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a character, or -1 when 1252 has none.
int unicodeToCp1252(char16_t ch);

// The code page a font's \fcharset stands for; 0 when the font takes the
// document's code page. \fcharset0 is Windows-1252 whatever the document's
// \ansicpg says.
int codePageOfCharset(int charset);

// Which glyphs a font places in Unicode's symbol area (U+F020..U+F0FF), where
// word processors put the characters of symbol fonts. A text font places
// none: private-use characters in it are its text's own (a word processor's
// plain text of a bulleted list holds U+F0B7 in an ordinary font).
enum class SymbolArea {
    None,      // a text font: the characters are kept
    Symbol,    // Symbol by its names, and fonts marked as symbol fonts (\fcharset2) named like it or not at all
    Wingdings, // Wingdings' own
    Own,       // other dingbat and symbol fonts: theirs alone, kept as they are but for the blank
};

// By the font's name, or by its character set where the name is no symbol
// font's (markedSymbol: \fcharset2).
SymbolArea symbolAreaOfFont(const QString& family, bool markedSymbol = false);

// The visible character a symbol-area character stands for in such a font
// (U+F020 is a blank in every one); the character itself when none is known.
char16_t fromSymbolArea(char16_t ch, SymbolArea area);

// Whether a font's bytes are its glyphs, the one at U+F000 plus the byte,
// rather than text of a code page: fonts marked as symbol fonts, and Symbol
// and Wingdings by name. Other dingbat fonts unmarked are often Unicode
// fonts; their bytes stay text.
bool bytesAreGlyphs(SymbolArea area, bool markedSymbol);

} // namespace platform::rtf
