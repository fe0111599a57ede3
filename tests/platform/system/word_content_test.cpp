#include "platform/system/word_content.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using platform::WordContent;
using Kind = WordContent::Kind;

namespace {

QByteArray le16(quint16 v)
{
    const char bytes[] = {char(v & 0xFF), char(v >> 8)};
    return QByteArray(bytes, 2);
}
QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}
QByteArray le64(quint64 v)
{
    return le32(quint32(v & 0xFFFFFFFF)) + le32(quint32(v >> 32));
}

struct Entry {
    QByteArray name;
    QByteArray data;
    bool deflated = false;
    bool brokenStream = false; // marked deflated, but no deflate stream
};

struct ZipShape {
    bool zip64 = false;  // the end records of a large archive
    bool cutDirectory = false; // the file ends where the directory would start
    QByteArray comment;
};

// A ZIP archive as an office suite writes one (CRCs are not checked by the
// reading under test, so they are left 0).
QByteArray zip(const std::vector<Entry>& entries, const ZipShape& shape = {})
{
    QByteArray file;
    QByteArray directory;
    for (const Entry& e : entries) {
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

const QByteArray kTypesHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/>)";

QByteArray contentTypes(const QByteArray& mainPart, const QByteArray& mainType)
{
    return kTypesHead + R"(<Override PartName=")" + mainPart + R"(" ContentType=")" + mainType + R"("/></Types>)";
}

const QByteArray kDocumentXml = R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>Words</w:t></w:r></w:p></w:body></w:document>)";
const QByteArray kWordMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

QByteArray brokenDirectory(QByteArray zip)
{
    return zip.replace(zip.indexOf("PK\x01\x02"), 4, "PK\x09\x09");
}

WordContent of(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    return platform::wordContentOf(buffer);
}

} // namespace

