#include "documents/file_commands.h"

#include "documents/print_command.h"
#include "platform/richedit/file_text.h"
#include "tests/documents/test_editor.h"
#include "tests/support/failing_disk.h"
#include "tests/support/fake_platform.h"
#include "tests/support/office_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <sys/stat.h>

using namespace documents;

namespace {

const platform::Color kBlack(0), kWhite(0xFFFFFF), kRed(0x0000FF), kDarkBlue(0x800000);

class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        state.settings.TextColor = 0x00FF00;
        state.settings.ScriptFolder = dir.path() + "/";
        recentFolder = dir.path() + "/";
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString fifo(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
    // A sparse file just above the largest script: it takes no disk space.
    QString huge(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(platform::kMaxScriptFileBytes + 1));
        return path;
    }
    QString folder(const QString& name)
    {
        EXPECT_TRUE(QDir(dir.path()).mkdir(name));
        return dir.filePath(name);
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    platform::Color colourAt(int pos)
    {
        editor.box.select(pos, 1);
        return editor.box.selColor().value_or(platform::Color(0x123456));
    }
    // Loads path, answering the append question with `answer` when asked.
    void load(const QString& path, int answer = 0)
    {
        fake.dialogs.chooseFile(path);
        if (answer)
            fake.dialogs.answer(answer);
        commands.LoadText_Click();
    }

    QTemporaryDir dir;
    fakes::FakePlatform fake;
    orvello::AppState state;
    DocumentState docs;
    TestEditor editor;
    FakeConverter converter;
    QString recentFolder;
    FileCommands commands{fake.platform, converter, state, docs, editor, [this] { return recentFolder; }};
};

// The start of a Word document (a compound file): enough to reach the
// converter, a fake here.
const QByteArray kWordDocument = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');

const QByteArray kRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;"
                        "\\red255\\green255\\blue255;\\red255\\green0\\blue0;}"
                        "\\f0\\fs40\\cf1 Bl\\tab ack\\cf2 White\\cf3 Red\\par}";

// A script big enough for the readers to report on (a few hundred KB), as
// file bytes and as the editor's text after loading (tabs become blanks).
struct BigScript {
    QByteArray bytes;
    QString text;
};

BigScript bigRtf()
{
    BigScript s;
    s.bytes = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}"
              "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\\f0\\fs24 ";
    for (int i = 0; i < 4000; ++i) {
        // Colours change every few paragraphs: the recolouring works chunk by chunk.
        s.bytes += (i / 25) % 2 ? "\\cf2 " : "\\cf1 ";
        s.bytes += "Paragraph " + QByteArray::number(i) + "\\tab of a long script.\\par\n";
        s.text += QStringLiteral("Paragraph %1 of a long script.\n").arg(i);
    }
    s.bytes += "}";
    s.text.chop(1); // the last \par is the document's own end
    return s;
}

BigScript bigText()
{
    BigScript s;
    for (int i = 0; i < 6000; ++i) {
        s.bytes += "Line " + QByteArray::number(i) + "\tof a long plain script.\r\n";
        s.text += QStringLiteral("Line %1 of a long plain script.\n").arg(i);
    }
    return s;
}

// The same words in one line: a file of one paragraph far longer than any script.
BigScript bigLine()
{
    BigScript s;
    for (int i = 0; i < 6000; ++i) {
        s.bytes += "Word " + QByteArray::number(i) + "\tof a script in one line. ";
        s.text += QStringLiteral("Word %1 of a script in one line. ").arg(i);
    }
    return s;
}

// The captions the progress window painted, each change once. The window
// paints once it is exposed, which takes the real event loop: each pass of
// the fake pump must run it (serve()).
class PaintedCaptions : public QObject {
public:
    explicit PaintedCaptions(QLabel* label) { label->installEventFilter(this); }
    static void serve() { QCoreApplication::processEvents(); }
    QStringList shown;
    // The percentages among them ("Loading File. 42%"), in order.
    std::vector<int> percents() const
    {
        std::vector<int> out;
        static const QRegularExpression percent(QStringLiteral("^[^%]+\\. (\\d+)%$"));
        for (const QString& s : shown)
            if (const auto m = percent.match(s); m.hasMatch())
                out.push_back(m.captured(1).toInt());
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QString text = static_cast<QLabel*>(watched)->text();
            if (shown.isEmpty() || shown.last() != text)
                shown << text;
        }
        return false;
    }
};

// What the program's own Print to PDF writes, and pictures as Qt writes them.
QByteArray printedPdf()
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&out);
    QPainter painter(&pdf);
    painter.drawText(100, 100, QStringLiteral("Good evening."));
    painter.end();
    return out.data();
}

QByteArray picture(const char* format)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return out.data();
}

QByteArray utf16(const QString& text, bool littleEnd)
{
    QByteArray out = littleEnd ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        out.append(littleEnd ? low : high).append(littleEnd ? high : low);
    }
    return out;
}

// The environment variable set for one test, and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name)
        , old_(qgetenv(name))
        , had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

} // namespace

TEST_F(FileCommandsTest, CancellingTheOpenDialogChangesNothingButFocusAndZoom)
{
    editor.box.setText("kept");
    fake.dialogs.cancelFileDialog();
    commands.LoadText_Click();
    EXPECT_EQ(editor.box.text(), "kept");
    EXPECT_EQ(docs.ScriptFileName, "");
    EXPECT_EQ(state.settings.ScriptFolder, dir.path() + "/");
    EXPECT_EQ(editor.focus, 1);
    EXPECT_EQ(editor.zooms, 1);
    ASSERT_EQ(fake.dialogs.fileDialogs().size(), 1u);
    const auto& asked = fake.dialogs.fileDialogs()[0];
    EXPECT_EQ(asked.filter, file_texts::kLoadFilter);
    EXPECT_EQ(asked.folder, dir.path() + "/");
    EXPECT_EQ(asked.fileName, "");
    EXPECT_EQ(asked.filterIndex, 0); // the filter the last dialog ended on
    EXPECT_TRUE(fake.dialogs.asked().empty());
}

// The load, save and print-to-PDF dialogs open in the script folder while it
// is there; where it is not (the default one beside the program is never
// made), in the user's documents folder, else the home, and the settings keep
// their folder.
TEST_F(FileCommandsTest, TheFileDialogsOpenInTheScriptFolderElseTheUsersDocuments)
{
    enum Documents { None, Plain, Desktops };
    const struct {
        const char* name;
        QString scriptFolder;
        Documents documents;
        QString expected; // under the home, or the script folder itself
    } cases[] = {
        {"script folder there", dir.path() + "/scripts/", Plain, dir.path() + "/scripts/"},
        {"script folder there, no documents", dir.path() + "/scripts/", None, dir.path() + "/scripts/"},
        {"missing, ~/Documents", dir.path() + "/program/Scripts/", Plain, "Documents/"},
        {"missing, the desktop's documents folder", dir.path() + "/program/Scripts/", Desktops, "Papers/"},
        {"missing, no documents folder", dir.path() + "/program/Scripts/", None, ""},
        {"a file, not a folder", dir.path() + "/scripts/notes.txt", Plain, "Documents/"},
        {"empty", "", Plain, "Documents/"},
        {"no trailing slash, missing", dir.path() + "/program/Scripts", None, ""},
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("scripts"));
    write("scripts/notes.txt", "words");
    editor.box.setText("words");
    const auto askPdf = pdfFileAsker(fake.platform, state, docs, editor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir user;
        const QString home = user.path() + "/home", config = user.path() + "/config";
        ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(config));
        if (c.documents == Plain) {
            ASSERT_TRUE(QDir(home).mkdir("Documents"));
        }
        if (c.documents == Desktops) {
            ASSERT_TRUE(QDir(home).mkdir("Papers"));
            QFile dirs(config + "/user-dirs.dirs");
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        }
        const ScopedEnv homeVariable("HOME", QFile::encodeName(home));
        const ScopedEnv configVariable("XDG_CONFIG_HOME", QFile::encodeName(config));
        const QString expected = c.expected.startsWith(u'/') ? c.expected : home + "/" + c.expected;

        state.settings.ScriptFolder = c.scriptFolder;
        const auto before = fake.dialogs.fileDialogs().size();
        fake.dialogs.cancelFileDialog();
        commands.LoadText_Click();
        fake.dialogs.cancelFileDialog();
        commands.SaveText_Click();
        fake.dialogs.cancelFileDialog();
        EXPECT_FALSE(askPdf());
        ASSERT_EQ(fake.dialogs.fileDialogs().size(), before + 3);
        for (std::size_t i = before; i < before + 3; ++i)
            EXPECT_EQ(fake.dialogs.fileDialogs()[i].folder, expected) << fake.dialogs.fileDialogs()[i].title.toStdString();
        EXPECT_EQ(state.settings.ScriptFolder, c.scriptFolder) << "the settings keep their folder";
    }
}

