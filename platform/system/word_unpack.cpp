#include "platform/system/word_unpack.h"

#include "platform/rtf/plaintext.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace platform {

namespace {

using Kind = WordContent::Kind;

constexpr qint64 kMegabyte = qint64(1) << 20;
// Decoded or escaped text goes out in pieces of about this size.
constexpr qsizetype kPiece = qsizetype(1) << 16;

QString notWord()
{
    return QStringLiteral("Its XML does not read as a Word document.");
}
QString noPage()
{
    return QStringLiteral("It holds no web page.");
}

// The source as the unpackers read it. Whoever waits is asked every megabyte
// whether to stop (one token of the XML reader may span hundreds of them),
// and a stop, like a failed read, ends the input.
class WatchedInput : public QIODevice {
public:
    WatchedInput(QIODevice& source, const std::function<bool()>& stopped)
        : source_(source)
        , stopped_(stopped)
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + (ended() ? 0 : source_.bytesAvailable());
    }

    // Asks at once, for work that reads nothing for a while.
    bool stopNow()
    {
        wasStopped_ = wasStopped_ || (stopped_ && stopped_());
        return wasStopped_;
    }
    bool wasStopped() const { return wasStopped_; }
    // Why the source could not be read, when it could not.
    const QString& readError() const { return readError_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (ended())
            return -1;
        if (sinceAsked_ >= kMegabyte) {
            sinceAsked_ = 0;
            if (stopNow())
                return -1;
        }
        const qint64 n = source_.read(data, std::min(maxSize, kMegabyte - sinceAsked_));
        if (n < 0) {
            readError_ = source_.errorString().isEmpty() ? QStringLiteral("a read failed") : source_.errorString();
            return -1;
        }
        sinceAsked_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool ended() const { return wasStopped_ || !readError_.isEmpty(); }

    QIODevice& source_;
    const std::function<bool()>& stopped_;
    qint64 sinceAsked_ = kMegabyte; // asked before the first read
    bool wasStopped_ = false;
    QString readError_;
};

// Base64 decoded as it comes, in pieces of any size: blanks and what is no
// base64 are passed over, padding ends a group.
class Base64Decoder {
public:
    template <typename Char>
    void feed(const Char* data, qsizetype size, QByteArray& out)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = char16_t(data[i]);
            const int v = c >= u'A' && c <= u'Z'   ? c - u'A'
                          : c >= u'a' && c <= u'z' ? c - u'a' + 26
                          : c >= u'0' && c <= u'9' ? c - u'0' + 52
                          : c == u'+'              ? 62
                          : c == u'/'              ? 63
                                                   : -1;
            if (c == u'=') {
                bits_ = 0;
                count_ = 0;
            }
            if (v < 0)
                continue;
            bits_ = bits_ << 6 | quint32(v);
            count_ += 6;
            if (count_ >= 8) {
                count_ -= 8;
                out += char(bits_ >> count_);
                bits_ &= (1u << count_) - 1;
            }
        }
    }

private:
    quint32 bits_ = 0;
    int count_ = 0;
};

// A short write stores what fits; only the next one says why no more does.
bool writeAll(QIODevice& out, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 n = out.write(bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes = bytes.sliced(n);
    }
    return true;
}

QByteArray le16(quint16 v)
{
    const char bytes[] = {char(v & 0xFF), char(v >> 8)};
    return QByteArray(bytes, 2);
}
QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

// A ZIP archive of files stored as they are, written as their bytes come:
// each local header is completed (checksum, sizes) once its file is. What
// the suite reads a package from needs nothing more. Its limits are those
// of an archive without ZIP64 records, and what passes them is refused.
class StoredZip {
public:
    explicit StoredZip(QIODevice& out)
        : out_(out)
        , base_(out.pos())
    {
    }

