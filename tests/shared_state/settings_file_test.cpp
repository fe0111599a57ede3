/*
 * Covers the 46-line settings text file with CRLF ends: reading it with parseSettings or
 * loadSettings and writing it with formatSettings or saveSettings. Also covered are the value
 * checks run on loaded settings and keptFileFolder, which chooses the folder holding the file.
 * Most cases build the default file for kContext and replace single lines through withLine or
 * linesOf, so one change is tested while the rest parses as defaults. A missing file yields
 * defaults with font size 26. A damaged one yields defaults with 27, plus a copy of the bad bytes
 * beside it with ".bad" appended. Permission cases run under expectAsOrdinaryUser, which reports
 * the returned string as the failure.
 */
#include "shared_state/file_locations.h"
#include "shared_state/settings_file.h"
#include "tests/support/ordinary_user.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

using namespace orvello;

namespace {

// A screen height of 768 and a program folder: the default cue arrow top 337 and the two Scripts
// folder lines of the default file follow from them.
const SettingsContext kContext{768, QStringLiteral("/opt/Orvello Lite")};

// Returns an empty array when the file cannot be opened.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// True only when the file opened and every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QList<QByteArray> linesOf(const QByteArray& file)
{
    // Expects CRLF: after the split at LF, one character, the CR, is cut from every line, and the
    // empty piece after the last break is dropped.
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line.chop(1); // the CR
    return lines;
}

// The default file with line `number` (1-based) replaced.
QByteArray withLine(int number, const QByteArray& text)
{
    Settings s;
    setDefaultSettings(s, kContext, 26);
    QList<QByteArray> lines = linesOf(formatSettings(s));
    lines[number - 1] = text;
    return lines.join("\r\n") + "\r\n";
}

// A settings record far from the defaults in every line.
Settings unusual()
{
    // Stresses the format in every field: int16 extremes, commas and quotes inside text, leading
    // blanks, an empty code and non-ASCII letters.
    Settings s;
    s.PrompterWidth = 231;
    s.PrompterWidthLoaded = 231;
    s.AutoLoop = 1;
    s.ScrollSpeed = 57.5;
    s.StartAtCurrentLine = 1;
    s.SpeedController = 21;
    s.SpareSetting6 = -32768;
    s.DisplayMode = 4;
    s.LineSpacingIndex = 36;
    s.FullScreenMode = 1;
    s.IgnoreTwoDisplayNotice = 1;
    s.IgnoreNoticeFlag2 = 32767;
    s.CueArrowTop = -5;
    s.ScreenColor = 8388736;
    s.TextColor = 0.5;
    s.EditorFontName = QStringLiteral("\"DejaVu\" Sans, Condensed");
    s.EditorFontSize = 72;
    s.ScriptFolder = QStringLiteral("  /home/ann/Scripts, old/\"draft\"/Grüße/");
    s.ControllerButton1Action = 10;
    s.ControllerButton2Action = 9;
    s.PrintPlacement = 2;
    s.PrintFont = 1;
    s.TurboScroll = 1;
    s.SpeedFullRange = 1;
    s.ShowCueArrow = 0;
    s.PrintLineNumbers = 1;
    s.TimedDisplaySeconds = 3600;
    s.TimedDisplay = 1;
    s.ShuttleButton1Action = 1;
    s.ShuttleButton2Action = 2;
    s.ShuttleButton3Action = 3;
    s.ShuttleButton4Action = 4;
    s.ShuttleButton5Action = 0;
    s.CCActive = 1;
    s.CCPort = 3;
    s.CCSpeed = 5;
    s.CCParity = 2;
    s.CCDataBits = 1;
    s.CCStopBits = 1;
    s.CCFlow = 2;
    s.CCStartCode = QStringLiteral("^A,^B");
    s.CCStopCode = QStringLiteral("\"^C\"");
    s.CCLineStartCode = QStringLiteral(" ^M ");
    s.CCLineStopCode = QString();
    s.CCResetCode = QStringLiteral("^[");
    s.DefaultScriptFolder = QStringLiteral("/media/USB Stick/Scripts/");
    s.MaxSpeedFactor = 0.1;
    return s;
}

} // namespace

