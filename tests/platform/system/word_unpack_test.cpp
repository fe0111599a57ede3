/*
 * Tests turning Word content that is not yet a package into what the converter can read: a flat
 * XML document into a stored ZIP package, a single-file web archive into its page, and a web page
 * into itself or itself behind a character-set declaration. Small builders make flat XML and MIME
 * inputs, and `unpack` runs `platform::unpackWordContent` between in-memory buffers so each case
 * checks either the exact reason or the exact bytes. Results are checked with the external `unzip`
 * tool when present, with `wordtest::readStoredZip`, against per-case processor-time bounds, and,
 * for file-to-file unpacking, against stop requests and a failing disk.
 */
#include "platform/system/word_unpack.h"

#include "platform/system/word_content.h"

#include "tests/platform/system/word_fuzz_check.h"
#include "tests/support/failing_disk.h"
#include "tests/support/office_files.h"
#include "tests/support/thread_cpu_timer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using Kind = platform::WordContent::Kind;

namespace {

// Leaves `pkg:package` open so `flat` and the tests can append parts and the closing tag; the
// namespaces case relies on it ending in ">" to cut that off with `chopped(1)` and add attributes.
const QByteArray kFlatHead = R"(<?xml version="1.0" standalone="yes"?>
<?mso-application progid="Word.Document"?>
<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">)";

// The name, type and content go in unescaped, so a caller whose name holds quotes or angle
// brackets must escape it first; `binary` makes `inside` base64 for `pkg:binaryData` rather than
// XML for `pkg:xmlData`.
QByteArray flatPart(const QByteArray& name, const QByteArray& type, const QByteArray& inside, bool binary = false)
{
    const QByteArray data = binary ? "<pkg:binaryData>" + inside + "</pkg:binaryData>"
                                   : "<pkg:xmlData>" + inside + "</pkg:xmlData>";
    return "<pkg:part pkg:name=\"" + name + "\" pkg:contentType=\"" + type + "\">" + data + "</pkg:part>";
}

QByteArray flat(const QByteArray& parts)
{
    return kFlatHead + parts + "</pkg:package>";
}

// The header declares boundary "b", so a body's parts are separated by "--b" lines and end at
// "--b--".
QByteArray webArchive(const QByteArray& body)
{
    return "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n" + body;
}

struct Unpacked {
    QString why; // empty when unpacked
    QByteArray bytes;
};

// Both ends are QBuffers, so whatever `unpackWordContent` writes lands in `out.bytes`; an empty
// `stopped` is passed on as it is.
Unpacked unpack(const QByteArray& source, Kind kind, const std::function<bool()>& stopped = {})
{
    QBuffer in;
    in.setData(source);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    Unpacked out;
    QBuffer target(&out.bytes);
    EXPECT_TRUE(target.open(QIODevice::WriteOnly));
    out.why = platform::unpackWordContent(in, kind, target, stopped);
    return out;
}

// The exact reason expected for every rejected part name, with the name as the parser read it,
// entities already decoded.
QString invalidName(const QString& name)
{
    return "It names a part \"" + name + "\", which is no valid name for a part of a Word document.";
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
    // The first part written is the one parsed last here, so the package must come out however the
    // parts are ordered and indented.
    const auto package = platform::packageFromFlatXml(flat);
    ASSERT_TRUE(package);

    QBuffer buffer;
    buffer.setData(*package);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The package is taken back as a Word document by the same check that sorts incoming files.
    EXPECT_EQ(platform::wordContentOf(buffer).kind, platform::WordContent::Kind::Word);

    // Only the reading back through `unzip` needs the tool; the checks above run without it.
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        GTEST_SKIP() << "unzip missing";
    QTemporaryDir dir;
    QFile zip(dir.filePath("package.zip"));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly) && zip.write(*package) == package->size());
    zip.close();
    // Runs `unzip`, waiting up to 20 seconds, and gives only its standard output, so a failure
    // shows up as an unexpected or empty result.
    const auto unzip = [&](const QStringList& arguments) {
        QProcess p;
        p.start("unzip", arguments);
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    };
    // The archive tests whole, checksums included.
    EXPECT_TRUE(unzip({"-t", zip.fileName()}).contains("No errors detected"));
    // In `unzip` a name is a wildcard pattern, and "[[]" is a class matching a literal "[", so
    // this extracts "[Content_Types].xml" itself.
    EXPECT_TRUE(unzip({"-p", zip.fileName(), "[[]Content_Types].xml"})
                    .contains(R"(<Override PartName="/word/document.xml" ContentType=")" + testsupport::kWordMain));
    // The part's XML comes out with a declaration in front and without the line breaks and
    // indentation that surrounded it in the flat file.
    EXPECT_EQ(unzip({"-p", zip.fileName(), "word/document.xml"}),
              R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" + document);
    // The binary part's base64 decodes with its line break skipped into the eight bytes of the PNG
    // signature.
    EXPECT_EQ(unzip({"-p", zip.fileName(), "word/media/image1.png"}), QByteArray("\x89PNG\r\n\x1A\n", 8));
}

TEST(WordUnpack, WhatIsNoFlatXmlPackageGivesNothing)
{
    // A package with no part, another root element, a part whose XML is unclosed, one whose
    // document element is empty, and a part name without its leading slash: each must give no
    // package at all.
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
    // UTF-8 text with two- and three-byte characters and a line long enough that quoted-printable
    // has to break it.
    const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body><p>Caf\xC3\xA9 \xE2\x82\xAC words "
                            "on a line long enough to be broken by the encoding</p></body></html>";
    // Quoted-printable gives "=3D" back as "=" and joins a line ended by "=\r\n"; base64 is read
    // across line feeds and headers folded onto lines that begin with a blank; the image part
    // before the page is passed over.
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
    // A multipart archive with no boundary parameter gives no page.
    EXPECT_FALSE(platform::pageFromWebArchive("MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n\r\nx"));
    // An archive whose only part is an image gives no page.
    EXPECT_FALSE(platform::pageFromWebArchive(
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n--b\r\nContent-Type: image/png\r\n\r\n"
        "png\r\n--b--\r\n"));
}

// A web page that names no character set is read by the suite as UTF-8: one
// in Windows-1252 goes to it declared so, any other as it is.
TEST(WordUnpack, AWebPageInWindows1252ThatDoesNotSaySoIsDeclared)
{
    const QByteArray declared = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n";
    const QString words = QString::fromUtf8("<html>\r\n<body>\r\n<p>Bonsoir à tous, l’été arrive.</p>\r\n</body>\r\n</html>\r\n");
    // Little-endian UTF-16 with no byte-order mark: each character's low byte, then its high byte.
    QByteArray utf16;
    for (const QChar c : words)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // The same words as `words`, one byte a character in Windows-1252, with no declaration of its
    // own.
    const QByteArray cp1252 = "<html>\r\n<body>\r\n<p>Bonsoir \xE0 tous, l\x92\xE9t\xE9 arrive.</p>\r\n</body>\r\n</html>\r\n";
    const struct {
        const char* name;
        QByteArray page;
        bool declare;
    } cases[] = {
        {"Windows-1252", cp1252, true},
        {"Windows-1252, one accent far down", "<html><body><p>" + QByteArray(70000, 'w') + "\xE9</p></body></html>", true},
        {"Windows-1252 naming its characters", "<html><head><meta charset=windows-1252></head>" + cp1252, false},
        {"UTF-8", words.toUtf8(), false},
        {"UTF-8 after its mark", "\xEF\xBB\xBF" + words.toUtf8(), false},
        {"UTF-16 without its mark", utf16, false},
        {"ASCII", "<html><body><p>Good evening.</p></body></html>", false},
        {"empty", "", false},
    };
    // The second case puts its one non-ASCII byte after 70,000 ASCII bytes, so it passes only if
    // the search for Windows-1252 reaches that far into the page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = platform::pageDeclared(c.page);
        ASSERT_TRUE(got);
        // Only a page in Windows-1252 that names no character set gets the declaration in front;
        // every other page, the empty one included, comes back byte for byte.
        EXPECT_EQ(*got, c.declare ? declared + c.page : c.page);
        // Each page here also holds the fuzz property: the output ends with the input and is at
        // most 80 bytes longer.
        EXPECT_STREQ(wordtest::checkWebPageInput(c.page), "");
    }
}

