#pragma once

#include <QByteArray>

class QTextDocument;

namespace platform::rtf {

// Writes the characters from position `from` up to, not including, `to` of a
// document as RTF in the shape a Windows rich-text box writes:
//   {\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fnil\fcharset0 Arial;}}CRLF
//   {\colortbl ;\red255\green0\blue0;}CRLF        (only when a colour is used)
//   \viewkind4\uc1\pard\cf1\f0\fs24 text\parCRLF
//   }CRLF
// `to` = -1 is the end of the document, its last paragraph mark included, so
// a whole document always ends with \par. A paragraph mark inside the range
// writes \par. Fonts and colours enter the tables in order of first use.
// Deterministic: reading the result back and writing it again gives the
// same bytes.
QByteArray writeRtf(const QTextDocument& document, int from = 0, int to = -1);

} // namespace platform::rtf
