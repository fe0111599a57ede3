#pragma once

// Forms of a Word document that the office suite reads wrongly, turned into
// forms it converts: a document saved as one XML file (its package's parts
// inline, "flat OPC"), which it reads as plain text, becomes the package
// itself; a web page saved as one file (MHTML), read so too, becomes its
// HTML page; and a web page in Windows-1252 that does not say so, which it
// reads as UTF-8, is declared to be in it.
//
// Each is read as a stream and written as it comes: memory stays of the
// order of the largest piece of text in the file, whatever its size, and the
// time grows with the file, whatever its shape.

#include "platform/system/word_content.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace platform {

// Unpacks source (a document as one XML file, a web archive in one file, or a web page) into target; no GUI object is touched, so it runs on any thread.
// stopped() is polled often (at least every megabyte of input) and an early return follows when it says so.
// Empty on success, else a sentence for the operator.
QString unpackWordFile(const QString& source, WordContent::Kind kind, const QString& target, const std::function<bool()>& stopped);

// The same from one device to another: source read from where it stands
// (and, for a web page, read again from there: it must be able to seek),
// target written from where it stands and able to seek (a package's records
// are completed behind its parts). On failure target holds a part of it.
QString unpackWordContent(QIODevice& source, WordContent::Kind kind, QIODevice& target,
                          const std::function<bool()>& stopped = {});

// The parts of a flat XML package stored as a ZIP package, with the content
// types its parts name; nothing when the XML does not read as one.
std::optional<QByteArray> packageFromFlatXml(const QByteArray& xml);

// The HTML page of a web archive, decoded, with its character set named
// where the page itself does not name one; nothing when it holds no page.
std::optional<QByteArray> pageFromWebArchive(const QByteArray& archive);

// A web page as the suite is given it: with its characters declared when it
// does not name them and they are Windows-1252; nothing when it cannot be read.
std::optional<QByteArray> pageDeclared(const QByteArray& page);

} // namespace platform