TEST(SettingsFile, MissingFileGivesDefaultsAndWritesTheDefaultFileByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(SettingsFileName);
    Settings s;
    ASSERT_EQ(loadSettings(path, s, kContext), SettingsLoadResult::Missing);
    EXPECT_EQ(s.EditorFontSize, 26);
    ASSERT_TRUE(saveSettings(path, s));

    // Numbers carry a blank on each side. The five empty lines are the closed-caption codes, and
    // the Scripts folder appears twice, as ScriptFolder and as DefaultScriptFolder.
    const QByteArray expected =
        " 12 \r\n 0 \r\n 60 \r\n 0 \r\n 0 \r\n 1 \r\n 0 \r\n 26 \r\n 0 \r\n 0 \r\n"
        " 0 \r\n 337 \r\n 0 \r\n 16777215 \r\nArial\r\n 26 \r\n/opt/Orvello Lite/Scripts/\r\n"
        " 0 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n 0 \r\n 30 \r\n 0 \r\n"
        " 5 \r\n 4 \r\n 8 \r\n 2 \r\n 3 \r\n"
        " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
        "\r\n\r\n\r\n\r\n\r\n"
        "/opt/Orvello Lite/Scripts/\r\n 1 \r\n";
    EXPECT_EQ(readBytes(path), expected);
}

// Each cue arrow top equals height/2 − 47, rounded half to even. Height 601 gives 253.5, which
// rounds to 254, and 603 gives 254.5, which also rounds to 254. Height 768 gives the 337 of the
// default file.
TEST(SettingsFile, DefaultsFollowTheScreenHeightAndTheProgramFolder)
{
    struct Case {
        float height;
        const char* folder;
        std::int16_t cueArrowTop;
        const char* scripts;
    } cases[] = {
        {480, "/opt/o", 193, "/opt/o/Scripts/"},
        {1080, "/opt/o/", 493, "/opt/o/Scripts/"},
        {601, "/Opt/MixedCase", 254, "/Opt/MixedCase/Scripts/"}, // 253.5: ties to even
        {603, "/", 254, "/Scripts/"},                             // 254.5
    };
    for (const Case& c : cases) {
        Settings s;
        // Set before the defaults to show that they leave this field alone.
        s.CCPort = 7;
        setDefaultSettings(s, {c.height, QString::fromUtf8(c.folder)}, 27);
        EXPECT_EQ(s.CueArrowTop, c.cueArrowTop) << c.height;
        EXPECT_EQ(s.DefaultScriptFolder, QString::fromUtf8(c.scripts));
        EXPECT_EQ(s.ScriptFolder, s.DefaultScriptFolder);
        EXPECT_EQ(s.EditorFontSize, 27);
        EXPECT_EQ(s.CCPort, 7) << "lines 33 to 44 have no defaults";
    }
}

// Reading the formatted record gives it back field for field, and formatting it again gives the
// same bytes.
TEST(SettingsFile, ReadingAWrittenFileGivesTheSameValues)
{
    const Settings original = unusual();
    const QByteArray bytes = formatSettings(original);
    Settings read;
    ASSERT_EQ(parseSettings(bytes, read, kContext), SettingsLoadResult::Read);
    EXPECT_EQ(read, original);
    EXPECT_EQ(formatSettings(read), bytes);
}

