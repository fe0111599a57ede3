/*
 * Tests closeEditor, the flow that runs when the editor window is closed. It goes through
 * FakeEditor, which answers the save question as scripted, writes real files into a temporary
 * folder and logs each action in order. A close with unsaved, non-empty text asks first. Yes saves
 * the settings and then the script, No saves the settings only, and any other answer keeps the
 * window open without writing. The other tests check applySaveResult, how question inputs map to
 * answer codes, and the icon animation loop that runs while the question is up.
 */
#include "editor/editor_close.h"
#include "shared_state/settings_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

using namespace orvello;

namespace {

// The editor window as the close flow sees it: a question that answers as
// scripted, a save command that ends as scripted, and real files.
class FakeEditor : public EditorCloseActions {
public:
    FakeEditor(AppState& state, const QString& folder) : state_(state), folder_(folder) {}

    bool textEmpty = false;
    std::optional<SaveQuestionInput> reply; // nothing: the question ends unanswered
    SaveResult saveResult = SaveResult::Written;
    std::deque<SaveQuestionInput> replies; // taken before reply, one a question
    int editsWhileSaving = 0;              // saves after which the text has changed again
    std::string log;

    bool editorTextEmpty() const override { return textEmpty; }
    void askSaveQuestion() override
    {
        log += "ask ";
        // The close must clear DialogDone before asking, so a done flag left over from an earlier
        // question is never taken as this question's answer.
        EXPECT_EQ(state_.dialog.DialogDone, 0);
        if (!replies.empty()) {
            // Queued replies come first, one per question. Once they run out, reply answers every
            // question that is left.
            answerSaveQuestion(state_.dialog, replies.front());
            replies.pop_front();
        } else if (reply) {
            answerSaveQuestion(state_.dialog, *reply);
        }
    }
    void saveSettings() override
    {
        log += "settings ";
        orvello::saveSettings(folder_ + QStringLiteral("/orvellolite.ini"), state_.settings);
    }
    void saveScript() override
    {
        log += "script ";
        // The script file exists only after a Written save, so the test can tell a real write from
        // a cancelled or failed one.
        if (saveResult == SaveResult::Written) {
            QFile f(folder_ + QStringLiteral("/script.rtf"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // This hands the result back through the same call the real save uses, which clears or
        // keeps ScriptDirty.
        applySaveResult(state_, saveResult);
        if (editsWhileSaving > 0) {
            --editsWhileSaving;
            // This marks the text as changed again after the save, as keys typed during it would,
            // so the close must ask again.
            state_.editor.ScriptDirty = 1;
        }
    }
    void shutDown() override { log += "end"; }

private:
    AppState& state_;
    QString folder_;
};

} // namespace

TEST(EditorClose, OneTableOfAnswersAndSaves)
{
    using In = SaveQuestionInput;
    // Empty or unchanged text skips the question and closes after saving the settings. With Yes,
    // only a Written save closes the window and clears ScriptDirty. No closes with the text still
    // marked as changed. Cancel, Esc, a window-manager close or no answer keep the window open
    // without writing the settings.
    struct Case {
        const char* what;
        bool textEmpty;
        std::int16_t dirty;
        std::optional<In> reply;
        SaveResult save;
        const char* log;
        CloseOutcome outcome;
        bool settingsWritten, scriptWritten;
        std::int16_t dirtyAfter;
    } cases[] = {
        {"empty text", true, 1, In::CancelClicked, SaveResult::Written, "settings end",
         CloseOutcome::Closed, true, false, 1},
        {"unchanged text", false, 0, In::CancelClicked, SaveResult::Written, "settings end",
         CloseOutcome::Closed, true, false, 0},
        {"Yes, saved", false, 1, In::YesClicked, SaveResult::Written, "ask settings script end",
         CloseOutcome::Closed, true, true, 0},
        {"Yes, save dialog cancelled", false, 1, In::YesClicked, SaveResult::Cancelled,
         "ask settings script ", CloseOutcome::KeepOpen, true, false, 1},
        {"Yes, save failed", false, 1, In::YesClicked, SaveResult::Failed, "ask settings script ",
         CloseOutcome::KeepOpen, true, false, 1},
        {"No", false, 1, In::NoClicked, SaveResult::Written, "ask settings end",
         CloseOutcome::Closed, true, false, 1},
        {"Cancel", false, 1, In::CancelClicked, SaveResult::Written, "ask ",
         CloseOutcome::KeepOpen, false, false, 1},
        {"Esc", false, 1, In::EscapePressed, SaveResult::Written, "ask ", CloseOutcome::KeepOpen,
         false, false, 1},
        {"question closed by the window manager", false, 1, In::ClosedByWindowManager,
         SaveResult::Written, "ask ", CloseOutcome::KeepOpen, false, false, 1},
        {"question ended without an answer", false, 1, std::nullopt, SaveResult::Written, "ask ",
         CloseOutcome::KeepOpen, false, false, 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        AppState state;
        state.editor.ScriptDirty = c.dirty;
        // A leftover Cancel with DialogDone set would end the close at once if the flow did not
        // reset them before asking.
        state.dialog.MessageAnswer = answer::Cancel; // left over from an earlier question
        state.dialog.DialogDone = 1;
        FakeEditor editor(state, dir.path());
        editor.textEmpty = c.textEmpty;
        editor.reply = c.reply;
        editor.saveResult = c.save;

        EXPECT_EQ(closeEditor(state, editor), c.outcome) << c.what;
        EXPECT_EQ(editor.log, c.log) << c.what;
        EXPECT_EQ(QFile::exists(dir.filePath("orvellolite.ini")), c.settingsWritten) << c.what;
        EXPECT_EQ(QFile::exists(dir.filePath("script.rtf")), c.scriptWritten) << c.what;
        EXPECT_EQ(state.editor.ScriptDirty, c.dirtyAfter) << c.what;
    }
}

TEST(EditorClose, ACancelledCloseAsksAgainNextTime)
{
    QTemporaryDir dir;
    AppState state;
    state.editor.ScriptDirty = 1;
    FakeEditor editor(state, dir.path());
    editor.reply = SaveQuestionInput::EscapePressed;
    EXPECT_EQ(closeEditor(state, editor), CloseOutcome::KeepOpen);
    editor.reply = SaveQuestionInput::YesClicked;
    editor.saveResult = SaveResult::Cancelled;
    EXPECT_EQ(closeEditor(state, editor), CloseOutcome::KeepOpen);
    editor.reply = SaveQuestionInput::NoClicked;
    EXPECT_EQ(closeEditor(state, editor), CloseOutcome::Closed);
    // Each close starts over with the question. After Esc and then a cancelled save, No still
    // closes the window.
    EXPECT_EQ(editor.log, "ask ask settings script ask settings end");
}

// Keys typed while the close's save wrote are not in the file: the close asks
// about them, and ends only once everything is saved or dropped by No.
TEST(EditorClose, TextChangedDuringTheClosesSaveIsAskedAbout)
{
    QTemporaryDir dir;
    AppState state;
    state.editor.ScriptDirty = 1;
    FakeEditor editor(state, dir.path());
    editor.reply = SaveQuestionInput::YesClicked;
    editor.editsWhileSaving = 2;
    EXPECT_EQ(closeEditor(state, editor), CloseOutcome::Closed);
    // Two edits during saving give three rounds of question, settings and script, and only the
    // last, clean save ends the close.
    EXPECT_EQ(editor.log, "ask settings script ask settings script ask settings script end");
    EXPECT_EQ(state.editor.ScriptDirty, 0);

    // Cancel at the second question keeps the editor with its changed text.
    editor.log.clear();
    state.editor.ScriptDirty = 1;
    editor.editsWhileSaving = 1;
    editor.replies = {SaveQuestionInput::YesClicked, SaveQuestionInput::CancelClicked};
    EXPECT_EQ(closeEditor(state, editor), CloseOutcome::KeepOpen);
    EXPECT_EQ(editor.log, "ask settings script ask ");
    EXPECT_EQ(state.editor.ScriptDirty, 1);
}

TEST(EditorClose, SaveCommandHandBack)
{
    AppState state;
    state.editor.ScriptDirty = 1;

    // Started from the toolbar: the editor takes the focus back.
    state.dialog.SaveNotDone = 0;
    // SaveNotDone 0 means the save came from the toolbar. Written clears ScriptDirty and returns
    // true, so the editor takes the focus.
    EXPECT_TRUE(applySaveResult(state, SaveResult::Written));
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    EXPECT_EQ(state.dialog.SaveNotDone, 0);

    // Started from the close: done, and no focus for a closing editor.
    state.editor.ScriptDirty = 1;
    state.dialog.SaveNotDone = 1;
    // SaveNotDone 1 marks a save started by the close. Written clears it and returns false.
    EXPECT_FALSE(applySaveResult(state, SaveResult::Written));
    EXPECT_EQ(state.dialog.SaveNotDone, 0);

    for (SaveResult r : {SaveResult::Cancelled, SaveResult::Failed}) {
        state.editor.ScriptDirty = 1;
        state.dialog.SaveNotDone = 0;
        // A cancelled or failed save keeps the text marked as changed, sets SaveNotDone and still
        // returns true.
        EXPECT_TRUE(applySaveResult(state, r));
        EXPECT_EQ(state.dialog.SaveNotDone, 1);
        EXPECT_EQ(state.editor.ScriptDirty, 1);
    }

    state.dialog.SaveNotDone = 1;
    // An empty text clears ScriptDirty, just as a written one would.
    EXPECT_TRUE(applySaveResult(state, SaveResult::EmptyText));
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    EXPECT_EQ(state.dialog.SaveNotDone, 1) << "an empty text leaves the flag as it was";
}

TEST(EditorClose, QuestionAnswers)
{
    using In = SaveQuestionInput;
    // Esc and a window-manager close both count as Cancel, and every input marks the question as
    // done.
    const std::pair<In, std::int16_t> cases[] = {
        {In::YesClicked, answer::Yes},
        {In::NoClicked, answer::No},
        {In::CancelClicked, answer::Cancel},
        {In::EscapePressed, answer::Cancel},
        {In::ClosedByWindowManager, answer::Cancel},
    };
    for (auto [input, code] : cases) {
        DialogAnswers answers;
        answerSaveQuestion(answers, input);
        EXPECT_EQ(answers.MessageAnswer, code);
        EXPECT_EQ(answers.DialogDone, 1);
    }
    // The label size scales with twips per pixel, from 14 at 15: 14 × 12 / 15 = 11.2.
    EXPECT_DOUBLE_EQ(save_question::labelPointSize(15), 14);
    EXPECT_DOUBLE_EQ(save_question::labelPointSize(12), 11.2);
}

TEST(IconAnimation, CyclesItsFramesUntilTheQuestionIsDone)
{
    // Time in 1/64 s steps, exact in binary: a frame lasts 3 steps (> 0.04 s).
    double t = 0;
    std::int16_t done = 0;
    std::vector<int> frames;
    std::vector<double> deadlines;
    IconAnimation host;
    // The fake clock moves 1/64 s on each processEvents call, and that is the only place it moves.
    host.now = [&] { return t; };
    host.showFrame = [&](int frame) { frames.push_back(frame); };
    host.processEvents = [&](double deadline) {
        deadlines.push_back(deadline);
        t += 1.0 / 64;
        // The loop sees done after frame 39's wait and stops with 40 frames shown.
        if (frames.size() == 40)
            done = 1; // a button was pressed while frame 39 was up
    };
    EXPECT_EQ(runIconAnimation(host, done), 40);
    ASSERT_EQ(frames.size(), 40u);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], int(i % 28));
    // Each wait runs until 0.04 s after its frame began. Two steps (2/64 s) fall short of that, so
    // every frame stays 3 steps, and the fourth wait starts at 3/64.
    EXPECT_DOUBLE_EQ(deadlines.front(), 0.04);
    EXPECT_DOUBLE_EQ(deadlines[3], 3.0 / 64 + 0.04) << "the second frame's wait";

    // Done before the first wait: one frame and no waiting.
    frames.clear();
    deadlines.clear();
    done = 1;
    // With done already set, the first frame is shown, nothing waits, and the count is 1.
    EXPECT_EQ(runIconAnimation(host, done), 1);
    EXPECT_TRUE(deadlines.empty());
}
