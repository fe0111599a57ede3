#pragma once

// Where the program keeps its files ("orvellolite.ini", "files.ini"): beside
// the program when the file is there already or the folder is writable
// (portable use), else in the user's configuration folder.

#include <QString>

namespace orvello {

// folder with exactly one trailing "/".
QString withTrailingSlash(const QString& folder);

// The program's own folder, case kept, with a trailing "/".
QString programFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
QString userConfigHome();

// The user's documents folder (the desktop's, else ~/Documents) when it
// exists, else the home folder; with a trailing "/".
QString userDocumentsFolder();

// The user's own folder for the program's files: configHome + "/orvellolite/".
QString userFileFolder(const QString& configHome);

// The folder, with a trailing "/", that holds or will hold fileName: the
// user's folder when the file is there and newer than one beside the program
// (it went there when the program folder could not take it); else the
// program folder when the file exists there or the folder is writable; else
// the user's folder, which is created when missing.
QString keptFileFolder(const QString& fileName, const QString& programFolder, const QString& configHome);

} // namespace orvello
