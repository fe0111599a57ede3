#include "app/editor_documents.h"

#include "documents/documents_session.h"
#include "editor/form1.h"
#include "platform/richedit/richedit.h"

namespace orvello {

void connectDocuments(Form1& editor, platform::Platform& platform, AppState& state, platform::Printer& printer,
                      platform::DocumentConverter& converter, documents::DocumentSession& session)
{
    documents::startDocumentSession(editor, platform, state, printer, converter, session);
    documents::FileCommands* files = session.files.get();
    documents::PrintCommand* print = session.print.get();
    documents::PrinterChoiceCommand* printerChoice = session.printerChoice.get();
    EditorCommandTable& commands = editor.commands();
    // A load, a save and a print serve the windows while they work: a close
    // then waits for their end.
    Form1* e = &editor;
    commands.set(EditorCommand::SaveText, [e, files] { e->runBusy([files] { files->SaveText_Click(); }); });
    commands.set(EditorCommand::LoadText, [e, files] { e->runBusy([files] { files->LoadText_Click(); }); });
    commands.set(EditorCommand::ClearText, [files] { files->ClearText_Click(); });
    commands.set(EditorCommand::Print, [e, print] { e->runBusy([print] { print->PrintButton_Click(); }); });
    commands.set(EditorCommand::SelectPrinter, [printerChoice, &editor] {
        printerChoice->SelectPrinter_Click();
        editor.rtb1->setFocus();
    });
}

} // namespace orvello
