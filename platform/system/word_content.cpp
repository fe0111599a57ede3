#include "platform/system/word_content.h"

#include "platform/rtf/plaintext.h"
#include "platform/rtf/rtfreader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

namespace {

using Kind = WordContent::Kind;

constexpr qint64 kHeadBytes = 4096;
static_assert(kHeadBytes >= rtf::kEncodingHeadBytes, "the head tells the encoding as the load reads it");
// The end record of a ZIP archive, and the longest comment that may follow it.
constexpr qint64 kEndRecord = 22;
constexpr qint64 kMaxComment = 0xFFFF;
// Far beyond the directory or the content types of any document.
constexpr quint64 kMaxDirectory = 16u << 20;
constexpr qsizetype kMaxContentTypes = 1 << 20;

// Fields of a record are read only after the record was found whole
// (readRecord, holds): an index past the end here is a fault, and asserts.
quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}
quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}
quint64 le64(const QByteArray& b, qsizetype at)
{
    return quint64(le32(b, at)) | quint64(le32(b, at + 4)) << 32;
}

bool at(const QByteArray& b, qsizetype pos, std::string_view signature)
{
    return pos >= 0 && pos + qsizetype(signature.size()) <= b.size() &&
           std::string_view(b.constData() + pos, signature.size()) == signature;
}

// Whether b holds size bytes from pos.
bool holds(const QByteArray& b, qsizetype pos, qsizetype size)
{
    return pos >= 0 && size >= 0 && pos <= b.size() && size <= b.size() - pos;
}

QByteArray readAt(QIODevice& file, qint64 pos, qint64 length)
{
    if (pos < 0 || length < 0 || pos > file.size() || !file.seek(pos))
        return {};
    return file.read(length);
}

// A record of a fixed size at pos, whole and starting with its signature;
// nothing when the file ends before it does.
std::optional<QByteArray> readRecord(QIODevice& file, qint64 pos, qint64 size, std::string_view signature = {})
{
    QByteArray record = readAt(file, pos, size);
    if (record.size() != size || !at(record, 0, signature))
        return std::nullopt;
    return record;
}

WordContent word()
{
    return {};
}
WordContent refused(const char* reason)
{
    return {Kind::Refused, QString::fromUtf8(reason)};
}

