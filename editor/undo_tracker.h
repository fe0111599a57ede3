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

// Paragraphs of a rich-text box with their formats, kept compactly: the text
// of many paragraphs in one byte array (Latin-1 where a paragraph allows it,
// else UTF-16), their formats by index into a table, their signatures beside.
// Copies and slices share the packs they read from, so a step and the
// tracker's record of the box hold a script they both keep once. Paragraphs
// come back out as copies only for what a restore puts back.
class PackedParagraphs {
public:
    using Paragraph = platform::RichText::ParagraphCopy;

    PackedParagraphs() = default;
    // count paragraphs of doc from first (as many as there are).
    static PackedParagraphs read(const platform::RichText& doc, int first, int count);

    std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const { return size() == 0; }
    Paragraph operator[](std::size_t i) const;
    std::uint64_t signature(std::size_t i) const;
    // Paragraph i here has the text and formats of paragraph j of other.
    bool same(std::size_t i, const PackedParagraphs& other, std::size_t j) const;
    std::vector<Paragraph> copies() const;
    PackedParagraphs mid(std::size_t first, std::size_t count) const;
    // Puts with in place of count paragraphs from first.
    void replace(std::size_t first, std::size_t count, const PackedParagraphs& with);
    // Bytes held, the packs and formats not already in seen (which gains them).
    std::size_t heldBytes(std::unordered_set<const void*>& seen) const;

private:
    struct Pack;
    class Builder;
    struct Span {
        std::shared_ptr<const Pack> pack;
        std::uint32_t begin = 0, end = 0;
    };
    // The span that holds paragraph i, and i's index in its pack.
    std::pair<std::size_t, std::uint32_t> locate(std::size_t i) const;
    void appendRange(const PackedParagraphs& from, std::size_t first, std::size_t last);
    void append(Span s);

    std::vector<Span> spans_;
    std::vector<std::size_t> ends_; // paragraphs up to the end of each span
};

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
    bool IgnoreChange() const { return !TrackChanges; }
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
    const std::vector<std::unique_ptr<clsUndoElement>>& undoStack() const { return UndoStack; }
    IdleTimer* idleTimer() const { return timer(); }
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
    bool CreateIdleTimer(QObject* host, std::int32_t delay);
    void RestartIdleTimer();
    void SnapshotIfPending();
    void SnapshotBeforeRestore();
    void TimerTick();
    // keyCode and shift as virtual-key code and shift mask; returns true when
    // the key is swallowed.
    bool HandleTrackedKey(int keyCode, int shift);
    void TrackSelection();
    void SetRedraw(bool on);
    void restore(bool undo, std::int32_t steps);
    // The idle timer, or null when there is none (never made, or its window deleted it).
    IdleTimer* timer() const { return timerIsObject_ && timerObject_.isNull() ? nullptr : MyTimer; }

    void onRichChange();
    void onRichSelChange();
    void onRichKeyDown(platform::KeyDownEvent& event);
    void onRichMouseDown(platform::MouseDownEvent& event);

    platform::Dialogs& dialogs_;
    const std::int16_t& suppress_;
    IdleTimerFactory timerFactory_;

    std::unique_ptr<Target> MyControl;
    IdleTimer* MyTimer = nullptr;
    QPointer<QObject> timerObject_; // the timer when it is a QObject its host may delete
    bool timerIsObject_ = false;
    bool TrackChanges = false;
    std::vector<std::unique_ptr<clsUndoElement>> UndoStack;
    std::vector<std::unique_ptr<clsUndoElement>> RedoStack;
    std::int32_t PrevSelStart = 0, PrevSelLength = 0;
    std::int32_t CurSelStart = 0, CurSelLength = 0;
    std::int32_t undoTextBoxTop_ = 0;
    std::int32_t undoSelStart_ = 0;
};

} // namespace orvello