// A number is written with a leading blank, or a minus in its place, and a trailing blank.
// Fractions drop the leading zero, so 0.5 is written " .5 " and −0.25 is written "-.25 ".
TEST(SettingsFile, NumbersAreWrittenWithABlankOrSignAroundThem)
{
    Settings s = unusual();
    s.PrompterWidth = 12;
    s.AutoLoop = 2; // only 1 is written as on
    s.ScrollSpeed = 57.5;
    s.LineSpacingIndex = 1.0;
    s.TextColor = 16777215;
    s.ScreenColor = -0.25;
    s.MaxSpeedFactor = 0.5;
    const QList<QByteArray> lines = linesOf(formatSettings(s));
    ASSERT_EQ(lines.size(), 46);
    EXPECT_EQ(formatSettings(s).left(6), QByteArray("\x20\x31\x32\x20\x0D\x0A"));
    EXPECT_EQ(lines[1], " 0 ");
    EXPECT_EQ(lines[2], " 57.5 ");
    EXPECT_EQ(lines[5], "-32768 ");
    EXPECT_EQ(lines[7], " 1 ");
    EXPECT_EQ(lines[11], "-5 ");
    EXPECT_EQ(lines[12], "-.25 ");
    EXPECT_EQ(lines[13], " 16777215 ");
    EXPECT_EQ(lines[45], " .5 ");
}

TEST(SettingsFile, ACommaOrQuoteInsideAValueShiftsNothing)
{
    QList<QByteArray> lines = linesOf(withLine(17, "/home/ann/Scripts, 2024/"));
    lines[14] = "\"Liberation\" Sans, Narrow";
    lines[17] = " 7 ";
    lines[39] = "^A,^B";
    lines[44] = "\"/media/stick\"/Scripts,/";
    const QByteArray file = lines.join("\r\n") + "\r\n";

    Settings s;
    ASSERT_EQ(parseSettings(file, s, kContext), SettingsLoadResult::Read);
    EXPECT_EQ(s.ScriptFolder, QStringLiteral("/home/ann/Scripts, 2024/"));
    EXPECT_EQ(s.EditorFontName, QStringLiteral("\"Liberation\" Sans, Narrow"));
    EXPECT_EQ(s.ControllerButton1Action, 7);
    EXPECT_EQ(s.ControllerButton2Action, 1);
    EXPECT_EQ(s.CCStartCode, QStringLiteral("^A,^B"));
    EXPECT_EQ(s.CCStopCode, QString());
    EXPECT_EQ(s.DefaultScriptFolder, QStringLiteral("\"/media/stick\"/Scripts,/"));
    EXPECT_EQ(s.MaxSpeedFactor, 1.0);
    EXPECT_EQ(formatSettings(s), file);
}

// Number lines take the leading number and ignore what follows. A word gives that field's default,
// such as 60 for scroll speed or 26 for spacing, but an empty line gives 0. The int16 display-mode
// line reads a word as 0 and rounds half to even, so 2.5 gives 2 and 3.5 gives 4.
TEST(SettingsFile, ReadsEachLineByItsType)
{
    struct Case {
        int line;
        QByteArray text;
        // Each case sets exactly one of number and int16; the other is nullptr.
        double Settings::*number;
        std::int16_t Settings::*int16;
        double expected;
    } cases[] = {
        {46, " .5 ", &Settings::MaxSpeedFactor, nullptr, 0.5},
        {46, "0.05", &Settings::MaxSpeedFactor, nullptr, 0.05}, // the check corrects it later
        {46, "", &Settings::MaxSpeedFactor, nullptr, 0},
        {13, "  255 trailing words", &Settings::ScreenColor, nullptr, 255},
        {13, "1E3", &Settings::ScreenColor, nullptr, 1000},
        {3, " 57.75 ", &Settings::ScrollSpeed, nullptr, 57.75},
        {3, "fast", &Settings::ScrollSpeed, nullptr, 60}, // text on a number line: its default
        {8, "wide", &Settings::LineSpacingIndex, nullptr, 26},
        {5, " 20,21", &Settings::SpeedController, nullptr, 20},
        {3, "", &Settings::ScrollSpeed, nullptr, 0},
        {7, "abc", nullptr, &Settings::DisplayMode, 0},
        {7, " 4 ", nullptr, &Settings::DisplayMode, 4},
        {7, "\t-3,5", nullptr, &Settings::DisplayMode, -3},
        {7, "2.5", nullptr, &Settings::DisplayMode, 2}, // nearest, ties to even
        {7, "3.5", nullptr, &Settings::DisplayMode, 4},
        {7, "32767", nullptr, &Settings::DisplayMode, 32767},
        {7, "-32768", nullptr, &Settings::DisplayMode, -32768},
        {1, " 12.5 ", nullptr, &Settings::PrompterWidth, 12},
        {1, " 13.5 ", nullptr, &Settings::PrompterWidth, 14},
        {1, " 320 ", nullptr, &Settings::PrompterWidth, 320},
    };
    for (const Case& c : cases) {
        Settings s;
        ASSERT_EQ(parseSettings(withLine(c.line, c.text), s, kContext), SettingsLoadResult::Read)
            << c.line << " " << c.text.constData();
        // Int16 fields are widened to double so one comparison serves both kinds.
        const double got = c.number ? s.*c.number : double(s.*c.int16);
        EXPECT_EQ(got, c.expected) << c.line << " " << c.text.constData();
    }
}