    QString begin(const QByteArray& name)
    {
        if (name.size() > 0xFFFF)
            return QStringLiteral("It names a part longer than a Word package can hold (65,535 bytes).");
        if (files_.size() >= 0xFFFF)
            return QStringLiteral("It holds more parts than a Word package can hold (65,535).");
        const qint64 offset = out_.pos() - base_;
        if (offset > 0xFFFFFFFF)
            return tooLarge();
        files_.push_back({name, 0, 0, quint32(offset)});
        crc_ = crc32(0, nullptr, 0);
        size_ = 0;
        return put("PK\x03\x04" + common(files_.back()) + name);
    }
    QString write(QByteArrayView data)
    {
        size_ += data.size();
        if (size_ > 0xFFFFFFFF)
            return tooLarge();
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
        return put(data);
    }
    QString end()
    {
        File& f = files_.back();
        f.crc = quint32(crc_);
        f.size = quint32(size_);
        const qint64 after = out_.pos();
        if (!out_.seek(base_ + f.offset + 14))
            return writeFailed();
        if (QString why = put(le32(f.crc) + le32(f.size) + le32(f.size)); !why.isEmpty())
            return why;
        return out_.seek(after) ? QString() : writeFailed();
    }
    QString finish()
    {
        constexpr quint16 kMadeBy = 20;
        const qint64 directoryAt = out_.pos() - base_;
        if (directoryAt > 0xFFFFFFFF)
            return tooLarge();
        qint64 directorySize = 0;
        for (const File& f : files_) {
            const QByteArray entry = "PK\x01\x02" + le16(kMadeBy) + common(f) + le16(0) + le16(0) + le16(0) +
                                     le32(0) + le32(f.offset) + f.name;
            directorySize += entry.size();
            if (QString why = put(entry); !why.isEmpty())
                return why;
        }
        if (directoryAt + directorySize > 0xFFFFFFFF)
            return tooLarge();
        const auto count = quint16(files_.size());
        return put("PK\x05\x06" + le16(0) + le16(0) + le16(count) + le16(count) + le32(quint32(directorySize)) +
                   le32(quint32(directoryAt)) + le16(0));
    }

private:
    struct File {
        QByteArray name;
        quint32 crc;
        quint32 size;
        quint32 offset;
    };

    static QByteArray common(const File& f)
    {
        constexpr quint16 kVersion = 20;
        constexpr quint16 kUtf8Names = 0x0800;
        constexpr quint16 kJanuary1980 = 0x21;
        return le16(kVersion) + le16(kUtf8Names) + le16(0) + le16(0) + le16(kJanuary1980) + le32(f.crc) +
               le32(f.size) + le32(f.size) + le16(quint16(f.name.size())) + le16(0);
    }
    static QString tooLarge()
    {
        return QStringLiteral("It holds more than a Word package can hold (4 GB).");
    }
    QString writeFailed() const { return QStringLiteral("It could not be unpacked: %1.").arg(out_.errorString()); }
    QString put(QByteArrayView bytes)
    {
        return writeAll(out_, bytes) ? QString() : writeFailed();
    }

    QIODevice& out_;
    qint64 base_;
    std::vector<File> files_;
    uLong crc_ = 0;
    qint64 size_ = 0;
};

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

QString shown(const QString& name)
{
    return name.size() > 60 ? name.left(57) + QStringLiteral("...") : name;
}

