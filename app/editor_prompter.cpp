#include "app/editor_prompter.h"

#include "platform/richedit/richedit.h"
#include "platform/system/platform_services.h"
#include "prompter/form4.h"
#include "prompter_mirrored/form20.h"
#include "startup/form1.h"

namespace orvello {

PrompterSession::PrompterSession() = default;
PrompterSession::~PrompterSession() = default;

namespace {

void runWindow(Form1& editor, platform::Platform& platform, AppState& state, PrompterSession& session,
               prompter::PrompterWindow window)
{
    // The timed windows are not part of the program yet.
    if (window != prompter::PrompterWindow::Form4 && window != prompter::PrompterWindow::Form20)
        return;
    platform::RichEdit& box = *editor.rtb1;
    // A window left from an earlier run goes first, so every run loads afresh.
    session.form4.reset();
    session.form20.reset();
    prompter::Form4Context context{state, platform, box.doc(), session.handOver.ScriptRtf, session.memory,
                                   &session.appearance, [&box](bool on) { box.setRedraw(on); },
                                   [&editor](bool on) {
                                       if (!on) {
                                           editor.hide();
                                           return;
                                       }
                                       editor.show();
                                       editor.activateWindow();
                                   }};
    if (window == prompter::PrompterWindow::Form20) {
        session.form20 = std::make_unique<prompter_mirrored::Form20>(std::move(context));
        session.form20->Load();
        return;
    }
    session.form4 = std::make_unique<prompter::Form4>(std::move(context));
    session.form4->Load();
}

} // namespace

void connectPrompter(Form1& editor, platform::Platform& platform, AppState& state, PrompterSession& session)
{
    editor.setStartPrompter([&editor, &platform, &state, &session] {
        prompter::RichEditBox box(*editor.rtb1);
        prompter::StartPrompter({state, box, session.appearance, session.handOver, platform.eventPump,
                                 [&](prompter::PrompterWindow w) { runWindow(editor, platform, state, session, w); }});
    });
}

} // namespace orvello
