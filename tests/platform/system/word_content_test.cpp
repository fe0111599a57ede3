/*
 * Tests how platform::wordContentOf sorts a file or device into a kind (Kind::Word, a web page or
 * archive, flat XML, RTF, plain text, or Kind::Refused with a reason for the user), and how
 * platform::notTextReason and TextVerdict tell text from binary data. Local helpers build byte
 * images: ZIP records cut short at worked offsets, zlib streams, pictures, a printed PDF and
 * unmarked UTF-16, while the testsupport builders supply compound files and packages. Cases go
 * through a read-only QBuffer or a real path, and reasons are compared as whole strings, so
 * rewording one breaks these tests.
 */
#include "platform/system/word_content.h"

#include "tests/support/office_files.h"
#include "tests/support/thread_cpu_timer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

using platform::WordContent;
using Kind = WordContent::Kind;

namespace {

using namespace testsupport;
using Entry = ZipFile;

// Overwrites the first ZIP central-directory signature with other bytes, so the end record still
// points at a directory whose entry no longer parses; the archive is taken by value, leaving the
// caller's copy whole.
QByteArray brokenDirectory(QByteArray zip)
{
    return zip.replace(zip.indexOf("PK\x01\x02"), 4, "PK\x09\x09");
}

// Runs wordContentOf over the bytes through an in-memory read-only device; a failed open is only
// recorded, and classification still runs.
WordContent of(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    return platform::wordContentOf(buffer);
}

// Builds the ZIP end record: signature, two zero disk numbers, the entry count twice, the
// directory's size and offset, then the comment's length and the comment. With an empty comment it
// is exactly the 22 bytes the other helpers add when working out offsets.
QByteArray endRecord(quint16 entries, quint32 directorySize, quint32 directoryAt, const QByteArray& comment)
{
    return "PK\x05\x06" + le16(0) + le16(0) + le16(entries) + le16(entries) + le32(directorySize) +
           le32(directoryAt) + le16(quint16(comment.size())) + comment;
}

// 76 bytes: the ZIP64 locator points at the last four, the end record's
// comment, which start as the larger end record would.
QByteArray zip64RecordCutShort()
{
    // A local-header signature and 26 zeros make a 30-byte local header at offset 0, so the file
    // starts as a ZIP archive.
    QByteArray file = "PK\x03\x04" + QByteArray(26, '\0');
    // The 20-byte locator sits at 30 and the 22-byte end record at 50, so recordAt is 30 + 20 + 22
    // = 72, the first byte of the end record's comment.
    const auto recordAt = quint64(file.size() + 20 + 22);
    // The locator: its signature, disk 0, the 64-bit offset of the ZIP64 end record, and a disk
    // count of 1.
    file += "PK\x06\x07" + le32(0) + le64(recordAt) + le32(1);
    // All-ones counts, size and offset send a ZIP64-aware reader to the locator, and from there to
    // a record of which only four bytes exist.
    return file + endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "PK\x06\x06");
}

// The directory's one entry, the content types, has its local header in the
// last four bytes of the file.
QByteArray localHeaderCutShort()
{
    const QByteArray name = "[Content_Types].xml";
    QByteArray file = "PK\x03\x04" + QByteArray(26, '\0');
    const auto directoryAt = quint32(file.size());
    // A directory entry's fixed part is 46 bytes; with the 19-byte name the directory is 65 bytes,
    // starting right after the 30-byte local header.
    const auto directorySize = quint32(46 + name.size());
    // The last field, the local header's offset, is 30 + 65 + 22 = 117: past the directory and the
    // bare end record, where the four-byte comment begins, so a 30-byte header read there runs 26
    // bytes past the end.
    file += "PK\x01\x02" + le16(20) + le16(20) + le16(0) + le16(0) + le32(0) + le32(0) + le32(10) + le32(10) +
            le16(quint16(name.size())) + le16(0) + le16(0) + le16(0) + le16(0) + le32(0) +
            le32(directoryAt + directorySize + 22) + name;
    // The comment repeats the local-header signature, so the signature at that offset matches and
    // only the header's length gives it away.
    return file + endRecord(1, directorySize, directoryAt, "PK\x03\x04");
}

