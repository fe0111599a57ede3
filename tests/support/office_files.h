#pragma once

// The containers office documents come in, built small for tests: a ZIP
// archive (Office Open XML, OpenDocument) and an OLE2 compound file (Word 97
// and its kin, and a password-protected Office Open XML document).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace testsupport {

inline QByteArray le16(quint16 v)
{
    const char bytes[] = {char(v & 0xFF), char(v >> 8)};
    return QByteArray(bytes, 2);
}
inline QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}
inline QByteArray le64(quint64 v)
{
    return le32(quint32(v & 0xFFFFFFFF)) + le32(quint32(v >> 32));
}

struct ZipFile {
    QByteArray name;
    QByteArray data;
    bool deflated = false;
    bool brokenStream = false; // marked deflated, but no deflate stream
};

struct ZipShape {
    bool zip64 = false;        // the end records of a large archive
    bool cutDirectory = false; // the file ends where the directory would start
    QByteArray comment;
};

// A ZIP archive as an office suite writes one (CRCs are left 0: nothing
// under test checks them).
inline QByteArray zip(const std::vector<ZipFile>& entries, const ZipShape& shape = {})
{
    QByteArray file;
    QByteArray directory;
    for (const ZipFile& e : entries) {
        // qCompress gives zlib's format: a length, a two-byte header, the raw
        // stream and a checksum. A ZIP holds the raw stream.
        const QByteArray stored = e.brokenStream ? QByteArray("\xFF\xFF\xFF\xFF", 4)
                                  : e.deflated   ? qCompress(e.data).mid(6).chopped(4)
                                                 : e.data;
        const quint16 method = e.deflated || e.brokenStream ? 8 : 0;
        const auto offset = quint32(file.size());
        file += "PK\x03\x04" + le16(20) + le16(0) + le16(method) + le32(0) + le32(0) + le32(quint32(stored.size())) +
                le32(quint32(e.data.size())) + le16(quint16(e.name.size())) + le16(0) + e.name + stored;
        directory += "PK\x01\x02" + le16(20) + le16(20) + le16(0) + le16(method) + le32(0) + le32(0) +
                     le32(quint32(stored.size())) + le32(quint32(e.data.size())) + le16(quint16(e.name.size())) +
                     le16(0) + le16(0) + le16(0) + le16(0) + le32(0) + le32(offset) + e.name;
    }
    const auto directoryAt = quint64(file.size());
    if (shape.cutDirectory)
        return file;
    file += directory;
    const auto count = quint64(entries.size());
    if (shape.zip64) {
        const auto recordAt = quint64(file.size());
        file += "PK\x06\x06" + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) + le64(count) + le64(count) +
                le64(quint64(directory.size())) + le64(directoryAt);
        file += "PK\x06\x07" + le32(0) + le64(recordAt) + le32(1);
        file += "PK\x05\x06" + le16(0) + le16(0) + le16(0xFFFF) + le16(0xFFFF) + le32(0xFFFFFFFF) +
                le32(0xFFFFFFFF) + le16(quint16(shape.comment.size())) + shape.comment;
    } else {
        file += "PK\x05\x06" + le16(0) + le16(0) + le16(quint16(count)) + le16(quint16(count)) +
                le32(quint32(directory.size())) + le32(quint32(directoryAt)) + le16(quint16(shape.comment.size())) +
                shape.comment;
    }
    return file;
}

inline const QByteArray kTypesHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/>)";

inline QByteArray contentTypes(const QByteArray& mainPart, const QByteArray& mainType)
{
    return kTypesHead + R"(<Override PartName=")" + mainPart + R"(" ContentType=")" + mainType + R"("/></Types>)";
}

inline const QByteArray kDocumentXml =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>Words</w:t></w:r></w:p></w:body></w:document>)";
inline const QByteArray kWordMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline const QByteArray kWordTemplateMain =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
inline const QByteArray kWordMacroMain = "application/vnd.ms-word.document.macroEnabled.main+xml";
inline const QByteArray kWordMacroTemplateMain = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";

// An Office Open XML package whose main part, of that content type, is at mainPart.
inline QByteArray officePackage(const QByteArray& mainPart, const QByteArray& mainType, const QByteArray& mainXml)
{
    return zip({{"[Content_Types].xml", contentTypes("/" + mainPart, mainType), true},
                {"_rels/.rels", "<Relationships/>", true},
                {mainPart, mainXml, true}});
}

// An OpenDocument package: its media type first and stored, as the format asks.
inline QByteArray openDocument(const QByteArray& mediaType)
{
    return zip({{"mimetype", mediaType},
                {"content.xml", "<office:document-content/>", true},
                {"META-INF/manifest.xml", "<manifest:manifest/>", true}});
}

// An entry of a compound file: a stream, or a storage holding others.
// parent: 0 for the root, else the 1-based position of a storage in the list.
struct OleEntry {
    QString name;
    QByteArray data;
    int parent = 0;
    bool storage = false;
};

