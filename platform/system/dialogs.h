#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace platform {

struct PrinterChoice;
class Screens;

// Answers of a message box.
enum MessageAnswer : int { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Critical, Question, Exclamation, Information };

struct MessageBoxRequest {
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    // The answer whose button is the default; 0 for the first button.
    int defaultAnswer = 0;
    QWidget* parent = nullptr;

    friend bool operator==(const MessageBoxRequest&, const MessageBoxRequest&) = default;
};

// A file open or save dialog. The filter is written as pairs of a
// description and its patterns, all joined by "|", for example
// "Text Files (*.TXT)|*.TXT|Rich Text (*.RTF)|*.RTF".
struct FileDialogRequest {
    QString title;
    QString folder;
    QString fileName;
    QString filter;
    // 1-based; 0 keeps the filter the last dialog of this kind ended on.
    int filterIndex = 0;
    // Appended to a typed name without an extension ("rtf", no dot). An open
    // dialog appends it only when no file has the name as typed.
    QString defaultSuffix;
    // Save dialog: ask before an existing file is replaced.
    bool confirmOverwrite = false;
    QWidget* parent = nullptr;

    friend bool operator==(const FileDialogRequest&, const FileDialogRequest&) = default;
};

// The chosen path and the 1-based filter the operator ended on.
struct FileDialogResult {
    QString path;
    int filterIndex = 1;
};

// The name filters of a dialog for a "description|patterns|..." filter. The
// patterns match either letter case: the files of a Linux desktop rarely
// have upper-case extensions; "*.*" becomes "*", every file.
QStringList nameFilters(const QString& filter);

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows a modal message box and returns the answer. Closing the box by
    // the window manager or Esc answers Cancel where there is a Cancel button,
    // No on a Yes/No box and OK on an OK box.
    virtual int messageBox(const MessageBoxRequest& request) = 0;

    // Modal open and save dialogs; nothing when cancelled. The open dialog
    // accepts only existing files. The save dialog asks before an existing
    // file is replaced only when the request says so: the script save may
    // write another name than the one chosen (another extension), so it asks
    // about the name it writes itself.
    virtual std::optional<FileDialogResult> openFile(const FileDialogRequest&) { return std::nullopt; }
    virtual std::optional<FileDialogResult> saveFile(const FileDialogRequest&) { return std::nullopt; }

    // The printer set-up dialog (printer, paper, orientation) started from
    // choice; true and choice changed when confirmed. It is centred on
    // parent, which may be a window that is never shown.
    virtual bool choosePrinter(PrinterChoice&, QWidget* /*parent*/) { return false; }
};

// The dialogs centre on the area the program names for dialogs (see
// Screens::setDialogArea); where it names none, those with a parent go over
// it and those without centre on the primary monitor. Without screens, Qt
// places them.
class QtDialogs final : public Dialogs {
public:
    QtDialogs() = default;
    explicit QtDialogs(Screens& screens) : screens_(&screens) {}

    int messageBox(const MessageBoxRequest& request) override;
    std::optional<FileDialogResult> openFile(const FileDialogRequest& request) override;
    std::optional<FileDialogResult> saveFile(const FileDialogRequest& request) override;
    bool choosePrinter(PrinterChoice& choice, QWidget* parent) override;

private:
    Screens* screens_ = nullptr;
    int lastOpenFilter_ = 1;
};

// The parts of QtDialogs::messageBox around its modal loop. With screens, the
// box is placed as QtDialogs places it, once it has fitted itself to its text.
std::unique_ptr<QMessageBox> buildMessageBox(const MessageBoxRequest& request, Screens* screens = nullptr);
int answerOf(const QMessageBox& box, MessageButtons buttons);

enum class FileDialogMode { Open, Save };

// Every file dialog the program shows, built and not yet shown: openFile,
// saveFile and the shell's choice of a program run it. lastFilter stands for
// a request's filterIndex of 0. With screens, the dialog is placed as
// QtDialogs places it.
std::unique_ptr<QFileDialog> buildFileDialog(const FileDialogRequest& request, FileDialogMode mode,
                                             int lastFilter = 1, Screens* screens = nullptr);

} // namespace platform