TEST_F(FileCommandsTest, PlainTextIntoAnEmptyEditorTakesTheEditorsLook)
{
    const QString path = write("show.log", "one\ttwo\n\tthree\n");
    load(path);
    EXPECT_TRUE(fake.dialogs.asked().empty()); // no append question
    EXPECT_EQ(editor.box.text(), "one two\n three\n");
    EXPECT_EQ(editor.box.selStart(), 0);
    editor.box.select(0, editor.box.length() - 1);
    EXPECT_EQ(editor.box.selColor(), platform::Color(0x00FF00));
    EXPECT_EQ(editor.box.selFontName(), "Courier New");
    EXPECT_EQ(editor.box.selFontSize(), 20.0);
    EXPECT_EQ(editor.box.selBold(), false);
    EXPECT_EQ(editor.box.selUnderline(), false);
    EXPECT_EQ(docs.ScriptFileName, path);
    EXPECT_EQ(docs.ScriptFileType, PlainTextFile);
    EXPECT_EQ(commands.rtb2().length(), 0);
    EXPECT_FALSE(commands.form31().isVisible());
    EXPECT_EQ(read(recentFolder + "files.ini"), (path + "\r\n" + path + "\r\n").toUtf8() + QByteArray("\r\n").repeated(8));
}

TEST_F(FileCommandsTest, AppendPutsStoryBreakAndSeparatorBeforeTheNewText)
{
    editor.box.setText("old");
    load(write("b.txt", "new"), orvello::answer::Yes);
    ASSERT_EQ(fake.dialogs.asked().size(), 1u);
    EXPECT_EQ(fake.dialogs.asked()[0].title, file_texts::kAppendTitle);
    EXPECT_EQ(fake.dialogs.asked()[0].text, file_texts::kAppendText);
    EXPECT_EQ(fake.dialogs.asked()[0].buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_EQ(fake.dialogs.asked()[0].defaultAnswer, platform::AnswerYes);
    // The old text has no final break: the "~" joins its last line.
    EXPECT_EQ(editor.box.text(), "old~\n^----\nnew");
    EXPECT_EQ(editor.box.selStart(), 3);
    EXPECT_EQ(state.dialog.MessageAnswer, orvello::answer::Yes);
}

TEST_F(FileCommandsTest, NoInsertsAtTheSelectionStartAndKeepsTheSelectedText)
{
    editor.box.setText("abcdef");
    editor.box.select(2, 2);
    load(write("b.txt", "XY"), orvello::answer::No);
    EXPECT_EQ(editor.box.text(), "abXYcdef");
    EXPECT_EQ(editor.box.selStart(), 2);
}

TEST_F(FileCommandsTest, CancelOnTheQuestionLoadsNothingButRemembersTheName)
{
    editor.box.setText("abc");
    const QString path = write("notes.txt", "new");
    load(path, orvello::answer::Cancel);
    EXPECT_EQ(editor.box.text(), "abc");
    EXPECT_FALSE(QFile::exists(recentFolder + "files.ini"));

    fake.dialogs.cancelFileDialog();
    commands.SaveText_Click();
    ASSERT_EQ(fake.dialogs.fileDialogs().size(), 2u);
    EXPECT_EQ(fake.dialogs.fileDialogs()[1].fileName, path);
    EXPECT_EQ(fake.dialogs.fileDialogs()[1].filterIndex, 1); // text files
}

TEST_F(FileCommandsTest, RichTextIsRecolouredByTheEditorsBackground)
{
    const QString path = write("show.RTF", kRtf);
    const struct {
        platform::Color background;
        platform::Color black, white, red;
    } cases[] = {
        {kBlack, kWhite, kWhite, kRed},
        {kWhite, kBlack, kBlack, kRed},
        {kDarkBlue, kBlack, kWhite, kRed},
    };
    for (const auto& c : cases) {
        editor.box.clear();
        editor.box.setBackColor(c.background);
        load(path);
        ASSERT_EQ(editor.box.text(), "Bl ackWhiteRed");
        EXPECT_EQ(colourAt(0), c.black);
        EXPECT_EQ(colourAt(6), c.white);
        EXPECT_EQ(colourAt(11), c.red);
        editor.box.select(0, 1);
        EXPECT_EQ(editor.box.selFontSize(), 20.0); // the file's own size
    }
    EXPECT_EQ(docs.ScriptFileType, RichTextFile);
}

TEST_F(FileCommandsTest, WordDocumentsGoThroughTheConverter)
{
    converter.result = kRtf;
    QString shown;
    converter.during = [&] {
        if (commands.form31().isVisible())
            shown = commands.form31().Label1->text();
    };
    const QString path = write("show.docx", kWordDocument);
    load(path);
    EXPECT_EQ(shown, file_texts::kConverting);
    EXPECT_FALSE(commands.form31().isVisible());
    EXPECT_EQ(converter.asked, QStringList{path});
    EXPECT_EQ(editor.box.text(), "Bl ackWhiteRed");
    EXPECT_EQ(docs.ScriptFileType, WordFile);
    EXPECT_TRUE(fake.dialogs.asked().empty());
}

TEST_F(FileCommandsTest, AConversionCanBeCancelledFromItsProgressWindow)
{
    editor.box.setText("kept");
    converter.result = kRtf; // what it would have given
    bool holding = false;
    converter.during = [&] {
        Form31& progress = commands.form31();
        ASSERT_TRUE(progress.isVisible());
        EXPECT_EQ(progress.Label1->text(), file_texts::kConverting);
        // Nothing else takes input meanwhile; Cancel (or Esc) stops the conversion.
        holding = progress.holdsOtherWindows();
        ASSERT_TRUE(progress.CancelButton->isVisible());
        progress.CancelButton->click();
    };
    load(write("show.docx", kWordDocument), orvello::answer::No);
    EXPECT_TRUE(holding);
    EXPECT_EQ(converter.cancels, 1);
    EXPECT_EQ(editor.box.text(), "kept");
    EXPECT_FALSE(commands.form31().isVisible());
    EXPECT_EQ(fake.dialogs.asked().size(), 1u) << "the append question only: a cancel is not an error";

    // Esc cancels too; plain loads show no Cancel button.
    converter.during = [&] { QTest::keyClick(&commands.form31(), Qt::Key_Escape); };
    load(write("show2.docx", kWordDocument), orvello::answer::No);
    EXPECT_EQ(converter.cancels, 1);
    EXPECT_EQ(editor.box.text(), "kept");
    editor.box.clear();
    load(write("plain.txt", "words"));
    EXPECT_FALSE(commands.form31().CancelButton->isVisible());
    EXPECT_FALSE(commands.form31().holdsOtherWindows());
    EXPECT_EQ(editor.box.text(), "words");
}

TEST_F(FileCommandsTest, FailuresShowCouldNotLoadFile)
{
    using Failure = platform::DocumentConverter::Failure;
    struct Case {
        const char* name;
        QString path;
        bool folderWritable;
        QString expectedText;
        QString editorAfter;
        Failure conversion = Failure::Failed;
        QString converterSays;
    };
    converter.result.reset();
    const QString doc = write("SHOW.DOC", kWordDocument);
    const QString good = write("good.txt", "text");
    const Case cases[] = {
        {"unreadable", dir.filePath("gone.txt"), true, "I could not load " + dir.filePath("gone.txt") + ".", ""},
        // The converter ran and failed: its reason reaches the operator, never
        // a doubt whether it is installed.
        {"word", doc, true, "I could not load " + doc + ".\n\nLibreOffice Writer could not convert it.", ""},
        {"word, with a reason", doc, true,
         "I could not load " + doc +
             ".\n\nLibreOffice Writer could not convert it:\nError: source file could not be loaded",
         "", Failure::Failed, "Error: source file could not be loaded"},
        {"word, timed out", doc, true,
         "I could not load " + doc +
             ".\n\nLibreOffice Writer could not convert it:\nIt took too long: it was stopped after 120 seconds.",
         "", Failure::Failed, "It took too long: it was stopped after 120 seconds."},
        // It never ran: no word of a conversion, but that it could not be started, and the system's reason.
        {"word, the suite could not be started", doc, true,
         "I could not load " + doc + ".\n\nLibreOffice Writer could not be started: No such file or directory.", "",
         Failure::NotStarted, "No such file or directory."},
        // Refused by the converter before LibreOffice Writer ran: its own words, whole.
        {"word, refused before the conversion", doc, true,
         "I could not load " + doc + ".\n\nIts XML does not read as a Word document.", "", Failure::Refused,
         "Its XML does not read as a Word document."},
        // No office suite: say which one and how to get it.
        {"no office suite", doc, true,
         "I could not load " + doc +
             ".\n\nLoading .DOC or .DOCX files needs LibreOffice Writer, which is not installed. Install it with:\n"
             "sudo apt-get install libreoffice-writer-nogui",
         "", Failure::NotInstalled, "soffice is not installed"},
        // Not regular files: refused at once, before any read or conversion could block.
        {"fifo txt", fifo("pipe.txt"), true, "I could not load " + dir.filePath("pipe.txt") + ".", ""},
        {"fifo rtf", fifo("pipe.rtf"), true, "I could not load " + dir.filePath("pipe.rtf") + ".", ""},
        {"fifo doc", fifo("pipe.doc"), true, "I could not load " + dir.filePath("pipe.doc") + ".", ""},
        {"folder", folder("folder.rtf"), true, "I could not load " + dir.filePath("folder.rtf") + ".", ""},
        // Far beyond any script: refused before it is read or converted, with the reason.
        {"too large", huge("huge.txt"), true,
         "I could not load " + dir.filePath("huge.txt") +
             ".\n\nThe file is 513 MB; the largest script I can load is 512 MB.", ""},
        {"too large, word", huge("huge.docx"), true,
         "I could not load " + dir.filePath("huge.docx") +
             ".\n\nThe file is 513 MB; the largest script I can load is 512 MB.", ""},
    };
    // A load that went before: a failed one leaves its name and the list alone.
    load(good);
    ASSERT_EQ(docs.ScriptFileName, good);
    const QByteArray listBefore = read(recentFolder + "files.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        converter.failure = c.conversion;
        converter.why = c.converterSays;
        editor.box.clear();
        editor.focus = editor.zooms = 0;
        recentFolder = c.folderWritable ? dir.path() + "/" : dir.path() + "/missing/";
        const auto before = fake.dialogs.asked().size();
        load(c.path);
        ASSERT_EQ(fake.dialogs.asked().size(), before + 1);
        const auto& box = fake.dialogs.asked().back();
        EXPECT_EQ(box.title, file_texts::kLoadFailedTitle);
        EXPECT_EQ(box.text, c.expectedText) << box.text.toStdString();
        EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
        EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(editor.box.text(), c.editorAfter);
        EXPECT_GE(editor.focus, 1);
        EXPECT_GE(editor.zooms, 1);
        EXPECT_FALSE(commands.form31().isVisible());
        EXPECT_EQ(docs.ScriptFileName, good) << "a later Save must not offer the file that never came in";
        EXPECT_EQ(docs.ScriptFileType, PlainTextFile);
        EXPECT_EQ(docs.recentFiles.entries(), QStringList{good});
        EXPECT_EQ(read(recentFolder + "files.ini"), listBefore);
    }
    EXPECT_EQ(converter.asked, (QStringList{doc, doc, doc, doc, doc, doc}))
        << "only the regular Word file reaches the converter";
}

// A file named as a Word document that holds none is refused at once, with
// what it holds instead: no question, no progress window, no converter. RTF
// and plain text under a Word name are read as what they are, without the
// converter.
TEST_F(FileCommandsTest, WhatIsNoWordDocumentIsRefusedAtOnceAndRtfOrTextUnderAWordNameLoads)
{
    converter.result = kRtf;
    editor.box.setText("kept");
    const QString earlier = docs.ScriptFileName = write("earlier.txt", "kept");
    bool progressShown = false;
    fake.eventPump.onEveryPass([&](int) { progressShown = progressShown || commands.form31().isVisible(); });
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } refusals[] = {
        {"junk.docx", "Just some words\nof a script.\n\x01\x02",
         "It is not a Word document: its content is in none of Word's formats."},
        {"cut.docx", QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) + QByteArray(200, 'z'),
         "It is incomplete or damaged: it starts as a ZIP archive, as a Word document does, but its end is "
         "missing. Perhaps it was not copied or downloaded completely."},
        {"empty.doc", "", "The file is empty."},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto asked = fake.dialogs.asked().size();
        load(write(c.name, c.bytes));
        ASSERT_EQ(fake.dialogs.asked().size(), asked + 1) << "the refusal only, no append question";
        const auto& box = fake.dialogs.asked().back();
        EXPECT_EQ(box.title, file_texts::kLoadFailedTitle);
        EXPECT_EQ(box.text, "I could not load " + dir.filePath(c.name) + ".\n\n" + c.reason);
        EXPECT_EQ(editor.box.text(), "kept");
        EXPECT_EQ(docs.ScriptFileName, earlier);
        EXPECT_FALSE(progressShown);
    }
    EXPECT_TRUE(converter.asked.isEmpty());

    // RTF saved under a Word name loads as the RTF it is.
    editor.box.clear();
    fake.eventPump.onEveryPass(nullptr);
    const QString rtfDoc = write("old.doc", kRtf);
    load(rtfDoc);
    EXPECT_EQ(editor.box.text(), "Bl ackWhiteRed");
    EXPECT_EQ(docs.ScriptFileName, rtfDoc);
    EXPECT_EQ(docs.ScriptFileType, RichTextFile);
    EXPECT_TRUE(converter.asked.isEmpty());
    EXPECT_EQ(fake.dialogs.asked().size(), 3u);

    // Plain text under a name that ends as Word's, with or without a dot,
    // loads as text and takes the editor's look, as a .txt file would.
    for (const char* name : {"notes.adoc", "mydoc", "caf\xC3\xA9.dotx"}) {
        SCOPED_TRACE(name);
        editor.box.clear();
        const QString path = write(QString::fromUtf8(name), "Good evening,\tcaf\xE9.\r\nSecond line.");
        load(path);
        EXPECT_EQ(editor.box.text(), QString::fromUtf8("Good evening, caf\xC3\xA9.\nSecond line."));
        EXPECT_EQ(docs.ScriptFileName, path);
        EXPECT_EQ(docs.ScriptFileType, PlainTextFile);
        editor.box.select(0, 4);
        EXPECT_EQ(editor.box.selFontName(), "Courier New");
        EXPECT_EQ(editor.box.selColor(), platform::Color(0x00FF00));
    }
    EXPECT_TRUE(converter.asked.isEmpty());
    EXPECT_EQ(fake.dialogs.asked().size(), 3u) << "no refusal, no question";
}