// Bytes that are not valid UTF-8 are read as Windows-1252, and the text then survives a save and a
// load unchanged.
TEST(SettingsFile, EightBitTextIsReadAsWindows1252AndKeepsItsValueThroughAWrite)
{
    QList<QByteArray> lines = linesOf(withLine(17, "C:/Users/Ren\xE9/Caf\xE9 Scripts/"));
    lines[14] = "Fran\xE7ois \x80 Sans"; // line 15, with the euro sign of 1252
    lines[44] = "/home/zo\xEB/Scripts/";
    const QByteArray eightBit = lines.join("\r\n") + "\r\n";

    Settings s;
    ASSERT_EQ(parseSettings(eightBit, s, kContext), SettingsLoadResult::Read);
    EXPECT_EQ(s.ScriptFolder, QStringLiteral("C:/Users/Ren\u00e9/Caf\u00e9 Scripts/"));
    EXPECT_EQ(s.EditorFontName, QStringLiteral("Fran\u00e7ois \u20ac Sans"));
    EXPECT_EQ(s.DefaultScriptFolder, QStringLiteral("/home/zo\u00eb/Scripts/"));

    QTemporaryDir dir;
    const QString path = dir.filePath(SettingsFileName);
    ASSERT_TRUE(saveSettings(path, s));
    Settings again;
    ASSERT_EQ(loadSettings(path, again, kContext), SettingsLoadResult::Read);
    EXPECT_EQ(again, s);

    // UTF-8 stays UTF-8: the same characters, not two 1252 characters each.
    Settings utf8;
    ASSERT_EQ(parseSettings(withLine(15, "Fran\xC3\xA7ois"), utf8, kContext), SettingsLoadResult::Read);
    EXPECT_EQ(utf8.EditorFontName, QStringLiteral("Fran\u00e7ois"));
}

