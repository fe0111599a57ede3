#pragma once

#include "platform/richedit/richtext.h"

#include <QGraphicsView>
#include <QTimer>

#include <optional>

class QKeyEvent;
class QGraphicsScene;

namespace platform {

class RichEditItem;
class RichEditText;

// A key press as the box's key handlers see it, before the box acts on it.
// A handler that sets consumed keeps the box (and later handlers that check
// the flag) from acting on the key.
struct KeyDownEvent {
    const QKeyEvent* event = nullptr;
    int key = 0;                                  // Qt::Key
    Qt::KeyboardModifiers modifiers;
    bool consumed = false;
};

// A mouse press in the box, before the box moves its caret.
struct MouseDownEvent {
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    QPoint pos; // client pixels
    bool consumed = false;
};

// The on-screen rich-text box: a RichText shown with a true zoom.
//
// A QGraphicsView scaled by the zoom shows one editable text item laid out in
// unzoomed units at the viewport's width / zoom, so fonts, line heights,
// margins, indents and tabs all scale, stored sizes stay as they are and the
// layout never grows past Qt's limits with the zoom.
//
// Content, selection, formats, find and display lines are on doc(); line
// positions there are measured from the document's top. The widget adds what
// depends on the view: client positions, first visible line, scrolling, the
// clipboard, redraw control and the key and mouse hooks. Qt's own undo,
// context menu, drag and drop and middle-click paste are off.
class RichEdit : public QGraphicsView {
    Q_OBJECT
public:
    // The clipboard serves cut, copy and paste; it outlives the box.
    explicit RichEdit(Clipboard& clipboard, QWidget* parent = nullptr);
    ~RichEdit() override;

    RichText& doc();
    const RichText& doc() const;

    bool setZoom(int numerator, int denominator) { return doc().setZoom(numerator, denominator); }
    double zoom() const { return doc().zoom(); }

    // The character's top-left in client pixels (valid far off screen too).
    QPoint posFromChar(int pos) const;
    int firstVisibleLine() const;
    // The first character of the first visible line, found without counting
    // the lines above it: doc().lineFromChar of it is firstVisibleLine.
    int firstVisibleChar() const;
    // Scrolls by whole lines (negative: up), as far as the text allows.
    void lineScroll(int lines);
    // Scrolls only as far as needed to show the caret.
    void scrollToCaret();

    // The clipboard commands of doc(), also reached by the usual keys.
    void cut();
    void copy();
    void paste();

    // Off: the box stops repainting until it is switched on again.
    void setRedraw(bool on);

signals:
    void keyDown(platform::KeyDownEvent& event);
    void mouseDown(platform::MouseDownEvent& event);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private slots:
    void onControlCursorMoved();

private:
    friend class RichEditItem;
    friend class RichEditText;

    void handleKeyPress(QKeyEvent* e);
    bool handleMousePress(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPointF& scenePos);
    void pageMove(int direction, bool extend);
    // Where Up, Down, Home or End (`key`) takes the caret from `pos` when a
    // long paragraph takes part, the caret's or the one it moves into (Qt's
    // own moves know no lines of a long paragraph); none when Qt's moves do
    // it. x: the place the caret keeps across vertical moves (-1: its own
    // place); set for the move.
    std::optional<int> longLineMove(int pos, int key, double& x) const;
    // Where Page Up (-1) or Page Down (1) puts the caret: a page from it,
    // on a line the page shows whole where there is one, at the caret's
    // remembered x.
    struct PageTarget {
        int pos = 0;
        int x = 0; // the remembered x, from the paragraphs' left
        // How far below the view's top the page aimed; none past either end.
        std::optional<double> aim;
        int homeValue = 0;
        int homePosition = 0;
    };
    PageTarget pageTarget(int direction) const;
    // Whether the view scrolled to `value` shows the rectangle (document units) whole.
    bool showsWhole(const QRectF& r, int value) const;
    // Whether showing a caret in the rectangle leaves the view scrolled to `value` there.
    bool showCaretKeeps(const QRectF& r, int value) const;
    void updateSceneRect();
    void scheduleSceneRect();
    void applyZoom();
    void scrollToLine(int line);
    // Shows the caret; the line above is snapped out of sight only when the
    // view scrolled since `scrollsBefore` (a count of scrolls_).
    void showCaret(unsigned scrollsBefore);
    void snapTop();
    // Paragraphs from height `from` down moved by `by` to their exact places.
    void followShift(double from, double by);
    QRectF caretRect() const;
    QRectF caretRectAt(int pos) const;
    // The top of the line that holds character `pos`, in document units.
    double lineTopAt(int pos) const;
    // The document's height at the view's top edge.
    double viewTop() const;
    // The view scrolled by a fraction of a pixel beyond its scroll bar's value.
    void setSubPixel(double pixels);
    void restartBlink();

    Clipboard& clipboard_;
    QGraphicsScene* scene_;
    RichEditText* text_;
    RichEditItem* item_;
    QTimer blink_;
    bool caretOn_ = true;
    bool sceneRectPending_ = false;
    bool painting_ = false;
    // Following paragraphs that moved to their exact places, the view keeps
    // what it shows to the pixel: the part of their move a whole pixel
    // cannot take stays here (device pixels, under half of one) until the
    // view is scrolled otherwise.
    double subPixel_ = 0;
    bool following_ = false;
    unsigned scrolls_ = 0; // scrolls other than following paragraphs that moved
    // Where the last page move aimed in the view, while the caret stays
    // where it put it: the next page aims there again, not at the caret's
    // line, so lines whose heights do not divide the page cannot creep the
    // caret a line across N pages and back.
    // Where the pages began is kept too: pages back to the view they began
    // from bring the caret back to its line there, even where an edge cut
    // that line by a fraction of a pixel.
    struct PageAim {
        int revision = 0; // of the document
        int position = 0;
        int anchor = 0;
        double caretTop = 0; // below the view's top, document units
        double y = 0;        // the same for the aim
        int homeValue = 0;   // the view's scroll value where the pages began
        int homePosition = 0;
    };
    std::optional<PageAim> pageAim_;
};

} // namespace platform
