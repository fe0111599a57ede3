#include "shared_state/settings_file.h"

#include "platform/numbers.h"
#include "platform/rtf/plaintext.h"
#include "platform/system/safe_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace orvello {

namespace {

enum class Kind {
    Int16,        // " 12 "
    Double,       // " .5 "
    Text,         // as it stands
    NumberOrText, // a number; text there gives the line's default
    Width,        // line 1: read into PrompterWidthLoaded, written from PrompterWidth
    Loop,         // line 2: 16-bit, written as " 1 " only for 1
};

struct Line {
    Kind kind;
    std::int16_t Settings::*int16 = nullptr;
    double Settings::*number = nullptr;
    QString Settings::*text = nullptr;
    double textDefault = 0; // NumberOrText: the value when the line holds text
};

constexpr Line i16(std::int16_t Settings::*m) { return {Kind::Int16, m, nullptr, nullptr}; }
constexpr Line dbl(double Settings::*m) { return {Kind::Double, nullptr, m, nullptr}; }
constexpr Line txt(QString Settings::*m) { return {Kind::Text, nullptr, nullptr, m}; }
constexpr Line numOrText(double Settings::*m, double fallback)
{
    return {Kind::NumberOrText, nullptr, m, nullptr, fallback};
}

const std::array<Line, SettingsLineCount> kLines = {{
    {Kind::Width, nullptr, &Settings::PrompterWidthLoaded, nullptr},
    {Kind::Loop, &Settings::AutoLoop, nullptr, nullptr},
    numOrText(&Settings::ScrollSpeed, 60),
    numOrText(&Settings::StartAtCurrentLine, 0),
    numOrText(&Settings::SpeedController, 0),
    i16(&Settings::SpareSetting6),
    i16(&Settings::DisplayMode),
    numOrText(&Settings::LineSpacingIndex, 26),
    numOrText(&Settings::FullScreenMode, 0),
    i16(&Settings::IgnoreTwoDisplayNotice),
    i16(&Settings::IgnoreNoticeFlag2),
    i16(&Settings::CueArrowTop),
    dbl(&Settings::ScreenColor),
    dbl(&Settings::TextColor),
    txt(&Settings::EditorFontName),
    i16(&Settings::EditorFontSize),
    txt(&Settings::ScriptFolder), // a folder; a number there is kept as its text
    i16(&Settings::ControllerButton1Action),
    i16(&Settings::ControllerButton2Action),
    i16(&Settings::PrintPlacement),
    i16(&Settings::PrintFont),
    i16(&Settings::TurboScroll),
    i16(&Settings::SpeedFullRange),
    i16(&Settings::ShowCueArrow),
    i16(&Settings::PrintLineNumbers),
    i16(&Settings::TimedDisplaySeconds),
    i16(&Settings::TimedDisplay),
    i16(&Settings::ShuttleButton1Action),
    i16(&Settings::ShuttleButton2Action),
    i16(&Settings::ShuttleButton3Action),
    i16(&Settings::ShuttleButton4Action),
    i16(&Settings::ShuttleButton5Action),
    i16(&Settings::CCActive),
    i16(&Settings::CCPort),
    i16(&Settings::CCSpeed),
    i16(&Settings::CCParity),
    i16(&Settings::CCDataBits),
    i16(&Settings::CCStopBits),
    i16(&Settings::CCFlow),
    txt(&Settings::CCStartCode),
    txt(&Settings::CCStopCode),
    txt(&Settings::CCLineStartCode),
    txt(&Settings::CCLineStopCode),
    txt(&Settings::CCResetCode),
    txt(&Settings::DefaultScriptFolder),
    dbl(&Settings::MaxSpeedFactor),
}};

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView skipBlanks(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return line.mid(i);
}

// A numeric line's value: the number before the first blank or comma, 0 when
// the line holds none.
double numberOf(QStringView line)
{
    return platform::parseLeadingNumber(skipBlanks(line)).value_or(0);
}

// A number-or-text line: the number when the line's first field is one, else nothing.
// An empty field counts as 0.
std::optional<double> numberOrText(QStringView line)
{
    const QStringView rest = skipBlanks(line);
    qsizetype end = 0;
    while (end < rest.size() && !isBlank(rest[end]) && rest[end] != u',')
        ++end;
    const QStringView field = rest.first(end);
    if (field.isEmpty())
        return 0.0;
    qsizetype used = 0;
    const auto value = platform::parseLeadingNumber(field, &used);
    if (!value || used != field.size())
        return std::nullopt;
    return value;
}

// Splits at CR LF, LF or CR; a final line break does not start another line.
// Bytes, not text: the line breaks are the same bytes in every encoding the
// file may use, and each line is decoded on its own.
std::vector<QByteArrayView> splitLines(QByteArrayView bytes, qsizetype wanted)
{
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size() && qsizetype(lines.size()) < wanted) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.sliced(start, i - start));
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < bytes.size() && qsizetype(lines.size()) < wanted)
        lines.push_back(bytes.sliced(start));
    return lines;
}

