#pragma once

// Multi-step undo and redo for one text box. A snapshot of the box's text is
// taken when the operator pauses typing (an idle countdown that every change
// restarts) or presses a key that ends a run of typing; each step keeps only
// the changed middle of the text, before and after, with the selections and
// the first visible line. A plain text box is compared by its text. A
// rich-text box is compared by its paragraphs with all their formats, so
// format changes are steps too; the box says which paragraphs an edit
// touched, so a step costs the paragraphs that changed, not the script.

#include "editor/idle_timer.h"
#include "editor/packed_paragraphs.h"
#include "platform/richedit/richtext.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class QPlainTextEdit;

namespace platform {
class Dialogs;
class RichEdit;
struct KeyDownEvent;
struct MouseDownEvent;
} // namespace platform

namespace orvello {

// One step: a plain record.
struct clsUndoElement {
    QString TextBlock_BeforeChange;
    QString TextBlock_AfterChange;
    // For a rich-text box the changed middle is whole paragraphs, and the
    // two counts below count paragraphs.
    PackedParagraphs Paragraphs_BeforeChange;
    PackedParagraphs Paragraphs_AfterChange;
    std::int32_t MatchingCharsFromLeft = 0;
    // Counted only in what follows the common start: the two never overlap.
    std::int32_t MatchingCharsFromRight = 0;
    std::int32_t SelStart_BeforeChange = 0;
    std::int32_t SelLength_BeforeChange = 0;
    std::int32_t SelStart_AfterChange = 0;
    std::int32_t SelLength_AfterChange = 0;
    std::int32_t TextBoxTop = 0;
    // The view's top as the box marked it when the step was taken; the
    // line it stands for is counted only when the step is restored.
    std::int32_t TextBoxTopMark = 0;
};

// Length of the longest common start (fromEnd false) or end of a and b, by a
// binary search over lengths that compares whole substrings.
std::int32_t MatchingChars(const QString& a, const QString& b, bool fromEnd);

class clsUndo : public QObject {
    Q_OBJECT
public:
    // suppressEditorEvents: while it is 1 the rich-text box's changes and
    // selection changes are not seen (the program is changing the box itself).
    // dialogs shows the error box when the idle timer cannot be made.
    clsUndo(platform::Dialogs& dialogs, const std::int16_t& suppressEditorEvents,
            IdleTimerFactory timerFactory = makeQtIdleTimer, QObject* parent = nullptr);
    ~clsUndo() override;

    bool canUndo() const;
    bool canRedo() const;
    void setIgnoreChange(bool ignore);
    bool IgnoreChange() const { return !trackChanges_; }
    std::int32_t getUndoCount() const;
    std::int32_t getRedoCount() const;

    // Binds the tracker to a box; host holds the idle timer. False when the
    // timer could not be made (an error box was shown); the tracker is reset
    // all the same.
    bool AssignToRichTextBox(QObject* host, platform::RichEdit* box, std::int32_t Delay);
    bool AssignToTextBox(QObject* host, QPlainTextEdit* box, std::int32_t Delay);

    void Reset();
    // Both record what the box holds beyond the last step first, then
    // restore; true when a step was restored.
    bool Redo(std::int32_t RedoSteps);
    bool Undo(std::int32_t UndoSteps);
    void TakeUndoSnapShot();

    // Left by the last step that Undo or Redo restored (0 before the first).
    std::int32_t UndoTextBoxTop() const { return undoTextBoxTop_; }
    std::int32_t UndoSelStart() const { return undoSelStart_; }

    // For tests and inspection.
    const std::vector<std::unique_ptr<clsUndoElement>>& undoStack() const { return undoStack_; }
    IdleTimer* idleTimer() const { return timer(); }
    // Whether a snapshot is still to come: the idle countdown runs, or a big
    // change is being copied between events.
    bool snapshotPending() const;
    // What the tracker holds of the box's text: its record and its steps.
    std::size_t heldBytes() const;

signals:
    void StateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Target;
    class RichTarget;
    class PlainTarget;

    bool bind(QObject* host, std::unique_ptr<Target> target, std::int32_t delay);
    bool createIdleTimer(QObject* host, std::int32_t delay);
    void restartIdleTimer();
    void snapshotIfPending();
    void snapshotBeforeRestore();
    void timerTick();
    // The step of what changed since the last one (TakeUndoSnapShot takes
    // a change being copied and then what was edited meanwhile).
    void takeStep();
    // The next slice of a big change's copy, on a later pass of the event loop.
    void copyLater();
    void copySlice();
    // keyCode and shift as virtual-key code and shift mask; returns true when
    // the key is swallowed.
    bool handleTrackedKey(int keyCode, int shift);
    void trackSelection();
    void setRedraw(bool on);
    void restore(bool undo, std::int32_t steps);
    // The idle timer, or null when there is none (never made, or its window deleted it).
    IdleTimer* timer() const { return timerIsObject_ && timerObject_.isNull() ? nullptr : timer_; }

    void onRichChange();
    void onRichSelChange();
    void onRichKeyDown(platform::KeyDownEvent& event);
    void onRichMouseDown(platform::MouseDownEvent& event);

    platform::Dialogs& dialogs_;
    const std::int16_t& suppress_;
    IdleTimerFactory timerFactory_;

    std::unique_ptr<Target> target_;
    IdleTimer* timer_ = nullptr;
    QPointer<QObject> timerObject_; // the timer when it is a QObject its host may delete
    bool timerIsObject_ = false;
    bool trackChanges_ = false;
    std::vector<std::unique_ptr<clsUndoElement>> undoStack_;
    std::vector<std::unique_ptr<clsUndoElement>> redoStack_;
    std::int32_t prevSelStart_ = 0, prevSelLength_ = 0;
    std::int32_t curSelStart_ = 0, curSelLength_ = 0;
    std::int32_t undoTextBoxTop_ = 0;
    std::int32_t undoSelStart_ = 0;
    unsigned copyChain_ = 0;     // the copy the queued slice belongs to
    bool stepAfterCopy_ = false; // a step came due while a change was copied
};

} // namespace orvello
