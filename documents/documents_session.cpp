/*
 * Builds the session's file, printer-choice and print commands over the editor window, through an
 * adapter that hands them Form1's rich-text box and pickers. The lambdas capture the session,
 * form, platform and state by reference, so these must outlive the commands.
 */
#include "documents/documents_session.h"

#include "documents/form13.h"
#include "platform/richedit/richedit.h"
#include "editor/editor_startup.h"
#include "shared_state/file_locations.h"
#include "editor/form1.h"
#include "editor/pickers.h"
#include "vexel/vexel_button.h"

#include <QComboBox>
#include <QFontComboBox>

namespace documents {

namespace {

// Text, focus, redraw and refresh go to rtb1, the font and size come from Combo1 and Combo2, and
// the zoom is derived from the screen's ScaleX.
class Form1Editor final : public ScriptEditor {
public:
    Form1Editor(orvello::Form1& form, orvello::AppState& state)
        : form_(form)
        , state_(state)
    {
    }
    platform::RichText& text() override { return form_.rtb1->doc(); }
    void focusEditor() override { form_.rtb1->setFocus(); }
    void applyEditorZoom() override { form_.setEditorZoom(orvello::editorZoom(state_.screen.ScaleX)); }
    QString fontPickerName() override { return orvello::pickerFamily(*form_.Combo1); }
    QString sizeBoxText() override { return form_.Combo2->currentText(); }
    QWidget* window() override { return &form_; }
    void setRedraw(bool on) override { form_.rtb1->setRedraw(on); }
    void refresh() override { form_.rtb1->update(); }

private:
    orvello::Form1& form_;
    orvello::AppState& state_;
};

} // namespace

DocumentSession::DocumentSession() = default;
DocumentSession::~DocumentSession() = default;

void startDocumentSession(orvello::Form1& form, platform::Platform& platform, orvello::AppState& state,
                          platform::Printer& printer, platform::DocumentConverter& converter, DocumentSession& session)
{
    session.editor = std::make_unique<Form1Editor>(form, state);
    // Asked at each recent-files write: a set recentFilesFolder wins, else the kept folder for
    // kRecentFilesName beside the settings.
    auto folder = [&state, &session] {
        if (session.recentFilesFolder)
            return session.recentFilesFolder();
        return orvello::keptFileFolder(QString::fromLatin1(kRecentFilesName), state.AppFolder,
                                       orvello::userConfigHome());
    };
    session.files =
        std::make_unique<FileCommands>(platform, converter, state, session.documents, *session.editor, folder);
    session.printerChoice = std::make_unique<PrinterChoiceCommand>(platform, state, printer);
    // session.editor must be made before this line and the commands, since each takes it
    // dereferenced.
    printer.setOutputFileAsker(pdfFileAsker(platform, state, session.documents, *session.editor));
    session.print = std::make_unique<PrintCommand>(
        platform, printer, state, *session.editor, [&form, &platform, &state, &session](const QString& caption) {
            // A fresh options dialog is built and run for each print with the given caption; it
            // reads session.printerChoice when called.
            Form13 options(platform, state, *session.printerChoice, &form);
            options.PrintAll->control().setCaption(caption);
            options.run();
        });

    FileCommands* files = session.files.get();
    PrintCommand* print = session.print.get();
    // A long print shows its progress in the file commands' progress window.
    print->setProgressWindow([files]() -> Form31& { return files->form31(); });
}

} // namespace documents
