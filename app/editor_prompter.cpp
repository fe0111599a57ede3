/*
 * Runs a prompter window over the editor's script. connectPrompter gives the editor a start hook
 * that wraps its box and calls StartPrompter, handing it runWindow to open whichever window
 * StartPrompter picks. runWindow first drops any window kept from an earlier run, then builds one
 * context shared by all window kinds, with hooks that freeze the box's redraw and hide or bring
 * back the editor, and creates and loads one window. The PrompterSession owns that window until
 * the next run, and leavePrompterRun reaches it there.
 */
#include "app/editor_prompter.h"

#include "platform/richedit/richedit.h"
#include "platform/system/key_handoff.h"
#include "platform/system/platform_services.h"
#include "prompter/form4.h"
#include "prompter_mirrored/form20.h"
#include "prompter_timed/timed_window.h"
#include "editor/form1.h"

namespace orvello {

// Defined here rather than in the header, because destroying the unique_ptr members needs the
// complete window types included above.
PrompterSession::PrompterSession() = default;
PrompterSession::~PrompterSession() = default;

namespace {

void runWindow(Form1& editor, platform::Platform& platform, AppState& state, PrompterSession& session,
               prompter::PrompterWindow window)
{
    // None means StartPrompter chose no window, so an earlier run's window stays untouched.
    if (window == prompter::PrompterWindow::None)
        return;
    platform::RichEdit& box = *editor.rtb1;
    // A window left from an earlier run goes first, so every run loads afresh.
    session.form4.reset();
    session.timed.reset();
    session.form20.reset();
    const prompter::Form4Context context{state,
                                         platform,
                                         box.doc(),
                                         session.handOver.ScriptRtf,
                                         session.memory,
                                         &session.appearance,
                                         [&box](bool on) { box.setRedraw(on); },
                                         [&editor, &platform](bool on) {
                                             // The window calls this with false as the run starts
                                             // and with true as it ends; on the way back the
                                             // editor is restored and raised before it takes the
                                             // keyboard.
                                             if (!on) {
                                                 editor.hide();
                                                 return;
                                             }
                                             editor.backFromRun();
                                             editor.show();
                                             editor.activateWindow();
                                             // The prompter goes once the editor is up, and
                                             // hands it the keyboard on its way.
                                             platform::KeyHandOff::waitOnScreen(editor, platform.clock,
                                                                                platform.eventPump);
                                         }};
    // Form22 and Form25 share the timed slot, so at most one timed window exists; every other
    // value opens Form4.
    switch (window) {
    case prompter::PrompterWindow::Form22:
        session.timed = std::make_unique<prompter_timed::Form22>(context);
        session.timed->Load();
        break;
    case prompter::PrompterWindow::Form25:
        session.timed = std::make_unique<prompter_timed::Form25>(context);
        session.timed->Load();
        break;
    case prompter::PrompterWindow::Form20:
        session.form20 = std::make_unique<prompter_mirrored::Form20>(context);
        session.form20->Load();
        break;
    default:
        session.form4 = std::make_unique<prompter::Form4>(context);
        session.form4->Load();
        break;
    }
}

} // namespace

void leavePrompterRun(PrompterSession& session)
{
    // Only the slots holding a window get the request; empty ones are skipped.
    for (prompter::PrompterWindowBase* w : std::initializer_list<prompter::PrompterWindowBase*>{
             session.form4.get(), session.timed.get(), session.form20.get()})
        if (w)
            w->requestLeave();
}

void connectPrompter(Form1& editor, platform::Platform& platform, AppState& state, PrompterSession& session)
{
    // The lambda keeps references to editor, platform, state and session, so all four must outlive
    // the editor's use of the hook.
    editor.setStartPrompter([&editor, &platform, &state, &session] {
        prompter::RichEditBox box(*editor.rtb1);
        prompter::StartPrompter({state, box, session.appearance, session.handOver, platform.eventPump,
                                 [&](prompter::PrompterWindow w) { runWindow(editor, platform, state, session, w); }});
    });
}

} // namespace orvello
