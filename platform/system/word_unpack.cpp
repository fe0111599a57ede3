#include "platform/system/word_unpack.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zlib.h>

#include <map>
#include <vector>

namespace platform {

namespace {

const QString kPackageNamespace = QStringLiteral("http://schemas.microsoft.com/office/2006/xmlPackage");

QByteArray le16(quint16 v)
{
    const char bytes[] = {char(v & 0xFF), char(v >> 8)};
    return QByteArray(bytes, 2);
}
QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

struct StoredFile {
    QByteArray name;
    QByteArray data;
};

// A ZIP archive of files stored as they are: what the suite reads a package
// from needs nothing more.
std::optional<QByteArray> storedZip(const std::vector<StoredFile>& files)
{
    constexpr quint16 kUtf8Names = 0x0800;
    constexpr quint16 kJanuary1980 = 0x21;
    QByteArray zip;
    QByteArray directory;
    for (const StoredFile& f : files) {
        if (f.data.size() > 0x7FFFFFFF || zip.size() > 0x7FFFFFFF)
            return std::nullopt;
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(f.data.constData()), uInt(f.data.size())));
        const QByteArray common = le16(20) + le16(kUtf8Names) + le16(0) + le16(0) + le16(kJanuary1980) + le32(crc) +
                                  le32(quint32(f.data.size())) + le32(quint32(f.data.size())) +
                                  le16(quint16(f.name.size())) + le16(0);
        directory += "PK\x01\x02" + le16(20) + common + le16(0) + le16(0) + le16(0) + le32(0) +
                     le32(quint32(zip.size())) + f.name;
        zip += "PK\x03\x04" + common + f.name + f.data;
    }
    const auto directoryAt = quint32(zip.size());
    zip += directory;
    zip += "PK\x05\x06" + le16(0) + le16(0) + le16(quint16(files.size())) + le16(quint16(files.size())) +
           le32(quint32(directory.size())) + le32(directoryAt) + le16(0);
    return zip;
}

// The text of an XML document: its byte order mark or declaration says the
// encoding; UTF-8 when neither does.
QString xmlText(const QByteArray& xml)
{
    if (auto bom = QStringConverter::encodingForData(xml)) {
        QStringDecoder decode(*bom);
        return decode(xml);
    }
    static const QRegularExpression declared(QStringLiteral(R"(^<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"));
    const auto m = declared.match(QString::fromLatin1(xml.left(200)));
    if (m.hasMatch()) {
        QStringDecoder decode(m.captured(1).toLatin1().constData());
        if (decode.isValid())
            return decode(xml);
    }
    return QString::fromUtf8(xml);
}

} // namespace

std::optional<QByteArray> packageFromFlatXml(const QByteArray& xml)
{
    const QString text = xmlText(xml);
    QXmlStreamReader reader(text);
    std::vector<StoredFile> files;
    QString types = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                   R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)");
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.namespaceUri() != kPackageNamespace || reader.name() != u"part")
            continue;
        const QString name = reader.attributes().value(kPackageNamespace, QStringLiteral("name")).toString();
        const QString type = reader.attributes().value(kPackageNamespace, QStringLiteral("contentType")).toString();
        if (!name.startsWith(u'/') || name.size() < 2 || name.contains(QStringLiteral("/../")))
            return std::nullopt;
        StoredFile file{name.mid(1).toUtf8(), {}};
        while (reader.readNextStartElement()) {
            if (reader.namespaceUri() == kPackageNamespace && reader.name() == u"xmlData") {
                // The part as it is written inside: its root declares what it uses.
                const qint64 start = reader.characterOffset();
                reader.skipCurrentElement();
                const qint64 end = text.lastIndexOf(u"</", reader.characterOffset() - 1);
                if (reader.hasError() || end < start)
                    return std::nullopt;
                const QString part = text.mid(start, end - start).trimmed();
                QXmlStreamReader check(part);
                while (!check.atEnd())
                    check.readNext();
                if (check.hasError())
                    return std::nullopt;
                file.data = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" + part.toUtf8();
            } else if (reader.namespaceUri() == kPackageNamespace && reader.name() == u"binaryData") {
                file.data = QByteArray::fromBase64(reader.readElementText().toLatin1());
            } else {
                reader.skipCurrentElement();
            }
        }
        types += QStringLiteral(R"(<Override PartName="%1" ContentType="%2"/>)")
                     .arg(name.toHtmlEscaped(), type.toHtmlEscaped());
        files.push_back(std::move(file));
    }
    if (reader.hasError() || files.empty())
        return std::nullopt;
    types += QStringLiteral("</Types>");
    files.insert(files.begin(), StoredFile{"[Content_Types].xml", types.toUtf8()});
    return storedZip(files);
}

