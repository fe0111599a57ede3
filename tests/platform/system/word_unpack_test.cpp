#include "platform/system/word_unpack.h"

#include "platform/system/word_content.h"

#include "tests/support/office_files.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kFlatHead = R"(<?xml version="1.0" standalone="yes"?>
<?mso-application progid="Word.Document"?>
<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">)";

QByteArray flatPart(const QByteArray& name, const QByteArray& type, const QByteArray& inside, bool binary = false)
{
    const QByteArray data = binary ? "<pkg:binaryData>" + inside + "</pkg:binaryData>"
                                   : "<pkg:xmlData>" + inside + "</pkg:xmlData>";
    return "<pkg:part pkg:name=\"" + name + "\" pkg:contentType=\"" + type + "\">" + data + "</pkg:part>";
}

} // namespace

// A document as one XML file becomes its package: each part a file of its
// own, XML as written inside (its namespaces with it) and binary parts
// decoded, and the content types the parts named.
TEST(WordUnpack, AFlatXmlDocumentBecomesItsPackage)
{
    const QByteArray document = testsupport::kDocumentXml;
    const QByteArray flat =
        kFlatHead +
        flatPart("/_rels/.rels", "application/vnd.openxmlformats-package.relationships+xml",
                 R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)") +
        flatPart("/word/document.xml", testsupport::kWordMain, "\n  " + document + "\n") +
        flatPart("/word/media/image1.png", "image/png", "iVBORw0K\nGgo=", true) + "</pkg:package>";
    const auto package = platform::packageFromFlatXml(flat);
    ASSERT_TRUE(package);

    QBuffer buffer;
    buffer.setData(*package);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(platform::wordContentOf(buffer).kind, platform::WordContent::Kind::Word);

    if (QStandardPaths::findExecutable("unzip").isEmpty())
        GTEST_SKIP() << "unzip missing";
    QTemporaryDir dir;
    QFile zip(dir.filePath("package.zip"));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly) && zip.write(*package) == package->size());
    zip.close();
    const auto unzip = [&](const QStringList& arguments) {
        QProcess p;
        p.start("unzip", arguments);
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    };
    // The archive tests whole, checksums included.
    EXPECT_TRUE(unzip({"-t", zip.fileName()}).contains("No errors detected"));
    EXPECT_TRUE(unzip({"-p", zip.fileName(), "[[]Content_Types].xml"})
                    .contains(R"(<Override PartName="/word/document.xml" ContentType=")" + testsupport::kWordMain));
    EXPECT_EQ(unzip({"-p", zip.fileName(), "word/document.xml"}),
              R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" + document);
    EXPECT_EQ(unzip({"-p", zip.fileName(), "word/media/image1.png"}), QByteArray("\x89PNG\r\n\x1A\n", 8));
}

TEST(WordUnpack, WhatIsNoFlatXmlPackageGivesNothing)
{
    for (const QByteArray& xml : {
             QByteArray("<pkg:package xmlns:pkg=\"http://schemas.microsoft.com/office/2006/xmlPackage\"/>"),
             QByteArray("<w:wordDocument xmlns:w=\"urn:x\"/>"),
             kFlatHead + flatPart("/word/document.xml", testsupport::kWordMain, "<w:document>") + "</pkg:package>",
             kFlatHead + flatPart("/word/document.xml", testsupport::kWordMain, "<w:document/>") + "</pkg:package>",
             kFlatHead + flatPart("word.xml", testsupport::kWordMain, "<document/>") + "</pkg:package>",
         }) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_FALSE(platform::packageFromFlatXml(xml));
    }
}

// A web page in one file gives its page, decoded, whatever part it is in.
TEST(WordUnpack, AWebArchiveGivesItsPageDecoded)
{
    const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body><p>Caf\xC3\xA9 \xE2\x82\xAC words "
                            "on a line long enough to be broken by the encoding</p></body></html>";
    const struct {
        const char* name;
        QByteArray archive;
        QByteArray page;
    } cases[] = {
        {"quoted-printable, after a picture",
         "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"----=_NextPart_01\"\r\n\r\n"
         "This document is a Single File Web Page.\r\n\r\n"
         "------=_NextPart_01\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n"
         "------=_NextPart_01\r\nContent-Location: file:///C:/show.htm\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\nContent-Type: text/html; charset=\"utf-8\"\r\n\r\n"
         "<html><head><meta charset=3D\"utf-8\"></head><body><p>Caf=C3=A9 =E2=82=AC words on a line long enough =\r\n"
         "to be broken by the encoding</p></body></html>\r\n------=_NextPart_01--\r\n",
         page},
        {"base64, line feeds only, headers folded",
         "MIME-Version: 1.0\nContent-Type: multipart/related;\n\tboundary=b1;\n\ttype=\"text/html\"\n\n--b1\n"
         "Content-Type: text/html;\n charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
             page.toBase64() + "\n--b1--\n",
         page},
        // A character set only the part's header names goes into the page.
        {"one part, its character set in its header",
         "MIME-Version: 1.0\r\nContent-Type: text/html; charset=windows-1252\r\n\r\n<p>Caf\xE9</p>",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n<p>Caf\xE9</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = platform::pageFromWebArchive(c.archive);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.page);
    }
    EXPECT_FALSE(platform::pageFromWebArchive("MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n\r\nx"));
    EXPECT_FALSE(platform::pageFromWebArchive(
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n--b\r\nContent-Type: image/png\r\n\r\n"
        "png\r\n--b--\r\n"));
}