// A file edited by hand over the years: each line keeps its own encoding, and
// a write and a read give every value back.
TEST(SettingsFile, LinesOfWindows1252AndUtf8InOneFileEachReadInTheirOwn)
{
    struct Case {
        const char* name;
        QByteArray bom;
        QByteArray fontLine;   // line 15
        QByteArray folderLine; // line 17
        QString font;
        QString folder;
    };
    const Case cases[] = {
        {"1252 font, UTF-8 folder", "", "Caf\xE9 Sans", "/home/Jos\xC3\xA9/Scripts/", QStringLiteral("Caf\u00e9 Sans"),
         QStringLiteral("/home/Jos\u00e9/Scripts/")},
        {"UTF-8 font, 1252 folder", "", "Caf\xC3\xA9 Sans", "/home/Jos\xE9/Scripts/", QStringLiteral("Caf\u00e9 Sans"),
         QStringLiteral("/home/Jos\u00e9/Scripts/")},
        {"a byte order mark, then both", "\xEF\xBB\xBF", "\x80uro Caf\xE9", "/home/\xE2\x82\xAC/Jos\xC3\xA9/",
         QStringLiteral("\u20acuro Caf\u00e9"), QStringLiteral("/home/\u20ac/Jos\u00e9/")},
        // A line whose bytes only look like the start of UTF-8 is 1252 whole.
        {"a broken UTF-8 sequence", "", "Caf\xC3 Sans", "/home/Jos\xC3\xA9/", QStringLiteral("Caf\u00c3 Sans"),
         QStringLiteral("/home/Jos\u00e9/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> lines = linesOf(withLine(17, c.folderLine));
        lines[14] = c.fontLine;
        const QByteArray mixed = c.bom + lines.join("\r\n") + "\r\n";

        Settings s;
        ASSERT_EQ(parseSettings(mixed, s, kContext), SettingsLoadResult::Read);
        EXPECT_EQ(s.EditorFontName, c.font);
        EXPECT_EQ(s.ScriptFolder, c.folder);
        EXPECT_EQ(s.PrompterWidth, 12) << "the first line reads past the byte order mark";

        // Whatever mix was read, a save and a load give the same strings back.
        QTemporaryDir dir;
        const QString path = dir.filePath(SettingsFileName);
        ASSERT_TRUE(saveSettings(path, s));
        Settings again;
        ASSERT_EQ(loadSettings(path, again, kContext), SettingsLoadResult::Read);
        EXPECT_EQ(again, s);
    }
}

// A damaged load copies the bad bytes to path + ".bad", replacing an older copy, and leaves the
// file itself in place until saveSettings writes the defaults. The save does not touch the copy.
TEST(SettingsFile, ADamagedFileIsKeptBesideBeforeTheDefaultsReplaceIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(SettingsFileName);
    const QString kept = path + ".bad";
    ASSERT_TRUE(writeBytes(kept, "an older damaged file"));
    const QByteArray damaged = withLine(7, " 40000 ");
    ASSERT_TRUE(writeBytes(path, damaged));

    Settings s;
    ASSERT_EQ(loadSettings(path, s, kContext), SettingsLoadResult::Damaged);
    EXPECT_EQ(readBytes(kept), damaged);
    EXPECT_EQ(readBytes(path), damaged) << "the file itself stays until the next save";
    ASSERT_TRUE(saveSettings(path, s));
    EXPECT_EQ(readBytes(kept), damaged);

    // A good file, or none, leaves no copy.
    ASSERT_TRUE(QFile::remove(kept));
    ASSERT_EQ(loadSettings(path, s, kContext), SettingsLoadResult::Read);
    ASSERT_EQ(loadSettings(dir.filePath("none.ini"), s, kContext), SettingsLoadResult::Missing);
    // Only the settings file remains, hidden files included, so neither the good load nor the
    // missing one made a ".bad" copy.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{SettingsFileName});
}

// LF-only endings, and a file without its final break, read like the CRLF original.
TEST(SettingsFile, LineEndsOtherThanCrLfReadTheSame)
{
    const Settings original = unusual();
    QByteArray lf = formatSettings(original);
    lf.replace("\r\n", "\n");
    Settings s;
    ASSERT_EQ(parseSettings(lf, s, kContext), SettingsLoadResult::Read);
    EXPECT_EQ(s, original);

    QByteArray noFinalBreak = formatSettings(original);
    noFinalBreak.chop(2);
    ASSERT_EQ(parseSettings(noFinalBreak, s, kContext), SettingsLoadResult::Read);
    EXPECT_EQ(s, original);
}

TEST(SettingsFile, DamagedFilesFallBackToDefaultsWithFontSize27)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"7: above 32767", withLine(7, " 40000 ")},
        {"16: below -32768", withLine(16, "-32769")},
        {"1: a word", withLine(1, "wide")},
        {"1: half a word", withLine(1, "12px")},
        {"46: too large for a double", withLine(46, " 1E999 ")},
    };
    for (const Case& c : cases) {
        Settings s;
        s.ScrollSpeed = 200;
        EXPECT_EQ(parseSettings(c.bytes, s, kContext), SettingsLoadResult::Damaged) << c.what;
        EXPECT_EQ(s.EditorFontSize, 27) << c.what;
        EXPECT_EQ(s.ScrollSpeed, 60) << c.what;
        EXPECT_EQ(s.PrompterWidth, 12) << c.what;
    }
}