std::optional<QByteArray> inflateRaw(const QByteArray& in, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out(limit, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = uInt(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(limit);
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // Past the limit the start is enough to look at.
    if (result != Z_STREAM_END && !(result == Z_BUF_ERROR && stream.avail_out == 0))
        return std::nullopt;
    out.resize(limit - qsizetype(stream.avail_out));
    return out;
}

struct ZipEntry {
    QByteArray name;
    quint16 flags = 0;
    quint16 method = 0;
    quint64 compressed = 0;
    quint64 localHeader = 0;
};

// Part names in an Office package are case-insensitive; some writers use
// backslashes or a leading slash.
bool isPart(QByteArray name, std::string_view part)
{
    name.replace('\\', '/');
    if (name.startsWith('/'))
        name.remove(0, 1);
    return name.toLower() == QByteArray(part.data(), qsizetype(part.size()));
}

// The entries of the archive's directory; nothing when the directory is not
// where its end record says or reads wrongly (left to the suite to judge).
// delta: how far the archive is moved from where its offsets count (bytes
// before it in the file).
std::optional<std::vector<ZipEntry>> zipDirectory(QIODevice& file, qint64 endRecord, const QByteArray& end,
                                                  qint64& delta)
{
    if (!holds(end, 0, kEndRecord))
        return std::nullopt;
    quint64 entries = le16(end, 10), size = le32(end, 12), offset = le32(end, 16);
    qint64 directoryEnd = endRecord;
    if (entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        // ZIP64: a locator just before the end record points at the larger one.
        const auto locator = readRecord(file, endRecord - 20, 20, "PK\x06\x07");
        if (!locator)
            return std::nullopt;
        const qint64 recordAt = qint64(le64(*locator, 8));
        const auto record = readRecord(file, recordAt, 56, "PK\x06\x06");
        if (!record)
            return std::nullopt;
        entries = le64(*record, 32);
        size = le64(*record, 40);
        offset = le64(*record, 48);
        directoryEnd = recordAt;
    }
    if (size > kMaxDirectory || qint64(size) > directoryEnd || offset > quint64(directoryEnd))
        return std::nullopt;
    const qint64 start = directoryEnd - qint64(size);
    delta = start - qint64(offset);
    const QByteArray directory = readAt(file, start, qint64(size));
    if (directory.size() != qsizetype(size))
        return std::nullopt;
    std::vector<ZipEntry> list;
    qsizetype pos = 0;
    while (pos < directory.size()) {
        if (!holds(directory, pos, 46) || !at(directory, pos, "PK\x01\x02"))
            return std::nullopt;
        const qsizetype nameLength = le16(directory, pos + 28), extraLength = le16(directory, pos + 30),
                        commentLength = le16(directory, pos + 32);
        if (!holds(directory, pos + 46, nameLength + extraLength + commentLength))
            return std::nullopt;
        ZipEntry e;
        e.flags = le16(directory, pos + 8);
        e.method = le16(directory, pos + 10);
        e.compressed = le32(directory, pos + 20);
        quint64 uncompressed = le32(directory, pos + 24);
        e.localHeader = le32(directory, pos + 42);
        e.name = directory.mid(pos + 46, nameLength);
        // ZIP64 sizes and offsets, each there only when its short field is full.
        for (qsizetype x = pos + 46 + nameLength; x + 4 <= pos + 46 + nameLength + extraLength;) {
            const quint16 id = le16(directory, x), length = le16(directory, x + 2);
            qsizetype v = x + 4;
            const qsizetype fieldEnd = std::min(v + qsizetype(length), pos + 46 + nameLength + extraLength);
            if (id == 0x0001) {
                for (quint64* field : {&uncompressed, &e.compressed, &e.localHeader})
                    if (*field == 0xFFFFFFFF && v + 8 <= fieldEnd) {
                        *field = le64(directory, v);
                        v += 8;
                    }
            }
            x = x + 4 + length;
        }
        list.push_back(std::move(e));
        pos += 46 + nameLength + extraLength + commentLength;
    }
    if (list.size() != entries)
        return std::nullopt;
    return list;
}

// The stored bytes of an entry, unpacked (the start of them past the limit);
// nothing for what cannot be read here (encrypted, another method).
std::optional<QByteArray> entryData(QIODevice& file, const ZipEntry& e, qint64 delta)
{
    if ((e.flags & 1) || (e.method != 0 && e.method != 8) || e.compressed > quint64(kMaxContentTypes) * 16 ||
        e.localHeader > quint64(file.size()))
        return std::nullopt;
    const qint64 local = qint64(e.localHeader) + delta;
    const auto header = readRecord(file, local, 30, "PK\x03\x04");
    if (!header)
        return std::nullopt;
    const QByteArray data = readAt(file, local + 30 + le16(*header, 26) + le16(*header, 28), qint64(e.compressed));
    if (data.size() != qsizetype(e.compressed))
        return std::nullopt;
    if (e.method == 0)
        return data.left(kMaxContentTypes);
    return inflateRaw(data, kMaxContentTypes);
}

constexpr char kPasswordProtected[] = "It is protected by a password. Open it in the program that made it, save "
                                     "it without the password, then load it again.";
constexpr char kSpreadsheet[] = "It is a spreadsheet, not a Word document.";
constexpr char kPresentation[] = "It is a presentation, not a Word document.";

// What an OpenDocument or e-book package says it is, by its media type (its
// "mimetype" entry, or the attribute of a flat XML document); nothing for
// another type.
std::optional<WordContent> packageOfType(QByteArray type)
{
    type = type.trimmed().toLower();
    if (type.startsWith("application/vnd.oasis.opendocument.text"))
        return refused("It is an OpenDocument text document, not a Word document.");
    if (type.startsWith("application/vnd.oasis.opendocument.spreadsheet"))
        return refused("It is an OpenDocument spreadsheet, not a Word document.");
    if (type.startsWith("application/vnd.oasis.opendocument.presentation"))
        return refused("It is an OpenDocument presentation, not a Word document.");
    if (type.startsWith("application/vnd.oasis.opendocument."))
        return refused("It is an OpenDocument file, not a Word document.");
    if (type == "application/epub+zip")
        return refused("It is an e-book (EPUB), not a Word document.");
    return std::nullopt;
}

// An OLE2 compound file (Word 97 and later, 6 and 95, and the other office
// formats of that time; a password-protected Office Open XML document too),
// read as far as telling what it holds: the names of its top-level entries
// and the start of a stream. Anything that does not read as the format says
// gives nothing, and the document is left to the suite.
class CompoundFile {
public:
    explicit CompoundFile(QIODevice& file)
        : file_(file)
    {
        const auto header = readRecord(file, 0, 512);
        if (!header)
            return;
        header_ = *header;
        shift_ = le16(header_, 0x1E);
        miniShift_ = le16(header_, 0x20);
        if ((shift_ != 9 && shift_ != 12) || miniShift_ == 0 || miniShift_ >= shift_)
            return;
        sectorSize_ = qint64(1) << shift_;
        maxSectors_ = quint64(file.size() / sectorSize_) + 1;
        // Where the sectors of the allocation table are: 109 in the header, the rest in a chain.
        const quint64 fatSectors = le32(header_, 0x2C);
        if (fatSectors > maxSectors_)
            return;
        for (qsizetype i = 0; i < 109 && quint64(fat_.size()) < fatSectors; ++i)
            fat_.push_back(le32(header_, 0x4C + 4 * i));
        quint32 next = le32(header_, 0x44);
        for (quint64 steps = 0; quint64(fat_.size()) < fatSectors; ++steps) {
            if (!isSector(next) || steps > maxSectors_)
                return;
            const auto sector = readSector(next);
            if (!sector)
                return;
            const qsizetype perSector = sector->size() / 4 - 1;
            for (qsizetype i = 0; i < perSector && quint64(fat_.size()) < fatSectors; ++i)
                fat_.push_back(le32(*sector, 4 * i));
            next = le32(*sector, 4 * perSector);
        }
        const std::optional<QByteArray> directory = chain(le32(header_, 0x30), qint64(kMaxDirectory));
        if (!directory || directory->size() < kEntry)
            return;
        directory_ = *directory;
        topLevel_ = topLevel();
        valid_ = true;
    }

    bool valid() const { return valid_; }

    // The top-level entry of that name (compared as the format does, without regard to case).
    std::optional<qsizetype> find(QStringView name) const
    {
        for (const qsizetype id : topLevel_)
            if (nameOf(id).compare(name, Qt::CaseInsensitive) == 0)
                return id;
        return std::nullopt;
    }

    // The first bytes of a stream, up to length.
    std::optional<QByteArray> streamStart(qsizetype id, qint64 length) const
    {
        const qsizetype at = id * kEntry;
        if (!holds(directory_, at, kEntry) || quint8(directory_[at + 0x42]) != 2)
            return std::nullopt;
        const quint32 start = le32(directory_, at + 0x74);
        // Only the low half of the size counts in files of 512-byte sectors.
        const quint64 size = shift_ == 9 ? le32(directory_, at + 0x78) : le64(directory_, at + 0x78);
        length = qint64(std::min<quint64>(size, quint64(length)));
        if (size >= le32(header_, 0x38))
            return chain(start, length);
        // A small stream lives in the mini stream, in its own small sectors.
        const std::optional<QByteArray> miniFat = chain(le32(header_, 0x3C), qint64(kMaxDirectory));
        const quint64 rootSize = shift_ == 9 ? le32(directory_, 0x78) : le64(directory_, 0x78);
        const std::optional<QByteArray> mini =
            chain(le32(directory_, 0x74), qint64(std::min<quint64>(rootSize, kMaxDirectory)));
        if (!miniFat || !mini)
            return std::nullopt;
        const qint64 miniSize = qint64(1) << miniShift_;
        QByteArray out;
        quint32 sector = start;
        for (quint64 steps = 0; out.size() < length; ++steps) {
            const qint64 from = qint64(sector) * miniSize;
            if (steps > quint64(mini->size() / miniSize) || !holds(*mini, from, miniSize) ||
                !holds(*miniFat, 4 * qsizetype(sector), 4))
                return std::nullopt;
            out += mini->mid(from, miniSize);
            sector = le32(*miniFat, 4 * qsizetype(sector));
        }
        return out.left(length);
    }

private:
    static constexpr qsizetype kEntry = 128;
    static constexpr quint32 kEndOfChain = 0xFFFFFFFE;

    // The top-level entries, found through the root's tree of siblings.
    std::vector<qsizetype> topLevel() const
    {
        std::vector<qsizetype> found;
        // Whole entries only: a directory's sectors hold a whole number of them.
        const qsizetype count = directory_.size() / kEntry;
        std::vector<bool> seen(std::size_t(count), false);
        std::vector<quint32> toVisit{le32(directory_, 0x4C)};
        while (!toVisit.empty()) {
            const quint32 id = toVisit.back();
            toVisit.pop_back();
            if (id >= quint32(count) || seen[id])
                continue;
            seen[id] = true;
            found.push_back(qsizetype(id));
            toVisit.push_back(le32(directory_, qsizetype(id) * kEntry + 0x44));
            toVisit.push_back(le32(directory_, qsizetype(id) * kEntry + 0x48));
        }
        return found;
    }

    QString nameOf(qsizetype id) const
    {
        const qsizetype at = id * kEntry;
        const qsizetype bytes = std::min<qsizetype>(le16(directory_, at + 0x40), 64);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(directory_.constData() + at),
                                  std::max<qsizetype>(bytes / 2 - 1, 0));
    }
    bool isSector(quint32 sector) const { return quint64(sector) < maxSectors_; }
    std::optional<QByteArray> readSector(quint32 sector) const
    {
        return readRecord(file_, (qint64(sector) + 1) * sectorSize_, sectorSize_);
    }
    std::optional<quint32> fatEntry(quint32 sector) const
    {
        const qint64 perSector = sectorSize_ / 4;
        const qint64 index = qint64(sector) / perSector;
        if (index >= qint64(fat_.size()) || !isSector(fat_[std::size_t(index)]))
            return std::nullopt;
        const qint64 at = (qint64(fat_[std::size_t(index)]) + 1) * sectorSize_ + 4 * (qint64(sector) % perSector);
        const auto entry = readRecord(file_, at, 4);
        if (!entry)
            return std::nullopt;
        return le32(*entry, 0);
    }
    // A chain of sectors from start, read up to length bytes or its end.
    std::optional<QByteArray> chain(quint32 sector, qint64 length) const
    {
        QByteArray out;
        for (quint64 steps = 0; sector != kEndOfChain && out.size() < length; ++steps) {
            if (!isSector(sector) || steps > maxSectors_)
                return std::nullopt;
            const auto data = readSector(sector);
            if (!data)
                return std::nullopt;
            out += *data;
            const auto next = fatEntry(sector);
            if (!next)
                return std::nullopt;
            sector = *next;
        }
        return out.left(length);
    }

    QIODevice& file_;
    QByteArray header_;
    QByteArray directory_;
    std::vector<quint32> fat_; // the sectors of the allocation table
    std::vector<qsizetype> topLevel_;
    quint16 shift_ = 0;
    quint16 miniShift_ = 0;
    qint64 sectorSize_ = 512;
    quint64 maxSectors_ = 0;
    bool valid_ = false;
};

WordContent compoundContent(QIODevice& file)
{
    const CompoundFile compound(file);
    if (!compound.valid())
        return word();
    // Office Open XML behind a password: the package is stored encrypted.
    if (compound.find(u"EncryptedPackage"))
        return refused(kPasswordProtected);
    if (const auto document = compound.find(u"WordDocument")) {
        // Word 97 and later, 6 and 95 say in their file information block
        // whether the document is encrypted.
        const auto fib = compound.streamStart(*document, 12);
        if (fib && fib->size() == 12 && (le16(*fib, 0) == 0xA5EC || le16(*fib, 0) == 0xA5DC) &&
            (le16(*fib, 0x0A) & 0x0100))
            return refused(kPasswordProtected);
        return word();
    }
    if (compound.find(u"Workbook") || compound.find(u"Book"))
        return refused(kSpreadsheet);
    if (compound.find(u"PowerPoint Document"))
        return refused(kPresentation);
    return word();
}

WordContent zipContent(QIODevice& file)
{
    // The end record is within the last 64 KB (its comment) of the file; the
    // last one found counts, as in the suite's own reading.
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kEndRecord - kMaxComment);
    const QByteArray tail = readAt(file, tailStart, size - tailStart);
    qsizetype end = tail.size() - kEndRecord;
    while (end >= 0 && !at(tail, end, "PK\x05\x06"))
        --end;
    if (end < 0) {
        // The suite cannot read an archive without its directory, even with all else there.
        return refused("It is incomplete or damaged: it starts as a ZIP archive, as a Word document does, but "
                       "its end is missing. Perhaps it was not copied or downloaded completely.");
    }
    qint64 delta = 0;
    const auto entries = zipDirectory(file, tailStart + end, tail.mid(end, kEndRecord), delta);
    if (!entries)
        return word();
    const ZipEntry* contentTypes = nullptr;
    const ZipEntry* mediaType = nullptr;
    bool workbook = false, presentation = false;
    for (const ZipEntry& e : *entries) {
        if (isPart(e.name, "word/document.xml"))
            return word();
        if (isPart(e.name, "[content_types].xml"))
            contentTypes = &e;
        else if (e.name == "mimetype")
            mediaType = &e;
        workbook = workbook || isPart(e.name, "xl/workbook.xml") || isPart(e.name, "xl/workbook.bin");
        presentation = presentation || isPart(e.name, "ppt/presentation.xml");
    }
    if (mediaType) {
        if (const auto type = entryData(file, *mediaType, delta))
            if (auto package = packageOfType(type->left(200)))
                return *package;
    }
    // Another name for the main part (some writers number it) is given in
    // the package's content types; so is what another package holds.
    if (contentTypes) {
        const auto types = entryData(file, *contentTypes, delta);
        if (!types && !workbook && !presentation)
            return word();
        const QByteArray lower = types ? types->toLower() : QByteArray();
        for (const char* main : {"wordprocessingml.document.main+xml", "wordprocessingml.template.main+xml",
                                 "ms-word.document.macroenabled.main+xml",
                                 "ms-word.template.macroenabledtemplate.main+xml"})
            if (lower.contains(main))
                return word();
        workbook = workbook || lower.contains("spreadsheetml.") || lower.contains("ms-excel.");
        presentation = presentation || lower.contains("presentationml.") || lower.contains("ms-powerpoint.");
    }
    if (workbook)
        return refused(kSpreadsheet);
    if (presentation)
        return refused(kPresentation);
    return refused("It is a ZIP archive that holds no Word document.");
}

