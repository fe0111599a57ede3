#pragma once

// The file and print commands over the editor window's script, for the
// program's life (the program connects the editor's buttons to them).

#include "documents/file_commands.h"
#include "documents/form9.h"
#include "documents/print_command.h"
#include "shared_state/shared_state.h"

#include <functional>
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
    // The folder of "files.ini"; the folder kept beside the settings when empty.
    std::function<QString()> recentFilesFolder;

    DocumentSession();
    ~DocumentSession();
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;
};

// Makes the session's commands over this editor window; from now on the
// printer asks through the save dialog where a document printed to PDF goes.
void startDocumentSession(orvello::Form1& editor, platform::Platform& platform, orvello::AppState& state,
                          platform::Printer& printer, platform::DocumentConverter& converter, DocumentSession& session);

} // namespace documents