// A file whose bytes say plainly that it is no text (a known format its
// header confirms, or binary data making up a real share of it) is refused
// under any name, saying what it is, before anything changes; under a Word
// name the same formats are named too.
// Text in every encoding the load reads, RTF, and text that merely begins as
// a format's mark does, load as before.
TEST_F(FileCommandsTest, WhatIsPlainlyNoTextIsRefusedUnderAnyNameAndTextInEveryEncodingLoads)
{
    using testsupport::openDocument;
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    QByteArray numbers; // binary records of little-endian numbers
    for (quint32 i = 1; i <= 500; ++i)
        numbers += testsupport::le32(i * 7);
    const char* const zipped = "a ZIP archive (a .docx, .odt or .zip file, for example)";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* what; // null: binary data of no known format
        bool wordToo = true; // refused alike under a Word name (ZIP and compound files have their own reading there)
    } refusals[] = {
        {"printed.pdf", printedPdf(), "a PDF document"},
        {"plain.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n",
         "a PDF document"},
        {"photo.png", picture("PNG"), "a PNG picture"},
        {"misnamed.rtf", picture("PNG"), "a PNG picture"},
        {"photo.jpg", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20), "a JPEG picture"},
        {"moving.gif", QByteArray("GIF89a\x10\0\x10\0\x80\0\0\xFF\0\0\0\0\0!\xF9\x04", 22), "a GIF picture"},
        {"old.gif", QByteArray("GIF87a\x01\0\x01\0\0\0\0,", 14), "a GIF picture"},
        {"picture.bmp", picture("BMP"), "a BMP picture"},
        {"scan.tif", QByteArray("II*\0\x08\0\0\0\x0E\0\0\x01\x03\0", 14), "a TIFF picture"},
        {"scan.tiff", QByteArray("MM\0*\0\0\0\x08\0\x0E\x01\0", 12), "a TIFF picture"},
        {"photo.webp", QByteArray("RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0", 20), "a WebP picture"},
        {"favicon.ico", QByteArray("\0\0\x01\0\x01\0\x10\x10\0\0\x01\0\x20\0", 14), "an icon (ICO)"},
        {"program", self.read(1 << 16), "a program or library (ELF)"},
        {"setup.exe", QByteArray("MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0", 16) + QByteArray(48, '\0') + "PE",
         "a Windows program or library (EXE, DLL)"},
        {"notes.txt.gz", QByteArray("\x1F\x8B\x08\0\0\0\0\0\0\x03\xCB\x48\xCD\xC9\xC9\x07\0", 17),
         "a gzip-compressed file"},
        {"notes.txt.bz2", QByteArray("BZh91AY&SY\x0E\x7F\xF3\x9C\0\0\x01\x01\x80", 19), "a bzip2-compressed file"},
        {"notes.txt.xz", QByteArray("\xFD" "7zXZ\0\0\x04\xE6\xD6\xB4\x46", 12), "an xz-compressed file"},
        {"notes.txt.zst", QByteArray("\x28\xB5\x2F\xFD\x24\x05\x29\0\0hello", 14), "a Zstandard-compressed file"},
        {"notes.7z", QByteArray("7z\xBC\xAF\x27\x1C\0\x04", 8), "a 7-Zip archive"},
        {"notes.rar", QByteArray("Rar!\x1A\x07\x01\0", 8), "a RAR archive"},
        {"letter.odt", openDocument("application/vnd.oasis.opendocument.text"), zipped, false},
        {"notes.zip", testsupport::zip({{"notes.txt", "words"}}), zipped, false},
        {"budget.xls", kWordDocument, "an Office file of the older kind (a .doc, .xls or .ppt file, for example)",
         false},
        {"records.dat", numbers, nullptr, false},
        {"database", QByteArray("SQLite format 3\0\x10\0\x01\x01", 20) + QByteArray(80, '\0'), nullptr, false},
    };
    const QString earlier = docs.ScriptFileName = write("earlier.txt", "kept");
    bool progressShown = false;
    fake.eventPump.onEveryPass([&](int) { progressShown = progressShown || commands.form31().isVisible(); });
    int n = 0;
    for (const auto& c : refusals) {
        const QString what = c.what ? QString::fromUtf8(c.what) : QString();
        const QString asText = c.what ? QStringLiteral("It is %1, not text.").arg(what)
                                      : QStringLiteral("It holds binary data, not text.");
        std::vector<std::pair<QString, QString>> names{{c.name, asText}};
        if (c.wordToo)
            names.emplace_back(QStringLiteral("%1-%2.docx").arg(++n).arg(c.name),
                               QStringLiteral("It is %1, not a Word document.").arg(what));
        for (const auto& [name, reason] : names) {
            SCOPED_TRACE(name.toStdString());
            editor.box.setText("kept");
            editor.box.select(1, 2);
            const auto asked = fake.dialogs.asked().size();
            load(write(name, c.bytes));
            ASSERT_EQ(fake.dialogs.asked().size(), asked + 1) << "the refusal only, no append question";
            const auto& box = fake.dialogs.asked().back();
            EXPECT_EQ(box.title, file_texts::kLoadFailedTitle);
            EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
            EXPECT_EQ(box.text, "I could not load " + dir.filePath(name) + ".\n\n" + reason) << box.text.toStdString();
            EXPECT_EQ(editor.box.text(), "kept");
            EXPECT_EQ(editor.box.selStart(), 1);
            EXPECT_EQ(editor.box.selLength(), 2);
            EXPECT_EQ(docs.ScriptFileName, earlier);
            EXPECT_EQ(state.settings.ScriptFolder, dir.path() + "/");
            EXPECT_FALSE(progressShown);
        }
    }
    EXPECT_TRUE(converter.asked.isEmpty());
    EXPECT_EQ(docs.recentFiles.entries(), QStringList());

    const QString script = QString::fromUtf8("Good evening, caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D.\nSecond line.");
    const QByteArray rtfWithData = "{\\rtf1\\ansi{\\*\\blob\\bin6 " + QByteArray("\0\x01\x02\0\xFF\0", 6) + "}Hello.\\par}";
    const struct {
        const char* name;
        QByteArray bytes;
        QString loads;
    } texts[] = {
        {"utf8.txt", script.toUtf8(), script},
        {"marked utf8.txt", "\xEF\xBB\xBF" + script.toUtf8(), script},
        {"utf16 little.txt", utf16(script, true), script},
        {"utf16 big.txt", utf16(script, false), script},
        {"windows 1252.txt", "Good evening, caf\xE9 \x93quoted\x94.\r\nSecond line.", script},
        // Control characters are text too; the editor leaves them out, as it always did, but a page
        // break (form feed) or Word's line break (vertical tab) separates as a paragraph break does.
        {"controls.txt", "Page one\fPage two\x1B[0m\x07\x1A ends.\vNext", "Page one\nPage two[0m ends.\nNext"},
        {"marks.txt", "MZ and BM, GIF89a and BZh91AY&SY, II* and RIFF....WEBP: letters only.",
         "MZ and BM, GIF89a and BZh91AY&SY, II* and RIFF....WEBP: letters only."},
        {"data.rtf", rtfWithData, "Hello."},
        {"rtf.txt", kRtf, QString::fromLatin1(kRtf)},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        editor.box.clear();
        const auto asked = fake.dialogs.asked().size();
        const QString path = write(c.name, c.bytes);
        load(path);
        EXPECT_EQ(fake.dialogs.asked().size(), asked) << fake.dialogs.asked().back().text.toStdString();
        EXPECT_EQ(editor.box.text(), c.loads);
        EXPECT_EQ(docs.ScriptFileName, path);
    }

    // UTF-16 without its mark holds NUL bytes, yet reads as text: not refused.
    editor.box.clear();
    const auto asked = fake.dialogs.asked().size();
    load(write("unmarked.txt", utf16(script, true).mid(2)));
    EXPECT_EQ(fake.dialogs.asked().size(), asked);
    EXPECT_EQ(docs.ScriptFileName, dir.filePath("unmarked.txt"));
}

