#include "app/program_wiring.h"
#include "editor/form1.h"
#include "platform/platform.h"
#include "platform/system/termination_signals.h"
#include "shared_state/file_locations.h"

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

    orvello::DesktopServices desktop(QStringLiteral("orvellolite"));
    orvello::AppState state;
    orvello::ProgramWiring program(desktop.services(), state);
    orvello::ProgramStart start;
    start.arguments = QCoreApplication::arguments().mid(1);
    start.paths = {orvello::programFolder(), orvello::userConfigHome()};
    start.warn = [](const QString& message) {
        std::fprintf(stderr, "OrvelloLite: %s\n", message.toLocal8Bit().constData());
    };
    // Termination signals close the program as the window manager closes
    // its main window: the start window, or the editor with its question.
    platform::TerminationSignals termination([&](int) { program.outsideClose().request(); });
    start.runEditor = [&](orvello::Form1& editor) {
        // An exit, not a quit: a quit asks every window to close again, and one
        // that declined would leave the program running with no editor,
        // holding the single-instance lock.
        editor.setShutDownHook([] { QCoreApplication::exit(0); });
        return app.exec();
    };
    return program.run(std::move(start));
}
