#include "app/editor_documents.h"

#include "documents/documents_session.h"
#include "editor/form1.h"
#include "platform/richedit/richedit.h"

#include <QCloseEvent>

namespace orvello {

namespace {

// The progress box has no frame, yet Alt+F4 reaches it while it is the active
// window. Taken as the editor's close, it waits for the load, save or print to
// end; accepted, it would hide the box mid-load and free the editor under it.
class ProgressBoxClose final : public QObject {
public:
    ProgressBoxClose(Form1& editor, QObject* parent)
        : QObject(parent)
        , editor_(editor)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !event->spontaneous())
            return false;
        event->ignore();
        editor_.close();
        return true;
    }

private:
    Form1& editor_;
};

} // namespace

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
    documents::Form31& progress = files->form31();
    progress.installEventFilter(new ProgressBoxClose(editor, &progress));
    commands.set(EditorCommand::SelectPrinter, [printerChoice, &editor] {
        printerChoice->SelectPrinter_Click();
        editor.rtb1->setFocus();
    });
}

} // namespace orvello