// Every tab of a loaded file becomes a blank in the tab's own format, also
// tens of thousands of them in one paragraph (a table's row, a line of
// columns).
TEST_F(FileCommandsTest, TabsBecomeBlanksInTheirOwnFormatHoweverManyInAParagraph)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString loads;
        int boldFrom; // the first bold character, -1 none
    } cases[] = {
        {"cells.rtf", "{\\rtf1 " + QByteArray("\\cell ").repeated(20000) + "{\\b x\\tab}\\row}",
         QString(20000, u' ') + QStringLiteral("x "), 20000},
        {"columns.txt", QByteArray("a\tb\t").repeated(20000), QStringLiteral("a b ").repeated(20000), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.box.clear();
        load(write(c.name, c.bytes));
        ASSERT_EQ(editor.box.text(), c.loads);
        for (const int at : {0, 1, int(c.loads.size()) - 2, int(c.loads.size()) - 1}) {
            editor.box.select(at, 1);
            EXPECT_EQ(editor.box.selBold(), c.boldFrom >= 0 && at >= c.boldFrom) << at;
        }
    }
}

// Real scripts load whatever they begin with and whatever stray bytes a
// terminal or a crash left in them, read once, before anything changes, as
// the text they are: under any name, an RTF or a Word name too, where what
// the file holds decides. An empty file under an RTF name loads as nothing.
TEST_F(FileCommandsTest, RealScriptsLoadAsTextUnderAnyName)
{
    QByteArray log; // three stray NULs in 120,003 bytes
    for (int i = 0; log.size() < 120003; ++i)
        log += "[" + QByteArray::number(i) + "] \x1B[32mok\x1B[0m build step done\r\n";
    log.truncate(120003);
    for (const qsizetype at : {1001, 50000, 90003})
        log[at] = '\0';
    // What the editor keeps of it: no NUL, no escape.
    const auto logText = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes).remove(QChar(0)).remove(QChar(0x1B)).replace(QStringLiteral("\r\n"),
                                                                                        QStringLiteral("\n"));
    };
    const QByteArray cues = "<MUSIC UP>\r\nGood evening, caf\xE9 \x93open\x94.\r\n<APPLAUSE>";
    const QString cuesText = QString::fromUtf8("<MUSIC UP>\nGood evening, caf\xC3\xA9 \xE2\x80\x9Copen\xE2\x80\x9D.\n<APPLAUSE>");
    const QByteArray script = "Good evening.\r\nSecond line.";
    const struct {
        const char* name;
        QByteArray bytes;
        QString loads;
    } cases[] = {
        {"shell.log", log, logText(log)},
        {"shell-even.log", log.chopped(1), logText(log.chopped(1))},
        {"crashed.txt", script + QByteArray(8193, '\0'), "Good evening.\nSecond line."},
        {"tour.txt", "MZ tour notes\n\x1B[1;31mStage left\x1B[0m", "MZ tour notes\n[1;31mStage left[0m"},
        {"printing", "%PDF-1.7 is what the printer wants.\r\n", "%PDF-1.7 is what the printer wants.\n"},
        {"cues.doc", cues, cuesText},
        {"cues-empty-line.doc", "\r\n" + cues, "\n" + cuesText},
        {"notes.rtf", script, "Good evening.\nSecond line."},
        {"empty.rtf", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.box.clear();
        const QString path = write(c.name, c.bytes);
        load(path);
        EXPECT_TRUE(fake.dialogs.asked().empty()) << fake.dialogs.asked().back().text.toStdString();
        EXPECT_TRUE(editor.box.text() == c.loads) << editor.box.text().left(200).toStdString();
        EXPECT_EQ(docs.ScriptFileName, path);
        EXPECT_EQ(docs.ScriptFileType, PlainTextFile);
        EXPECT_EQ(docs.recentFiles.entries().value(0), path);
        if (!c.loads.isEmpty()) {
            // Plain text takes the editor's look, whatever the name.
            editor.box.select(editor.box.length() - 1, 1);
            EXPECT_EQ(editor.box.selFontName(), "Courier New");
            EXPECT_EQ(editor.box.selColor(), platform::Color(0x00FF00));
        }
    }
    EXPECT_TRUE(converter.asked.isEmpty());
}

