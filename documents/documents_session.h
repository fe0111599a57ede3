#pragma once

// Connects the editor window's Load, Save, Clear Text, Print and Select
// Printer commands to the file and print commands, for the program's life.

#include "documents/file_commands.h"
#include "documents/form9.h"
#include "documents/print_command.h"
#include "startup/shared_state.h"
#include "window_support/window_support.h"

#include <memory>

namespace platform {
struct Platform;
class Printer;
class DocumentConverter;
} // namespace platform

namespace orvello {
class Form1;
}

namespace documents {

struct DocumentSession {
    DocumentState documents;
    std::unique_ptr<ScriptEditor> editor;
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<PrintCommand> print;
    std::unique_ptr<PrinterChoiceCommand> printerChoice;
    // Sees the printing options window once it is up (tests answer it there).
    orvello::ModalHook modalHook;
    // The folder of "files.ini"; the folder kept beside the settings when empty.
    std::function<QString()> recentFilesFolder;

    DocumentSession();
    ~DocumentSession();
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;
};

// From now on the editor's buttons run the commands; its Save (also the one
// of the close) is the real save, and the printer asks through the save
// dialog where a document printed to PDF goes.
void connectDocuments(orvello::Form1& editor, platform::Platform& platform, orvello::AppState& state,
                      platform::Printer& printer, platform::DocumentConverter& converter, DocumentSession& session);

} // namespace documents