QString numberText(double value)
{
    return (std::signbit(value) && value != 0 ? QStringLiteral("-") : QStringLiteral(" "))
        + platform::formatGeneral(std::fabs(value)) + u' ';
}

QString int16Text(std::int16_t value) { return numberText(double(value)); }

// A value must stay on its own line.
QString oneLine(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

} // namespace

QString defaultScriptFolder(const QString& programFolder)
{
    return programFolder.endsWith(u'/') ? programFolder + QStringLiteral("Scripts/")
                                        : programFolder + QStringLiteral("/Scripts/");
}

void setDefaultSettings(Settings& s, const SettingsContext& context, std::int16_t editorFontSize)
{
    s.PrompterWidthLoaded = 12;
    s.AutoLoop = 0;
    s.ScrollSpeed = 60;
    s.StartAtCurrentLine = 0;
    s.SpeedController = 0;
    s.SpareSetting6 = 1;
    s.DisplayMode = 0;
    s.LineSpacingIndex = 26;
    s.FullScreenMode = 0;
    s.IgnoreTwoDisplayNotice = 0;
    s.IgnoreNoticeFlag2 = 0;
    s.DefaultScriptFolder = defaultScriptFolder(context.ProgramFolder);
    s.ScriptFolder = s.DefaultScriptFolder;
    s.ControllerButton1Action = 0;
    s.ControllerButton2Action = 1;
    s.CueArrowTop = platform::toInt16(193 + (double(context.ScreenHeightPixels) - 480) / 2).value_or(193);
    s.ShowCueArrow = 1;
    s.PrintLineNumbers = 0;
    s.ScreenColor = 0;
    s.TextColor = 16777215;
    s.EditorFontName = QStringLiteral("Arial");
    s.EditorFontSize = editorFontSize;
    s.PrompterWidth = 12;
    s.PrintPlacement = 0;
    s.PrintFont = 0;
    s.TurboScroll = 0;
    s.SpeedFullRange = 0;
    s.TimedDisplaySeconds = 30;
    s.TimedDisplay = 0;
    s.ShuttleButton1Action = 5;
    s.ShuttleButton2Action = 4;
    s.ShuttleButton3Action = 8;
    s.ShuttleButton4Action = 2;
    s.ShuttleButton5Action = 3;
    s.MaxSpeedFactor = 1.0;
}

SettingsLoadResult parseSettings(const QByteArray& bytes, Settings& s, const SettingsContext& context)
{
    // Files of other programs and older copies are 8-bit text in the
    // system's code page, and a file edited by hand may mix that with UTF-8
    // line by line: each line that is not UTF-8 is read as Windows-1252, so a
    // value read and written back stays the same text.
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    std::vector<QString> lines;
    for (const QByteArrayView line : splitLines(body, SettingsLineCount))
        lines.push_back(platform::rtf::decodeText8(line.toByteArray()));

    auto damaged = [&] {
        setDefaultSettings(s, context, 27);
        return SettingsLoadResult::Damaged;
    };

    for (int index = 0; index < SettingsLineCount; ++index) {
        if (index >= int(lines.size()))
            return damaged(); // the file ends before the 46th value
        const QStringView line = lines[size_t(index)];
        const Line& l = kLines[size_t(index)];
        switch (l.kind) {
        case Kind::Int16:
        case Kind::Loop: {
            const auto value = platform::toInt16(numberOf(line));
            if (!value)
                return damaged();
            s.*l.int16 = *value;
            break;
        }
        case Kind::Double: {
            const double value = numberOf(line);
            if (!std::isfinite(value))
                return damaged();
            s.*l.number = value;
            break;
        }
        case Kind::Text:
            s.*l.text = line.toString();
            break;
        case Kind::NumberOrText: {
            const auto value = numberOrText(line);
            s.*l.number = value && std::isfinite(*value) ? *value : l.textDefault;
            break;
        }
        case Kind::Width: {
            const auto value = numberOrText(line);
            if (!value || !std::isfinite(*value))
                return damaged(); // the width must be a number
            s.*l.number = *value;
            break;
        }
        }
    }
    const auto width = platform::toInt16(s.PrompterWidthLoaded);
    if (!width)
        return damaged();
    s.PrompterWidth = *width;
    return SettingsLoadResult::Read;
}