// Texts written by other programs load as their writers wrote them: UTF-16
// without its mark in either byte order, UTF-8 with a few bytes pasted in
// from Windows-1252 or its last character cut, a Word name over a script
// whose first cue names HTML (a web page under that name still goes to the
// office suite). Saved as text, each writes its text's UTF-8, and loaded and
// saved again, the same bytes.
TEST_F(FileCommandsTest, TextsOfOtherProgramsLoadAsWrittenAndSaveClean)
{
    const QString english = QString::fromUtf8("\u201CGood evening\u201D \u2014 it\u2019s 8 o\u2019clock.\r\nSecond \u2013 line.\r\n");
    const QString russian = QString::fromUtf8("Добрый вечер.\r\nНовости дня.");
    const QString japanese = QString::fromUtf8("Good evening \u2014 こんばんは。\r\nニュースの時間です。\r\n");
    const auto unmarked = [](const QString& text, bool little) {
        return QByteArray(QStringEncoder(little ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE)(text));
    };
    const auto lines = [](QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    const QByteArray cue = "<HTML DEMO ON SCREEN>\r\nGood evening.\r\n<MUSIC UP>\r\nThe page, in <html>.\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QString loads;
    } cases[] = {
        {"english-le.txt", unmarked(english, true), lines(english)},
        {"english-be.txt", unmarked(english, false), lines(english)},
        {"russian-le.txt", unmarked(russian, true), lines(russian)},
        {"russian-be.txt", unmarked(russian, false), lines(russian)},
        {"japanese-le.txt", unmarked(japanese, true), lines(japanese)},
        {"japanese-be.doc", unmarked(japanese, false), lines(japanese)},
        {"stray-quotes.txt", "Caf\xC3\xA9: \x93\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\x94 \x96 \xE2\x82\xAC 5\r\n",
         QString::fromUtf8("Café: “Привет” – € 5\n")},
        {"cut-short.txt", "Caf\xC3\xA9\r\n\xD0\x9F\xD1\x80\xD0\xB8\xD0", QString::fromUtf8("Café\nПри\uFFFD")},
        {"cue.doc", cue, lines(QString::fromLatin1(cue))},
        {"cue.txt", cue, lines(QString::fromLatin1(cue))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.box.clear();
        load(write(c.name, c.bytes));
        ASSERT_TRUE(fake.dialogs.asked().empty()) << fake.dialogs.asked().back().text.toStdString();
        EXPECT_EQ(editor.box.text(), c.loads);
        EXPECT_EQ(docs.ScriptFileType, PlainTextFile);

        QByteArray saved[2];
        for (QByteArray& bytes : saved) {
            const QString out = dir.filePath(QStringLiteral("saved-%1.txt").arg(&bytes - saved));
            QFile::remove(out);
            fake.dialogs.chooseFile(out, 1);
            commands.SaveText_Click();
            bytes = read(out);
            editor.box.clear();
            load(out);
            EXPECT_EQ(editor.box.text(), c.loads);
        }
        EXPECT_EQ(saved[0], QString(c.loads).replace(u'\n', QStringLiteral("\r\n")).toUtf8());
        EXPECT_EQ(saved[1], saved[0]);
        ASSERT_TRUE(fake.dialogs.asked().empty()) << fake.dialogs.asked().back().text.toStdString();
    }
    EXPECT_TRUE(converter.asked.isEmpty());

    converter.result = kRtf;
    for (const char* page : {"<html><body><p>Words</p></body></html>", "<HTML>\r\n<HEAD><TITLE>Show</TITLE>"}) {
        SCOPED_TRACE(page);
        editor.box.clear();
        const QString path = write(QStringLiteral("page.doc"), page);
        load(path);
        EXPECT_EQ(converter.asked.value(converter.asked.size() - 1), path);
    }
    EXPECT_EQ(converter.asked.size(), 2);
}

// A script of one line, far longer than any paragraph a person writes,
// loads as the same words in lines do: the same text in the same look, its
// display lines those of Qt's layout of the whole, and a save writes it back
// as it came.
TEST_F(FileCommandsTest, OneLongLineLoadsAsTheSameWordsInLinesDo)
{
    const QByteArray oneLine = QByteArray("word ").repeated(40000);
    QByteArray lines = oneLine;
    for (qsizetype at = 4999; at < lines.size(); at += 5000)
        lines[at] = '\n';
    for (const auto& [name, bytes] : {std::pair{"lines.txt", lines}, std::pair{"one-line.txt", oneLine}}) {
        SCOPED_TRACE(name);
        editor.box.clear();
        load(write(name, bytes));
        ASSERT_TRUE(fake.dialogs.asked().empty());
        const QString text = editor.box.text();
        EXPECT_TRUE(text == QString::fromLatin1(bytes));
        for (const int at : {0, 100000, int(text.size()) - 1}) {
            editor.box.select(at, 1);
            EXPECT_EQ(editor.box.selFontName(), "Courier New") << at;
            EXPECT_EQ(editor.box.selFontSize(), 20.0) << at;
            EXPECT_EQ(editor.box.selColor(), platform::Color(0x00FF00)) << at;
        }
        // Its display lines, as Qt's own layout of the whole text breaks it.
        std::unique_ptr<QTextDocument> whole(editor.box.document()->clone());
        whole->setDocumentMargin(editor.box.document()->documentMargin());
        whole->setPageSize(editor.box.document()->pageSize());
        whole->documentLayout()->documentSize();
        std::vector<int> starts;
        for (QTextBlock b = whole->begin(); b.isValid(); b = b.next())
            for (int i = 0; i < b.layout()->lineCount(); ++i)
                starts.push_back(b.position() + b.layout()->lineAt(i).textStart());
        ASSERT_EQ(editor.box.lineCount(), int(starts.size()));
        for (const int line : {0, 1, int(starts.size()) / 2, int(starts.size()) - 1})
            EXPECT_EQ(editor.box.lineIndex(line), starts[std::size_t(line)]) << line;

        const QString out = dir.filePath(QStringLiteral("saved-") + name);
        fake.dialogs.chooseFile(out, 1);
        commands.SaveText_Click();
        EXPECT_TRUE(read(out) == QByteArray(bytes).replace("\n", "\r\n"));
    }
}

// Every Word name, in either case, against what the file holds: a Word
// document in any of its forms goes to the converter, RTF and plain text are
// read as what they are, and anything else, or a document locked by a
// password, is refused at once
// saying what it is, with the editor's text untouched.
TEST_F(FileCommandsTest, WordNamesAreJudgedByWhatTheFileHolds)
{
    using namespace testsupport;
    converter.result = kRtf;
    enum Outcome { Converted, ReadAsRtf, ReadAsText, Refused };
    const char* const names[] = {"show.doc", "show.docx", "show.docm", "show.dot", "show.dotx", "show.dotm",
                                 "SHOW.DOC", "SHOW.DOCX", "SHOW.DOCM", "SHOW.DOT", "SHOW.DOTX", "SHOW.DOTM"};
    const char* const password = "It is protected by a password. Open it in the program that made it, save it "
                                 "without the password, then load it again.";
    const struct {
        const char* holds;
        QByteArray bytes;
        Outcome outcome;
        const char* reason = "";
    } contents[] = {
        {"a document", officePackage("word/document.xml", kWordMain, kDocumentXml), Converted},
        {"a macro-enabled document", officePackage("word/document.xml", kWordMacroMain, kDocumentXml), Converted},
        {"a template", officePackage("word/document.xml", kWordTemplateMain, kDocumentXml), Converted},
        {"a macro-enabled template", officePackage("word/document.xml", kWordMacroTemplateMain, kDocumentXml),
         Converted},
        {"Word 97", wordCompoundFile(false), Converted},
        {"Word 2003 XML", R"(<?xml version="1.0"?><?mso-application progid="Word.Document"?><w:wordDocument/>)",
         Converted},
        {"a document as one XML file",
         R"(<?xml version="1.0" standalone="yes"?><?mso-application progid="Word.Document"?>)"
         R"(<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage"/>)",
         Converted},
        {"a web page", R"(<html xmlns:w="urn:schemas-microsoft-com:office:word"><body><p>Words</p></body></html>)",
         Converted},
        {"a web page in one file", "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n",
         Converted},
        {"Word 97 with a password", wordCompoundFile(true), Refused, password},
        {"a document with a password", encryptedPackage(), Refused, password},
        {"OpenDocument text", openDocument("application/vnd.oasis.opendocument.text"), Refused,
         "It is an OpenDocument text document, not a Word document."},
        {"a spreadsheet",
         officePackage("xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                       "<workbook/>"),
         Refused, "It is a spreadsheet, not a Word document."},
        {"a presentation",
         officePackage("ppt/presentation.xml",
                       "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
                       "<presentation/>"),
         Refused, "It is a presentation, not a Word document."},
        {"WordPerfect", QByteArray("\xFFWPC\x10\0\0\0\x01\x0A\x02\x01", 12) + QByteArray(200, '\0'), Refused,
         "It is a WordPerfect document, not a Word document."},
        {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", Refused, "It is a PDF document, not a Word document."},
        {"a plain ZIP archive", zip({{"notes.txt", "words"}}), Refused,
         "It is a ZIP archive that holds no Word document."},
        {"RTF", kRtf, ReadAsRtf},
        {"plain text", "Bl ackWhiteRed", ReadAsText},
        {"a program", QByteArray("\x7F" "ELF\x02\x01\x01\x00", 8) + QByteArray(100, '\0'), Refused,
         "It is a program or library (ELF), not a Word document."},
        {"nothing", "", Refused, "The file is empty."},
    };
    int n = 0;
    for (const auto& c : contents) {
        for (const char* name : names) {
            const QString path = write(QStringLiteral("%1-%2").arg(++n).arg(QLatin1String(name)), c.bytes);
            SCOPED_TRACE(path.toStdString() + ", holding " + c.holds);
            editor.box.setText("kept");
            const QString before = docs.ScriptFileName;
            const auto asked = fake.dialogs.asked().size();
            const auto converted = converter.asked.size();
            load(path); // appended, when it loads
            switch (c.outcome) {
            case Converted:
            case ReadAsRtf:
            case ReadAsText:
                EXPECT_TRUE(editor.box.text().startsWith("kept")) << editor.box.text().toStdString();
                EXPECT_TRUE(editor.box.text().endsWith("Bl ackWhiteRed")) << editor.box.text().toStdString();
                EXPECT_EQ(fake.dialogs.asked().size(), asked + 1) << "the append question only";
                EXPECT_EQ(docs.ScriptFileName, path);
                EXPECT_EQ(docs.ScriptFileType, c.outcome == Converted   ? WordFile
                                               : c.outcome == ReadAsRtf ? RichTextFile
                                                                        : PlainTextFile);
                EXPECT_EQ(converter.asked.size(), converted + (c.outcome == Converted ? 1 : 0));
                break;
            case Refused: {
                ASSERT_EQ(fake.dialogs.asked().size(), asked + 1) << "the refusal only, no append question";
                const auto& box = fake.dialogs.asked().back();
                EXPECT_EQ(box.title, file_texts::kLoadFailedTitle);
                EXPECT_EQ(box.text, "I could not load " + path + ".\n\n" + c.reason);
                EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
                EXPECT_EQ(editor.box.text(), "kept");
                EXPECT_EQ(docs.ScriptFileName, before);
                EXPECT_EQ(converter.asked.size(), converted);
                break;
            }
            }
        }
    }
}

// The script is in when only the recent-files list could not be written: the
// load is no failure, and the list's trouble is said once, not at every load.
TEST_F(FileCommandsTest, ARecentFilesListThatCannotBeWrittenIsSaidOnceAndTheLoadStands)
{
    recentFolder = dir.path() + "/missing/";
    const QString first = write("first.txt", "first"), second = write("second.txt", "second");
    load(first);
    EXPECT_EQ(editor.box.text(), "first");
    EXPECT_EQ(docs.ScriptFileName, first);
    ASSERT_EQ(fake.dialogs.asked().size(), 1u);
    const auto& box = fake.dialogs.asked()[0];
    EXPECT_EQ(box.title, file_texts::kRecentFilesFailedTitle);
    const QString listPath = recentFolder + "files.ini";
    EXPECT_TRUE(box.text.startsWith("The script is loaded, but I could not save the list of recent files to " +
                                    listPath + ".\n\n"))
        << box.text.toStdString();
    EXPECT_GT(box.text.size(), box.text.indexOf("\n\n") + 2) << "with the reason";
    EXPECT_EQ(box.icon, platform::MessageIcon::Exclamation);
    EXPECT_FALSE(commands.form31().isVisible());

    editor.box.clear();
    load(second);
    EXPECT_EQ(editor.box.text(), "second");
    EXPECT_EQ(fake.dialogs.asked().size(), 1u) << "said once";
    EXPECT_EQ(docs.recentFiles.entries(), (QStringList{second, first}));

    // Once the folder takes it, the list is written whole.
    recentFolder = dir.path() + "/";
    editor.box.clear();
    load(first);
    EXPECT_EQ(read(recentFolder + "files.ini"),
              (first + "\r\n" + first + "\r\n" + second + "\r\n" + second + "\r\n").toUtf8() +
                  QByteArray("\r\n").repeated(6));
}

TEST_F(FileCommandsTest, SaveOfAnEmptyEditorOnlyClearsTheChangeFlag)
{
    state.editor.ScriptDirty = 1;
    commands.SaveText_Click();
    EXPECT_EQ(fake.dialogs.saveDialogs(), 0);
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    EXPECT_EQ(editor.focus, 1);
}

TEST_F(FileCommandsTest, TheFilterDecidesFormatAndExtension)
{
    editor.box.setText("script");
    const struct {
        const char* chosen;
        int filter;
        const char* written;
        bool rtf;
    } cases[] = {
        {"notes.txt", 2, "notes.rtf", true},
        {"notes.rtf", 1, "notes.txt", false},
        {"show.final.rtf", 2, "show.final.rtf", true}, // only a script extension is cut
        {"show.v2", 1, "show.v2.txt", false},
        {"plain", 1, "plain.txt", false},
        {"rich", 2, "rich.rtf", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        state.editor.ScriptDirty = 1;
        fake.dialogs.chooseFile(dir.filePath(c.chosen), c.filter);
        commands.SaveText_Click();
        const QByteArray bytes = read(dir.filePath(c.written));
        EXPECT_EQ(bytes.startsWith("{\\rtf1"), c.rtf);
        if (!c.rtf) {
            EXPECT_EQ(bytes, "script");
        }
        EXPECT_EQ(docs.ScriptFileName, dir.filePath(c.written));
        EXPECT_EQ(docs.ScriptFileType, c.rtf ? RichTextFile : PlainTextFile);
        EXPECT_EQ(state.editor.ScriptDirty, 0);
        EXPECT_EQ(state.settings.ScriptFolder, dir.path() + "/");
        EXPECT_FALSE(commands.form31().isVisible());
    }
    // A never-loaded script was offered as "Untitled.rtf" with the rich-text filter.
    EXPECT_EQ(fake.dialogs.fileDialogs()[0].fileName, file_texts::kUntitled);
    EXPECT_EQ(fake.dialogs.fileDialogs()[0].filterIndex, 2);
    EXPECT_EQ(fake.dialogs.fileDialogs()[0].filter, file_texts::kSaveFilter);
    // The last write was notes → "plain.txt", then "rich.rtf": the next offer follows it.
    EXPECT_EQ(fake.dialogs.fileDialogs()[5].fileName, dir.filePath("plain.txt"));
    EXPECT_EQ(fake.dialogs.fileDialogs()[5].filterIndex, 1);
    EXPECT_TRUE(fake.dialogs.asked().empty()) << "no file existed: no question";
}

TEST_F(FileCommandsTest, WhiteTextIsSavedBlackWhileTheEditorKeepsIt)
{
    editor.box.setText("white red");
    editor.box.select(0, 5);
    editor.box.setSelColor(kWhite);
    editor.box.select(6, 3);
    editor.box.setSelColor(kRed);
    editor.box.setSelStart(0);
    fake.dialogs.chooseFile(dir.filePath("c.rtf"), 2);
    commands.SaveText_Click();

    platform::RichText back;
    ASSERT_TRUE(back.loadFile(dir.filePath("c.rtf"), platform::RichText::FileType::Rtf));
    back.select(0, 5);
    EXPECT_EQ(back.selColor(), kBlack);
    back.select(6, 3);
    EXPECT_EQ(back.selColor(), kRed);
    EXPECT_EQ(colourAt(0), kWhite);
    EXPECT_EQ(commands.rtb2().length(), 0);
}

// Files as other programs and this one write them, with what went wrong
// before: empty paragraphs between coloured runs, an empty first and last
// paragraph in a font of their own, marks in white, red and no colour.
TEST_F(FileCommandsTest, LoadSaveLoadSaveWritesTheSameBytes)
{
    const QByteArray table = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}{\\f2 Georgia;}}"
                             "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}";
    QByteArray script = table + "\\f1\\fs20\\par\\pard\\qc\\f0\\fs24 Title\\par\\pard";
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 400; ++i) {
        // Paragraphs of many lengths, so empty ones fall on every place of the recolouring's chunks.
        static const char* const colours[] = {"\\cf1 ", "\\cf1 ", "\\cf2 ", "\\cf3 ", "\\cf0 "};
        script += colours[next(5)];
        if (next(8) == 0) {
            script += next(2) ? "\\pard\\qr\\par\\pard " : "\\par ";
            continue;
        }
        script += "\\f" + QByteArray::number(next(3)) + " " + QByteArray(1 + int(next(70)), char('a' + i % 26)) + "\\par ";
    }
    const struct {
        const char* name;
        QByteArray rtf;
    } files[] = {
        {"script", script + "\\f2\\fs30\\par}"},
        {"first paragraph empty", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1\\fs20\\par Text in Courier 10\\par}"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        QByteArray saved[2];
        QByteArray source = f.rtf;
        for (int k = 0; k < 2; ++k) {
            // A fresh editor that held text in another font and colour, emptied with Select All and Delete.
            editor.box.clear();
            editor.box.setText("earlier");
            editor.box.selectAll();
            editor.box.setSelFontName("Verdana");
            editor.box.setSelColor(kWhite);
            editor.box.replaceSelection(QString());
            const QString name = QString::fromLatin1(f.name).replace(u' ', u'-') + QString::number(k);
            load(write(name + QStringLiteral("-in.rtf"), source));
            const QString out = dir.filePath(name + QStringLiteral("-out.rtf"));
            fake.dialogs.chooseFile(out, 2);
            commands.SaveText_Click();
            ASSERT_EQ(fake.dialogs.asked().size(), 0u) << fake.dialogs.asked().back().text.toStdString();
            saved[k] = source = read(out);
            ASSERT_FALSE(source.isEmpty());
        }
        EXPECT_EQ(saved[1], saved[0]);
        EXPECT_FALSE(saved[0].contains("Verdana")) << saved[0].constData();
        // White is saved as black: the colour table names no white.
        EXPECT_FALSE(saved[0].contains("\\red255\\green255\\blue255")) << saved[0].constData();
        if (QByteArrayView(f.name) == "first paragraph empty") {
            // The empty first line keeps the file's Courier 10.
            const qsizetype firstBreak = saved[0].indexOf("\\par\r\n");
            EXPECT_NE(saved[0].lastIndexOf("\\fs20", firstBreak), -1) << saved[0].constData();
        }
    }
}

