#include "platform/platform.h"
#include "platform/system/platform_services.h"
#include "startup/file_locations.h"
#include "startup/form1.h"
#include "startup/program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    platform::prepareEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("OrvelloLite"));

    platform::SystemPlatform system(QStringLiteral("orvellolite"));
    orvello::AppState state;
    orvello::ProgramStart start;
    start.arguments = QCoreApplication::arguments().mid(1);
    start.paths = {orvello::programFolder(), orvello::userConfigHome()};
    start.runEditor = [&](orvello::Form1& editor) {
        editor.setShutDownHook([] { QCoreApplication::quit(); });
        return app.exec();
    };
    return orvello::runProgram(system.platform(), state, start);
}