TEST(SettingsFile, AFileEndingAfterLine45KeepsLines33To44AndDefaultsTheRest)
{
    const Settings written = unusual();
    QList<QByteArray> lines = linesOf(formatSettings(written));
    lines.removeLast();
    QTemporaryDir dir;
    const QString path = dir.filePath(SettingsFileName);
    ASSERT_TRUE(writeBytes(path, lines.join("\r\n") + "\r\n"));

    Settings s;
    ASSERT_EQ(loadSettings(path, s, kContext), SettingsLoadResult::Damaged);
    Settings expected;
    setDefaultSettings(expected, kContext, 27);
    expected.CCActive = written.CCActive;
    expected.CCPort = written.CCPort;
    expected.CCSpeed = written.CCSpeed;
    expected.CCParity = written.CCParity;
    expected.CCDataBits = written.CCDataBits;
    expected.CCStopBits = written.CCStopBits;
    expected.CCFlow = written.CCFlow;
    expected.CCStartCode = written.CCStartCode;
    expected.CCStopCode = written.CCStopCode;
    expected.CCLineStartCode = written.CCLineStartCode;
    expected.CCLineStopCode = written.CCLineStopCode;
    expected.CCResetCode = written.CCResetCode;
    EXPECT_EQ(s, expected);
}

// A folder at the file's path cannot be read as a file: the load reports damage, the folder is
// moved aside to ".bad", and the save can then create the file.
TEST(SettingsFile, AFileThatCannotBeOpenedIsDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(SettingsFileName);
    ASSERT_TRUE(QDir(dir.path()).mkdir(SettingsFileName)); // a folder where the file belongs
    Settings s;
    EXPECT_EQ(loadSettings(path, s, kContext), SettingsLoadResult::Damaged);
    EXPECT_EQ(s.EditorFontSize, 27);
    // What stood there is kept aside, and the next save can write the file.
    EXPECT_TRUE(QFileInfo(path + ".bad").isDir());
    EXPECT_TRUE(saveSettings(path, s));
}

