#include "app/program_wiring.h"

#include "app/editor_documents.h"
#include "app/editor_setup.h"
#include "editor/editor_commands.h"
#include "editor/form1.h"
#include "platform/system/key_handoff.h"
#include "startup/form2.h"

#include <QApplication>

#include <functional>
#include <utility>

namespace orvello {

ProgramWiring::ProgramWiring(ProgramServices services, AppState& state)
    : services_(services)
    , state_(state)
    , outsideClose_({
          [this] { return prompting_.handOver.RunActive == 1; },
          [this] { leavePrompterRun(prompting_); },
          [this] {
              services_.converter.cancel();
              // During the editor's start-up: it shows nothing more, and its
              // close follows once it is up.
              if (editor_ && !editorRunning_)
                  editor_->close();
          },
          [this] { return editor_ && editor_->closing(); },
          [this] {
              return QApplication::activeModalWidget() != nullptr
                  || (editor_ && (!editorRunning_ || editor_->busy()));
          },
          [this] {
              if (editor_) {
                  editor_->close();
                  return;
              }
              for (QWidget* w : QApplication::topLevelWidgets())
                  if (auto* f = qobject_cast<Form2*>(w); f && f->isVisible())
                      f->close();
          },
          [this] { return editor_ && platform::KeyHandOff::keysOnTheirWay(*editor_); },
      })
    , converter_(services.converter, [this] { return outsideClose_.stopsHelpers(); })
{
}

int ProgramWiring::run(ProgramStart start)
{
    std::function<void(Form1&)> prepare = std::move(start.prepareEditor);
    std::function<int(Form1&)> loop = std::move(start.runEditor);
    start.prepareEditor = [this, prepare = std::move(prepare)](Form1& editor) {
        editor_ = &editor;
        platform::Platform& platform = services_.platform;
        // A window manager's close the editor cannot serve at once waits as a signal's does.
        editor.setDeferredClose([this] { outsideClose_.requestWhenFree(); });
        // A signal taken as Start was clicked, before there was an editor to
        // tell: its start-up must not wait for the operator either.
        if (outsideClose_.waiting())
            editor.closeWhenFree();
        connectPrompter(editor, platform, state_, prompting_);
        connectDocuments(editor, platform, state_, services_.printer, converter_, documents_);
        // Owned by the editor window.
        auto* commands = new EditorCommands(editor, platform, state_, services_.shell);
        connectSetupWindow(*commands, editor, platform, state_);
        if (prepare)
            prepare(editor);
    };
    start.runEditor = [this, loop = std::move(loop)](Form1& editor) {
        editorRunning_ = true;
        return loop ? loop(editor) : 0;
    };
    const int code = runProgram(services_.platform, state_, start);
    // The editor is gone with the run.
    editor_ = nullptr;
    editorRunning_ = false;
    return code;
}

} // namespace orvello
