#include "editor/editor_close.h"

namespace orvello {

bool saveQuestionNeeded(const AppState& state, const EditorCloseActions& actions)
{
    return !actions.editorTextEmpty() && state.editor.ScriptDirty == 1;
}

CloseOutcome closeEditor(AppState& state, EditorCloseActions& actions)
{
    DialogAnswers& dialog = state.dialog;
    for (;;) {
        dialog.MessageAnswer = 0;
        if (saveQuestionNeeded(state, actions)) {
            dialog.DialogDone = 0;
            actions.askSaveQuestion();
            // A question that ended without a Yes or No is a Cancel: closing must
            // never drop unsaved text because no answer came back.
            if (dialog.MessageAnswer != answer::Yes && dialog.MessageAnswer != answer::No)
                dialog.MessageAnswer = answer::Cancel;
        }
        if (dialog.MessageAnswer == answer::Cancel)
            return CloseOutcome::KeepOpen;

        // The settings go first: a save that then fails leaves them written.
        actions.saveSettings();
        dialog.SaveNotDone = 0;
        if (dialog.MessageAnswer == answer::Yes) {
            dialog.SaveNotDone = 1;
            actions.saveScript();
            if (dialog.SaveNotDone == 1)
                return CloseOutcome::KeepOpen;
            // Text typed while the file was written is not in it: asked about
            // again rather than dropped.
            if (saveQuestionNeeded(state, actions))
                continue;
        }
        actions.shutDown();
        return CloseOutcome::Closed;
    }
}

void answerSaveQuestion(DialogAnswers& answers, SaveQuestionInput input)
{
    switch (input) {
    case SaveQuestionInput::YesClicked:
        answers.MessageAnswer = answer::Yes;
        break;
    case SaveQuestionInput::NoClicked:
        answers.MessageAnswer = answer::No;
        break;
    case SaveQuestionInput::CancelClicked:
    case SaveQuestionInput::EscapePressed:
    case SaveQuestionInput::ClosedByWindowManager:
        answers.MessageAnswer = answer::Cancel;
        break;
    }
    answers.DialogDone = 1;
}

bool applySaveResult(AppState& state, SaveResult result)
{
    switch (result) {
    case SaveResult::EmptyText:
        state.editor.ScriptDirty = 0;
        return true;
    case SaveResult::Written:
        state.editor.ScriptDirty = 0;
        if (state.dialog.SaveNotDone == 1) {
            state.dialog.SaveNotDone = 0;
            return false; // the editor is closing
        }
        return true;
    case SaveResult::Cancelled:
    case SaveResult::Failed:
        state.dialog.SaveNotDone = 1;
        return true;
    }
    return true;
}

long runIconAnimation(const IconAnimation& host, const std::int16_t& dialogDone, int frameCount,
                      double frameSeconds)
{
    long shown = 0;
    for (int frame = 0;; frame = (frame + 1) % frameCount) {
        const double start = host.now();
        host.showFrame(frame);
        ++shown;
        while (host.now() - start <= frameSeconds && dialogDone != 1)
            host.processEvents(start + frameSeconds);
        if (dialogDone == 1)
            return shown;
    }
}

} // namespace orvello