// A failed save returns false and leaves the old file's bytes as they were.
TEST(SettingsFile, AFailedWriteLeavesThePreviousFileWhole)
{
    QTemporaryDir dir;
    const QByteArray old = formatSettings(unusual());
    Settings changed = unusual();
    changed.ScrollSpeed = 1;

    // A name at the file system's length limit: the file exists, but no
    // temporary file beside it can be named.
    const QString longName = dir.filePath(QString(255, u'o'));
    ASSERT_TRUE(writeBytes(longName, old));
    EXPECT_FALSE(saveSettings(longName, changed));
    EXPECT_EQ(readBytes(longName), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";

    // A file where the folder should be.
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(writeBytes(notAFolder, old));
    // The parent in this path is a plain file, so nothing can be written under it.
    EXPECT_FALSE(saveSettings(notAFolder + QStringLiteral("/") + SettingsFileName, changed));
    EXPECT_EQ(readBytes(notAFolder), old);
}

TEST(SettingsFile, AReadOnlyFolderKeepsTheOldFile)
{
    // The lambda returns an empty string on success, or else the failure text. Permissions are
    // restored right after the save, before any check can return, so the temporary folder can be
    // removed.
    testsupport::expectAsOrdinaryUser([]() -> std::string {
        QTemporaryDir dir;
        if (!dir.isValid())
            return "no temporary folder: " + dir.errorString().toStdString();
        const QString path = dir.filePath(SettingsFileName);
        const QByteArray old = formatSettings(unusual());
        if (!writeBytes(path, old))
            return "the old file could not be written";
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const auto result = saveSettings(path, Settings());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (result)
            return "a write into a read-only folder counted as done";
        // A failed result must carry a non-empty reason.
        if (result.reason.isEmpty())
            return "no reason given";
        if (readBytes(path) != old)
            return "the old file changed";
        return {};
    });
}

TEST(SettingsFile, ASuccessfulWriteReplacesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(SettingsFileName);
    // The 5000-byte file is longer than the settings, so the equality check below shows that none
    // of its old bytes remain.
    ASSERT_TRUE(writeBytes(path, QByteArray(5000, 'x')));
    ASSERT_TRUE(saveSettings(path, unusual()));
    EXPECT_EQ(readBytes(path), formatSettings(unusual()));
}

// The checks clamp values in memory. A spacing index below 1 becomes 1 and one above 36 becomes
// 36. A speed factor outside 0.1 to 5 becomes 1. Any nonzero TurboScroll gives a ScrollStep of 2.
TEST(SettingsChecks, CorrectValuesInMemoryAtTheirSteps)
{
    Settings s;
    setDefaultSettings(s, kContext, 26);
    RunVariables run;
    struct SpacingCase {
        double in, out;
    } spacing[] = {{0, 1}, {-3, 1}, {1, 1}, {36, 36}, {40, 36}, {26, 26}};
    for (auto c : spacing) {
        s.LineSpacingIndex = c.in;
        checkSpacingTurboAndSpeedFactor(s, run);
        EXPECT_EQ(s.LineSpacingIndex, c.out) << c.in;
    }
    struct FactorCase {
        double in, out;
    } factors[] = {{0.05, 1}, {5.5, 1}, {0.1, 0.1}, {5, 5}, {0.5, 0.5}, {0, 1}};
    for (auto c : factors) {
        s.MaxSpeedFactor = c.in;
        checkSpacingTurboAndSpeedFactor(s, run);
        EXPECT_EQ(s.MaxSpeedFactor, c.out) << c.in;
    }
    for (auto [turbo, step] : {std::pair{0, 1}, {1, 2}, {5, 2}}) {
        s.TurboScroll = std::int16_t(turbo);
        checkSpacingTurboAndSpeedFactor(s, run);
        EXPECT_EQ(run.ScrollStep, step);
    }

    // Controller actions outside 0 to 10 become 0.
    s.ControllerButton1Action = 11;
    s.ControllerButton2Action = -1;
    checkControllerButtonActions(s);
    EXPECT_EQ(s.ControllerButton1Action, 0);
    EXPECT_EQ(s.ControllerButton2Action, 0);
    s.ControllerButton1Action = 10;
    checkControllerButtonActions(s);
    EXPECT_EQ(s.ControllerButton1Action, 10);

    // Shuttle actions out of range go back to each button's own default, 5, 4, 8, 2 and 3: 9, −1
    // and 100 are replaced, while 0 and 8 stay.
    s.ShuttleButton1Action = 9;
    s.ShuttleButton2Action = -1;
    s.ShuttleButton3Action = 0;
    s.ShuttleButton4Action = 8;
    s.ShuttleButton5Action = 100;
    checkShuttleButtonActions(s);
    EXPECT_EQ(s.ShuttleButton1Action, 5);
    EXPECT_EQ(s.ShuttleButton2Action, 4);
    EXPECT_EQ(s.ShuttleButton3Action, 0);
    EXPECT_EQ(s.ShuttleButton4Action, 8);
    EXPECT_EQ(s.ShuttleButton5Action, 3);

    // HandControllerInUse is 1 for SpeedController 20 and 21, and 0 for 0, 10 and 11.
    for (auto [controller, hand] : {std::pair{0.0, 0}, {10.0, 0}, {11.0, 0}, {20.0, 1}, {21.0, 1}}) {
        s.SpeedController = controller;
        checkHandControllerAndFontName(s);
        EXPECT_EQ(s.HandControllerInUse, hand) << controller;
    }
    s.EditorFontName.clear();
    checkHandControllerAndFontName(s);
    EXPECT_EQ(s.EditorFontName, QStringLiteral("Arial"));
}

TEST(SettingsChecks, AnEmptyFontNameIsWrittenBackAsArial)
{
    Settings s;
    // Reading keeps the empty name; only checkHandControllerAndFontName puts the default in, and
    // that name is what gets written back.
    ASSERT_EQ(parseSettings(withLine(15, ""), s, kContext), SettingsLoadResult::Read);
    EXPECT_TRUE(s.EditorFontName.isEmpty());
    checkHandControllerAndFontName(s);
    EXPECT_EQ(linesOf(formatSettings(s))[14], "Arial");
}

TEST(SettingsLocation, BesideTheProgramWhenThereOrWritableElseTheUsersConfig)
{
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("Apps/OrvelloLite"));
    const QString config = root.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(program));

    // Writable program folder: portable use.
    EXPECT_EQ(keptFileFolder(SettingsFileName, program, config), program + u'/');
    EXPECT_EQ(keptFileFolder(SettingsFileName, program + u'/', config), program + u'/');

    // A program folder that cannot take the file.
    const QString missing = root.filePath(QStringLiteral("NotThere"));
    // A missing program folder sends the file to a subfolder of the config folder, which
    // keptFileFolder creates.
    EXPECT_EQ(keptFileFolder(SettingsFileName, missing, config), config + QStringLiteral("/orvellolite/"));
    EXPECT_TRUE(QFileInfo(config + QStringLiteral("/orvellolite")).isDir());
}