namespace {

// The defaults replace a damaged file at the next save; the operator's values
// stay at hand beside it. Only a regular file is copied: opening a pipe would
// wait for a writer.
void keepDamagedFile(const QString& path)
{
    const QString kept = path + QString::fromLatin1(DamagedSettingsSuffix);
    QFile::remove(kept);
    if (!QFileInfo(path).isFile() || !QFile::copy(path, kept))
        QFile::rename(path, kept);
}

SettingsLoadResult readSettings(const QString& path, Settings& s, const SettingsContext& context)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        setDefaultSettings(s, context, 27);
        return SettingsLoadResult::Damaged;
    }
    // Far more than 46 lines of folders and names; a huge file is not read whole.
    constexpr qint64 kMaxBytes = 1 << 20;
    return parseSettings(file.read(kMaxBytes), s, context);
}

} // namespace

SettingsLoadResult loadSettings(const QString& path, Settings& s, const SettingsContext& context)
{
    if (!QFileInfo::exists(path)) {
        setDefaultSettings(s, context, 26);
        return SettingsLoadResult::Missing;
    }
    const SettingsLoadResult result = readSettings(path, s, context);
    if (result == SettingsLoadResult::Damaged)
        keepDamagedFile(path);
    return result;
}

QByteArray formatSettings(const Settings& s)
{
    QString out;
    for (const Line& l : kLines) {
        switch (l.kind) {
        case Kind::Int16:
            out += int16Text(s.*l.int16);
            break;
        case Kind::Loop:
            out += s.*l.int16 == 1 ? QStringLiteral(" 1 ") : QStringLiteral(" 0 ");
            break;
        case Kind::Double:
        case Kind::NumberOrText:
            out += numberText(s.*l.number);
            break;
        case Kind::Text:
            out += oneLine(s.*l.text);
            break;
        case Kind::Width:
            out += int16Text(s.PrompterWidth);
            break;
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

platform::FileWriteResult saveSettings(const QString& path, const Settings& s)
{
    return platform::writeFileSafely(path, formatSettings(s));
}

SettingsSaveOutcome saveSettingsKept(const QString& folder, const QString& userFolder, const Settings& s)
{
    SettingsSaveOutcome out;
    out.folder = folder;
    out.result = saveSettings(folder + QString::fromLatin1(SettingsFileName), s);
    if (out.result || folder == userFolder)
        return out;
    out.refused = out.result;
    QDir().mkpath(userFolder);
    const platform::FileWriteResult moved = saveSettings(userFolder + QString::fromLatin1(SettingsFileName), s);
    if (!moved) {
        // Neither place took them: the folder that should have is the one to name.
        return out;
    }
    out.result = moved;
    out.folder = userFolder;
    out.moved = true;
    return out;
}

QString settingsNotSavedText(const QString& path, const QString& reason)
{
    return QStringLiteral("I could not save the settings to %1.\n\n%2")
        .arg(path, reason);
}

QString settingsMovedText(const QString& refusedPath, const QString& reason, const QString& newPath)
{
    return QStringLiteral("I could not save the settings to %1.\n\n%2\n\nThey are kept in %3 from now on.")
        .arg(refusedPath, reason, newPath);
}

void checkSpacingTurboAndSpeedFactor(Settings& s, RunVariables& run)
{
    if (s.LineSpacingIndex < 1)
        s.LineSpacingIndex = 1;
    if (s.LineSpacingIndex > 36)
        s.LineSpacingIndex = 36;
    run.ScrollStep = s.TurboScroll == 0 ? 1 : 2;
    if (s.MaxSpeedFactor < 0.1 || s.MaxSpeedFactor > 5)
        s.MaxSpeedFactor = 1.0;
}

void checkDisplayMode(Settings& s)
{
    if (s.DisplayMode != OneDisplay && s.DisplayMode != OneDisplayMirrored && s.DisplayMode != TwoDisplays)
        s.DisplayMode = OneDisplay;
}

void checkControllerButtonActions(Settings& s)
{
    for (auto member : {&Settings::ControllerButton1Action, &Settings::ControllerButton2Action})
        if (s.*member < 0 || s.*member > 10)
            s.*member = 0;
}

void checkShuttleButtonActions(Settings& s)
{
    const std::pair<std::int16_t Settings::*, std::int16_t> buttons[] = {
        {&Settings::ShuttleButton1Action, 5}, {&Settings::ShuttleButton2Action, 4},
        {&Settings::ShuttleButton3Action, 8}, {&Settings::ShuttleButton4Action, 2},
        {&Settings::ShuttleButton5Action, 3},
    };
    for (const auto& [member, fallback] : buttons)
        if (s.*member < 0 || s.*member > 8)
            s.*member = fallback;
}

void checkHandControllerAndFontName(Settings& s)
{
    s.HandControllerInUse = isHandController(s.SpeedController) ? 1 : 0;
    if (s.EditorFontName.isEmpty())
        s.EditorFontName = QStringLiteral("Arial");
}

} // namespace orvello