// A compound file of 512-byte sectors: streams under 4096 bytes in the mini
// stream, larger ones in sectors of their own; one sector of allocation
// table, so up to about 60 KB.
inline QByteArray compoundFile(const std::vector<OleEntry>& entries)
{
    constexpr int kSector = 512, kMini = 64;
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD, kNone = 0xFFFFFFFF;
    std::vector<QByteArray> sectors;
    std::vector<quint32> fat;
    auto chain = [&](QByteArray data, int size, std::vector<QByteArray>& into, std::vector<quint32>& table) {
        if (data.isEmpty())
            return kEnd;
        data.append(QByteArray((size - data.size() % size) % size, '\0'));
        const auto first = quint32(into.size());
        for (qsizetype at = 0; at < data.size(); at += size) {
            into.push_back(data.mid(at, size));
            table.push_back(at + size < data.size() ? quint32(into.size()) : kEnd);
        }
        return first;
    };
    std::vector<QByteArray> miniSectors;
    std::vector<quint32> miniFat;
    std::vector<quint32> starts;
    for (const OleEntry& e : entries)
        starts.push_back(e.storage               ? 0
                         : e.data.size() >= 4096 ? chain(e.data, kSector, sectors, fat)
                                                 : chain(e.data, kMini, miniSectors, miniFat));
    QByteArray mini;
    for (const QByteArray& m : miniSectors)
        mini += m;
    const quint32 miniStart = chain(mini, kSector, sectors, fat);
    QByteArray miniFatBytes;
    for (const quint32 next : miniFat)
        miniFatBytes += le32(next);
    const quint32 miniFatStart = chain(miniFatBytes, kSector, sectors, fat);
    const auto miniFatSectors = quint32((miniFatBytes.size() + kSector - 1) / kSector);

    // The children of a storage hang from it as a chain of right siblings.
    auto firstChild = [&](int parent) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].parent == parent)
                return quint32(i + 1);
        return kNone;
    };
    auto nextSibling = [&](std::size_t i) {
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].parent == entries[i].parent)
                return quint32(j + 1);
        return kNone;
    };
    auto entry = [](const QString& name, quint8 type, quint32 right, quint32 child, quint32 start, quint64 size) {
        QByteArray e(128, '\0');
        const QByteArray name16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
        e.replace(0, name16.size(), name16);
        e.replace(0x40, 2, le16(quint16(name16.size() + 2)));
        e[0x42] = char(type);
        e[0x43] = 1; // black
        e.replace(0x44, 4, le32(kNone));
        e.replace(0x48, 4, le32(right));
        e.replace(0x4C, 4, le32(child));
        e.replace(0x74, 4, le32(start));
        e.replace(0x78, 8, le64(size));
        return e;
    };
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, kNone, firstChild(0), miniStart, mini.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OleEntry& e = entries[i];
        directory += e.storage ? entry(e.name, 1, nextSibling(i), firstChild(int(i + 1)), 0, 0)
                               : entry(e.name, 2, nextSibling(i), kNone, starts[i], quint64(e.data.size()));
    }
    const quint32 directoryStart = chain(directory, kSector, sectors, fat);

    const auto fatSector = quint32(sectors.size());
    fat.push_back(kFatSector);
    Q_ASSERT(fat.size() <= 128);
    QByteArray table;
    for (const quint32 next : fat)
        table += le32(next);
    table.append(QByteArray(kSector - table.size(), char(0xFF)));
    sectors.push_back(table);

    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0') + le16(0x3E) +
                        le16(3) + le16(0xFFFE) + le16(9) + le16(6) + QByteArray(6, '\0') + le32(0) + le32(1) +
                        le32(directoryStart) + le32(0) + le32(4096) + le32(miniFatStart) + le32(miniFatSectors) +
                        le32(kEnd) + le32(0) + le32(fatSector);
    for (int i = 1; i < 109; ++i)
        header += le32(kFree);
    Q_ASSERT(header.size() == kSector);
    for (const QByteArray& s : sectors)
        header += s;
    return header;
}

// The start of a Word document's WordDocument stream (its file information
// block) padded to size: Word 97 and later, or Word 6 and 95, encrypted or not.
inline QByteArray wordStream(int size, bool encrypted, bool word95 = false)
{
    QByteArray fib = le16(word95 ? 0xA5DC : 0xA5EC) + le16(word95 ? 0x0065 : 0x00C1) + le16(0) + le16(0x0409) +
                     le16(0) + le16(encrypted ? 0x0100 : 0x0000);
    return fib + QByteArray(std::max(0, size - int(fib.size())), '\0');
}

// A Word 97 document as a compound file, its WordDocument stream in the
// mini stream (small) or in sectors of its own.
inline QByteArray wordCompoundFile(bool encrypted, bool small = false)
{
    return compoundFile({{QStringLiteral("WordDocument"), wordStream(small ? 1500 : 5000, encrypted)},
                         {QStringLiteral("1Table"), QByteArray(600, '\0')},
                         {QStringLiteral("\x05SummaryInformation"), QByteArray(200, '\0')}});
}

// Office Open XML behind a password, as Office and the office suite store it.
inline QByteArray encryptedPackage()
{
    return compoundFile({{QStringLiteral("EncryptionInfo"), le16(4) + le16(4) + le32(0x40) + QByteArray(200, 'x')},
                         {QStringLiteral("EncryptedPackage"), le64(5000) + QByteArray(5008, '\x5A')},
                         {QStringLiteral("\x06" "DataSpaces"), {}, 0, true},
                         {QStringLiteral("Version"), QByteArray(76, '\0'), 3}});
}

} // namespace testsupport