// The names of a package's parts, as the package format allows them: "/" and
// segments of the characters a URI's path allows (others as they are, for
// names in other scripts), none empty and none ending in "." (so no "." or
// ".."), no percent-encoded "/" or "\" or character that needs no encoding,
// and no first segment that reads as a drive. Compared without regard to
// ASCII case: no name twice, and none inside another ("/a" and "/a/b").
class PartNames {
public:
    QString add(const QString& name)
    {
        if (!isValid(name))
            return QStringLiteral("It names a part \"%1\", which is no valid name for a part of a Word document.")
                .arg(shown(name));
        // With "/" as the least character, the names inside a part sort right
        // after it, and a part a name is inside of is the name before it:
        // the names so far hold none inside another.
        QByteArray key = name.toUtf8().toLower().replace('/', kSeparator);
        const auto after = names_.lower_bound(key);
        if (after != names_.end() && *after == key)
            return QStringLiteral("It names the part \"%1\" twice.").arg(shown(name));
        if (after != names_.end() && after->startsWith(key + kSeparator))
            return QStringLiteral("It names a part \"%1\" and parts inside it.").arg(shown(name));
        if (after != names_.begin() && key.startsWith(*std::prev(after) + kSeparator))
            return QStringLiteral("It names a part \"%1\" inside another part.").arg(shown(name));
        names_.insert(after, std::move(key));
        return {};
    }

private:
    static bool isHex(QChar c) { return c.unicode() < 0x80 && isHexDigit(char(c.unicode())); }
    static bool isUnreserved(char16_t c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'.' || c == u'_' || c == u'~';
    }
    static bool isValid(QStringView name)
    {
        if (!name.startsWith(u'/'))
            return false;
        const auto segments = name.mid(1).split(u'/');
        for (const QStringView segment : segments) {
            if (segment.isEmpty() || segment.endsWith(u'.'))
                return false;
            for (qsizetype i = 0; i < segment.size(); ++i) {
                const char16_t c = segment[i].unicode();
                if (c == u'%') {
                    if (i + 2 >= segment.size() || !isHex(segment[i + 1]) || !isHex(segment[i + 2]))
                        return false;
                    const auto byte = char16_t(hexValue(char(segment[i + 1].unicode())) << 4 |
                                               hexValue(char(segment[i + 2].unicode())));
                    if (byte == u'/' || byte == u'\\' || isUnreserved(byte))
                        return false;
                    i += 2;
                } else if (c < 0x80 ? !isUnreserved(c) && !QStringView(u"!$&'()*+,;=:@").contains(QChar(c))
                                    : c < 0xA0) {
                    return false;
                }
            }
        }
        const QStringView first = segments.front();
        return !(first.size() == 2 && first[1] == u':' && first[0].isLetter());
    }

    static constexpr char kSeparator = '\x01'; // no name holds it
    std::set<QByteArray> names_;
};

// Text written into the archive as UTF-8, in pieces: a text of hundreds of
// megabytes is never copied whole.
class TextOut {
public:
    TextOut(StoredZip& zip, WatchedInput& input)
        : zip_(zip)
        , input_(input)
    {
    }

    void raw(QStringView text)
    {
        pending_ += text;
        if (pending_.size() >= kPiece)
            flush();
    }
    // Escaped as XML text, or as an attribute's value (whose blanks would
    // otherwise be read back as spaces).
    void escaped(QStringView text, bool attribute)
    {
        for (qsizetype at = 0; at < text.size(); at += kPiece) {
            for (const QChar c : text.mid(at, kPiece)) {
                switch (c.unicode()) {
                case u'&': pending_ += u"&amp;"; break;
                case u'<': pending_ += u"&lt;"; break;
                case u'>': pending_ += u"&gt;"; break;
                case u'\r': pending_ += u"&#13;"; break;
                case u'"': pending_ += attribute ? QStringView(u"&quot;") : QStringView(u"\""); break;
                case u'\t': pending_ += attribute ? QStringView(u"&#9;") : QStringView(u"\t"); break;
                case u'\n': pending_ += attribute ? QStringView(u"&#10;") : QStringView(u"\n"); break;
                default: pending_ += c;
                }
            }
            if (pending_.size() >= kPiece)
                flush();
        }
    }
    // The first failure, if any.
    const QString& error() const { return error_; }
    // Ends the text; the first failure, if any.
    QString finish()
    {
        flush();
        return error_;
    }

private:
    void flush()
    {
        if (!error_.isEmpty() || pending_.isEmpty())
            return;
        const QByteArray encoded = utf8_.encode(pending_);
        error_ = zip_.write(encoded);
        written_ += pending_.size();
        pending_.clear();
        if (written_ >= kMegabyte) {
            written_ = 0;
            if (input_.stopNow())
                error_ = QStringLiteral("stopped");
        }
    }

    StoredZip& zip_;
    WatchedInput& input_;
    QStringEncoder utf8_{QStringEncoder::Utf8};
    QString pending_;
    QString error_;
    qint64 written_ = 0;
};

const QString kPackageNamespace = QStringLiteral("http://schemas.microsoft.com/office/2006/xmlPackage");

bool isPackageElement(const QXmlStreamReader& reader, QStringView name)
{
    return reader.isStartElement() && reader.namespaceUri() == kPackageNamespace && reader.name() == name;
}