// Returns notTextReason for the bytes through a read-only in-memory device; an empty result means
// the bytes were judged text, which the text cases below expect.
QString notTextOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    return platform::notTextReason(buffer);
}

// Compressed by zlib: as gzip (windowBits 31) or as bare deflate data (-15).
QByteArray compressed(const QByteArray& data, int windowBits)
{
    z_stream stream{};
    // Level 9, memory level 8, default strategy; a failed init is only recorded.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the most output this input can need, plus 32 spare bytes, so the single
    // Z_FINISH call below can end the stream without a loop.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray picture(const char* format)
{
    // A 64 x 64 picture of one colour, encoded by Qt in the named format into memory; the encoder
    // decides the exact bytes, so expectations rest on the format alone.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return out.data();
}

QByteArray printedPdf()
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Qt's PDF writer draws into the buffer; ending the painter finishes the document before its
    // bytes are taken.
    QPdfWriter pdf(&out);
    QPainter painter(&pdf);
    painter.drawText(100, 100, QStringLiteral("Good evening."));
    painter.end();
    return out.data();
}

// Writes each UTF-16 code unit as two bytes without a byte-order mark, low byte first when
// littleEnd: '<' (0x003C) becomes 3C 00, or 00 3C big end first. Characters beyond 0xFFFF come out
// as their surrogate pair.
QByteArray utf16Unmarked(const QString& text, bool littleEnd)
{
    QByteArray out;
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        out.append(littleEnd ? low : high).append(littleEnd ? high : low);
    }
    return out;
}

} // namespace

