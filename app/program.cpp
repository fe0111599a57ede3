#include "app/program.h"

#include "platform/system/key_handoff.h"
#include "platform/system/platform_services.h"
#include "shared_state/command_line.h"
#include "shared_state/display_geometry.h"
#include "editor/form1.h"
#include "startup/form2.h"
#include "shared_state/screen_metrics.h"
#include "vexel/vexel_button.h"

#include <QDir>
#include <QGuiApplication>
#include <QWindow>
#include <QScopeGuard>

#include <memory>

namespace orvello {

int runProgram(platform::Platform& platform, AppState& state, const ProgramStart& start)
{
    if (!platform.singleInstance.claim())
        return 0;
    if (const QString problem = platform.singleInstance.claimProblem(); !problem.isEmpty() && start.warn)
        start.warn(problem);

    // The command line as one text, the arguments joined by blanks.
    state.commandLine = parseCommandLineRects(start.arguments.join(u' '));
    QDir::setCurrent(start.paths.programFolder);
    state.screen = measureScreen(platform.screens);
    // Dialogs show where the operator's windows go.
    platform::Screens& screens = platform.screens;
    screens.setDialogArea([&state, &screens]() -> std::optional<platform::ScreenRect> {
        const std::optional<QRect> area = operatorDialogArea(state.commandLine, screens);
        if (!area)
            return std::nullopt;
        return platform::ScreenRect{area->x(), area->y(), area->x() + area->width(), area->y() + area->height()};
    });
    const auto forgetArea = qScopeGuard([&screens] { screens.setDialogArea({}); });

    // Keys typed right after Start are the editor's, also those a window of
    // its start-up (the notice) would take before it is on screen, and those
    // typed right after a dialog closes the window's below it, though the
    // desktop still sends them to the window the operator has left.
    platform::KeyHandOff keys;
    Form2 form2(platform, state);
    QObject::connect(form2.StartButton, &vexel::VexelButton::Click, &form2, [&] { keys.leave(form2); });
    std::unique_ptr<Form1> form1;
    // The start window goes once another window of the program has the
    // keyboard: gone before the editor is on screen, it would leave keys typed
    // meanwhile to no window of the program, and the desktop drops them.
    QMetaObject::Connection closeStart;
    const auto unloadStart = [&] {
        QObject::disconnect(closeStart);
        if (form2.isVisible())
            form2.unload();
    };
    form2.setCloseEditor([&] {
        if (form1)
            form1->closeWhenFree();
    });
    form2.setLoadEditor([&] {
        form1 = std::make_unique<Form1>(platform, state, start.paths);
        keys.setTarget(*form1);
        form1->setCloseStartWindow([&] {
            const QWindow* focus = QGuiApplication::focusWindow();
            if (focus && focus != form2.windowHandle()) {
                unloadStart();
                return;
            }
            closeStart = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &form2,
                                          [&](QWindow* now) {
                                              if (now && now != form2.windowHandle())
                                                  unloadStart();
                                          });
        });
        if (start.prepareEditor)
            start.prepareEditor(*form1);
        form1->load();
        unloadStart();
        keys.targetStarted();
    });
    if (form2.run() != Form2::Result::Started || !form1)
        return 0;
    return start.runEditor ? start.runEditor(*form1) : 0;
}

} // namespace orvello