// The namespaces the elements being read declare, innermost last.
class NamespaceScope {
public:
    void enter(const QXmlStreamNamespaceDeclarations& declared)
    {
        marks_.push_back(declarations_.size());
        for (const auto& d : declared)
            declarations_.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
    }
    void leave()
    {
        if (marks_.empty())
            return;
        declarations_.resize(marks_.back());
        marks_.pop_back();
    }
    // Each prefix as it is bound last, but to the package's own namespace;
    // nothing when that is more than a part may take along. It is written
    // again for every part: a writer puts a few namespaces there, if any.
    std::optional<std::map<QString, QString>> around() const
    {
        constexpr std::size_t kMostDeclarations = 64;
        constexpr qsizetype kMostText = 4096;
        if (declarations_.size() > kMostDeclarations)
            return std::nullopt;
        std::map<QString, QString> bound;
        for (const auto& [prefix, uri] : declarations_)
            bound[prefix] = uri;
        qsizetype text = 0;
        for (auto at = bound.begin(); at != bound.end();) {
            if (at->second == kPackageNamespace) {
                at = bound.erase(at);
            } else {
                text += at->first.size() + at->second.size();
                ++at;
            }
        }
        if (text > kMostText)
            return std::nullopt;
        return bound;
    }

private:
    std::vector<std::pair<QString, QString>> declarations_;
    std::vector<std::size_t> marks_;
};

void declare(TextOut& out, const QString& prefix, const QString& uri)
{
    out.raw(prefix.isEmpty() ? QStringView(u" xmlns=\"") : QStringView(u" xmlns:"));
    if (!prefix.isEmpty()) {
        out.raw(prefix);
        out.raw(u"=\"");
    }
    out.escaped(uri, true);
    out.raw(u"\"");
}

// The XML of a part (inside its xmlData) written as a document of its own:
// one root element, which also declares what the elements around it did but
// the package's own namespace (its names, or values such as mc:Ignorable,
// may use those prefixes).
// The reader stands on the xmlData element and is left on its end.
QString copyXmlPart(QXmlStreamReader& reader, const NamespaceScope& scope, TextOut& out)
{
    out.raw(u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
    int depth = 0, roots = 0;
    bool tagOpen = false; // "<name ..." written, its ">" not yet: an element without content closes it "/>"
    const auto closeTag = [&] {
        if (tagOpen)
            out.raw(u">");
        tagOpen = false;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            closeTag();
            if (depth == 0 && roots++ > 0)
                return notWord();
            out.raw(u"<");
            out.raw(reader.qualifiedName());
            const QXmlStreamNamespaceDeclarations own = reader.namespaceDeclarations();
            if (depth == 0) {
                const auto around = scope.around();
                if (!around)
                    return notWord();
                for (const auto& binding : *around) {
                    const auto redeclared = [&](const auto& d) { return d.prefix() == binding.first; };
                    if (std::none_of(own.begin(), own.end(), redeclared))
                        declare(out, binding.first, binding.second);
                }
            }
            for (const auto& d : own)
                declare(out, d.prefix().toString(), d.namespaceUri().toString());
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                out.raw(u" ");
                out.raw(a.qualifiedName());
                out.raw(u"=\"");
                out.escaped(a.value(), true);
                out.raw(u"\"");
            }
            tagOpen = true;
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == 0)
                return roots == 1 ? out.finish() : notWord();
            --depth;
            if (tagOpen) {
                out.raw(u"/>");
                tagOpen = false;
            } else {
                out.raw(u"</");
                out.raw(reader.qualifiedName());
                out.raw(u">");
            }
            break;
        case QXmlStreamReader::Characters:
            if (depth == 0) {
                if (!reader.isWhitespace())
                    return notWord();
                break;
            }
            closeTag();
            out.escaped(reader.text(), false);
            break;
        case QXmlStreamReader::Comment:
            closeTag();
            out.raw(u"<!--");
            out.raw(reader.text());
            out.raw(u"-->");
            break;
        case QXmlStreamReader::ProcessingInstruction:
            closeTag();
            out.raw(u"<?");
            out.raw(reader.processingInstructionTarget());
            if (!reader.processingInstructionData().isEmpty()) {
                out.raw(u" ");
                out.raw(reader.processingInstructionData());
            }
            out.raw(u"?>");
            break;
        default:
            return notWord();
        }
        if (!out.error().isEmpty())
            return out.error();
    }
    return notWord();
}