// A word processor's plain text of a bulleted list holds private-use
// characters (U+F0B7, U+F0D8, U+F0FC) in an ordinary font, and a text may
// begin with U+FEFF of its own: loaded, typed, saved in either format and
// loaded again, the script keeps them all, and its RTF saves are the same.
TEST_F(FileCommandsTest, PrivateUseCharactersAndALeadingMarkSurviveLoadsAndSaves)
{
    const QChar mark(0xFEFF);
    const QString bullets = QString(QChar(0xF0B7)) + " One\n" + QChar(0xF0D8) + " Two\n" + QChar(0xF0FC) + " Three";
    const QByteArray utf8 = "\xEF\x82\xB7 One\r\n\xEF\x83\x98 Two\r\n\xEF\x83\xBC Three";
    auto utf16 = [](const QString& text) {
        QStringEncoder encode(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return QByteArray(encode(text));
    };
    const struct {
        const char* name;
        std::optional<QByteArray> file; // none: typed
        QString text;
    } cases[] = {
        {"utf8", utf8, bullets},
        {"marked-utf8", "\xEF\xBB\xBF" + utf8, bullets},
        {"utf16", utf16(bullets), bullets},
        {"leading-mark", "\xEF\xBB\xBF\xEF\xBB\xBF" + utf8, QString(mark) + bullets},
        {"utf16-leading-mark", utf16(QString(mark) + bullets), QString(mark) + bullets},
        {"typed", std::nullopt, bullets},
        {"typed-leading-mark", std::nullopt, QString(mark) + "Title\n" + bullets},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        editor.box.clear();
        if (c.file) {
            load(write(name + ".txt", *c.file));
        } else {
            editor.box.replaceSelection(c.text);
        }
        EXPECT_EQ(editor.box.text(), c.text);

        auto save = [&](const QString& file, int filter) {
            state.editor.ScriptDirty = 1;
            fake.dialogs.chooseFile(dir.filePath(file), filter);
            commands.SaveText_Click();
            EXPECT_EQ(state.editor.ScriptDirty, 0);
            return read(dir.filePath(file));
        };
        auto loadBack = [&](const QString& file) {
            editor.box.clear();
            load(dir.filePath(file));
            EXPECT_EQ(editor.box.text(), c.text) << file.toStdString();
        };
        save(name + "-saved.txt", 1);
        save(name + "-saved.rtf", 2);
        loadBack(name + "-saved.txt");
        loadBack(name + "-saved.rtf");
        // Typed text of no colour is saved black: from the first load on, a
        // save writes what the load read.
        const QByteArray rtf = save(name + "-again.rtf", 2);
        loadBack(name + "-again.rtf");
        EXPECT_EQ(save(name + "-third.rtf", 2).toStdString(), rtf.toStdString());
        ASSERT_TRUE(fake.dialogs.asked().empty()) << fake.dialogs.asked().back().text.toStdString();
    }
}

TEST_F(FileCommandsTest, CancelledOrFailedSaveKeepsTheEditorOpenUntilASaveSucceeds)
{
    editor.box.setText("text");
    state.editor.ScriptDirty = 1;
    state.dialog.SaveNotDone = 1; // as the close sets it

    fake.dialogs.cancelFileDialog();
    commands.SaveText_Click();
    EXPECT_EQ(state.dialog.SaveNotDone, 1);
    EXPECT_EQ(state.editor.ScriptDirty, 1);
    EXPECT_EQ(docs.ScriptFileName, file_texts::kUntitled);

    fake.dialogs.chooseFile(dir.filePath("missing/x.rtf"), 2);
    commands.SaveText_Click();
    EXPECT_EQ(state.dialog.SaveNotDone, 1);
    EXPECT_EQ(state.editor.ScriptDirty, 1);
    EXPECT_EQ(docs.ScriptFileName, dir.filePath("missing/x.rtf"));
    EXPECT_EQ(state.settings.ScriptFolder, dir.path() + "/missing/");
    const int focusBefore = editor.focus;

    fake.dialogs.chooseFile(dir.filePath("x.rtf"), 2);
    commands.SaveText_Click();
    EXPECT_EQ(state.dialog.SaveNotDone, 0);
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    // The script took the focus once, as the dialog closed, so that keys typed
    // while the file was written went into it; the closing editor gets no more.
    EXPECT_EQ(editor.focus, focusBefore + 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("x.rtf")));
}