// A file's first bytes (kHeadBytes of them, or all of a shorter file), its
// last ones, and its size: what a format's header is checked against.
// Fields past the head read as nothing.
struct Sample {
    QByteArrayView head;
    QByteArrayView tail;
    qint64 size = 0;

    bool has(qsizetype n) const { return head.size() >= n; }
    quint8 u8(qsizetype i) const { return i >= 0 && i < head.size() ? quint8(head[i]) : 0; }
    quint16 le16(qsizetype i) const { return quint16(u8(i) | u8(i + 1) << 8); }
    quint32 le32(qsizetype i) const { return quint32(le16(i)) | quint32(le16(i + 2)) << 16; }
    quint16 be16(qsizetype i) const { return quint16(u8(i) << 8 | u8(i + 1)); }
    quint32 be32(qsizetype i) const { return quint32(be16(i)) << 16 | be16(i + 2); }
    bool at(qsizetype pos, std::string_view signature) const
    {
        return pos >= 0 && pos + qsizetype(signature.size()) <= head.size() &&
               std::string_view(head.data() + pos, signature.size()) == signature;
    }
};

bool isDigit(quint8 c)
{
    return c >= '0' && c <= '9';
}

// "%PDF-1.7", then what only a PDF file holds: the comment of high bytes
// that marks it binary on its second line, an object ("1 0 obj") in its
// head, or the end-of-file mark in its tail. A text about PDF files may
// begin with the same letters.
bool isPdf(const Sample& s)
{
    if (!s.at(0, "%PDF-") || !isDigit(s.u8(5)) || s.u8(6) != '.' || !isDigit(s.u8(7)))
        return false;
    qsizetype line = s.head.indexOf('\n');
    if (const qsizetype cr = s.head.indexOf('\r'); cr >= 0 && (line < 0 || cr < line))
        line = cr;
    if (line >= 0) {
        qsizetype at = line;
        while (at < s.head.size() && (s.head[at] == '\r' || s.head[at] == '\n'))
            ++at;
        if (s.u8(at) == '%' && s.has(at + 5) && s.u8(at + 1) >= 0x80 && s.u8(at + 2) >= 0x80 &&
            s.u8(at + 3) >= 0x80 && s.u8(at + 4) >= 0x80)
            return true;
    }
    static const QRegularExpression object(QStringLiteral(R"((?:^|[\r\n])\s*\d+\s+\d+\s+obj\b)"));
    return object.match(QString::fromLatin1(s.head)).hasMatch() || s.tail.indexOf("%%EOF") >= 0;
}