namespace {

struct MimePart {
    std::map<QByteArray, QByteArray> headers; // names in lower case, folded lines joined
    QByteArray body;
};

MimePart mimePart(const QByteArray& bytes)
{
    MimePart part;
    qsizetype at = 0;
    QByteArray last;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !last.isEmpty()) {
            part.headers[last] += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        last = line.left(colon).trimmed().toLower();
        part.headers[last] = line.mid(colon + 1).trimmed();
    }
    part.body = bytes.mid(std::min(at, bytes.size()));
    return part;
}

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

QByteArray quotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
            continue;
        }
        if (in.mid(i + 1, 2) == "\r\n") {
            i += 2;
            continue;
        }
        if (in.mid(i + 1, 1) == "\n") {
            i += 1;
            continue;
        }
        bool ok = false;
        const int byte = in.mid(i + 1, 2).toInt(&ok, 16);
        if (ok && i + 2 < in.size()) {
            out += char(byte);
            i += 2;
        } else {
            out += '=';
        }
    }
    return out;
}

QByteArray page(const MimePart& part)
{
    const auto encoding = part.headers.find("content-transfer-encoding");
    const QByteArray how = encoding == part.headers.end() ? QByteArray() : encoding->second.trimmed().toLower();
    QByteArray html = how == "quoted-printable" ? quotedPrintable(part.body)
                      : how == "base64"         ? QByteArray::fromBase64(part.body)
                                                : part.body;
    const auto type = part.headers.find("content-type");
    const QByteArray charset = type == part.headers.end() ? QByteArray() : parameter(type->second, "charset");
    if (!charset.isEmpty() && !html.left(4096).toLower().contains("charset"))
        html.prepend(R"(<meta http-equiv="Content-Type" content="text/html; charset=)" + charset + "\">\n");
    return html;
}

bool isPage(const MimePart& part)
{
    const auto type = part.headers.find("content-type");
    return type != part.headers.end() && type->second.trimmed().toLower().startsWith("text/html");
}

} // namespace

std::optional<QByteArray> pageFromWebArchive(const QByteArray& archive)
{
    const MimePart whole = mimePart(archive);
    if (isPage(whole))
        return page(whole);
    const auto type = whole.headers.find("content-type");
    if (type == whole.headers.end() || !type->second.trimmed().toLower().startsWith("multipart/"))
        return std::nullopt;
    const QByteArray boundary = parameter(type->second, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    // Each part follows a line that starts with "--" and the boundary; the
    // line break before that line belongs to the boundary.
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = whole.body.startsWith(delimiter) ? 0 : whole.body.indexOf("\n" + delimiter);
    while (at >= 0) {
        const qsizetype lineEnd = whole.body.indexOf('\n', at + (whole.body[at] == '\n' ? 1 : 0));
        if (lineEnd < 0)
            break;
        qsizetype next = whole.body.indexOf("\n" + delimiter, lineEnd);
        qsizetype partEnd = next < 0 ? whole.body.size() : next;
        if (partEnd > lineEnd && whole.body[partEnd - 1] == '\r')
            --partEnd;
        const MimePart part = mimePart(whole.body.mid(lineEnd + 1, partEnd - lineEnd - 1));
        if (isPage(part))
            return page(part);
        at = next;
    }
    return std::nullopt;
}

QString unpackWordFile(const QString& source, WordContent::Kind kind, const QString& target,
                       const std::function<bool()>& stopped)
{
    const QString stop = QStringLiteral("It was stopped.");
    if (kind != WordContent::Kind::FlatXml && kind != WordContent::Kind::WebArchive)
        return QStringLiteral("It is neither a document as one XML file nor a web page in one file.");
    if (stopped())
        return stop;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    const QByteArray bytes = in.readAll();
    if (stopped())
        return stop;
    const auto unpacked = kind == WordContent::Kind::FlatXml ? packageFromFlatXml(bytes) : pageFromWebArchive(bytes);
    if (!unpacked)
        return kind == WordContent::Kind::FlatXml ? QStringLiteral("Its XML does not read as a Word document.")
                                                  : QStringLiteral("It holds no web page.");
    if (stopped())
        return stop;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(*unpacked) != unpacked->size() || !out.flush())
        return QStringLiteral("It could not be prepared in %1: %2").arg(QFileInfo(target).path(), out.errorString());
    return {};
}

} // namespace platform