// What may be a Word document goes to the converter; RTF is read as RTF.
TEST(WordContent, WordShapesAreTakenAndRtfIsReadAsRtf)
{
    const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const std::vector<Entry> docx{{"[Content_Types].xml", contentTypes("/word/document.xml", kWordMain), true},
                                  {"word/document.xml", kDocumentXml, true}};
    const struct {
        const char* name;
        QByteArray bytes;
        Kind kind;
    } cases[] = {
        {"compound file (Word 97 and later, 6, 95)", ole2 + QByteArray(504, '\0'), Kind::Word},
        {"docx", zip(docx), Kind::Word},
        {"docx, stored", zip({{"word/document.xml", kDocumentXml}}), Kind::Word},
        {"docx, names in other case and with backslashes", zip({{"Word\\Document.XML", kDocumentXml}}), Kind::Word},
        {"docx, with a comment", zip(docx, {.comment = "made here"}), Kind::Word},
        {"docx, ZIP64 end records", zip(docx, {.zip64 = true}), Kind::Word},
        // The main part under another name, as some writers number it: the content types name it.
        {"main part renamed", zip({{"[Content_Types].xml", contentTypes("/word/document2.xml", kWordMain), true},
                                   {"word/document2.xml", kDocumentXml, true}}),
         Kind::Word},
        {"macro-enabled, stored types",
         zip({{"[Content_Types].xml",
               contentTypes("/doc/main.xml", "application/vnd.ms-word.document.macroEnabled.main+xml")},
              {"doc/main.xml", kDocumentXml}}),
         Kind::Word},
        {"template", zip({{"[Content_Types].xml",
                           contentTypes("/t.xml",
                                        "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"),
                           true}}),
         Kind::Word},
        // What cannot be read here is the suite's to judge.
        {"a directory that does not read", brokenDirectory(zip(docx)), Kind::Word},
        {"content types that do not unpack", zip({{"[Content_Types].xml", kWordMain, false, true}}), Kind::Word},
        {"Word 2.0", QByteArray("\xDB\xA5\x2D\x00", 4) + QByteArray(200, '\0'), Kind::Word},
        {"Word for DOS", QByteArray("\x31\xBE\x00\x00\x00\xAB", 6) + QByteArray(200, '\0'), Kind::Word},
        {"Word for the Macintosh 5", QByteArray("\xFE\x37\x00\x23", 4) + QByteArray(200, '\0'), Kind::Word},
        {"Word 2003 XML", R"(<?xml version="1.0"?><?mso-application progid="Word.Document"?><w:wordDocument/>)",
         Kind::Word},
        {"MHTML", "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"x\"\r\n", Kind::Word},
        {"HTML", "<html xmlns:w=\"urn:schemas-microsoft-com:office:word\"><body><p>Words</p></body></html>",
         Kind::WebPage},
        {"HTML after blanks and a doctype", "\xEF\xBB\xBF\r\n  <!DOCTYPE html><HTML><body>x</body></HTML>",
         Kind::WebPage},
        {"HTML in UTF-16", QByteArray("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14), Kind::WebPage},
        {"RTF", "{\\rtf1\\ansi Words\\par}", Kind::RichText},
        {"RTF after blanks and a byte order mark", "\xEF\xBB\xBF\n{ \\rtf1 Words}", Kind::RichText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WordContent content = of(c.bytes);
        EXPECT_EQ(content.kind, c.kind) << content.reason.toStdString();
        EXPECT_TRUE(content.reason.isEmpty());
    }
}

TEST(WordContent, WhatIsClearlyNoWordDocumentIsRefusedWithAPlainReason)
{
    const std::vector<Entry> docx{{"[Content_Types].xml", contentTypes("/word/document.xml", kWordMain), true},
                                  {"word/document.xml", kDocumentXml, true}};
    const QByteArray whole = zip(docx);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "The file is empty."},
        {"text renamed", "Just some words\r\nof a script.\n\tIndented, caf\xC3\xA9.\x1A",
         "It is plain text, not a Word document. A text file loads when its name ends in .txt."},
        {"text in UTF-16", QByteArray("\xFF\xFEW\0o\0r\0d\0s\0", 12),
         "It is plain text, not a Word document. A text file loads when its name ends in .txt."},
        {"cut short", whole.left(whole.size() / 2),
         "It is incomplete or damaged: it starts as a ZIP archive, as a Word document does, but its end is "
         "missing. Perhaps it was not copied or downloaded completely."},
        {"everything but the directory", zip(docx, {.cutDirectory = true}),
         "It is incomplete or damaged: it starts as a ZIP archive, as a Word document does, but its end is "
         "missing. Perhaps it was not copied or downloaded completely."},
        {"another ZIP archive", zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}}),
         "It is a ZIP archive that holds no Word document."},
        {"a spreadsheet package",
         zip({{"[Content_Types].xml",
               contentTypes("/xl/workbook.xml",
                            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
               true},
              {"xl/workbook.xml", "<workbook/>", true}}),
         "It is a ZIP archive that holds no Word document."},
        {"empty ZIP archive", zip({}), "It is a ZIP archive that holds no Word document."},
        {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", "It is a PDF document, not a Word document."},
        {"binary", QByteArray("\x7F" "ELF\x02\x01\x01\x00", 8) + QByteArray(100, '\0'),
         "It is not a Word document: its content is in none of Word's formats."},
        {"PNG", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
         "It is not a Word document: its content is in none of Word's formats."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WordContent content = of(c.bytes);
        EXPECT_EQ(content.kind, Kind::Refused);
        EXPECT_EQ(content.reason, QString::fromUtf8(c.reason));
    }
}

// Word documents written by the office suite itself: Word 97 (.doc), Office
// Open XML (.docx, from RTF and from plain text), Word 2003 XML and a web
// page saved under a .doc name. None is refused.
TEST(WordContent, RealDocumentsOfTheOfficeSuiteAreTaken)
{
    const QDir office(QStringLiteral(ORVELLO_SOURCE_DIR "/tests/platform/system/office"));
    const struct {
        const char* file;
        Kind kind;
    } cases[] = {
        {"show.doc", Kind::Word},         {"show.docx", Kind::Word},         {"words.doc", Kind::Word},
        {"words.docx", Kind::Word},       {"show-2003-xml.doc", Kind::Word}, {"show-web.doc", Kind::WebPage},
        {"show.rtf", Kind::RichText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const WordContent content = platform::wordContentOf(office.filePath(c.file));
        EXPECT_EQ(content.kind, c.kind) << content.reason.toStdString();
    }
}

TEST(WordContent, WhatIsNoRegularFileIsLeftToTheLoadAndAnUnreadableFileIsRefused)
{
    QTemporaryDir dir;
    // A folder, or a path that is gone: the load says it cannot read it.
    EXPECT_EQ(platform::wordContentOf(dir.path()).kind, Kind::Word);
    EXPECT_EQ(platform::wordContentOf(dir.filePath("gone.docx")).kind, Kind::Word);
    const QString locked = dir.filePath("locked.docx");
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("words");
    f.close();
    f.setPermissions(QFileDevice::Permissions{});
    if (f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with the power to read any file";
    const WordContent content = platform::wordContentOf(locked);
    EXPECT_EQ(content.kind, Kind::Refused);
    EXPECT_TRUE(content.reason.startsWith("It cannot be read: ")) << content.reason.toStdString();
}
