#include "platform/platform.h"
#include "platform/system/platform_services.h"
#include "startup/command_line.h"
#include "startup/file_locations.h"
#include "startup/form1.h"
#include "startup/form2.h"
#include "startup/screen_metrics.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

#include <memory>

int main(int argc, char** argv)
{
    platform::prepareEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("OrvelloLite"));

    platform::SystemPlatform system(QStringLiteral("orvellolite"));
    platform::Platform& services = system.platform();
    // A second start ends here, before any window.
    if (!services.singleInstance.claim())
        return 0;

    orvello::AppState state;
    // The command line as one text: the arguments after the program's name.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    state.commandLine = orvello::parseCommandLineRects(arguments.join(u' '));
    QDir::setCurrent(orvello::programFolder());
    state.screen = orvello::measureScreen(services.screens);

    orvello::Form2 form2(services, state);
    std::unique_ptr<orvello::Form1> form1;
    form2.setLoadEditor([&] {
        form1 = std::make_unique<orvello::Form1>(
            services, state, orvello::EditorLoadPaths{orvello::programFolder(), orvello::userConfigHome()});
        form1->setCloseStartWindow([&] { form2.unload(); });
        form1->setShutDownHook([] { QCoreApplication::quit(); });
        form1->load();
    });
    if (form2.run() != orvello::Form2::Result::Started)
        return 0;
    return app.exec();
}