// A pointer to the document area inside the file, and small numbers for
// the product and the file type.
bool isWordPerfect(const Sample& s)
{
    return s.at(0, "\xFFWPC") && s.has(10) && s.le32(4) >= 16 && s.le32(4) <= quint64(s.size) && s.u8(8) < 0x20 &&
           s.u8(9) < 0x40;
}

bool isCompoundFile(const Sample& s)
{
    return s.at(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

// A first entry's local header with a known method and a name, or the end
// record of an empty archive, which is then the whole file.
bool isZip(const Sample& s)
{
    if (s.at(0, "PK\x03\x04")) {
        const quint16 method = s.le16(8), nameLength = s.le16(26);
        const bool known = (method <= 14 && method != 7 && method != 11 && method != 13) || method == 18 ||
                           method == 19 || (method >= 93 && method <= 99);
        return s.has(30) && known && nameLength > 0 && 30 + qint64(nameLength) <= s.size;
    }
    return s.at(0, "PK\x05\x06") && s.has(22) && s.le32(12) == 0 && s.le32(16) == 0 &&
           22 + qint64(s.le16(20)) == s.size;
}

// The signature, then the header chunk of 13 bytes.
bool isPng(const Sample& s)
{
    return s.at(0, "\x89PNG\r\n\x1A\n") && s.be32(8) == 13 && s.at(12, "IHDR");
}

// The start of the image, then a segment (a frame, tables, application
// data or a comment) that ends inside the file, where the next one starts.
bool isJpeg(const Sample& s)
{
    if (!s.at(0, "\xFF\xD8\xFF") || !s.has(6))
        return false;
    const quint8 marker = s.u8(3);
    const bool segment = (marker >= 0xC0 && marker <= 0xCF) || marker == 0xDB || marker == 0xDD ||
                         (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    const qint64 next = 4 + qint64(s.be16(4));
    return segment && s.be16(4) >= 2 && next <= s.size && (next >= s.head.size() || s.u8(next) == 0xFF);
}

// The screen's size (a text's letters would make it 8192 or more), then,
// after the colour table the header announces, a block: an extension, an
// image or the end.
bool isGif(const Sample& s)
{
    if ((!s.at(0, "GIF87a") && !s.at(0, "GIF89a")) || !s.has(13))
        return false;
    const quint8 packed = s.u8(10);
    const qsizetype colours = packed & 0x80 ? 3 * (qsizetype(2) << (packed & 7)) : 0;
    const quint8 block = s.u8(13 + colours);
    return s.le16(6) > 0 && s.le16(6) < 0x2000 && s.le16(8) > 0 && s.le16(8) < 0x2000 &&
           (13 + colours >= s.head.size() || block == '!' || block == ',' || block == ';');
}

// Reserved fields of zero, and an information header of a known size.
bool isBmp(const Sample& s)
{
    const quint32 header = s.le32(14);
    return s.at(0, "BM") && s.has(18) && s.le32(6) == 0 &&
           (header == 12 || header == 16 || header == 40 || header == 52 || header == 56 || header == 64 ||
            header == 108 || header == 124) &&
           s.le32(10) >= 14 + header && s.le32(10) <= quint64(s.size);
}

// The first directory inside the file.
bool isTiff(const Sample& s)
{
    const quint32 directory = s.at(0, std::string_view("II*\0", 4))   ? s.le32(4)
                              : s.at(0, std::string_view("MM\0*", 4)) ? s.be32(4)
                                                                       : 0;
    return s.has(8) && directory >= 8 && directory < quint64(s.size);
}

bool isWebP(const Sample& s)
{
    return s.at(0, "RIFF") && s.at(8, "WEBPVP8");
}

// At least one image, whose first entry has its reserved byte zero, one
// plane (or none given) and a known colour depth.
bool isIcon(const Sample& s)
{
    const quint16 bits = s.le16(12);
    const bool depth = bits == 0 || bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    return s.at(0, std::string_view("\0\0\x01\0", 4)) && s.has(14) && s.le16(4) > 0 && s.u8(9) == 0 &&
           s.le16(10) <= 1 && depth;
}

// The whole identification: 32 or 64 bits, either byte order, version 1.
bool isElf(const Sample& s)
{
    return s.at(0, "\x7F" "ELF") && (s.u8(4) == 1 || s.u8(4) == 2) && (s.u8(5) == 1 || s.u8(5) == 2) && s.u8(6) == 1;
}

// A DOS header pointing at a Windows header ("PE"), or at least a DOS
// header that reads as one: fewer than 512 bytes in the last page, a page
// or more, and a header of at least two paragraphs inside the file.
bool isWindowsProgram(const Sample& s)
{
    if (!s.at(0, "MZ") || !s.has(0x1C))
        return false;
    const quint32 windows = s.le32(0x3C);
    if (s.has(0x40) && windows >= 0x40 && s.at(qsizetype(windows), std::string_view("PE\0\0", 4)))
        return true;
    return s.le16(2) < 512 && s.le16(4) >= 1 && s.le16(8) >= 2 && qint64(s.le16(8)) * 16 <= s.size;
}

// Deflate, and no reserved flag.
bool isGzip(const Sample& s)
{
    return s.at(0, "\x1F\x8B") && s.has(10) && s.u8(2) == 8 && (s.u8(3) & 0xE0) == 0;
}

// A block size, then the mark of a block or of the stream's end.
bool isBzip2(const Sample& s)
{
    return s.at(0, "BZh") && s.u8(3) >= '1' && s.u8(3) <= '9' &&
           (s.at(4, "1AY&SY") || s.at(4, "\x17\x72\x45\x38\x50\x90"));
}

// The stream's flags, and their checksum.
bool isXz(const Sample& s)
{
    if (!s.at(0, std::string_view("\xFD" "7zXZ\0", 6)) || !s.has(12) || s.u8(6) != 0 || (s.u8(7) & 0xF0) != 0)
        return false;
    return crc32(0, reinterpret_cast<const Bytef*>(s.head.data() + 6), 2) == s.le32(8);
}

// The frame header's reserved bit clear.
bool isZstandard(const Sample& s)
{
    return s.at(0, "\x28\xB5\x2F\xFD") && s.has(5) && (s.u8(4) & 0x08) == 0;
}

bool is7Zip(const Sample& s)
{
    return s.at(0, "7z\xBC\xAF\x27\x1C") && s.has(8) && s.u8(6) == 0;
}

bool isRar(const Sample& s)
{
    return s.at(0, std::string_view("Rar!\x1A\x07\x00", 7)) || s.at(0, std::string_view("Rar!\x1A\x07\x01\x00", 8));
}

// Formats that say plainly that a file holds no text, as the operator
// knows them, each with the evidence its header gives.
struct BinaryFormat {
    bool (*holds)(const Sample&);
    const char* name;
};
constexpr BinaryFormat kBinaryFormats[] = {
    {isPdf, "a PDF document"},
    {isWordPerfect, "a WordPerfect document"},
    {isCompoundFile, "an Office file of the older kind (a .doc, .xls or .ppt file, for example)"},
    {isZip, "a ZIP archive (a .docx, .odt or .zip file, for example)"},
    {isPng, "a PNG picture"},
    {isJpeg, "a JPEG picture"},
    {isGif, "a GIF picture"},
    {isBmp, "a BMP picture"},
    {isTiff, "a TIFF picture"},
    {isWebP, "a WebP picture"},
    {isIcon, "an icon (ICO)"},
    {isElf, "a program or library (ELF)"},
    {isWindowsProgram, "a Windows program or library (EXE, DLL)"},
    {isGzip, "a gzip-compressed file"},
    {isBzip2, "a bzip2-compressed file"},
    {isXz, "an xz-compressed file"},
    {isZstandard, "a Zstandard-compressed file"},
    {is7Zip, "a 7-Zip archive"},
    {isRar, "a RAR archive"},
};

const char* binaryFormatOf(const Sample& sample)
{
    for (const BinaryFormat& f : kBinaryFormats)
        if (f.holds(sample))
            return f.name;
    return nullptr;
}

// A UTF-16 character no text holds: those controls, and the C1 controls.
constexpr bool isBinaryUnit(char16_t u)
{
    return rtf::isBinaryControl(u) || (u >= 0x80 && u < 0xA0);
}

// No text: more than one byte (or UTF-16 character) in this many of them is one no text holds.
constexpr qint64 kBinaryShare = 50;
// The tail a PDF's end-of-file mark is looked for in.
constexpr qsizetype kTailBytes = 1024;

// Whether all eight bytes are printable ASCII.
bool isPrintableAscii(quint64 bytes)
{
    constexpr quint64 kOnes = 0x0101010101010101, kHighBits = 0x8080808080808080;
    const quint64 belowSpace = (bytes - kOnes * 0x20) & ~bytes & kHighBits;
    const quint64 notDel = bytes ^ (kOnes * 0x7F);
    const quint64 del = (notDel - kOnes) & ~notDel & kHighBits;
    return ((bytes & kHighBits) | belowSpace | del) == 0;
}

// Feeds the whole file to feed, piece by piece, until feed has seen enough
// (false); false when the file cannot be read.
template <typename Feed>
bool forEachPiece(QIODevice& file, Feed&& feed)
{
    if (!file.seek(0))
        return false;
    constexpr qint64 kPiece = 1 << 16;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), kPiece);
        if (n < 0)
            return false;
        if (n == 0 || !feed(QByteArrayView(piece.constData(), n)))
            return true;
    }
}

