#pragma once

// The Load, Save and Clear Text commands of the editor. They work on the
// editor's text through ScriptEditor, stage files in a hidden box of their
// own, and ask through the platform's dialogs.

#include "documents/form31.h"
#include "documents/script_files.h"
#include "platform/richedit/richtext.h"
#include "shared_state/shared_state.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace platform {
struct Platform;
class DocumentConverter;
} // namespace platform

namespace documents {

class LoadProgress;

// What the commands need of the editor window.
class ScriptEditor {
public:
    virtual ~ScriptEditor() = default;
    virtual platform::RichText& text() = 0; // rtb1
    virtual void focusEditor() = 0;
    virtual void applyEditorZoom() = 0;
    virtual QString fontPickerName() = 0; // Combo1
    virtual QString sizeBoxText() = 0;    // Combo2
    virtual QWidget* window() = 0;        // owner of the dialogs
    // Redrawing of the editor box off and on, and a repaint.
    virtual void setRedraw(bool) {}
    virtual void refresh() {}
};

// The script file of the editor, for the program's life.
struct DocumentState {
    QString ScriptFileName;
    int ScriptFileType = RichTextFile;
    RecentFiles recentFiles;
};

class FileCommands {
public:
    // recentFilesFolder gives the folder of "files.ini" (trailing "/") when
    // the list is written.
    FileCommands(platform::Platform& platform, platform::DocumentConverter& converter, orvello::AppState& state,
                 DocumentState& documents, ScriptEditor& editor, std::function<QString()> recentFilesFolder);
    ~FileCommands();

    void LoadText_Click();
    void SaveText_Click();
    void ClearText_Click();

    platform::RichText& rtb2() { return rtb2_; }
    Form31& form31();

private:
    enum class LoadOutcome { Loaded, Failed, Cancelled };
    class Staging;
    struct Reader;
    // What the one read of the chosen file found.
    struct FileRead {
        int type = PlainTextFile; // how it loads, by what it holds
        QString text;             // plain text, decoded
        QByteArray rtf;
        QString refusal; // why it does not load, when it is refused
    };
    LoadOutcome readChosenFile(const QString& path, FileRead& read);
    LoadOutcome stageAndInsert(bool append, FileRead& read);
    static const Reader& readerFor(int type);
    LoadOutcome stageWordFile(const QString& path, FileRead& read, const Staging& staging);
    LoadOutcome stageRichText(const QString& path, FileRead& read, const Staging& staging);
    LoadOutcome stagePlainText(const QString& path, FileRead& read, const Staging& staging);
    // False when the operator cancelled part way.
    bool takeEditorFont(const Staging& staging);
    bool flipToEditorBackground(const Staging& staging);
    void insertStaged(const QByteArray& stagedRtf, bool append, LoadProgress& progress);
    void addToRecentFiles(const QString& path);
    // "Could Not Load File" for path, with the reason when there is one.
    void reportLoadFailure(const QString& path, bool word, const QString& reason);
    static QString tooLargeReason(qint64 size);
    // Asks before an existing file is replaced; true for Yes.
    bool confirmReplace(const QString& path);
    void endLoad();

    platform::Platform& platform_;
    platform::DocumentConverter& converter_;
    bool converted_ = false; // the converter ran for the load in progress
    bool recentFilesFailureShown_ = false;
    orvello::AppState& state_;
    DocumentState& documents_;
    ScriptEditor& editor_;
    std::function<QString()> recentFilesFolder_;
    platform::RichText rtb2_;
    std::unique_ptr<Form31> form31_;
};

// Texts of the commands.
namespace file_texts {
inline constexpr char kLoadFilter[] = "Supported Formats (*.TXT, *.RTF)|*.TXT;*.RTF|All Documents (*.*)|*.*";
inline constexpr char kSaveFilter[] = "Text Files (*.TXT)|*.TXT|Rich Text (*.RTF)|*.RTF";
inline constexpr char kUntitled[] = "Untitled.rtf";
inline constexpr char kAppendTitle[] = "Append Text";
inline constexpr char kAppendText[] = "Append New Text To The End Of Existing Text?";
inline constexpr char kLoadFailedTitle[] = "Could Not Load File";
inline constexpr char kRecentFilesFailedTitle[] = "Could Not Save Recent Files";
// Word documents are read through LibreOffice Writer.
inline constexpr char kOfficeMissing[] = "Loading .DOC or .DOCX files needs LibreOffice Writer, which is not installed. "
                                         "Install it with:\nsudo apt-get install libreoffice-writer-nogui";
// Followed by ":" and the converter's reason, or "." when it gave none.
inline constexpr char kConversionFailed[] = "LibreOffice Writer could not convert it";
// Followed by ": " and the system's reason, or "." when there is none.
inline constexpr char kOfficeNotStarted[] = "LibreOffice Writer could not be started";
inline constexpr char kEraseTitle[] = "Erase Text?";
inline constexpr char kEraseText[] = "Are You Sure You Want To Erase The Text?";
inline constexpr char kLoading[] = "Loading File.";
inline constexpr char kConverting[] = "Converting Word File.";
inline constexpr char kSaving[] = "Saving Document";
inline constexpr char kSaveFailedTitle[] = "Could Not Save File";
inline constexpr char kReplaceTitle[] = "Replace File?";
} // namespace file_texts

} // namespace documents
