#include "platform/system/word_content.h"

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

// Characters only binary data holds: controls other than the usual spacing
// and the old end-of-file mark.
bool isBinaryCharacter(char32_t c)
{
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A;
    return c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// Bytes Windows-1252 leaves undefined, or gives to controls only binary data holds.
bool isBinaryIn1252(quint8 b)
{
    return (b < 0x80 && isBinaryCharacter(b)) || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// Formats whose first bytes say plainly that a file holds no text, as the
// operator knows them. A text may begin with the same letters by chance, so
// the start must also hold a byte no text holds (a NUL or another control);
// a PDF file may be all ASCII and counts by its signature alone.
struct BinaryFormat {
    std::string_view signature;
    const char* name;
    bool alone = false;
    // A second mark further in (WebP within RIFF), checked when not empty.
    qsizetype alsoAt = 0;
    std::string_view also = {};
};
constexpr BinaryFormat kBinaryFormats[] = {
    {"%PDF-", "a PDF document", true},
    {"\xFFWPC", "a WordPerfect document"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "an Office file of the older kind (a .doc, .xls or .ppt file, for example)"},
    {"PK\x03\x04", "a ZIP archive (a .docx, .odt or .zip file, for example)"},
    {"PK\x05\x06", "a ZIP archive (a .docx, .odt or .zip file, for example)"},
    {"\x89PNG\r\n\x1A\n", "a PNG picture"},
    {"\xFF\xD8\xFF", "a JPEG picture"},
    {"GIF87a", "a GIF picture"},
    {"GIF89a", "a GIF picture"},
    {"BM", "a BMP picture", false, 6, std::string_view("\0\0\0\0", 4)},
    {std::string_view("II*\0", 4), "a TIFF picture"},
    {std::string_view("MM\0*", 4), "a TIFF picture"},
    {"RIFF", "a WebP picture", false, 8, "WEBP"},
    {std::string_view("\0\0\x01\0", 4), "an icon (ICO)"},
    {"\x7F" "ELF", "a program or library (ELF)"},
    {"MZ", "a Windows program or library (EXE, DLL)"},
    {"\x1F\x8B", "a gzip-compressed file"},
    {"BZh", "a bzip2-compressed file"},
    {std::string_view("\xFD" "7zXZ\0", 6), "an xz-compressed file"},
    {"\x28\xB5\x2F\xFD", "a Zstandard-compressed file"},
    {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
    {"Rar!\x1A\x07", "a RAR archive"},
};

// A byte of binary data, which confirms a signature.
bool holdsBinaryByte(const QByteArray& head)
{
    return std::any_of(head.begin(), head.end(), [](char c) { return quint8(c) < 0x80 && isBinaryCharacter(quint8(c)); });
}

// What the start of a file says it is, when it plainly says so; nothing else.
const char* binaryFormatOf(const QByteArray& head)
{
    for (const BinaryFormat& f : kBinaryFormats)
        if (at(head, 0, f.signature) && (f.also.empty() || at(head, f.alsoAt, f.also)) &&
            (f.alone || holdsBinaryByte(head)))
            return f.name;
    return nullptr;
}

// Whether all eight bytes are printable ASCII, text alike in every encoding
// checked here but UTF-16.
bool isPrintableAscii(quint64 bytes)
{
    constexpr quint64 kOnes = 0x0101010101010101, kHighBits = 0x8080808080808080;
    const quint64 belowSpace = (bytes - kOnes * 0x20) & ~bytes & kHighBits;
    const quint64 notDel = bytes ^ (kOnes * 0x7F);
    const quint64 del = (notDel - kOnes) & ~notDel & kHighBits;
    return ((bytes & kHighBits) | belowSpace | del) == 0;
}

// Whether bytes, fed piece by piece, are valid UTF-8 (shortest forms, no
// surrogates) or UTF-16 of the given byte order, and whether their
// characters are those of text; for UTF-8, whether they are text in
// Windows-1252 as well.
class TextCheck {
public:
    enum class Form { Utf8, Utf16LE, Utf16BE };
    explicit TextCheck(Form form)
        : form_(form)
        , text1252_(form == Form::Utf8)
    {
    }

    void feed(QByteArrayView bytes)
    {
        const qsizetype size = bytes.size();
        for (qsizetype i = 0; i < size && (valid_ || text1252_);) {
            // The bulk of a text: nothing to look at closer.
            if (form_ == Form::Utf8 && (needed_ == 0 || !valid_) && i + 8 <= size) {
                quint64 eight;
                std::memcpy(&eight, bytes.data() + i, 8);
                if (isPrintableAscii(eight)) {
                    i += 8;
                    continue;
                }
            }
            const auto b = quint8(bytes[i++]);
            if (form_ == Form::Utf8) {
                text1252_ = text1252_ && !isBinaryIn1252(b);
                if (valid_)
                    utf8(b);
            } else if (pendingByte_ < 0) {
                pendingByte_ = b;
            } else {
                utf16(form_ == Form::Utf16LE ? char16_t(pendingByte_ | b << 8) : char16_t(pendingByte_ << 8 | b));
                pendingByte_ = -1;
            }
        }
    }
    // Valid to its end: no character cut short.
    bool isValid() const { return valid_ && needed_ == 0 && pendingByte_ < 0 && highSurrogate_ == 0; }
    bool isText() const { return isValid() && clean_; }
    bool mayBeText() const { return valid_ && clean_; }
    bool isText1252() const { return text1252_; }

private:
    void character(char32_t c) { clean_ = clean_ && !isBinaryCharacter(c); }
    void utf8(quint8 b)
    {
        if (needed_ == 0) {
            if (b < 0x80)
                return character(b);
            if (b >= 0xC2 && b <= 0xDF)
                needed_ = 1, code_ = b & 0x1F, least_ = 0x80;
            else if ((b & 0xF0) == 0xE0)
                needed_ = 2, code_ = b & 0x0F, least_ = 0x800;
            else if (b >= 0xF0 && b <= 0xF4)
                needed_ = 3, code_ = b & 0x07, least_ = 0x10000;
            else
                valid_ = false;
            return;
        }
        if ((b & 0xC0) != 0x80) {
            valid_ = false;
            return;
        }
        code_ = code_ << 6 | (b & 0x3F);
        if (--needed_ == 0) {
            valid_ = code_ >= least_ && code_ <= 0x10FFFF && (code_ < 0xD800 || code_ > 0xDFFF);
            character(code_);
        }
    }
    void utf16(char16_t unit)
    {
        if (highSurrogate_ != 0) {
            valid_ = QChar::isLowSurrogate(unit);
            highSurrogate_ = 0;
        } else if (QChar::isHighSurrogate(unit)) {
            highSurrogate_ = unit;
        } else {
            valid_ = !QChar::isLowSurrogate(unit);
            character(unit);
        }
    }

    Form form_;
    bool valid_ = true;
    bool clean_ = true;
    bool text1252_;
    int needed_ = 0; // continuation bytes still to come
    char32_t code_ = 0;
    char32_t least_ = 0;
    int pendingByte_ = -1;
    char16_t highSurrogate_ = 0;
};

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

// Text as a plain-text load reads it: UTF-16 after its byte order mark,
// UTF-8 after its own, else UTF-8 when it is valid UTF-8 and Windows-1252
// when not. Every byte is read: text at the start of a file says nothing of
// the rest, and binary data read as text is garbage.
bool isPlainText(QIODevice& file)
{
    if (!file.seek(0))
        return false;
    const QByteArray mark = file.peek(3);
    TextCheck check(mark.startsWith("\xFF\xFE")   ? TextCheck::Form::Utf16LE
                    : mark.startsWith("\xFE\xFF") ? TextCheck::Form::Utf16BE
                                                  : TextCheck::Form::Utf8);
    // Only unmarked text may be Windows-1252.
    const bool may1252 = !mark.startsWith("\xEF\xBB\xBF");
    bool stillText = true;
    if (!forEachPiece(file, [&](QByteArrayView bytes) {
            check.feed(bytes);
            stillText = (may1252 && check.isText1252()) || check.mayBeText();
            return stillText;
        }))
        return false;
    if (!stillText)
        return false;
    return check.isValid() ? check.isText() : may1252 && check.isText1252();
}

// Whether the file holds a NUL byte; for UTF-16 (units counted from the
// file's start), a NUL character.
bool holdsNul(QIODevice& file, bool utf16)
{
    bool found = false;
    qint64 offset = 0;
    bool zeroBefore = false;
    forEachPiece(file, [&](QByteArrayView bytes) {
        if (!utf16) {
            found = std::memchr(bytes.data(), 0, std::size_t(bytes.size())) != nullptr;
            return !found;
        }
        for (const char b : bytes) {
            found = offset++ % 2 == 1 && zeroBefore && b == 0;
            if (found)
                return false;
            zeroBefore = b == 0;
        }
        return true;
    });
    return found;
}

// Whether the whole file reads as text in UTF-16 of that byte order.
bool isUtf16Text(QIODevice& file, TextCheck::Form form)
{
    TextCheck check(form);
    return forEachPiece(file, [&](QByteArrayView bytes) {
               check.feed(bytes);
               return check.mayBeText();
           }) &&
           check.isText();
}

// The start of the text, as characters, without a byte order mark or blanks.
QString leadingText(const QByteArray& head)
{
    QString text;
    if (head.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(head.constData() + 2), (head.size() - 2) / 2);
    else if (head.startsWith("\xFE\xFF")) {
        QByteArray swapped = head.mid(2);
        for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(swapped.constData()), swapped.size() / 2);
    } else {
        text = QString::fromLatin1(head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head);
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

// Markup the suite reads: an XML declaration, a doctype, or the root of a
// web page or of Word's own XML. A script may begin with a cue in angle
// brackets ("<MUSIC UP>"), which is text.
bool isMarkup(const QString& text)
{
    static const QRegularExpression start(
        QStringLiteral(R"(^<(\?xml\s|!doctype\s|html[\s>]|w:wordDocument[\s>]|pkg:package[\s>]))"),
        QRegularExpression::CaseInsensitiveOption);
    return start.match(text).hasMatch();
}

} // namespace

WordContent wordContentOf(QIODevice& file)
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
        return {Kind::RichText, {}};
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
            return {Kind::WebPage, {}};
        // OpenDocument as one XML file names its type in its root.
        static const QRegularExpression flatType(QStringLiteral(R"(office:mimetype\s*=\s*["']([^"']+)["'])"));
        if (const auto m = flatType.match(text); m.hasMatch())
            if (auto package = packageOfType(m.captured(1).toLatin1()))
                return *package;
        if (text.contains(u"schemas.microsoft.com/office/2006/xmlPackage"))
            return {Kind::FlatXml, {}};
        // Word 2003 XML, or markup the suite may know.
        return word();
    }
    if (isWebArchive(text))
        return {Kind::WebArchive, {}};
    if (const char* format = binaryFormatOf(head))
        return {Kind::Refused, QStringLiteral("It is %1, not a Word document.").arg(QString::fromUtf8(format))};
    if (isPlainText(file))
        return {Kind::PlainText, {}};
    return refused("It is not a Word document: its content is in none of Word's formats.");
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

QString notTextReason(QIODevice& file)
{
    const QByteArray head = readAt(file, 0, kHeadBytes);
    if (rtf::isRtf(head))
        return {};
    if (const char* format = binaryFormatOf(head))
        return QStringLiteral("It is %1, not text.").arg(QString::fromUtf8(format));
    // NUL bytes are binary data unless the file is UTF-16: after its mark, as
    // the load reads it, without a NUL character; without a mark, when it
    // reads as text in one byte order or the other.
    const bool marked = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    if (!holdsNul(file, false) || (marked && !holdsNul(file, true)) ||
        (!marked && (isUtf16Text(file, TextCheck::Form::Utf16LE) || isUtf16Text(file, TextCheck::Form::Utf16BE))))
        return {};
    return QStringLiteral("It holds binary data, not text.");
}

QString notTextReason(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return notTextReason(file);
}

} // namespace platform