// The start of the text, as characters, without a byte order mark or blanks.
// UTF-16 reads as the load tells it, with its mark or without.
QString leadingText(const QByteArray& head)
{
    QString text;
    const auto utf16 = [&head](int high) {
        const qsizetype from = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") ? 2 : 0;
        QString units((head.size() - from) / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < units.size(); ++i)
            units[i] = QChar(char16_t(quint8(head[from + 2 * i + high]) << 8 | quint8(head[from + 2 * i + 1 - high])));
        return units;
    };
    switch (rtf::encodingOf(head)) {
    case rtf::TextEncoding::Utf16LE:
        text = utf16(1);
        break;
    case rtf::TextEncoding::Utf16BE:
        text = utf16(0);
        break;
    case rtf::TextEncoding::Bytes:
        text = QString::fromLatin1(head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head);
        break;
    }
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}

// A web page in one file (MHTML): mail headers, MIME-Version among them,
// before the first empty line. Word writes that header first; a browser may
// write others before it.
bool isWebArchive(const QString& text)
{
    static const QRegularExpression header(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9-]*:)"));
    bool mime = false;
    qsizetype lines = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView bare = line.endsWith(u'\r') ? line.chopped(1) : line;
        if (bare.isEmpty())
            return mime && lines > 0;
        if (++lines > 50)
            return false;
        if (bare.startsWith(u' ') || bare.startsWith(u'\t'))
            continue;
        if (!header.match(bare).hasMatch())
            return false;
        mime = mime || bare.startsWith(u"MIME-Version:", Qt::CaseInsensitive);
    }
    return mime;
}

