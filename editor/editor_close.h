#pragma once

// Closing the editor: the save question, the settings write, the script save
// and whether the editor stays open. The window supplies the actions; the
// order and the decisions are here.

#include "shared_state/shared_state.h"

#include <QRect>

#include <cstdint>
#include <functional>

namespace orvello {

// What closing the editor does with the window and the files.
class EditorCloseActions {
public:
    virtual ~EditorCloseActions() = default;
    virtual bool editorTextEmpty() const = 0;
    // Shows the save question modally. Its buttons, Esc and closing it through
    // the window manager answer through answerSaveQuestion().
    virtual void askSaveQuestion() = 0;
    virtual void saveSettings() = 0;
    // The save command, with its dialog; it reports through applySaveResult().
    virtual void saveScript() = 0;
    // Releases what the editor holds and closes every window: the program ends.
    virtual void shutDown() = 0;
};

enum class CloseOutcome {
    KeepOpen, // Cancel, or a save that did not complete
    Closed,
};

// Whether closing asks the save question: the text is not empty and changed.
bool saveQuestionNeeded(const AppState& state, const EditorCloseActions& actions);

// Runs the close: asks when there is changed text, then writes the settings,
// then on Yes saves the script. Cancel writes nothing; a save that did not
// complete keeps the editor open after the settings were written; text that
// changed while the save wrote is asked about again.
CloseOutcome closeEditor(AppState& state, EditorCloseActions& actions);

enum class SaveQuestionInput {
    YesClicked,
    NoClicked,
    CancelClicked,
    EscapePressed,
    ClosedByWindowManager, // counts as Cancel: an unsaved script is never dropped by it
};

// Records the question's answer: MessageAnswer 6, 7 or 2 and DialogDone 1.
void answerSaveQuestion(DialogAnswers& answers, SaveQuestionInput input);

enum class SaveResult {
    EmptyText, // nothing to save: no dialog
    Written,
    Cancelled, // the save dialog was cancelled
    Failed,    // the file could not be written
};

// The save command's hand-back: ScriptDirty and SaveNotDone as the close reads
// them. Returns whether the editor box takes the focus back.
bool applySaveResult(AppState& state, SaveResult result);

// The save question window, in pixels whatever the screen's DPI.
namespace save_question {
inline constexpr char kCaption[] = "Save Text Before Exiting?";
inline constexpr QSize kWindowSize{343, 90};
inline constexpr QRect kLabel1{76, 8, 249, 25};
inline constexpr QRect kYes{72, 40, 81, 33};
inline constexpr QRect kNo{160, 40, 81, 33};
inline constexpr QRect kCancel{248, 40, 81, 33};
inline constexpr QRect kIconFrame{8, 8, 52, 65};
inline constexpr QPoint kIconAt{9, 8};       // where a frame is drawn inside the icon frame
inline constexpr QSize kIconSize{32, 45};
inline constexpr int kIconFrames = 28;
inline constexpr double kFrameSeconds = 0.04;
// Label1's point size: 14 at 15 twips per pixel, the same pixel size at any DPI.
inline double labelPointSize(double twipsPerPixelX) { return 14 * twipsPerPixelX / 15; }
} // namespace save_question

// The icon animation of the modal questions: frames 0..frameCount-1 over and
// over, each shown for more than frameSeconds on `now` while events are
// processed, until dialogDone becomes 1. Returns the frames shown.
struct IconAnimation {
    std::function<double()> now;               // seconds, monotonic
    std::function<void(int frame)> showFrame;
    // Handles pending events; may wait for one, but not past deadline (on now),
    // so a paused question does not spin a core.
    std::function<void(double deadline)> processEvents;
};
long runIconAnimation(const IconAnimation& host, const std::int16_t& dialogDone,
                      int frameCount = save_question::kIconFrames,
                      double frameSeconds = save_question::kFrameSeconds);

} // namespace orvello