// The base64 inside binaryData, decoded into the archive piece by piece.
// The reader stands on the binaryData element and is left on its end.
QString decodeBinaryPart(QXmlStreamReader& reader, StoredZip& zip, WatchedInput& input)
{
    Base64Decoder decoder;
    QByteArray decoded;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters: {
            const QStringView text = reader.text();
            for (qsizetype at = 0; at < text.size(); at += kMegabyte) {
                const QStringView piece = text.mid(at, kMegabyte);
                decoder.feed(piece.utf16(), piece.size(), decoded);
                if (QString why = zip.write(decoded); !why.isEmpty())
                    return why;
                decoded.clear();
                if (input.stopNow())
                    return QStringLiteral("stopped");
            }
            break;
        }
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::EndElement:
            return {};
        default:
            return notWord();
        }
    }
    return notWord();
}

QString unpackFlatXml(WatchedInput& input, QIODevice& target)
{
    QXmlStreamReader reader(&input);
    StoredZip zip(target);
    PartNames names;
    NamespaceScope scope;
    QString types = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                   R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)");
    int parts = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // Entities a document type declares could multiply the text without
        // end; Word writes none.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return notWord();
        if (token == QXmlStreamReader::EndElement)
            scope.leave();
        if (token != QXmlStreamReader::StartElement)
            continue;
        scope.enter(reader.namespaceDeclarations());
        if (!isPackageElement(reader, u"part"))
            continue;
        const QString name = reader.attributes().value(kPackageNamespace, QStringLiteral("name")).toString();
        const QString type = reader.attributes().value(kPackageNamespace, QStringLiteral("contentType")).toString();
        if (QString why = names.add(name); !why.isEmpty())
            return why;
        if (QString why = zip.begin(name.mid(1).toUtf8()); !why.isEmpty())
            return why;
        bool hasData = false;
        while (reader.readNextStartElement()) {
            const bool xml = isPackageElement(reader, u"xmlData");
            if (!xml && !isPackageElement(reader, u"binaryData")) {
                reader.skipCurrentElement();
                continue;
            }
            // One part, one content.
            if (hasData)
                return notWord();
            hasData = true;
            scope.enter(reader.namespaceDeclarations());
            QString why;
            if (xml) {
                TextOut text(zip, input);
                why = copyXmlPart(reader, scope, text);
            } else {
                why = decodeBinaryPart(reader, zip, input);
            }
            scope.leave();
            if (!why.isEmpty())
                return why;
        }
        scope.leave(); // the part's end is read
        if (reader.hasError())
            break;
        if (QString why = zip.end(); !why.isEmpty())
            return why;
        types += QStringLiteral(R"(<Override PartName="%1" ContentType="%2"/>)")
                     .arg(name.toHtmlEscaped(), type.toHtmlEscaped());
        ++parts;
    }
    if (reader.hasError() || parts == 0)
        return notWord();
    types += QStringLiteral("</Types>");
    QString why = zip.begin("[Content_Types].xml");
    if (why.isEmpty())
        why = zip.write(types.toUtf8());
    if (why.isEmpty())
        why = zip.end();
    return why.isEmpty() ? zip.finish() : why;
}

// The headers of a MIME part: names in lower case, folded lines joined.
// Bounded: a part that is all header lines is no page, whatever its length.
class MimeHeaders {
public:
    void add(QByteArray line)
    {
        constexpr qsizetype kMaxBytes = 256 * 1024;
        if ((bytes_ += line.size()) > kMaxBytes)
            return;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !last_.isEmpty()) {
            values_[last_] += ' ' + line.trimmed();
            return;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return;
        last_ = line.left(colon).trimmed().toLower();
        values_[last_] = line.mid(colon + 1).trimmed();
    }
    QByteArray value(const char* name) const
    {
        const auto found = values_.find(name);
        return found == values_.end() ? QByteArray() : found->second;
    }
    QByteArray type() const { return value("content-type").trimmed().toLower(); }

private:
    std::map<QByteArray, QByteArray> values_;
    QByteArray last_;
    qsizetype bytes_ = 0;
};