TEST_F(FileCommandsTest, AnExistingFileIsReplacedOnlyWhenTheOperatorSaysSo)
{
    editor.box.setText("new script");
    const QString colors = write("colors.rtf", "colour notes");
    const QString replaceText = colors + " already exists.\n\nDo you want to replace it?";

    // A name with more dots is written as typed: the other file is not touched.
    fake.dialogs.chooseFile(dir.filePath("colors.final.rtf"), 2);
    commands.SaveText_Click();
    EXPECT_TRUE(read(dir.filePath("colors.final.rtf")).startsWith("{\\rtf1"));
    EXPECT_TRUE(fake.dialogs.asked().empty());

    // The filter turns "colors.txt" into the existing "colors.rtf": No brings
    // the dialog back with the typed name, and cancelling it writes nothing.
    state.editor.ScriptDirty = 1;
    state.dialog.SaveNotDone = 1;
    fake.dialogs.chooseFile(dir.filePath("colors.txt"), 2);
    fake.dialogs.answer(orvello::answer::No);
    fake.dialogs.cancelFileDialog();
    commands.SaveText_Click();
    ASSERT_EQ(fake.dialogs.asked().size(), 1u);
    const auto& ask = fake.dialogs.asked()[0];
    EXPECT_EQ(ask.title, file_texts::kReplaceTitle);
    EXPECT_EQ(ask.text, replaceText);
    EXPECT_EQ(ask.buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(ask.defaultAnswer, platform::AnswerNo);
    ASSERT_EQ(fake.dialogs.saveDialogs(), 3);
    EXPECT_EQ(fake.dialogs.fileDialogs().back().fileName, dir.filePath("colors.txt"));
    EXPECT_EQ(fake.dialogs.fileDialogs().back().filterIndex, 2);
    EXPECT_EQ(read(colors), "colour notes");
    EXPECT_EQ(state.editor.ScriptDirty, 1);
    EXPECT_EQ(state.dialog.SaveNotDone, 1);

    // The same name chosen as it is: asked again, and Yes replaces it.
    fake.dialogs.chooseFile(colors, 2);
    fake.dialogs.answer(orvello::answer::Yes);
    commands.SaveText_Click();
    ASSERT_EQ(fake.dialogs.asked().size(), 2u);
    EXPECT_EQ(fake.dialogs.asked()[1].text, replaceText);
    EXPECT_TRUE(read(colors).startsWith("{\\rtf1"));
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    EXPECT_EQ(state.dialog.SaveNotDone, 0);
}

TEST_F(FileCommandsTest, ASaveThatFailsPartWayKeepsTheOldFileTheTextAndSaysWhy)
{
    editor.box.setText(QString(3000, u'x')); // more than fits before the device fails
    struct Failure {
        const char* what;
        std::function<void(const QString& folder, const std::function<void()>& save)> around;
    } failures[] = {
        {"file size limit", [](const QString&, const std::function<void()>& save) {
             testsupport::FileSizeLimit limit(64);
             save();
         }},
        {"full file system", [](const QString& folder, const std::function<void()>& save) {
             testsupport::FullFileSystem disk(folder);
             if (!disk.mounted()) {
                 std::cout << "full file system skipped: " << disk.skipReason().toStdString() << "\n";
                 return;
             }
             QFile old(folder + "/script.rtf");
             ASSERT_TRUE(old.open(QIODevice::WriteOnly));
             old.write("{\\rtf1 old}");
             old.close();
             ASSERT_TRUE(disk.fill());
             save();
         }},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        const QString folder = dir.filePath(f.what);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/script.rtf";
        f.around(folder, [&] {
            if (!QFile::exists(path)) {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("{\\rtf1 old}");
            }
            state.editor.ScriptDirty = 1;
            state.dialog.SaveNotDone = 1; // as the close sets it
            const auto before = fake.dialogs.asked().size();
            fake.dialogs.chooseFile(path, 2);
            fake.dialogs.answer(orvello::answer::Yes); // replace it
            commands.SaveText_Click();

            EXPECT_EQ(read(path), "{\\rtf1 old}");
            EXPECT_EQ(state.editor.ScriptDirty, 1);
            EXPECT_EQ(state.dialog.SaveNotDone, 1); // a close stays cancelled
            EXPECT_EQ(editor.box.text(), QString(3000, u'x'));
            EXPECT_FALSE(commands.form31().isVisible());
            ASSERT_EQ(fake.dialogs.asked().size(), before + 2);
            const auto& box = fake.dialogs.asked().back();
            EXPECT_EQ(box.title, file_texts::kSaveFailedTitle);
            EXPECT_TRUE(box.text.startsWith("I could not save " + path + ".\n\n")) << box.text.toStdString();
            EXPECT_GT(box.text.size(), QString("I could not save " + path + ".\n\n").size()) << "a reason";
            EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
            EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
        });
    }
}

TEST_F(FileCommandsTest, ClearAsksThenResetsFontSizeAndColour)
{
    editor.box.setText("text");
    fake.dialogs.answer(orvello::answer::Cancel);
    commands.ClearText_Click();
    ASSERT_EQ(fake.dialogs.asked().size(), 1u);
    EXPECT_EQ(fake.dialogs.asked()[0].title, file_texts::kEraseTitle);
    EXPECT_EQ(fake.dialogs.asked()[0].text, file_texts::kEraseText);
    EXPECT_EQ(fake.dialogs.asked()[0].defaultAnswer, platform::AnswerCancel);
    EXPECT_EQ(fake.dialogs.asked()[0].icon, platform::MessageIcon::Critical);
    EXPECT_EQ(editor.box.text(), "text");
    EXPECT_EQ(editor.focus, 1);

    fake.dialogs.answer(orvello::answer::OK);
    commands.ClearText_Click();
    EXPECT_EQ(editor.box.text(), "");
    EXPECT_EQ(editor.box.defaultFontName(), "Courier New");
    EXPECT_EQ(editor.box.defaultFontSize(), 20.0);
    EXPECT_EQ(editor.box.selColor(), platform::Color(0x00FF00));
    EXPECT_EQ(editor.zooms, 1);

    // Empty: no question, the reset all the same.
    editor.sizeText = "30";
    commands.ClearText_Click();
    EXPECT_EQ(fake.dialogs.asked().size(), 2u);
    EXPECT_EQ(editor.box.defaultFontSize(), 30.0);
    EXPECT_EQ(editor.zooms, 2);
}

TEST_F(FileCommandsTest, ABigLoadShowsItsProgressAndLoadsAllOfIt)
{
    const struct {
        const char* name;
        QString file;
        BigScript script;
    } cases[] = {
        {"rtf", "big.rtf", bigRtf()},
        {"text", "big.txt", bigText()},
        {"text of one line", "line.txt", bigLine()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.box.clear();
        const QString path = write(c.file, c.script.bytes);
        PaintedCaptions painted(commands.form31().Label1);
        int cancellablePasses = 0;
        fake.eventPump.onEveryPass([&](int) {
            PaintedCaptions::serve();
            Form31& w = commands.form31();
            if (w.isVisible() && w.holdsOtherWindows() && w.CancelButton->isVisible() && w.CancelButton->isEnabled())
                ++cancellablePasses;
        });
        // Every look at the clock finds half a second gone.
        fake.clock.setAdvancePerRead(platform::Clock::kCounterFrequency / 2);
        load(path);
        fake.clock.setAdvancePerRead(0);
        fake.eventPump.onEveryPass(nullptr);

        EXPECT_TRUE(editor.box.text() == c.script.text) << "the whole script is in";
        EXPECT_EQ(colourAt(0), c.name == std::string("rtf") ? kWhite : platform::Color(0x00FF00));
        EXPECT_TRUE(fake.dialogs.asked().empty());
        EXPECT_FALSE(commands.form31().isVisible());
        EXPECT_EQ(commands.rtb2().length(), 0);
        EXPECT_EQ(docs.recentFiles.entries().value(0), path);

        ASSERT_FALSE(painted.shown.isEmpty());
        EXPECT_EQ(painted.shown.first(), file_texts::kLoading) << "it starts as every load does";
        const std::vector<int> percents = painted.percents();
        ASSERT_FALSE(percents.empty()) << painted.shown.join(" | ").toStdString();
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        // Reading the file is the first 40 %, cleaning it up to 60 %, copying it into the editor the rest.
        EXPECT_LT(percents.front(), 40) << "the reading of the file shows";
        EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 40 && p < 60; }))
            << "the clean-up shows";
        EXPECT_GT(percents.back(), 60) << "the copy into the editor shows";
        EXPECT_LE(percents.back(), 100);
        EXPECT_GT(cancellablePasses, 1) << "the windows were served while Cancel was on offer";
    }
}

