#pragma once

// The program's parts joined as the program joins them: the editor meets the
// prompter, the file and print commands, its own commands and the setup
// window, and a close from outside waits as it should. main() runs it on the
// desktop's services; the benchmarks and tests run the same wiring on
// services of their own, so they measure and check what the program does.

#include "app/editor_prompter.h"
#include "app/outside_close.h"
#include "app/program.h"
#include "documents/documents_session.h"
#include "platform/system/document_converter.h"
#include "platform/system/platform_services.h"
#include "platform/system/printer.h"
#include "platform/system/shell.h"
#include "shared_state/shared_state.h"

#include <QString>

namespace orvello {

// What the program runs on, beside its windows.
struct ProgramServices {
    platform::Platform& platform;
    platform::Printer& printer;
    platform::DocumentConverter& converter;
    platform::Shell* shell = nullptr; // none: the manual and links open nothing
};

// The desktop's own services. Create them after the QApplication.
struct DesktopServices {
    // instanceName names the single-instance lock.
    explicit DesktopServices(const QString& instanceName) : system(instanceName) {}

    ProgramServices services() { return {system.platform(), printer, converter, &shell}; }

    platform::SystemPlatform system;
    platform::DesktopShell shell;
    platform::QtPrinter printer;
    platform::OfficeConverter converter;
};

class ProgramWiring {
public:
    // The services and the state outlive the wiring.
    ProgramWiring(ProgramServices services, AppState& state);
    ProgramWiring(const ProgramWiring&) = delete;
    ProgramWiring& operator=(const ProgramWiring&) = delete;

    // runProgram with the editor connected; start.prepareEditor sees the
    // editor after the wiring has connected it, start.runEditor runs the
    // event loop (or whatever plays the operator).
    int run(ProgramStart start);

    PrompterSession& prompting() { return prompting_; }
    documents::DocumentSession& documents() { return documents_; }
    // Where a request from outside to end the program goes: termination
    // signals, and the window manager's closes the editor cannot serve at once.
    OutsideCloseRequest& outsideClose() { return outsideClose_; }

private:
    ProgramServices services_;
    AppState& state_;
    PrompterSession prompting_;
    documents::DocumentSession documents_;
    Form1* editor_ = nullptr;
    bool editorRunning_ = false;
    OutsideCloseRequest outsideClose_;
    // What the loads convert through: it starts nothing while a signal's request waits.
    StoppableConverter converter_;
};

} // namespace orvello
