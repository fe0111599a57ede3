#include "app/editor_documents.h"
#include "app/editor_prompter.h"
#include "app/editor_setup.h"
#include "editor/editor_commands.h"
#include "documents/documents_session.h"
#include "platform/platform.h"
#include "platform/system/document_converter.h"
#include "platform/system/platform_services.h"
#include "platform/system/shell.h"
#include "platform/system/printer.h"
#include "shared_state/file_locations.h"
#include "editor/form1.h"
#include "app/outside_close.h"
#include "app/program.h"
#include "platform/system/termination_signals.h"
#include "startup/form2.h"
#include "vexel/vexel_button.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    platform::prepareEnvironment();
    // Before the application object, which would abort or, with no display,
    // run where nobody sees it while holding the single-instance lock.
    if (const QString problem = platform::displayProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "OrvelloLite: %s\n", problem.toLocal8Bit().constData());
        return 1;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("OrvelloLite"));

    platform::SystemPlatform system(QStringLiteral("orvellolite"));
    orvello::AppState state;
    orvello::PrompterSession prompting;
    platform::DesktopShell shell;
    platform::QtPrinter printer;
    platform::OfficeConverter converter;
    documents::DocumentSession documentsSession;
    orvello::ProgramStart start;
    start.arguments = QCoreApplication::arguments().mid(1);
    start.paths = {orvello::programFolder(), orvello::userConfigHome()};
    // Termination signals close the program as the window manager closes
    // its main window: the start window, or the editor with its question.
    orvello::Form1* editorWindow = nullptr;
    bool editorRunning = false;
    orvello::OutsideCloseRequest outsideClose({
        [&] { return prompting.handOver.RunActive == 1; },
        [&] { orvello::leavePrompterRun(prompting); },
        [&] { converter.cancel(); },
        [&] { return editorWindow && editorWindow->closing(); },
        [&] {
            return QApplication::activeModalWidget() != nullptr
                || (editorWindow && (!editorRunning || editorWindow->busy()));
        },
        [&] {
            if (editorWindow) {
                editorWindow->close();
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<orvello::Form2*>(w); f && f->isVisible())
                    f->close();
        },
    });
    platform::TerminationSignals termination([&](int) { outsideClose.request(); });
    start.prepareEditor = [&](orvello::Form1& editor) {
        editorWindow = &editor;
        // A window manager's close the editor cannot serve at once waits as a signal's does.
        editor.setDeferredClose([&] { outsideClose.requestWhenFree(); });
        orvello::connectPrompter(editor, system.platform(), state, prompting);
        orvello::connectDocuments(editor, system.platform(), state, printer, converter, documentsSession);
        // Owned by the editor window.
        auto* commands = new orvello::EditorCommands(editor, system.platform(), state, &shell);
        orvello::connectSetupWindow(*commands, editor, system.platform(), state);
    };
    start.runEditor = [&](orvello::Form1& editor) {
        // An exit, not a quit: a quit asks every window to close again, and one
        // that declined would leave the program running with no editor,
        // holding the single-instance lock.
        editor.setShutDownHook([] { QCoreApplication::exit(0); });
        editorRunning = true;
        return app.exec();
    };
    return orvello::runProgram(system.platform(), state, start);
}