// What may be a Word document goes to the converter; RTF is read as RTF.
TEST(WordContent, WordShapesAreTakenAndRtfIsReadAsRtf)
{
    // These eight bytes and 504 zeros make 512: a file that starts as a compound file but holds
    // nothing readable after.
    const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // A minimal package: content types naming /word/document.xml as the main part, and that part;
    // the third field set, as against the stored case, compresses each entry.
    const std::vector<Entry> docx{{"[Content_Types].xml", contentTypes("/word/document.xml", kWordMain), true},
                                  {"word/document.xml", kDocumentXml, true}};
    // Each case must come back as its kind with no reason. Unreadable compound files and
    // directories, packages found by path in any case or with backslashes or by the main part the
    // content types name, and old binary and XML forms are all passed on rather than refused.
    const struct {
        const char* name;
        QByteArray bytes;
        Kind kind;
    } cases[] = {
        {"compound file that does not read", ole2 + QByteArray(504, '\0'), Kind::Word},
        {"Word 97", wordCompoundFile(false), Kind::Word},
        {"Word 97, a small one (its stream in the mini stream)", wordCompoundFile(false, true), Kind::Word},
        {"Word 95", compoundFile({{"WordDocument", wordStream(5000, false, true)}}), Kind::Word},
        // Only what the file itself is counts, not an object embedded in it.
        {"Word 97 holding a spreadsheet",
         compoundFile({{"WordDocument", wordStream(5000, false)},
                       {"ObjectPool", {}, 0, true},
                       {"_1234", {}, 2, true},
                       {"Workbook", QByteArray(300, '\0'), 3},
                       {"EncryptedPackage", QByteArray(300, '\0'), 3}}),
         Kind::Word},
        {"a compound file of another kind", compoundFile({{"Contents", QByteArray(100, 'x')}}), Kind::Word},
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
        {"macro-enabled (.docm)", officePackage("word/document.xml", kWordMacroMain, kDocumentXml), Kind::Word},
        {"macro-enabled template (.dotm)", officePackage("word/main.xml", kWordMacroTemplateMain, kDocumentXml),
         Kind::Word},
        {"template (.dotx)", officePackage("word/main.xml", kWordTemplateMain, kDocumentXml), Kind::Word},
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
        {"MHTML", "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"x\"\r\n", Kind::WebArchive},
        {"MHTML as a browser saves it",
         "From: <Saved by a browser>\r\nSubject: Show\r\n =?utf-8?Q?folded?=\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"b\"\r\n\r\n--b\r\n",
         Kind::WebArchive},
        {"a document as one XML file",
         R"(<?xml version="1.0" standalone="yes"?><?mso-application progid="Word.Document"?>)"
         R"(<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage"><pkg:part/>)",
         Kind::FlatXml},
        {"HTML", "<html xmlns:w=\"urn:schemas-microsoft-com:office:word\"><body><p>Words</p></body></html>",
         Kind::WebPage},
        {"HTML after blanks and a doctype", "\xEF\xBB\xBF\r\n  <!DOCTYPE html><HTML><body>x</body></HTML>",
         Kind::WebPage},
        {"HTML in UTF-16", QByteArray("\xFF\xFE<\0h\0t\0m\0l\0>\0<\0b\0o\0d\0y\0>\0", 26), Kind::WebPage},
        {"HTML, its root's attributes over lines, a comment before its head",
         "<html lang=\"en\"\r\n      xmlns:o='urn:schemas-microsoft-com:office:office' dir=ltr>\r\n"
         "<!-- saved <by> a word processor -->\r\n<HEAD><title>Show</title></HEAD>",
         Kind::WebPage},
        // Hand-written pages open with their text; browsers put a comment first.
        {"HTML opening with a paragraph", "<html>\r\n<p>Bonsoir \xE0 tous.</p>\r\n</html>", Kind::WebPage},
        {"HTML opening with a heading", "<HTML><H1 align=center>Show</H1></HTML>", Kind::WebPage},
        {"HTML after a browser's comment",
         "<!-- saved from url=(0014)about:internet -->\r\n<html>\r\n<head><title>Show</title></head>", Kind::WebPage},
        {"a doctype after comments", "<!-- one -->\n<!-- two -->\n<!DOCTYPE html><html><body>x</body></html>",
         Kind::WebPage},
        {"HTML in UTF-16 without a mark, little end first",
         utf16Unmarked(QString::fromUtf8("<html>\r\n<body><p>Bonsoir à tous.</p></body></html>\r\n"), true),
         Kind::WebPage},
        {"HTML in UTF-16 without a mark, big end first",
         utf16Unmarked(QString::fromUtf8("<html><p>Добрый вечер.</p></html>"), false), Kind::WebPage},
        {"RTF", "{\\rtf1\\ansi Words\\par}", Kind::RichText},
        {"RTF after blanks and a byte order mark", "\xEF\xBB\xBF\n{ \\rtf1 Words}", Kind::RichText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WordContent content = of(c.bytes);
        // On a wrong kind the reason is printed, showing why the file was refused or rerouted.
        EXPECT_EQ(content.kind, c.kind) << content.reason.toStdString();
        // An accepted kind must carry no reason, even when its container did not read.
        EXPECT_TRUE(content.reason.isEmpty());
    }
}