// The text after the comments and blanks at its start; all of it when a
// comment there does not end.
QStringView afterComments(QStringView text)
{
    for (;;) {
        qsizetype i = 0;
        while (i < text.size() && text[i].isSpace())
            ++i;
        text = text.sliced(i);
        if (!text.startsWith(u"<!--"))
            return text;
        const qsizetype end = text.indexOf(u"-->", 4);
        if (end < 0)
            return text;
        text = text.sliced(end + 3);
    }
}

// Markup the suite reads: an XML declaration, a doctype, the root of Word's
// own XML, or a web page's root followed by markup (its head or body, a
// comment, the first element of its text), each after comments as a browser
// saves them. A script may begin with a cue in angle brackets ("<MUSIC UP>",
// "<HTML DEMO ON SCREEN>"), which is text.
bool isMarkup(const QString& whole)
{
    static const QRegularExpression start(
        QStringLiteral(R"(^<(\?xml\s|!doctype\s|w:wordDocument[\s>]|pkg:package[\s>]))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression root(QStringLiteral(R"(^<html(\s+[\w:.-]+\s*=\s*("[^"]*"|'[^']*'|[^\s"'>]+))*\s*>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression element(
        QStringLiteral(R"(^<(head|body|meta|title|link|style|script|base|frameset|noscript|)"
                       R"(p|h[1-6]|div|table|ul|ol|pre|blockquote|center|font|span|br|hr)[\s/>])"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringView text = afterComments(whole);
    if (start.match(text).hasMatch())
        return true;
    const auto page = root.match(text);
    return page.hasMatch() && element.match(afterComments(text.sliced(page.capturedEnd()))).hasMatch();
}

WordContent wordContentFromVerdict(QIODevice& file)
{
    TextVerdict verdict(file.size());
    forEachPiece(file, [&](QByteArrayView bytes) { return verdict.feed(bytes); });
    return verdict.asWordContent();
}

} // namespace

std::optional<WordContent> wordFormOf(QIODevice& file)
{
    const QByteArray head = readAt(file, 0, kHeadBytes);
    if (head.isEmpty())
        return refused("The file is empty.");
    // Word 97 and later, and Word 6 and 95: an OLE2 compound file.
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return compoundContent(file);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return zipContent(file);
    if (rtf::isRtf(head))
        return WordContent{Kind::RichText, {}};
    // Word before the compound file: for Windows 1 and 2, for DOS (and
    // Write), for the Macintosh 1 to 5.
    for (std::string_view old : {"\x9B\xA5", "\xDB\xA5", "\x31\xBE\x00\x00", "\x32\xBE\x00\x00", "\xFE\x32\x00",
                                 "\xFE\x34\x00", "\xFE\x37\x00"})
        if (at(head, 0, old))
            return word();
    const QString text = leadingText(head);
    if (isMarkup(text)) {
        // HTML, as Word saves a web page; any other markup (Word's own XML) is the suite's to judge.
        if (text.contains(u"<html", Qt::CaseInsensitive) || text.contains(u"<!doctype html", Qt::CaseInsensitive))
            return WordContent{Kind::WebPage, {}};
        // OpenDocument as one XML file names its type in its root.
        static const QRegularExpression flatType(QStringLiteral(R"(office:mimetype\s*=\s*["']([^"']+)["'])"));
        if (const auto m = flatType.match(text); m.hasMatch())
            if (auto package = packageOfType(m.captured(1).toLatin1()))
                return *package;
        if (text.contains(u"schemas.microsoft.com/office/2006/xmlPackage"))
            return WordContent{Kind::FlatXml, {}};
        // Word 2003 XML, or markup the suite may know.
        return word();
    }
    if (isWebArchive(text))
        return WordContent{Kind::WebArchive, {}};
    return std::nullopt;
}

WordContent wordContentOf(QIODevice& file)
{
    if (auto form = wordFormOf(file))
        return *form;
    return wordContentFromVerdict(file);
}

WordContent wordContentOf(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return word();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Kind::Refused, QStringLiteral("It cannot be read: %1.").arg(file.errorString())};
    return wordContentOf(file);
}

TextVerdict::TextVerdict(qint64 size)
    : size_(size)
{
}

TextVerdict::Form TextVerdict::formOf(const QByteArray& head)
{
    // As the load decodes the same bytes.
    switch (rtf::encodingOf(head)) {
    case rtf::TextEncoding::Utf16LE:
        return Form::Utf16LE;
    case rtf::TextEncoding::Utf16BE:
        return Form::Utf16BE;
    case rtf::TextEncoding::Bytes:
        break;
    }
    return Form::Bytes;
}

void TextVerdict::byte(quint8 b)
{
    if (b != 0) {
        binary_ += offset_ - end_ + rtf::isBinaryControl(b); // the NULs before it, and itself
        end_ = offset_ + 1;
    }
    if ((offset_ & 1) == 0) {
        lowByte_ = b;
    } else if (const auto littleEnd = char16_t(lowByte_ | b << 8); littleEnd != 0) {
        const qint64 zeros = offset_ / 2 - unitsEnd_;
        binaryUnits_[0] += zeros + isBinaryUnit(littleEnd);
        binaryUnits_[1] += zeros + isBinaryUnit(char16_t(lowByte_ << 8 | b));
        unitsEnd_ = offset_ / 2 + 1;
    }
    ++offset_;
}

void TextVerdict::judgeHead()
{
    headJudged_ = true;
    rtf_ = rtf::isRtf(head_);
    form_ = formOf(head_);
    if (!rtf_)
        headFormat_ = binaryFormatOf(Sample{head_, {}, size_});
}

bool TextVerdict::feed(QByteArrayView bytes)
{
    if (head_.size() < kHeadBytes)
        head_.append(bytes.first(std::min<qsizetype>(kHeadBytes - head_.size(), bytes.size())));
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        // The bulk of a text: nothing in it to count.
        if ((offset_ & 1) == 0 && i + 8 <= size) {
            quint64 eight;
            std::memcpy(&eight, bytes.data() + i, 8);
            if (isPrintableAscii(eight)) {
                const qint64 zeros = offset_ / 2 - unitsEnd_;
                binary_ += offset_ - end_;
                binaryUnits_[0] += zeros;
                binaryUnits_[1] += zeros;
                offset_ += 8;
                end_ = offset_;
                unitsEnd_ = offset_ / 2;
                i += 8;
                continue;
            }
        }
        byte(quint8(bytes[i++]));
    }
    // Up to twice the tail is kept, so that small pieces cost little.
    if (size >= kTailBytes) {
        tail_ = bytes.last(kTailBytes).toByteArray();
    } else {
        tail_.append(bytes);
        if (tail_.size() > 2 * kTailBytes)
            tail_ = tail_.right(kTailBytes);
    }
    if (!headJudged_ && head_.size() >= std::min<qint64>(kHeadBytes, size_))
        judgeHead();
    if (!headJudged_ || rtf_)
        return true;
    // Known before the end: a format, or more of what no text holds than
    // the whole file could make up for. A big file of either is not read on.
    const qint64 counted = form_ == Form::Bytes ? binary_ : binaryUnits_[form_ == Form::Utf16LE ? 0 : 1];
    const qint64 most = form_ == Form::Bytes ? size_ : size_ / 2;
    return !headFormat_ && counted * kBinaryShare <= most;
}

const char* TextVerdict::format() const
{
    if (headJudged_ ? rtf_ : rtf::isRtf(head_))
        return nullptr;
    if (headFormat_)
        return headFormat_;
    return binaryFormatOf(Sample{head_, QByteArrayView(tail_).last(std::min(tail_.size(), kTailBytes)), offset_});
}

bool TextVerdict::isText() const
{
    if ((headJudged_ ? rtf_ : rtf::isRtf(head_)))
        return true;
    if (format())
        return false;
    switch (headJudged_ ? form_ : formOf(head_)) {
    case Form::Bytes:
        return binary_ * kBinaryShare <= end_;
    case Form::Utf16LE:
        return binaryUnits_[0] * kBinaryShare <= unitsEnd_;
    case Form::Utf16BE:
        return binaryUnits_[1] * kBinaryShare <= unitsEnd_;
    }
    return true;
}

QString TextVerdict::notTextReason() const
{
    if (isText())
        return {};
    if (const char* name = format())
        return QStringLiteral("It is %1, not text.").arg(QString::fromUtf8(name));
    return QStringLiteral("It holds binary data, not text.");
}

WordContent TextVerdict::asWordContent() const
{
    if (isText())
        return {Kind::PlainText, {}};
    if (const char* name = format())
        return {Kind::Refused, QStringLiteral("It is %1, not a Word document.").arg(QString::fromUtf8(name))};
    return refused("It is not a Word document: its content is in none of Word's formats.");
}

QString notTextReason(QIODevice& file)
{
    TextVerdict verdict(file.size());
    forEachPiece(file, [&](QByteArrayView bytes) { return verdict.feed(bytes); });
    return verdict.notTextReason();
}

} // namespace platform
