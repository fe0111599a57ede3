#pragma once

// Two forms of a Word document that the office suite reads as plain text,
// turned into forms it converts: a document saved as one XML file (its
// package's parts inline, "flat OPC") becomes the package itself, and a web
// page saved as one file (MHTML) becomes its HTML page.

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The parts of a flat XML package stored as a ZIP package, with the content
// types its parts name; nothing when the XML does not read as one.
std::optional<QByteArray> packageFromFlatXml(const QByteArray& xml);

// The HTML page of a web archive, decoded, with its character set named
// where the page itself does not name one; nothing when it holds no page.
std::optional<QByteArray> pageFromWebArchive(const QByteArray& archive);

} // namespace platform
