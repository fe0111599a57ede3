#pragma once

// "orvellolite.ini": the 46 settings, one value per line in a fixed order, no
// keys and no header. Numbers are written with a blank or "-" before and a
// blank after (" 12 ", " .5 "), texts as they stand, every line ends in CR LF.
//
// Every value is taken from its own whole line: a comma or a leading quote in
// a folder or font name stays part of the value and shifts no later value.
// Files are written in UTF-8 and read as UTF-8 when they are valid UTF-8, else
// as Windows-1252; a line break inside a text value is dropped on writing.

#include "platform/system/safe_write.h"
#include "shared_state/shared_state.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace orvello {

inline constexpr char SettingsFileName[] = "orvellolite.ini";
inline constexpr int SettingsLineCount = 46;
// A file that cannot be read is kept under its name followed by this.
inline constexpr char DamagedSettingsSuffix[] = ".bad";

// What the defaults depend on.
struct SettingsContext {
    float ScreenHeightPixels = 480; // CueArrowTop
    QString ProgramFolder;          // DefaultScriptFolder: ProgramFolder + "Scripts/"
};

// The program folder followed by "Scripts/", with one "/" between them.
QString defaultScriptFolder(const QString& programFolder);

// Sets the defaults of every line but 33 to 44, which keep their values.
// EditorFontSize is 26 for a missing file and 27 after a failed read.
void setDefaultSettings(Settings& s, const SettingsContext& context, std::int16_t editorFontSize);

enum class SettingsLoadResult {
    Read,    // every value came from the file
    Missing, // no file: defaults, font size 26
    Damaged, // unreadable, too short, a number too large, text on line 1: defaults, font size 27
};

// Fills s from the file's bytes, or with the defaults as the result says. On a
// damaged file the values of lines 33 to 44 read before the fault stay.
SettingsLoadResult parseSettings(const QByteArray& bytes, Settings& s, const SettingsContext& context);

// Reads the file at path into s (see parseSettings). A damaged file is kept
// beside as "orvellolite.ini.bad" (replacing an older one) before the
// defaults can overwrite it.
SettingsLoadResult loadSettings(const QString& path, Settings& s, const SettingsContext& context);

// The file's bytes for s: 46 lines, line 1 from PrompterWidth.
QByteArray formatSettings(const Settings& s);

// Writes the file through a temporary file and a rename: when anything fails,
// the previous file stays whole, and the result says why.
platform::FileWriteResult saveSettings(const QString& path, const Settings& s);

// Where the settings went.
struct SettingsSaveOutcome {
    platform::FileWriteResult result; // written, or why not in folder
    QString folder;                   // the folder that holds them (or should have)
    bool moved = false;               // folder refused them; the user's folder took them
    platform::FileWriteResult refused; // when moved: why the first folder refused
};

// Writes the settings into folder (trailing "/"); when that folder cannot
// take them and is not userFolder, into userFolder, created when missing.
SettingsSaveOutcome saveSettingsKept(const QString& folder, const QString& userFolder, const Settings& s);

// The messages for a settings file that could not be written, and for one
// that went to the user's folder instead.
inline constexpr char SettingsNotSavedTitle[] = "Could Not Save Settings";
QString settingsNotSavedText(const QString& path, const QString& reason);
inline constexpr char SettingsMovedTitle[] = "Settings Moved";
QString settingsMovedText(const QString& refusedPath, const QString& reason, const QString& newPath);

// The corrections the editor's start-up applies after reading, at the places
// of its sequence (in this order). Nothing is written back until the next save.
// LineSpacingIndex into 1..36; ScrollStep from TurboScroll; MaxSpeedFactor
// outside 0.1..5 becomes 1.
void checkSpacingTurboAndSpeedFactor(Settings& s, RunVariables& run);
// A DisplayMode other than one display, mirrored or two displays becomes one
// display: no prompter window serves any other.
void checkDisplayMode(Settings& s);
// ControllerButton1Action and 2 outside 0..10 become 0.
void checkControllerButtonActions(Settings& s);
// ShuttleButton1Action to 5 outside 0..8 become their defaults 5, 4, 8, 2, 3.
void checkShuttleButtonActions(Settings& s);
// HandControllerInUse from SpeedController; an empty EditorFontName becomes "Arial".
void checkHandControllerAndFontName(Settings& s);

} // namespace orvello
