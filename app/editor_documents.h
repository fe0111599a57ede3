#pragma once

// Connects the editor window to the file and print commands. The editor
// knows nothing of them; the program links the two here.

#include "shared_state/shared_state.h"

namespace platform {
struct Platform;
class Printer;
class DocumentConverter;
} // namespace platform

namespace documents {
struct DocumentSession;
}

namespace orvello {

class Form1;

// From now on the editor's Load, Save, Clear Text, Print and Select Printer
// run the session's commands; its Save (also the one of the close) is the
// real save, and the printer asks through the save dialog where a document
// printed to PDF goes.
void connectDocuments(Form1& editor, platform::Platform& platform, AppState& state, platform::Printer& printer,
                      platform::DocumentConverter& converter, documents::DocumentSession& session);

} // namespace orvello