TEST(SettingsLocation, AFileAlreadyBesideTheProgramIsUsedEvenWhenTheFolderIsReadOnly)
{
    // A read-only program folder is used only when the settings file is already in it. Permissions
    // are restored before every return that follows a change.
    testsupport::expectAsOrdinaryUser([]() -> std::string {
        QTemporaryDir root;
        if (!root.isValid())
            return "no temporary folder: " + root.errorString().toStdString();
        const QString program = root.filePath(QStringLiteral("Prog"));
        const QString config = root.filePath(QStringLiteral("config"));
        if (!QDir().mkpath(program))
            return "no program folder";
        std::string failure;
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        if (keptFileFolder(SettingsFileName, program, config) != config + QStringLiteral("/orvellolite/"))
            failure += "a read-only program folder without the file was used; ";
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!writeBytes(program + QStringLiteral("/orvellolite.ini"), "x"))
            return "the settings file could not be written";
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        if (keptFileFolder(SettingsFileName, program, config) != program + u'/')
            failure += "a read-only program folder holding the file was not used";
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return failure;
    });
}

// After the program folder refused the settings once, they live in the
// user's folder: that copy is newer than the one left beside the program.
TEST(SettingsLocation, TheNewerOfTwoFilesWinsAndAUsersFileAloneIsUsed)
{
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("Prog"));
    const QString config = root.filePath(QStringLiteral("config"));
    const QString own = userFileFolder(config);
    ASSERT_EQ(own, config + QStringLiteral("/orvellolite/"));
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(own));
    const QString beside = program + QStringLiteral("/") + SettingsFileName;
    const QString users = own + SettingsFileName;
    // Both times are set from one clock reading, so the ages compare exactly.
    const QDateTime now = QDateTime::currentDateTime();
    auto stamp = [&now](const QString& path, int secondsAgo) {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(now.addSecs(-secondsAgo), QFileDevice::FileModificationTime);
    };

    ASSERT_TRUE(writeBytes(users, "x"));
    // With only the user's file present, its folder wins even though the program folder exists and
    // is writable.
    EXPECT_EQ(keptFileFolder(SettingsFileName, program, config), own) << "only the user's file";
    ASSERT_TRUE(writeBytes(beside, "x"));
    struct Case {
        int besideAge, usersAge;
        bool usersWins;
    } const cases[] = {{100, 10, true}, {10, 100, false}, {50, 50, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(stamp(beside, c.besideAge));
        ASSERT_TRUE(stamp(users, c.usersAge));
        EXPECT_EQ(keptFileFolder(SettingsFileName, program, config), c.usersWins ? own : program + u'/')
            << c.besideAge << " " << c.usersAge;
    }
}

// A run of trailing slashes collapses to one, and the root stays a single slash.
TEST(SettingsLocation, TrailingSlashes)
{
    EXPECT_EQ(withTrailingSlash(QStringLiteral("/a/B")), QStringLiteral("/a/B/"));
    EXPECT_EQ(withTrailingSlash(QStringLiteral("/a/B//")), QStringLiteral("/a/B/"));
    EXPECT_EQ(withTrailingSlash(QStringLiteral("/")), QStringLiteral("/"));
}