// Each case must be Kind::Refused with a reason matched word for word, naming what the file is
// where it can be told: another office format, an archive, a picture, a program, a password or a
// missing end.
TEST(WordContent, WhatIsClearlyNoWordDocumentIsRefusedWithAPlainReason)
{
    const std::vector<Entry> docx{{"[Content_Types].xml", contentTypes("/word/document.xml", kWordMain), true},
                                  {"word/document.xml", kDocumentXml, true}};
    // Half of a whole package keeps the ZIP start but loses the directory and end record, which
    // the cut-short case reports as a missing end.
    const QByteArray whole = zip(docx);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "The file is empty."},
        {"cut short", whole.left(whole.size() / 2),
         "It is incomplete or damaged: it starts as a ZIP archive, as a Word document does, but its end is "
         "missing. Perhaps it was not copied or downloaded completely."},
        {"everything but the directory", zip(docx, {.cutDirectory = true}),
         "It is incomplete or damaged: it starts as a ZIP archive, as a Word document does, but its end is "
         "missing. Perhaps it was not copied or downloaded completely."},
        {"OpenDocument text", openDocument("application/vnd.oasis.opendocument.text"),
         "It is an OpenDocument text document, not a Word document."},
        {"OpenDocument text template", openDocument("application/vnd.oasis.opendocument.text-template"),
         "It is an OpenDocument text document, not a Word document."},
        {"OpenDocument text as one XML file",
         R"(<?xml version="1.0" encoding="UTF-8"?>)"
         "\n<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">",
         "It is an OpenDocument text document, not a Word document."},
        {"OpenDocument spreadsheet", openDocument("application/vnd.oasis.opendocument.spreadsheet"),
         "It is an OpenDocument spreadsheet, not a Word document."},
        {"OpenDocument presentation", openDocument("application/vnd.oasis.opendocument.presentation"),
         "It is an OpenDocument presentation, not a Word document."},
        {"OpenDocument drawing", openDocument("application/vnd.oasis.opendocument.graphics"),
         "It is an OpenDocument file, not a Word document."},
        {"e-book", openDocument("application/epub+zip"), "It is an e-book (EPUB), not a Word document."},
        {"a spreadsheet package",
         officePackage("xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                       "<workbook/>"),
         "It is a spreadsheet, not a Word document."},
        {"a spreadsheet package without content types", zip({{"xl/workbook.xml", "<workbook/>", true}}),
         "It is a spreadsheet, not a Word document."},
        {"a presentation package",
         officePackage("ppt/presentation.xml",
                       "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
                       "<presentation/>"),
         "It is a presentation, not a Word document."},
        {"a spreadsheet (compound file)", compoundFile({{"Workbook", QByteArray(5000, '\0')}}),
         "It is a spreadsheet, not a Word document."},
        {"a presentation (compound file)",
         compoundFile({{"PowerPoint Document", QByteArray(5000, '\0')}, {"Current User", QByteArray(60, '\0')}}),
         "It is a presentation, not a Word document."},
        {"another ZIP archive", zip({{"notes/readme.txt", "words"}, {"picture.png", "\x89PNG", true}}),
         "It is a ZIP archive that holds no Word document."},
        {"empty ZIP archive", zip({}), "It is a ZIP archive that holds no Word document."},
        {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", "It is a PDF document, not a Word document."},
        {"WordPerfect", QByteArray("\xFFWPC\x10\0\0\0\x01\x0A\x02\x01", 12) + QByteArray(200, '\0'),
         "It is a WordPerfect document, not a Word document."},
        // Behind a password: the suite would only fail after seconds.
        {"Office Open XML with a password", encryptedPackage(),
         "It is protected by a password. Open it in the program that made it, save it without the password, then "
         "load it again."},
        {"Word 97 with a password", wordCompoundFile(true),
         "It is protected by a password. Open it in the program that made it, save it without the password, then "
         "load it again."},
        {"Word 97 with a password, a small one", wordCompoundFile(true, true),
         "It is protected by a password. Open it in the program that made it, save it without the password, then "
         "load it again."},
        {"Word 95 with a password", compoundFile({{"WordDocument", wordStream(5000, true, true)}}),
         "It is protected by a password. Open it in the program that made it, save it without the password, then "
         "load it again."},
        {"a program", QByteArray("\x7F" "ELF\x02\x01\x01\x00", 8) + QByteArray(100, '\0'),
         "It is a program or library (ELF), not a Word document."},
        {"PNG", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "It is a PNG picture, not a Word document."},
        {"binary data", QByteArray("\x01\x02\0\0\x03\x04", 6) + QByteArray(100, '\0'),
         "It is not a Word document: its content is in none of Word's formats."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WordContent content = of(c.bytes);
        EXPECT_EQ(content.kind, Kind::Refused);
        // The reason is compared whole, so the user-facing text itself is what is tested.
        EXPECT_EQ(content.reason, QString::fromUtf8(c.reason)) << content.reason.toStdString();
    }
}

// Files made to be read past their end or slowly: every record is read
// whole before any of its fields, so they are judged by their own bytes, at
// once. A directory that does not read leaves the file to the suite.
TEST(WordContent, HostileFilesAreJudgedWithinTheirBytesAndAtOnce)
{
    // One password-free Word 97 compound file, cut in two places: 700 bytes before its end, inside
    // its directory, and after its first 600 bytes, just past its header.
    const QByteArray doc = wordCompoundFile(false);
    // Trace of the cut directory entry: the stored part's local header is 30 bytes plus the
    // 17-byte name plus its data; its entry is 46 + 17 = 63 bytes and the end record 22. Chopping
    // 22 + 20 drops the record and 20 bytes of the entry, leaving 43, and the new record claims 43
    // bytes at 30 + 17 + data size, where the entry starts.
    const struct {
        const char* name;
        QByteArray bytes;
        Kind kind;
    } cases[] = {
        {"a ZIP64 end record cut short", zip64RecordCutShort(), Kind::Word},
        {"a local header cut short", localHeaderCutShort(), Kind::Word},
        // 43 bytes of an entry of 63, as the end record says.
        {"a directory entry cut short", zip({{"word/document.xml", kDocumentXml}}).chopped(22 + 20) +
                                            endRecord(1, 43, 30 + 17 + quint32(kDocumentXml.size()), {}),
         Kind::Word},
        {"a compound file cut inside its directory", doc.left(doc.size() - 700), Kind::Word},
        {"a compound file cut after its header", doc.left(600), Kind::Word},
        {"a web archive of 16,384 boundaries one after the other",
         "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n" +
             QByteArray("--b\r\n").repeated(16384),
         Kind::WebArchive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The timer is made per case, so each classification gets its own 10-second limit.
        const testsupport::ThreadCpuTimer timer;
        EXPECT_EQ(of(c.bytes).kind, c.kind);
        EXPECT_LT(timer.elapsedMs(), 10000); // only a blow-up reaches it, not a busy machine
    }
}

// Text under a Word name loads as text, judged by all of its bytes as under
// any other name: what a text may hold (a stray byte, a character cut short)
// leaves it text, and binary data anywhere in it, making up a real share of
// it, makes it none.
TEST(WordContent, PlainTextIsReadAsTextAndBinaryDataIsNot)
{
    const char* const kNoWordFormat = "It is not a Word document: its content is in none of Word's formats.";
    // 6000 bytes of text ahead of the program, so the binary data is not at the start but is still
    // a real share of the file.
    const QByteArray words(6000, 'w');
    // This test's own executable stands for real program bytes; its first 64 KiB (1 << 16) bound
    // the case's size.
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray program = self.read(1 << 16);
    // Each case says whether the bytes load as text. One NUL after 70,000 bytes, or a DEL, keeps a
    // file text, while one control byte among the 11 bytes of a short line refuses it: the share
    // of such bytes counts, not their presence.
    const struct {
        const char* name;
        QByteArray bytes;
        bool text;
    } cases[] = {
        {"ASCII, with the old end-of-file mark", "Just some words\r\nof a script.\n\tIndented.\f\x1A", true},
        {"UTF-8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA4", true},
        {"UTF-8 after its mark", "\xEF\xBB\xBF" "caf\xC3\xA9", true},
        {"UTF-16, little end first", QByteArray("\xFF\xFEW\0o\0r\0d\0s\0=\xD8\xA4\xDF", 16), true},
        {"UTF-16, big end first", QByteArray("\xFE\xFF\0W\0o\0r\0d\0s", 12), true},
        {"Windows-1252", "caf\xE9, \x93quoted\x94 \x85", true},
        {"text that starts as a mail would", "Title: The show\r\nHost: Anne\r\n\r\nGood evening.", true},
        // A cue in angle brackets is no markup: the script is text, in its own encoding.
        {"a cue first, in Windows-1252", "<MUSIC UP>\r\nCaf\xE9 \x93open\x94.\r\n<APPLAUSE>", true},
        {"a cue naming HTML first", "<HTML DEMO ON SCREEN>\r\nGood evening.\r\n<html> is the page's root.", true},
        {"a cue of HTML alone, then another", "<HTML>\r\n<MUSIC UP>\r\nGood evening.", true},
        {"a cue naming HTML after one like a comment",
         "<!-- cut here -->\r\n<HTML DEMO ON SCREEN>\r\n<p> is a paragraph.", true},
        {"a comment that does not end, then a page", "<!-- <html><body>x</body></html>", true},
        // Past the first pieces the file is read in, characters across them.
        {"long UTF-8", QByteArray("Good evening, caf\xC3\xA9 \xE2\x82\xAC.\r\n").repeated(5000), true},
        {"long Windows-1252, an undefined byte at its end",
         QByteArray("Good evening, caf\xE9.\r\n").repeated(5000) + "\x8D", true},
        {"a NUL after 70,000 bytes of text", QByteArray(70000, 'w') + '\0', true},
        {"a control character", "words\x01words", false},
        {"DEL", "words\x7Fwords", true},
        {"a byte Windows-1252 leaves undefined", "words\x81words", true},
        {"UTF-8 holding a C1 control", "words\xC2\x85words", true},
        {"UTF-8 after its mark, then a byte that is none", "\xEF\xBB\xBFwords\xFFwords", true},
        {"UTF-16 holding a NUL", QByteArray("\xFF\xFEW\0\0\0s\0", 8), false},
        {"UTF-16 of an odd length", QByteArray("\xFF\xFEW\0o", 5), true},
        {"UTF-16 with a lone surrogate", QByteArray("\xFF\xFEW\0\x3D\xD8W\0", 8), true},
        {"UTF-16 cut inside a pair", QByteArray("\xFF\xFEW\0\x3D\xD8", 6), true},
        {"words, then a program", words + program, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WordContent content = of(c.bytes);
        // Text loads as Kind::PlainText with no reason; anything else must be refused with the
        // generic no-format reason.
        EXPECT_EQ(content.kind, c.text ? Kind::PlainText : Kind::Refused);
        EXPECT_EQ(content.reason, c.text ? QString() : QString::fromUtf8(kNoWordFormat));
    }
}

// Word documents written by the office suite itself: Word 97 (.doc, .dot),
// Office Open XML (.docx from RTF and from plain text, .dotx, and .docm and
// .dotm retyped from the .docx), Word 2003 XML and a web page saved under a
// .doc name; that page in one file and the .docx as one XML file, made from
// them. None is refused, but the Word 97 document whose file information
// block was then marked encrypted.
TEST(WordContent, RealDocumentsOfTheOfficeSuiteAreTaken)
{
    // Real samples written by the suite, found through a build-time macro that gives the source
    // tree, so the test reads them in place.
    const QDir office(QStringLiteral(ORVELLO_SOURCE_DIR "/tests/platform/system/office"));
    // Every sample but the password one must be taken as its kind, including the web-page and
    // web-archive saves under a .doc name.
    const struct {
        const char* file;
        Kind kind;
    } cases[] = {
        {"show.doc", Kind::Word},         {"show.docx", Kind::Word},         {"words.doc", Kind::Word},
        {"words.docx", Kind::Word},       {"show-2003-xml.doc", Kind::Word}, {"show-web.doc", Kind::WebPage},
        {"show.rtf", Kind::RichText},     {"show.dot", Kind::Word},          {"show.dotx", Kind::Word},
        {"show.docm", Kind::Word},        {"show.dotm", Kind::Word},         {"show-mht.doc", Kind::WebArchive},
        {"show-flat.doc", Kind::FlatXml},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const WordContent content = platform::wordContentOf(office.filePath(c.file));
        EXPECT_EQ(content.kind, c.kind) << content.reason.toStdString();
    }
    const WordContent locked = platform::wordContentOf(office.filePath("show-password.doc"));
    EXPECT_EQ(locked.kind, Kind::Refused);
    // Only the reason's first sentence is fixed; what follows is not checked.
    EXPECT_TRUE(locked.reason.startsWith("It is protected by a password.")) << locked.reason.toStdString();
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
    // Removing every permission is meant to make the file unreadable to this user.
    f.setPermissions(QFileDevice::Permissions{});
    // If it still opens, the process can read any file, the refusal below cannot be shown, and the
    // test skips.
    if (f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with the power to read any file";
    const WordContent content = platform::wordContentOf(locked);
    EXPECT_EQ(content.kind, Kind::Refused);
    EXPECT_TRUE(content.reason.startsWith("It cannot be read: ")) << content.reason.toStdString();
}

// A text is refused only on evidence no text can give: a format's signature
// that its own header confirms, or bytes no text holds making up a real
// share of it. Stray NULs, a zero-filled end, terminal escapes and a start
// that looks like a signature leave a text text, at an odd length as at an
// even one; files of every known format, and binary data, say what they are.
TEST(TextVerdict, TextIsTextAtAnyLengthAndBinaryFilesSayWhatTheyAre)
{
    QByteArray log; // a shell log: colour codes, and three stray NULs
    for (int i = 0; log.size() < 120003; ++i)
        log += "[" + QByteArray::number(i) + "] \x1B[32mok\x1B[0m build step done\r\n";
    // Lines are added until at least 120,003 bytes exist, then cut to exactly that odd length, so
    // the chopped copy below is even.
    log.truncate(120003);
    // Three NULs spread through 120,003 bytes: a share too small to make the log binary.
    for (const qsizetype at : {1001, 50000, 90003})
        log[at] = '\0';
    const QByteArray colours = "\x1B[1;31mStage left\x1B[0m, then the \x1B[32mcue\x1B[0m.\n";
    // 50 copies of 21 characters: 1,050 code units, 2,100 bytes once written as UTF-16.
    const QString evening = QStringLiteral("Good evening, caf\u00e9.\r\n").repeated(50);
    const QString russian = QString::fromUtf8("Добрый вечер, дорогие зрители.").repeated(50);
    const QString japanese = QString::fromUtf8("今晩は。ニュースの時間です。\r\n").repeated(50);
    // Each must be judged text: lookalike signatures, escapes, NULs and zero fill, undefined
    // bytes, unmarked UTF-16 and RTF holding binary data.
    const struct {
        const char* name;
        QByteArray bytes;
    } texts[] = {
        {"a log with stray NULs", log},
        {"a script zero-filled at its end, as a crash leaves it",
         QByteArray("Good evening.\r\n").repeated(300) + QByteArray(8193, '\0')},
        {"a script that begins as a Windows program, colour codes in its head", "MZ tour notes\n" + colours.repeated(90)},
        {"a call sheet that begins as a GIF picture, colour codes in its head", "GIF89a stills\n" + colours},
        {"notes that begin as a PDF document", "%PDF-1.7 is what the printer wants.\r\nPages follow.\r\n"},
        {"a terminal's bells and backspaces", "Spinning |\b/\b-\b\\\b done\x07\n\x1B]0;build\x07\n"},
        {"Windows-1252, a byte it leaves undefined", "caf\xE9 \x93quoted\x94 \x81 and more words."},
        {"UTF-16 without its mark, little end first", utf16Unmarked(evening, true)},
        {"UTF-16 without its mark, big end first", utf16Unmarked(evening, false)},
        {"UTF-16 after its mark, a byte more", "\xFF\xFE" + utf16Unmarked(evening, true) + "x"},
        {"Russian alone in UTF-16 without its mark, little end first", utf16Unmarked(russian, true)},
        {"Russian alone in UTF-16 without its mark, big end first", utf16Unmarked(russian, false)},
        {"Japanese in UTF-16 without its mark", utf16Unmarked(japanese, true)},
        {"RTF with binary data", "{\\rtf1{\\*\\blob\\bin6 " + QByteArray("\0\x01\x02\0\xFF\0", 6) + "}Hello.\\par}"},
    };
    for (const auto& c : texts)
        for (const QByteArray& bytes : {c.bytes, c.bytes.chopped(1)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << bytes.size() << " bytes");
            EXPECT_EQ(notTextOf(bytes).toStdString(), "");
        }

    // The executable's head again; its expected reason below names ELF, so this case assumes an
    // ELF build.
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray program = self.read(1 << 16);
    // A minimal Windows executable head: "MZ" and 58 zeros reach offset 60, where le32(0x80) gives
    // the next header's place; 64 more zeros bring the file to 128 = 0x80, where "PE\0\0" begins.
    QByteArray windows = "MZ" + QByteArray(0x3A, '\0') + testsupport::le32(0x80) + QByteArray(0x40, '\0');
    windows += QByteArray("PE\0\0\x4C\x01\x03\0", 8) + QByteArray(200, '\0');
    QByteArray records;
    // 500 little-endian 32-bit numbers, 7 to 3,500, so at least half of their 2,000 bytes are zero
    // and no signature appears.
    for (quint32 i = 1; i <= 500; ++i)
        records += testsupport::le32(i * 7);
    QByteArray noise; // compresses to data of no known format
    // Each seed 0 to 3999 gives its own generator's first number, so the noise is the same on
    // every run; headerless deflate (-15) of it starts with no signature.
    for (int i = 0; i < 4000; ++i)
        noise += QByteArray::number(QRandomGenerator(quint32(i)).generate()) + ' ';
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } binaries[] = {
        {"a PDF document", printedPdf(), "It is a PDF document, not text."},
        {"a PNG picture", picture("PNG"), "It is a PNG picture, not text."},
        {"a JPEG picture", picture("JPEG"), "It is a JPEG picture, not text."},
        {"a BMP picture", picture("BMP"), "It is a BMP picture, not text."},
        {"a program", program, "It is a program or library (ELF), not text."},
        {"a Windows program", windows, "It is a Windows program or library (EXE, DLL), not text."},
        {"a ZIP archive", testsupport::zip({{"notes.txt", log, true}}),
         "It is a ZIP archive (a .docx, .odt or .zip file, for example), not text."},
        {"a gzip-compressed log", compressed(log, 31), "It is a gzip-compressed file, not text."},
        {"compressed data of no known format", compressed(noise, -15), "It holds binary data, not text."},
        {"records of numbers", records, "It holds binary data, not text."},
        {"UTF-16 of NUL characters", "\xFF\xFE" + QByteArray("W\0\0\0", 4).repeated(100) + "W",
         "It holds binary data, not text."},
    };
    for (const auto& c : binaries)
        for (const QByteArray& bytes : {c.bytes, c.bytes.chopped(1)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << bytes.size() << " bytes");
            EXPECT_EQ(notTextOf(bytes).toStdString(), c.reason);
        }

    // A big file of a known format is known by its head: it is not read on.
    platform::TextVerdict big(qint64(400) << 20);
    // TextVerdict is told the file is 400 MiB (400 << 20 bytes); after the program's head, feed
    // returns false, meaning no more is wanted, as the format is already known.
    EXPECT_FALSE(big.feed(program));
    platform::TextVerdict script(qint64(400) << 20);
    // Text of that size is not settled by its first 120,003 bytes, so feed asks for more.
    EXPECT_TRUE(script.feed(log));
}
