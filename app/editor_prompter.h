#pragma once

// Connects the editor window to the prompter. The start-up windows know
// nothing of the prompter; the program links the two here.

#include "prompter_engine/prompter_run.h"
#include "prompter/start_prompter.h"
#include "shared_state/appearance.h"
#include "shared_state/shared_state.h"

#include <memory>

namespace platform {
struct Platform;
}

namespace prompter {
class Form4;
}

namespace prompter_timed {
class TimedWindow;
}
namespace prompter_mirrored {
class Form20;
}

namespace orvello {

class Form1;

// What the prompter keeps from one run to the next for the program's life.
struct PrompterSession {
    prompter::RunMemory memory;
    ClsAppearanceEffects::Values appearance;
    prompter::RunHandOver handOver;
    // The window of the last run: it stays until the next run replaces it.
    std::unique_ptr<prompter::Form4> form4;
    std::unique_ptr<prompter_timed::TimedWindow> timed; // Form22 or Form25
    std::unique_ptr<prompter_mirrored::Form20> form20;

    PrompterSession();
    ~PrompterSession();
    PrompterSession(const PrompterSession&) = delete;
    PrompterSession& operator=(const PrompterSession&) = delete;
};

// Asks the window of a run under way to end it as Esc does; nothing when no
// run is under way.
void leavePrompterRun(PrompterSession& session);

// Start, F1 and F2 in the editor run StartPrompter on its box from now on.
void connectPrompter(Form1& editor, platform::Platform& platform, AppState& state, PrompterSession& session);

} // namespace orvello