QByteArray parameter(const QByteArray& value, const char* name)
{
    const QRegularExpression re(
        QStringLiteral(R"re((?:^|;)\s*%1\s*=\s*(?:"([^"]*)"|([^;\s]+)))re").arg(QLatin1String(name)),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(value));
    if (!m.hasMatch())
        return {};
    return (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2)).toLatin1();
}

// Quoted-printable decoded as it comes: "=" and two hex digits is a byte,
// "=" at the end of a line joins it to the next; any other "=" is itself.
class QuotedPrintableDecoder {
public:
    void feed(QByteArrayView in, QByteArray& out)
    {
        for (qsizetype i = 0; i < in.size();) {
            const char c = in[i];
            switch (state_) {
            case State::Plain:
                if (c == '=')
                    state_ = State::Equals;
                else
                    out += c;
                ++i;
                continue;
            case State::Equals:
                if (isHexDigit(c)) {
                    digit_ = c;
                    state_ = State::Digit;
                } else if (c == '\r') {
                    state_ = State::Return;
                } else if (c == '\n') {
                    state_ = State::Plain;
                } else {
                    out += '=';
                    state_ = State::Plain;
                    continue; // c is read again as plain
                }
                ++i;
                continue;
            case State::Digit:
                state_ = State::Plain;
                if (isHexDigit(c)) {
                    out += char(hexValue(digit_) << 4 | hexValue(c));
                    ++i;
                } else {
                    out += '=';
                    out += digit_;
                }
                continue;
            case State::Return:
                state_ = State::Plain;
                if (c == '\n')
                    ++i;
                else
                    out += "=\r";
                continue;
            }
        }
    }
    void finish(QByteArray& out)
    {
        if (state_ == State::Equals)
            out += '=';
        else if (state_ == State::Digit)
            out += QByteArray("=") + digit_;
        else if (state_ == State::Return)
            out += "=\r";
        state_ = State::Plain;
    }

private:
    enum class State { Plain, Equals, Digit, Return } state_ = State::Plain;
    char digit_ = 0;
};

// How much of a page's start is looked at for the character set it names.
constexpr qsizetype kPageStart = 4096;

// Whether the start of a page names its character set, which the suite follows.
bool namesCharset(QByteArrayView head)
{
    return head.first(std::min(head.size(), kPageStart)).toByteArray().toLower().contains("charset");
}

// What names a page's character set, put before it.
QByteArray charsetDeclaration(const QByteArray& charset)
{
    return R"(<meta http-equiv="Content-Type" content="text/html; charset=)" + charset + "\">\n";
}

// The page of a web archive, decoded and written as it comes. The line
// break before a boundary belongs to the boundary, so a line's break is held
// until more of the page follows. A character set only the part's header
// names goes into the page, when the page's start names none.
class PageWriter {
public:
    PageWriter(QIODevice& out, const MimeHeaders& headers)
        : out_(out)
        , encoding_(headers.value("content-transfer-encoding").trimmed().toLower())
        , charset_(parameter(headers.value("content-type"), "charset"))
    {
    }

    QString feed(QByteArrayView piece, bool endsLine)
    {
        decode(heldBreak_);
        heldBreak_.clear();
        if (endsLine) {
            const qsizetype breakLength = piece.endsWith("\r\n") ? 2 : 1;
            heldBreak_ = piece.last(breakLength).toByteArray();
            piece.chop(breakLength);
        }
        decode(piece);
        return error_;
    }
    // atEnd: the file ends the page, not a boundary.
    QString finish(bool atEnd)
    {
        if (atEnd)
            decode(heldBreak_);
        QByteArray rest;
        quotedPrintable_.finish(rest);
        pass(rest);
        if (!started_)
            start();
        return error_;
    }

private:
    void decode(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        decoded_.clear();
        if (encoding_ == "quoted-printable")
            quotedPrintable_.feed(bytes, decoded_);
        else if (encoding_ == "base64")
            base64_.feed(bytes.data(), bytes.size(), decoded_);
        else
            decoded_ = bytes.toByteArray();
        pass(decoded_);
    }
    void pass(QByteArrayView bytes)
    {
        if (started_)
            return write(bytes);
        head_ += bytes;
        if (head_.size() >= kPageStart)
            start();
    }
    void start()
    {
        started_ = true;
        if (!charset_.isEmpty() && !namesCharset(head_))
            write(charsetDeclaration(charset_));
        write(head_);
        head_.clear();
    }
    void write(QByteArrayView bytes)
    {
        if (error_.isEmpty() && !writeAll(out_, bytes))
            error_ = QStringLiteral("It could not be unpacked: %1.").arg(out_.errorString());
    }