// Files made to take time, memory, or the suite's trust: each is refused
// with a reason of ours, or gives its page and nothing of other parts, at
// once (the consecutive boundaries took seconds, their number squared).
TEST(WordUnpack, HostileFilesAreRefusedOrGiveOnlyTheirPageAndAtOnce)
{
    const QByteArray document = flatPart("/word/document.xml", testsupport::kWordMain, testsupport::kDocumentXml);
    const QString notWord = "Its XML does not read as a Word document.";
    // 70,000 parts, one more than 65,535 would already be too many, each with a distinct name and
    // no content.
    QByteArray manyParts;
    for (int i = 0; i < 70000; ++i)
        manyParts += "<pkg:part pkg:name=\"/p" + QByteArray::number(i) + "\"/>";
    QByteArray manyNamespaces;
    for (int i = 0; i < 100; ++i)
        manyNamespaces += " xmlns:n" + QByteArray::number(i) + "=\"urn:n\"";
    // Besides the reason, a case checks the page only for a web archive that unpacked, and always
    // the processor time it took.
    struct Case {
        QString name;
        Kind kind;
        QByteArray bytes;
        QString why;     // empty: unpacked
        QByteArray page; // a web archive's, when unpacked
        // Processor time that only a blow-up (work growing with the square of
        // the input, or a hang) reaches; a slow or busy machine stays far below.
        qint64 boundMs = 10000;
    };
    // Under quoted-printable "=-1", "= 9" and "=4G" stay as written, "=4a" and "=41" give "J" and
    // "A" (lowercase hex counts), "=\r\n" and "=\n" join lines, and a final "=" with nothing after
    // it stays; so the body comes out as "=-1 = 9 =4G JA end=". The 30,000-segment name is long
    // but valid, so its case expects success.
    std::vector<Case> cases = {
        {"16,384 boundaries one after the other", Kind::WebArchive,
         webArchive(QByteArray("--b\r\n").repeated(16384)), "It holds no web page."},
        {"an empty part, the page, a picture", Kind::WebArchive,
         webArchive("--b\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--b\r\nContent-Type: image/png\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--b--\r\n"),
         {}, "<p>x</p>"},
        {"a part of headers only, then the page", Kind::WebArchive,
         webArchive("--b\r\nContent-Type: image/png\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--b--"), {},
         "<p>x</p>"},
        {"a boundary's look-alikes inside the page", Kind::WebArchive,
         webArchive("--b\r\nContent-Type: text/html\r\n\r\n--bx\r\n x--b\r\n--b--\r\n"), {}, "--bx\r\n x--b"},
        {"a page only after the last boundary", Kind::WebArchive,
         webArchive("--b\r\nContent-Type: image/png\r\n\r\npng\r\n--b--\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>"),
         "It holds no web page."},
        // Only "=" and two hex digits is a byte.
        {"quoted-printable with signs and blanks for digits", Kind::WebArchive,
         webArchive("--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                    "=-1 = 9 =4G =4a=41 =\r\nend=\n=\r\n--b--"),
         {}, "=-1 = 9 =4G JA end="},
        {"a line of a megabyte in the page", Kind::WebArchive,
         webArchive("--b\r\nContent-Type: text/html\r\n\r\n<p>" + QByteArray(1 << 20, 'x') + "</p>\r\n--b--"), {},
         "<p>" + QByteArray(1 << 20, 'x') + "</p>"},
        {"a second [Content_Types].xml", Kind::FlatXml,
         flat(document + flatPart("/[Content_Types].xml", "application/xml", "<Types/>")),
         invalidName("/[Content_Types].xml")},
        {"a part twice, in other case", Kind::FlatXml,
         flat(document + flatPart("/WORD/Document.XML", testsupport::kWordMain, testsupport::kDocumentXml)),
         "It names the part \"/WORD/Document.XML\" twice."},
        {"a part inside a part", Kind::FlatXml, flat(document + flatPart("/word/document.xml/x", "a/b", "<x/>")),
         "It names a part \"/word/document.xml/x\" inside another part."},
        {"parts inside a part named after them", Kind::FlatXml,
         flat(document + flatPart("/Word", "a/b", "<x/>")), "It names a part \"/Word\" and parts inside it."},
        {"a name of 70,000 bytes", Kind::FlatXml,
         flat(document + flatPart("/" + QByteArray(70000, 'n'), "a/b", "<x/>")),
         "It names a part longer than a Word package can hold (65,535 bytes)."},
        {"70,000 parts", Kind::FlatXml, flat(document + manyParts),
         "It holds more parts than a Word package can hold (65,535).", {}, 60000},
        {"a name of 30,000 segments", Kind::FlatXml,
         flat(document + flatPart("/" + QByteArray("a/").repeated(30000) + "b", "a/b", "<x/>")), {}},
        // Written again for every part.
        {"a hundred namespaces around the parts", Kind::FlatXml,
         kFlatHead.chopped(1) + manyNamespaces + ">" + document + "</pkg:package>", notWord},
        {"entities that multiply", Kind::FlatXml,
         "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
             flat(document + flatPart("/word/x.xml", "a/b", "<x>&c;&c;&c;&c;&c;&c;&c;&c;</x>")).mid(22),
         notWord},
        {"two contents in one part", Kind::FlatXml,
         flat("<pkg:part pkg:name=\"/a.xml\"><pkg:xmlData><a/></pkg:xmlData><pkg:binaryData>QQ==</pkg:binaryData>"
              "</pkg:part>"),
         notWord},
        {"XML of two roots", Kind::FlatXml, flat(flatPart("/a.xml", "a/b", "<a/><b/>")), notWord},
        {"XML with text beside its root", Kind::FlatXml, flat(flatPart("/a.xml", "a/b", "<a/>words")), notWord},
        {"XML of no root", Kind::FlatXml, flat(flatPart("/a.xml", "a/b", " ")), notWord},
        {"a binary part holding elements", Kind::FlatXml, flat(flatPart("/a.bin", "a/b", "QQ<x/>==", true)),
         notWord},
        {"no part", Kind::FlatXml, flat({}), notWord},
    };
    // Names that are no part's name, or would name a place outside the package.
    for (const char* name : {"", "/", "..", "/..", "/a/..", "/a/../b", "./a", "/./a", "//etc/passwd", "/a//b", "/a/",
                             "/a\\b", "\\a", "C:/x", "/C:/x", "/a/b.", "/%2e%2e/x", "/%41", "/a%2Fb", "/a%5cb",
                             "/a%zz", "/a%2", "/a b", "/a?b", "/a#b", "/a\"b", "/a<b>", "/a\tb"}) {
        // The expected reason shows the name as written, while the flat file carries it escaped
        // below.
        const QString shown = QString::fromUtf8(name);
        // The quote, angle brackets and tab are turned into entities so the name reaches the
        // parser intact inside the attribute instead of breaking the XML around it.
        cases.push_back({"the name " + shown, Kind::FlatXml,
                         flat(document + flatPart(QByteArray(name).replace("\"", "&quot;").replace("<", "&lt;")
                                                      .replace(">", "&gt;").replace("\t", "&#9;"),
                                                  "a/b", "<x/>")),
                         invalidName(shown)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Processor time of this thread only, so a busy machine waiting on other work does not
        // count against the bound.
        const testsupport::ThreadCpuTimer timer;
        const Unpacked out = unpack(c.bytes, c.kind);
        EXPECT_LT(timer.elapsedMs(), c.boundMs);
        EXPECT_EQ(out.why, c.why);
        // Flat XML results are checked only by their reason; their package bytes are checked in
        // the tests after this one.
        if (c.why.isEmpty() && c.kind == Kind::WebArchive) {
            EXPECT_EQ(out.bytes, c.page);
        }
    }
}

// Names a package may hold that look unusual pass as they are.
TEST(WordUnpack, ValidPartNamesPassAsTheyAre)
{
    // A UTF-8 letter, a percent-encoded space, parentheses, sub-delimiters with an escaped
    // ampersand, and a segment starting with a dot: all allowed in a part name.
    const QByteArray names[] = {"/_rels/.rels", "/word/m\xC3\xA9" "dias/image%201.png", "/customXml/item(1).xml",
                                "/a/b~c;d=e@f:g!$&amp;'*+,.xml", "/x/.y"};
    // The document part comes first so the package is a Word document; every other part is the
    // same single base64 byte.
    QByteArray parts = flatPart("/word/document.xml", testsupport::kWordMain, testsupport::kDocumentXml);
    for (const QByteArray& name : names)
        parts += flatPart(name, "a/b", "QQ==", true);
    const Unpacked out = unpack(flat(parts), Kind::FlatXml);
    ASSERT_EQ(out.why, QString());
    const char* failure = "";
    // Checks that the output is a stored ZIP whose headers, sizes and checksums agree before its
    // names are compared.
    const auto entries = wordtest::readStoredZip(out.bytes, failure);
    ASSERT_TRUE(entries) << failure;
    QByteArrayList stored;
    for (const wordtest::StoredEntry& e : *entries)
        stored << e.name;
    // Names come out in the order written, the leading slash dropped and `&amp;` read as "&",
    // followed by the generated "[Content_Types].xml".
    EXPECT_EQ(stored, (QByteArrayList{"word/document.xml", "_rels/.rels", "word/m\xC3\xA9" "dias/image%201.png",
                                      "customXml/item(1).xml", "a/b~c;d=e@f:g!$&'*+,.xml", "x/.y",
                                      "[Content_Types].xml"}));
}

// The XML of a part is written as a document of its own, token by token:
// the namespaces declared around it come with it, and text, values,
// comments and instructions read back as they were.
TEST(WordUnpack, APartsXmlReadsBackAsItWasWithTheNamespacesAroundIt)
{
    // The `w` and `mc` namespaces are declared on `pkg:package`, outside the part, while `w14` is
    // declared on the part's own root.
    const QByteArray source =
        R"(<?xml version="1.0"?><pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage" )"
        R"(xmlns:w="urn:w" xmlns:mc="urn:mc"><pkg:part pkg:name="/word/document.xml" pkg:contentType="t">)"
        R"(<pkg:xmlData><w:document xmlns:w14="urn:w14" mc:Ignorable="w14">)"
        "<w:t xml:space=\"preserve\">a &amp; b &lt; c > d \"e\"&#13;\r\n</w:t>"
        "<w:x w:v=\"tab&#9;line&#10;&quot;q&quot;\"/><!-- a note --><?pi some data?>"
        R"(<w:c><![CDATA[<x> & y]]></w:c><w14:e></w14:e></w:document></pkg:xmlData></pkg:part></pkg:package>)";
    const Unpacked out = unpack(source, Kind::FlatXml);
    ASSERT_EQ(out.why, QString());
    // The namespaces in use move onto the root, `pkg` is left out, ">" in text becomes "&gt;", the
    // raw CR LF becomes LF while the `&#13;` reference survives, CDATA becomes escaped text, and
    // an empty element is written self-closed.
    const QByteArray expected =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:document xmlns:mc="urn:mc" xmlns:w="urn:w" xmlns:w14="urn:w14" mc:Ignorable="w14">)"
        "<w:t xml:space=\"preserve\">a &amp; b &lt; c &gt; d \"e\"&#13;\n</w:t>"
        "<w:x w:v=\"tab&#9;line&#10;&quot;q&quot;\"/><!-- a note --><?pi some data?>"
        "<w:c>&lt;x&gt; &amp; y</w:c><w14:e/></w:document>";
    // A search rather than a comparison, since the document sits between ZIP headers and beside
    // the content types.
    EXPECT_TRUE(out.bytes.contains(expected)) << out.bytes.toStdString();
}

// From file to file, as the converter unpacks on a worker thread: whoever
// waits is asked at least every megabyte whether to stop, a stop ends the
// work at once, and what fails or stops leaves no file behind.
TEST(WordUnpack, AFileIsUnpackedIntoAFileAskingEveryMegabyteWhetherToStop)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return f.fileName();
    };
    // 3 MiB of varied bytes, which base64 makes about 4 MiB of flat XML, so the run crosses
    // several megabyte marks.
    QByteArray picture(3 << 20, '\0');
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 % 251);
    const QByteArray flatBytes =
        flat(flatPart("/word/document.xml", testsupport::kWordMain, testsupport::kDocumentXml) +
             flatPart("/word/media/image1.png", "image/png", picture.toBase64(), true));
    const QByteArray page = "<html><body>" + QByteArray(3 << 20, 'w') + "</body></html>";
    // Default base64 has no line breaks, so the page arrives as one line of about 4 MiB.
    const QByteArray archiveBytes =
        webArchive("--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                   page.toBase64(QByteArray::Base64Encoding) + "\r\n--b--\r\n");
    // Every accent is a lone byte 0xE9 and no character set is named, so the unpacked file must be
    // the page with its declaration in front.
    const QByteArray page1252 = "<html><body>" + QByteArray(3 << 20, '\xE9') + "</body></html>";
    const struct {
        Kind kind;
        QString source;
        QByteArray unpacked;
    } cases[] = {
        {Kind::FlatXml, write("flat.doc", flatBytes), *platform::packageFromFlatXml(flatBytes)},
        {Kind::WebArchive, write("page.doc", archiveBytes), page},
        {Kind::WebPage, write("page1252.doc", page1252), *platform::pageDeclared(page1252)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const QString target = dir.filePath("unpacked");
        int asked = 0;
        // The callback never asks to stop, since `asked` only grows from zero; it only counts how
        // often it is asked.
        EXPECT_EQ(platform::unpackWordFile(c.source, c.kind, target, [&] { return ++asked < 0; }), QString());
        // At least one ask per whole megabyte of source: a flat file of just over 4 MiB, for
        // example, must ask at least 4 times.
        EXPECT_GE(asked, QFileInfo(c.source).size() >> 20);
        QFile unpacked(target);
        ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
        EXPECT_EQ(unpacked.readAll(), c.unpacked);
        unpacked.close();

        asked = 0;
        // The third ask stops the work, which needs a source of more than two megabytes, as each
        // of these is.
        EXPECT_EQ(platform::unpackWordFile(c.source, c.kind, target, [&] { return ++asked == 3; }),
                  "The unpacking was stopped.");
        EXPECT_EQ(asked, 3) << "asked again after the stop";
        EXPECT_FALSE(QFileInfo::exists(target));

        {
            // The write fails part way: the system's reason, and no file.
            const testsupport::FileSizeLimit limit(100 * 1024);
            EXPECT_EQ(platform::unpackWordFile(c.source, c.kind, target, {}),
                      "It could not be unpacked into " + target + ": File too large.");
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // A source that does not exist fails while reading, before any target is written.
    EXPECT_TRUE(platform::unpackWordFile(dir.filePath("gone.doc"), Kind::FlatXml, dir.filePath("x"), {})
                    .startsWith("It cannot be read: "));
    // The target's folder does not exist, so opening the target itself fails and the reason names
    // it.
    const QString nowhere = dir.filePath("missing/x.docx");
    EXPECT_TRUE(platform::unpackWordFile(cases[0].source, Kind::FlatXml, nowhere, {})
                    .startsWith("It could not be unpacked into " + nowhere + ": "));
}
