#pragma once

// What must hold for any input of the Word content check and unpackers,
// shared by their libFuzzer targets and the replay test: a verdict comes
// with a reason exactly when it refuses, and is the same however the file
// comes in pieces, an unpacked package is a sound
// stored ZIP whose every name stays inside it, a page is never larger
// than the archive it came from, and a web page reaches the suite whole.

#include "platform/system/word_content.h"
#include "platform/system/word_unpack.h"

#include <QBuffer>

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace wordtest {

struct StoredEntry {
    QByteArray name;
    QByteArray data;
};

inline quint32 le(const QByteArray& b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

// The entries of a stored ZIP as the unpacker writes one (no comment, no
// extra fields), read back through its directory and local headers and
// checked against them; nothing, and the failure, when it does not read so.
inline std::optional<std::vector<StoredEntry>> readStoredZip(const QByteArray& zip, const char*& failure)
{
    const auto fail = [&](const char* why) {
        failure = why;
        return std::nullopt;
    };
    const qsizetype end = zip.size() - 22;
    if (end < 0 || !zip.mid(end).startsWith("PK\x05\x06"))
        return fail("no end record at the end");
    const quint32 count = le(zip, end + 10, 2), directorySize = le(zip, end + 12, 4),
                  directoryAt = le(zip, end + 16, 4);
    if (qint64(directoryAt) + directorySize != end)
        return fail("the directory is not where the end record says");
    std::vector<StoredEntry> entries;
    for (qsizetype pos = directoryAt; pos < end;) {
        if (pos + 46 > end || zip.mid(pos, 4) != "PK\x01\x02")
            return fail("a directory entry does not read");
        const quint32 crc = le(zip, pos + 16, 4), size = le(zip, pos + 20, 4), nameLength = le(zip, pos + 28, 2),
                      offset = le(zip, pos + 42, 4);
        if (le(zip, pos + 10, 2) != 0 || le(zip, pos + 24, 4) != size || le(zip, pos + 30, 4) != 0 ||
            pos + 46 + nameLength > end)
            return fail("a directory entry is not of a stored file");
        const QByteArray name = zip.mid(pos + 46, nameLength);
        if (qint64(offset) + 30 + nameLength + size > directoryAt || zip.mid(offset, 4) != "PK\x03\x04" ||
            zip.mid(offset + 14, 12) != zip.mid(pos + 16, 12) || zip.mid(offset + 30, nameLength) != name)
            return fail("a local header differs from its directory entry");
        const QByteArray data = zip.mid(offset + 30 + nameLength, size);
        if (crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())) != crc)
            return fail("a checksum differs");
        entries.push_back({name, data});
        pos += 46 + nameLength;
    }
    if (entries.size() != count)
        return fail("the end record counts other entries");
    return entries;
}

// A name that stays inside the package wherever it is unpacked: relative,
// of segments that are neither empty nor "." nor "..", no backslash, no
// drive, no control character; and no two alike but for case.
inline const char* checkPackage(const QByteArray& zip)
{
    const char* failure = "";
    const auto entries = readStoredZip(zip, failure);
    if (!entries)
        return failure;
    std::set<QByteArray> names;
    int contentTypes = 0;
    for (const StoredEntry& e : *entries) {
        contentTypes += e.name == "[Content_Types].xml";
        if (!names.insert(e.name.toLower()).second)
            return "a name twice";
        if (e.name.isEmpty() || e.name.startsWith('/') || e.name.contains('\\'))
            return "a name outside the package";
        const QList<QByteArray> segments = e.name.split('/');
        for (const QByteArray& segment : segments)
            if (segment.isEmpty() || segment == "." || segment == "..")
                return "a name outside the package";
        if (segments.front().size() == 2 && segments.front().at(1) == ':')
            return "a name on a drive";
        for (const char c : e.name)
            if (quint8(c) < 0x20 || c == 0x7F)
                return "a control character in a name";
    }
    return contentTypes == 1 ? "" : "not one [Content_Types].xml";
}

inline const char* checkFlatXmlInput(const QByteArray& input)
{
    const auto package = platform::packageFromFlatXml(input);
    if (!package)
        return "";
    if (const char* failure = checkPackage(*package); *failure)
        return failure;
    QBuffer buffer;
    buffer.setData(*package);
    buffer.open(QIODevice::ReadOnly);
    (void)platform::wordContentOf(buffer);
    return "";
}

inline const char* checkWebArchiveInput(const QByteArray& input)
{
    // The most a page gains: the character set its part's header names.
    const auto page = platform::pageFromWebArchive(input);
    return page && page->size() > input.size() + 64 ? "the page is larger than the archive" : "";
}

// A web page goes to the suite as it is, or behind a declaration of its characters.
inline const char* checkWebPageInput(const QByteArray& input)
{
    const auto page = platform::pageDeclared(input);
    if (!page)
        return "a page in memory was not copied";
    return page->endsWith(input) && page->size() <= input.size() + 80 ? "" : "the page is more than itself declared";
}

// The verdict, and the unpacking of what it sends to be unpacked.
inline const char* checkContentInput(const QByteArray& input)
{
    QBuffer buffer;
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly);
    using Kind = platform::WordContent::Kind;
    const platform::WordContent content = platform::wordContentOf(buffer);
    if ((content.kind == Kind::Refused) == content.reason.isEmpty())
        return "a verdict and its reason disagree";
    // What reads as text or RTF under a Word name is text under any other.
    const QString notText = platform::notTextReason(buffer);
    if ((content.kind == Kind::PlainText || content.kind == Kind::RichText) && !notText.isEmpty())
        return "text under a Word name is no text under another";
    // However the file comes in pieces (cutting its head, a character, a
    // UTF-16 unit anywhere), the verdict is the same.
    const qsizetype piece = 1 + input.size() % 13;
    platform::TextVerdict verdict(input.size());
    for (qsizetype at = 0; at < input.size(); at += piece)
        if (!verdict.feed(QByteArrayView(input).sliced(at, std::min(piece, input.size() - at))))
            break;
    if (verdict.notTextReason() != notText)
        return "the verdict piece by piece differs from the whole";
    if (content.kind == Kind::FlatXml)
        return checkFlatXmlInput(input);
    if (content.kind == Kind::WebArchive)
        return checkWebArchiveInput(input);
    if (content.kind == Kind::WebPage)
        return checkWebPageInput(input);
    return "";
}

} // namespace wordtest