    QIODevice& out_;
    QByteArray encoding_;
    QByteArray charset_;
    QuotedPrintableDecoder quotedPrintable_;
    Base64Decoder base64_;
    QByteArray decoded_;
    QByteArray heldBreak_;
    QByteArray head_;
    bool started_ = false;
    QString error_;
};

// A boundary's line: "--", the boundary, "--" when it is the last, blanks.
bool isDelimiter(QByteArrayView line, const QByteArray& delimiter, bool& last)
{
    if (!line.startsWith(delimiter))
        return false;
    line = line.sliced(delimiter.size());
    last = line.startsWith("--");
    if (last)
        line = line.sliced(2);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return std::all_of(line.begin(), line.end(), blank);
}

// Line by line, in one pass: the archive's headers, then either its page or,
// for a multipart archive, each part's headers and body, up to the first
// part that is a page.
QString unpackWebArchive(WatchedInput& input, QIODevice& target)
{
    constexpr qint64 kLinePiece = 64 * 1024; // longer lines come in pieces
    QByteArray buffer(kLinePiece, Qt::Uninitialized);
    enum class State { Headers, Skipped, Page } state = State::Headers;
    bool archiveHeaders = true; // else a part's
    MimeHeaders headers;
    QByteArray headerLine;
    QByteArray delimiter;
    std::optional<PageWriter> page;
    bool lineStart = true;
    // Where the headers end, the archive or part they head is a page, or
    // else parts follow, or else no page.
    const auto headersEnd = [&]() -> QString {
        const bool isPage = headers.type().startsWith("text/html");
        if (archiveHeaders && !isPage) {
            const QByteArray boundary = parameter(headers.value("content-type"), "boundary");
            if (!headers.type().startsWith("multipart/") || boundary.isEmpty())
                return noPage();
            delimiter = "--" + boundary;
        }
        archiveHeaders = false;
        if (isPage)
            page.emplace(target, headers);
        state = isPage ? State::Page : State::Skipped;
        return {};
    };
    for (;;) {
        const qint64 n = input.readLine(buffer.data(), kLinePiece);
        if (n <= 0)
            break;
        const QByteArrayView piece(buffer.constData(), n);
        const bool startsLine = lineStart;
        // A piece that does not fill the buffer ends its line, at the end of the file if not at a break.
        lineStart = piece.endsWith('\n') || n < kLinePiece - 1;
        bool last = false;
        if (!delimiter.isEmpty() && startsLine && lineStart && isDelimiter(piece, delimiter, last)) {
            if (page)
                return page->finish(false);
            if (last)
                return noPage();
            state = State::Headers;
            headers = {};
            headerLine.clear();
            continue;
        }
        switch (state) {
        case State::Headers:
            if (headerLine.size() < kLinePiece)
                headerLine += piece;
            if (!lineStart)
                break;
            while (headerLine.endsWith('\n') || headerLine.endsWith('\r'))
                headerLine.chop(1);
            if (headerLine.isEmpty()) {
                if (QString why = headersEnd(); !why.isEmpty())
                    return why;
            } else {
                headers.add(headerLine);
            }
            headerLine.clear();
            break;
        case State::Skipped:
            break;
        case State::Page:
            if (QString why = page->feed(piece, lineStart); !why.isEmpty())
                return why;
            break;
        }
    }
    if (state == State::Headers) {
        // The file ends with the headers: a page without text, or none.
        if (!headerLine.isEmpty())
            headers.add(headerLine);
        if (QString why = headersEnd(); !why.isEmpty())
            return why;
    }
    return page ? page->finish(true) : noPage();
}

