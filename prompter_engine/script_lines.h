#pragma once

#include "prompter_engine/measurement.h"

#include <QObject>

class QTextDocument;
class QTimer;
class QWidget;

namespace platform {
class RichText;
}

namespace prompter {

// The editor's display lines as measurement reads them. Positions are the
// rich text's, where a paragraph break is one '\n'; tops are in the box's
// zoomed pixels with its one-pixel inset, or as the box would give them at
// another zoom without laying its lines out anew.
//
// Measurement reads the lines from the first on: the box measures the
// paragraphs ahead of the line asked for on its other threads, and each
// paragraph's lines are then read once, in order.
class RichTextScriptLines final : public ScriptLines {
public:
    explicit RichTextScriptLines(const platform::RichText& doc) : doc_(doc) {}
    RichTextScriptLines(const platform::RichText& doc, double zoom) : doc_(doc), zoom_(zoom) {}

    int lineCount() const override;
    int lineIndex(int line) const override;
    bool hasLine(int line) const override;
    int lineLength(int charIndex) const override;
    int charTop(int charIndex) const override;
    int lineFromChar(int charIndex) const override;
    QString text() const override;
    Markers markers() const override;
    CharFont charFont(int charIndex) const override;

private:
    // Measures the paragraphs in order up to the one that holds line.
    void layOutThrough(int line) const;

    const platform::RichText& doc_;
    double zoom_ = 0; // 0: the box's own
    // The first paragraph not laid out in order yet, and the lines before it.
    // An edit meanwhile makes them a guess, which costs time, not truth.
    mutable int next_ = 0;
    mutable int linesBeforeNext_ = 0;
};

// While it holds, a box's text is laid out only as far as something asks:
// the rest of the layout, which the box does at the program's idle moments,
// waits. The processing window lets events through every 250 lines; each of
// those moments would otherwise lay out a long stretch of the script beyond
// what the measurement needs, and the prompter's first frame would wait for it.
// Hold it only where events are processed without waiting for more: the held
// work stays due and would keep a waiting event loop awake.
class IdleLayoutHold final : public QObject {
public:
    explicit IdleLayoutHold(const platform::RichText& box);
    ~IdleLayoutHold() override;
    IdleLayoutHold(const IdleLayoutHold&) = delete;
    IdleLayoutHold& operator=(const IdleLayoutHold&) = delete;

    // Lets go once the widget has painted, or after a moment at the latest.
    void releaseAfterPaint(const QWidget* widget);
    // Lets go now (the first frame is out by other means than a paint).
    void release();
    bool holding() const { return holding_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    QTextDocument* document_;
    const QWidget* paintedBy_ = nullptr;
    QTimer* latest_ = nullptr;
    bool holding_ = true;
};

} // namespace prompter
