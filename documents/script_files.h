#pragma once

// The pieces of the file commands that need no window: file types and
// folders from chosen paths, the black-and-white recolouring of staged text,
// and the recent-files list.

#include "platform/surface/color.h"
#include "platform/system/safe_write.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class RichText;
}

namespace documents {

// Formats of a script file; 0 and 1 are also the rich-edit file types.
enum ScriptFileType : int { RichTextFile = 0, PlainTextFile = 1, WordFile = 2 };

// By the last letters of the path, in either case, no dot needed: "RTF" rich
// text, "TXT" plain, "DOC" or "DOCX" Word, anything else plain; Word's other
// names (.docm, .dot, .dotx, .dotm, with their dot) are Word too.
ScriptFileType loadTypeOf(const QString& path);

// The folder of a chosen file with its trailing "/"; oldFolder when the path
// names no folder.
QString folderOf(const QString& path, const QString& oldFolder);

// The folder the file dialogs open in: the script folder when it is there,
// else the user's documents folder (else the home). The settings keep their
// script folder all the same; a dialog shown a folder that is missing would
// open wherever the program was started.
QString dialogFolder(const QString& scriptFolder);

// The path without the extension of its file name when that is one of the
// script extensions (.rtf, .txt and Word's, in either case): other dots are
// part of the name ("show.final.rtf" keeps "show.final"), a leading dot
// belongs to the name, and folders are never cut.
QString saveBaseOf(const QString& path);

// Every character of rich text whose colour is `source` takes `target`; other
// colours stay. Whole uniform stretches are recoloured at once, chunk by
// chunk, and only chunks of mixed colour one character at a time.
// keepGoing, told before every chunk how many characters are done of how
// many, may stop it part way (result false).
bool blackWhiteFlip(platform::RichText& text, platform::Color source, platform::Color target, int chunkLength,
                    const std::function<bool(int done, int total)>& keepGoing = {});
// Characters a chunk holds when a load flips the staged script to suit the
// editor's background, and when a save as RTF turns white text black.
inline constexpr int kLoadFlipChunkLength = 50;
inline constexpr int kSaveFlipChunkLength = 30;

// The recently loaded files, newest first, each once (letter case counts).
class RecentFiles {
public:
    static constexpr int kKept = 10;
    static constexpr int kWritten = 5;

    void add(const QString& path);
    const QStringList& entries() const { return entries_; }

    // "files.ini": the first five entries, each on two lines, CR LF after
    // every line; missing entries are empty lines.
    QByteArray fileContents() const;
    // Replaces the file whole, or keeps the old one and says why not.
    platform::FileWriteResult write(const QString& filePath) const;

private:
    QStringList entries_;
};

inline constexpr char kRecentFilesName[] = "files.ini";

} // namespace documents
