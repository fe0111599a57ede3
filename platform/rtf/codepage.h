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
// document's code page.
int codePageOfCharset(int charset);

} // namespace platform::rtf