// A page that names no character set, is no UTF-8 and has no byte order
// mark is read by the suite as UTF-8 all the same: it is given the page with
// a declaration of the characters the load would read it in (those of
// rtf::decodeText8), Windows-1252. Any other page goes as it is: the suite
// tells UTF-8 and UTF-16, with a mark or without, by itself. The whole page
// is read first to judge it, then again to copy it from where it began.
QString declarePage(WatchedInput& input, QIODevice& source, QIODevice& target)
{
    const qint64 start = source.pos();
    QByteArray piece(kPiece, Qt::Uninitialized);
    QByteArray head;
    rtf::Utf8Reader utf8;
    QString read;
    for (qint64 n; (n = input.read(piece.data(), kPiece)) > 0;) {
        const QByteArrayView bytes(piece.constData(), n);
        if (head.size() < kPageStart)
            head += bytes.first(std::min<qsizetype>(bytes.size(), kPageStart - head.size()));
        read.clear();
        utf8.read(bytes, read);
    }
    if (input.wasStopped() || !input.readError().isEmpty())
        return {};
    utf8.finish(read);
    const bool declared = head.startsWith("\xEF\xBB\xBF") || rtf::encodingOf(head) != rtf::TextEncoding::Bytes ||
                          namesCharset(head);
    if (!source.seek(start))
        return QStringLiteral("It could not be read again: %1.").arg(source.errorString());
    if (!declared && !utf8.isUtf8() && !writeAll(target, charsetDeclaration("windows-1252")))
        return QStringLiteral("It could not be copied: %1.").arg(target.errorString());
    for (qint64 n; (n = input.read(piece.data(), kPiece)) > 0;)
        if (!writeAll(target, QByteArrayView(piece.constData(), n)))
            return QStringLiteral("It could not be copied: %1.").arg(target.errorString());
    return {};
}

std::optional<QByteArray> unpackedInMemory(const QByteArray& bytes, Kind kind)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QByteArray unpacked;
    QBuffer target(&unpacked);
    target.open(QIODevice::WriteOnly);
    if (!unpackWordContent(source, kind, target).isEmpty())
        return std::nullopt;
    target.close();
    return unpacked;
}

} // namespace

QString unpackWordContent(QIODevice& source, WordContent::Kind kind, QIODevice& target,
                          const std::function<bool()>& stopped)
{
    if (kind != Kind::FlatXml && kind != Kind::WebArchive && kind != Kind::WebPage)
        return QStringLiteral("It is neither a document as one XML file nor a web page.");
    WatchedInput input(source, stopped);
    const QString why = kind == Kind::FlatXml     ? unpackFlatXml(input, target)
                        : kind == Kind::WebArchive ? unpackWebArchive(input, target)
                                                   : declarePage(input, source, target);
    if (input.wasStopped())
        return QStringLiteral("The unpacking was stopped.");
    if (!input.readError().isEmpty())
        return QStringLiteral("It could not be read to its end: %1.").arg(input.readError());
    return why;
}

QString unpackWordFile(const QString& source, WordContent::Kind kind, const QString& target,
                       const std::function<bool()>& stopped)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("It cannot be read: %1.").arg(in.errorString());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("It could not be unpacked into %1: %2.").arg(target, out.errorString());
    QString why = unpackWordContent(in, kind, out, stopped);
    if (why.isEmpty() && !out.flush())
        why = QStringLiteral("It could not be unpacked into %1: %2.").arg(target, out.errorString());
    else if (!why.isEmpty() && out.error() != QFileDevice::NoError)
        why = QStringLiteral("It could not be unpacked into %1: %2.").arg(target, out.errorString());
    out.close();
    if (!why.isEmpty())
        out.remove();
    return why;
}

std::optional<QByteArray> packageFromFlatXml(const QByteArray& xml)
{
    return unpackedInMemory(xml, Kind::FlatXml);
}

std::optional<QByteArray> pageFromWebArchive(const QByteArray& archive)
{
    return unpackedInMemory(archive, Kind::WebArchive);
}

std::optional<QByteArray> pageDeclared(const QByteArray& page)
{
    return unpackedInMemory(page, Kind::WebPage);
}

} // namespace platform