TEST_F(FileCommandsTest, CancellingABigLoadLeavesEverythingAsItWas)
{
    // An earlier load, whose name and recent-files list must stay.
    const QString earlier = write("earlier.txt", "old text\nsecond line");
    load(earlier);
    ASSERT_EQ(editor.box.text(), "old text\nsecond line");
    const QByteArray listBefore = read(recentFolder + "files.ini");
    ASSERT_FALSE(listBefore.isEmpty());
    editor.box.select(4, 3);
    editor.box.setSelBold(true);

    const QString bigRtfPath = write("big.rtf", bigRtf().bytes);
    const QString bigTextPath = write("big.txt", bigText().bytes);
    const QString bigLinePath = write("line.txt", bigLine().bytes);
    const QString wordPath = write("big.docx", kWordDocument);
    converter.result = bigRtf().bytes;

    enum class When { Converting, Reading, Cleaning };
    const auto cancelByButton = [](Form31& w) { w.CancelButton->click(); };
    const auto cancelByEsc = [](Form31& w) { QTest::keyClick(&w, Qt::Key_Escape); };
    const struct {
        const char* name;
        QString path;
        int answer;
        When when;
        std::function<void(Form31&)> cancel;
    } cases[] = {
        {"rtf, reading, insert", bigRtfPath, orvello::answer::No, When::Reading, cancelByButton},
        {"rtf, reading, append", bigRtfPath, orvello::answer::Yes, When::Reading, cancelByEsc},
        {"rtf, recolouring", bigRtfPath, orvello::answer::Yes, When::Cleaning, cancelByButton},
        {"text, reading", bigTextPath, orvello::answer::No, When::Reading, cancelByEsc},
        {"text, formatting, append", bigTextPath, orvello::answer::Yes, When::Cleaning, cancelByButton},
        {"text of one line, reading", bigLinePath, orvello::answer::No, When::Reading, cancelByEsc},
        {"text of one line, formatting", bigLinePath, orvello::answer::Yes, When::Cleaning, cancelByButton},
        {"word, converting", wordPath, orvello::answer::Yes, When::Converting, cancelByButton},
        {"word, reading", wordPath, orvello::answer::No, When::Reading, cancelByEsc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.box.select(2, 5);
        const QByteArray textBefore = editor.box.textRtf();
        const auto asked = fake.dialogs.asked().size();
        QSignalSpy changes(&editor.box, &platform::RichText::changed);
        PaintedCaptions painted(commands.form31().Label1);
        bool cancelled = false;
        const auto cancelOnce = [&] {
            if (!cancelled) {
                cancelled = true;
                c.cancel(commands.form31());
            }
        };
        converter.during = c.when == When::Converting ? std::function<void()>(cancelOnce) : nullptr;
        fake.eventPump.onEveryPass([&](int) {
            PaintedCaptions::serve();
            const std::vector<int> shown = painted.percents();
            if (shown.empty())
                return;
            // Reading the file is the first 40 %, cleaning it up the next 20 %.
            const int p = shown.back();
            if ((c.when == When::Reading && p < 40) || (c.when == When::Cleaning && p >= 40 && p < 60))
                cancelOnce();
        });
        fake.clock.setAdvancePerRead(platform::Clock::kCounterFrequency / 2);
        editor.focus = 0;
        load(c.path, c.answer);
        fake.clock.setAdvancePerRead(0);
        fake.eventPump.onEveryPass(nullptr);

        ASSERT_TRUE(cancelled);
        EXPECT_EQ(editor.box.textRtf(), textBefore);
        EXPECT_EQ(editor.box.selStart(), 2);
        EXPECT_EQ(editor.box.selLength(), 5);
        EXPECT_EQ(changes.count(), 0) << "an unchanged editor is not marked changed";
        EXPECT_EQ(docs.ScriptFileName, earlier) << "a later Save must not offer the file that never came in";
        EXPECT_EQ(docs.ScriptFileType, PlainTextFile);
        EXPECT_EQ(docs.recentFiles.entries(), QStringList{earlier});
        EXPECT_EQ(read(recentFolder + "files.ini"), listBefore);
        EXPECT_EQ(fake.dialogs.asked().size(), asked + 1) << "the append question only: a cancel says nothing";
        EXPECT_FALSE(commands.form31().isVisible());
        EXPECT_EQ(commands.rtb2().length(), 0);
        EXPECT_GE(editor.focus, 1);
    }
    converter.during = nullptr;

    // Nothing is left over from the cancelled loads.
    editor.box.clear();
    load(write("after.txt", "after"));
    EXPECT_EQ(editor.box.text(), "after");
}

// A file of a few megabytes is read from disk and decoded piece by piece
// inside the progress, before anything is asked: the first tenth of it
// shows, and Cancel stops it there.
TEST_F(FileCommandsTest, ReadingAFileFromDiskIsInsideTheProgressAndCancel)
{
    QByteArray bytes;
    while (bytes.size() < 3 * platform::kFileReadPiece)
        bytes += "A line of a script that is long enough to read in pieces, caf\xC3\xA9.\r\n";
    const QString path = write("long.txt", bytes);
    editor.box.setText("kept");
    PaintedCaptions painted(commands.form31().Label1);
    int firstShown = -1;
    fake.eventPump.onEveryPass([&](int) {
        PaintedCaptions::serve();
        const std::vector<int> shown = painted.percents();
        if (firstShown < 0 && !shown.empty()) {
            firstShown = shown.front();
            commands.form31().CancelButton->click();
        }
    });
    fake.clock.setAdvancePerRead(platform::Clock::kCounterFrequency / 2);
    load(path, orvello::answer::No);
    fake.clock.setAdvancePerRead(0);
    fake.eventPump.onEveryPass(nullptr);

    ASSERT_GE(firstShown, 0) << "the progress showed";
    // Reading the file is the first 40 %; its first quarter is the disk.
    EXPECT_LT(firstShown, 10) << "the reading from disk shows";
    EXPECT_EQ(painted.percents().back(), firstShown) << "it stopped where it was cancelled";
    EXPECT_TRUE(fake.dialogs.asked().empty()) << "the reading comes before the append question";
    EXPECT_EQ(editor.box.text(), "kept");
    EXPECT_TRUE(docs.ScriptFileName.isEmpty());
    EXPECT_FALSE(commands.form31().isVisible());
}

TEST_F(FileCommandsTest, AQuickLoadOffersNoCancelAndServesNoWindowsMidway)
{
    PaintedCaptions painted(commands.form31().Label1);
    bool cancelOffered = false;
    fake.eventPump.onEveryPass([&](int) {
        PaintedCaptions::serve();
        cancelOffered |= commands.form31().CancelButton->isVisible();
    });
    // A millisecond passes with every look at the clock: well under a second in all.
    fake.clock.setAdvancePerRead(platform::Clock::kCounterFrequency / 1000);
    load(write("show.rtf", kRtf));
    EXPECT_EQ(editor.box.text(), "Bl ackWhiteRed");
    EXPECT_FALSE(cancelOffered);
    EXPECT_EQ(painted.shown, QStringList{file_texts::kLoading});
    EXPECT_EQ(fake.eventPump.passes(), 2) << "once when the window shows, once at the end, as always";
}
