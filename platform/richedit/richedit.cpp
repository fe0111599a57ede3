#include "platform/richedit/richedit.h"

#include "platform/richedit/paragraph_layout.h"


#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

namespace {
QObject* textControlOf(QGraphicsTextItem* item)
{
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetTextControl") == 0)
            return child;
    }
    return nullptr;
}
} // namespace

// The document core of the box, whose selection is the text item's cursor.
class RichEditText final : public RichText {
public:
    RichEditText(RichEdit* owner) : RichText(Layout::DisplayLines, owner), owner_(owner) {}

    void flush()
    {
        if (!insideEdit())
            notify();
    }

protected:
    QTextCursor cursor() const override;
    void setCursor(const QTextCursor& c) override;
    void editStarting() override;
    void editEnded() override;

private:
    // Sets the item's caret without its signals or scrolling.
    void setItemCursorQuietly(const QTextCursor& c);

    RichEdit* owner_;
    // While an edit scope runs, the caret is kept here and the item holds
    // none: the item would otherwise follow its caret through the edit (to
    // the end of a loaded script, say) and lay the text out to find it.
    std::optional<QTextCursor> held_;
    bool moved_ = false; // the scope moved the caret: the view follows it at the end
};

// The text item: Qt's editing with the parts a rich-text box needs changed.
class RichEditItem final : public QGraphicsTextItem {
public:
    explicit RichEditItem(RichEdit* owner) : owner_(owner) {}

    // Covers at least the viewport, so a click below the last line still
    // reaches the text and puts the caret at the end.
    QRectF boundingRect() const override
    {
        QRectF r = QGraphicsTextItem::boundingRect();
        r.setHeight(std::max(r.height(), minHeight_));
        return r;
    }
    QPainterPath shape() const override
    {
        QPainterPath p;
        p.addRect(boundingRect());
        return p;
    }
    bool contains(const QPointF& p) const override { return boundingRect().contains(p); }

    void setMinHeight(double h)
    {
        if (h != minHeight_) {
            prepareGeometryChange();
            minHeight_ = h;
        }
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        QStyleOptionGraphicsItem o(*option);
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus); // no focus rectangle
        QGraphicsTextItem::paint(painter, &o, widget);
        if (owner_->caretOn_ && hasFocus() && !textCursor().hasSelection()) {
            const QRectF r = owner_->caretRect();
            QPen pen(defaultTextColor());
            pen.setCosmetic(true);
            pen.setWidth(1);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(pen);
            painter->drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
            painter->restore();
        }
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (e->button() == Qt::MiddleButton || owner_->handleMousePress(e->button(), e->modifiers(), e->scenePos())) {
            e->accept();
            return;
        }
        if (e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier)) {
            // A press inside the selection would start a drag; there is none here.
            QTextCursor c = textCursor();
            if (c.hasSelection()) {
                const int hit = document()->documentLayout()->hitTest(e->pos(), Qt::FuzzyHit);
                if (hit >= c.selectionStart() && hit <= c.selectionEnd()) {
                    c.clearSelection();
                    setTextCursor(c);
                }
            }
        }
        QGraphicsTextItem::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (e->button() == Qt::MiddleButton || owner_->handleMousePress(e->button(), e->modifiers(), e->scenePos())) {
            e->accept();
            return;
        }
        QGraphicsTextItem::mouseDoubleClickEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (e->button() == Qt::MiddleButton) { // no selection paste
            e->accept();
            return;
        }
        QGraphicsTextItem::mouseReleaseEvent(e);
    }
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* e) override { e->accept(); }
    void dragEnterEvent(QGraphicsSceneDragDropEvent* e) override { e->ignore(); }
    void dropEvent(QGraphicsSceneDragDropEvent* e) override { e->ignore(); }

private:
    RichEdit* owner_;
    double minHeight_ = 0;
};

QTextCursor RichEditText::cursor() const
{
    if (held_)
        return *held_;
    return owner_->item_ ? owner_->item_->textCursor() : RichText::cursor();
}

void RichEditText::setCursor(const QTextCursor& c)
{
    if (!owner_->item_) {
        RichText::setCursor(c);
        return;
    }
    if (held_) {
        held_ = c;
        moved_ = true;
        return;
    }
    const unsigned scrolls = owner_->scrolls_;
    owner_->item_->setTextCursor(c); // with the focus, the item scrolls to it itself
    owner_->restartBlink();
    owner_->showCaret(scrolls);
}

void RichEditText::setItemCursorQuietly(const QTextCursor& c)
{
    QObject* control = textControlOf(owner_->item_);
    const bool blocked = control && control->blockSignals(true);
    owner_->item_->setTextCursor(c);
    if (control)
        control->blockSignals(blocked);
}

void RichEditText::editStarting()
{
    if (!owner_->item_)
        return;
    held_ = owner_->item_->textCursor(); // a cursor of the document: it follows the edits
    moved_ = false;
    setItemCursorQuietly(QTextCursor());
}

void RichEditText::editEnded()
{
    if (!held_)
        return;
    const QTextCursor c = *held_;
    held_.reset();
    if (moved_)
        setCursor(c);
    else
        setItemCursorQuietly(c);
}

RichEdit::RichEdit(Clipboard& clipboard, QWidget* parent)
    : QGraphicsView(parent)
    , clipboard_(clipboard)
    , scene_(new QGraphicsScene(this))
    , text_(new RichEditText(this))
    , item_(nullptr)
{
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    scene_->setStickyFocus(true);
    setScene(scene_);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A new transform (a zoom, a fraction of a pixel dropped) leaves the
    // scroll bars where they are: where the view goes is set explicitly.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);

    auto* item = new RichEditItem(this);
    item->setDocument(text_->document());
    item->setTextInteractionFlags(Qt::TextEditorInteraction);
    item->setAcceptDrops(false);
    item->setCursor(Qt::IBeamCursor);
    item->setDefaultTextColor(text_->defaultColor().toQColor());
    scene_->addItem(item);
    scene_->setFocusItem(item);
    item_ = item;
    // Qt's own undo stays off: the system keeps its own.
    text_->document()->setUndoRedoEnabled(false);

    QTextCursor start(text_->document());
    item_->setTextCursor(start);

    if (QObject* control = textControlOf(item_)) {
        // The caret is drawn one device pixel wide by the item, not zoomed.
        control->setProperty("cursorWidth", 0);
        connect(control, SIGNAL(cursorPositionChanged()), this, SLOT(onControlCursorMoved()));
        connect(control, SIGNAL(selectionChanged()), this, SLOT(onControlCursorMoved()));
    }
    text_->document()->documentLayout()->setProperty("cursorWidth", 0);
    connect(text_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &RichEdit::scheduleSceneRect);
    connect(static_cast<ParagraphLayout*>(text_->document()->documentLayout()), &ParagraphLayout::placesShifted, this,
            &RichEdit::followShift);
    connect(text_, &RichText::zoomChanged, this, &RichEdit::applyZoom);
    connect(text_, &RichText::backColorChanged, this,
            [this] { scene_->setBackgroundBrush(text_->backColor().toQColor()); });
    connect(text_, &RichText::defaultColorChanged, this,
            [this] { item_->setDefaultTextColor(text_->defaultColor().toQColor()); });
    scene_->setBackgroundBrush(text_->backColor().toQColor());

    blink_.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        item_->update(caretRect().adjusted(-2, -2, 2, 2));
    });

    text_->setViewWidth(viewport()->width());
    applyZoom();
    // Scrolled otherwise than by following paragraphs that moved: by whole pixels again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!following_) {
            setSubPixel(0);
            ++scrolls_;
        }
    });
}

RichEdit::~RichEdit()
{
    // The item goes first, while the document it shows still exists.
    delete item_;
    item_ = nullptr;
}

RichText& RichEdit::doc()
{
    return *text_;
}

const RichText& RichEdit::doc() const
{
    return *text_;
}

void RichEdit::applyZoom()
{
    const int first = firstVisibleLine();
    subPixel_ = 0;
    setTransform(QTransform::fromScale(text_->zoom(), text_->zoom()));
    text_->setViewWidth(viewport()->width());
    updateSceneRect();
    scrollToLine(first);
}

void RichEdit::scrollToLine(int line)
{
    // Line 0 shows the margin above it as well. Rounding up keeps the line
    // before out of sight, so it is not counted as the first visible line.
    verticalScrollBar()->setValue(line <= 0 ? 0 : int(std::ceil(text_->lineTop(line) * text_->zoom() - 1e-6)));
}

void RichEdit::scheduleSceneRect()
{
    if (sceneRectPending_)
        return;
    sceneRectPending_ = true;
    QMetaObject::invokeMethod(this, [this] { updateSceneRect(); }, Qt::QueuedConnection);
}

void RichEdit::updateSceneRect()
{
    sceneRectPending_ = false;
    // The finished layout's size, not the partial size a layout step reports.
    const double z = text_->zoom();
    const double w = std::max(1.0, viewport()->width() / z);
    const double h = std::max(text_->documentHeight(), 1.0);
    // The item draws only as far as the size it was told: the text found
    // below that (the end of a long paragraph waited for) must reach it now,
    // before the view scrolls there and paints.
    static_cast<const ParagraphLayout*>(text_->document()->documentLayout())->reportSize();
    item_->setMinHeight(viewport()->height() / z);
    scene_->setSceneRect(0, 0, w, h);
}

void RichEdit::resizeEvent(QResizeEvent* e)
{
    // A new width wraps the text anew: the caret's line stays where it is on
    // screen (with the caret out of sight, the line at the top), and only the
    // text above it is laid out at once.
    const bool rewrap = e->size().width() != e->oldSize().width() && text_->length() > 0 && e->oldSize().width() > 0;
    std::optional<int> anchor;
    double anchorY = 0;
    if (rewrap) {
        const double z = transform().m22();
        const double top = viewTop();
        const double bottom = top + viewport()->height() / z;
        const auto* lines = static_cast<const ParagraphLayout*>(text_->document()->documentLayout());
        // A caret whose paragraph is not placed is not in view either.
        const bool placed = lines->placedTop(item_->textCursor().blockNumber()).has_value();
        const QRectF caret = placed ? caretRect() : QRectF();
        anchor = placed && caret.bottom() > top && caret.top() < bottom ? item_->textCursor().position()
                                                                         : text_->lineStartAtY(top);
        anchorY = (lineTopAt(*anchor) - top) * z;
    }
    QGraphicsView::resizeEvent(e);
    text_->setViewWidth(viewport()->width());
    updateSceneRect();
    if (anchor) {
        const double y = lineTopAt(*anchor) * transform().m22();
        updateSceneRect(); // the paragraphs above are known now
        verticalScrollBar()->setValue(int(std::lround(y - anchorY)));
    }
}

double RichEdit::lineTopAt(int pos) const
{
    // Where the caret's line is found, as caretRect finds it.
    const QTextBlock block = text_->document()->findBlock(pos);
    const auto* layout = static_cast<const ParagraphLayout*>(text_->document()->documentLayout());
    const ParagraphLayout::PlacedLine at = layout->lineAt(block, pos - block.position()); // lays the paragraph out
    if (!at.line.isValid())
        return layout->blockBoundingRect(block).top();
    return at.origin.y() + at.line.y();
}

QPoint RichEdit::posFromChar(int pos) const
{
    const QPointF at = text_->charPlace(pos) * text_->zoom();
    return QPoint(int(std::floor(at.x() + 0.5)) - horizontalScrollBar()->value(),
                  int(std::floor(at.y() - subPixel_ + 0.5)) - verticalScrollBar()->value());
}

int RichEdit::firstVisibleLine() const
{
    // The zoom the view shows, which lags the document's while a zoom is applied.
    return text_->lineAtY(viewTop());
}

int RichEdit::firstVisibleChar() const
{
    return text_->lineStartAtY(viewTop());
}

void RichEdit::lineScroll(int lines)
{
    const int n = text_->lineCount();
    if (n == 0 || lines == 0)
        return;
    updateSceneRect();
    scrollToLine(std::clamp(firstVisibleLine() + lines, 0, n - 1));
}

QRectF RichEdit::caretRect() const
{
    return caretRectAt(item_->textCursor().position());
}

QRectF RichEdit::caretRectAt(int pos) const
{
    const QTextBlock block = text_->document()->findBlock(pos);
    const auto* layout = static_cast<const ParagraphLayout*>(text_->document()->documentLayout());
    const int rel = pos - block.position();
    const ParagraphLayout::PlacedLine at = layout->lineAt(block, rel); // lays the paragraph out
    if (!at.line.isValid()) {
        const QRectF br = layout->blockBoundingRect(block);
        return QRectF(br.left() + 1, br.top(), 0, QFontMetricsF(text_->document()->defaultFont()).height());
    }
    return QRectF(at.origin.x() + at.line.cursorToX(rel - at.textStart), at.origin.y() + at.line.y(), 0, at.line.height());
}

void RichEdit::scrollToCaret()
{
    showCaret(scrolls_);
}

void RichEdit::showCaret(unsigned scrollsBefore)
{
    // The caret's paragraph is placed first when it lies far down a text not laid out that far.
    static_cast<const ParagraphLayout*>(text_->document()->documentLayout())->reach(item_->textCursor().blockNumber());
    updateSceneRect();
    const QRectF r = caretRect();
    // Finding the caret may have laid out more of a long paragraph than the estimate held.
    updateSceneRect();
    // Device pixels of margin would grow with the zoom; the caret's own band is enough.
    ensureVisible(r.adjusted(0, 0, 1.0 / text_->zoom(), 0), 0, 0);
    // Only a scroll to the caret leaves a sliver of the line above in
    // sight: a view that did not move (a caret in view, a page moved
    // exactly) stays where it is.
    if (scrolls_ != scrollsBefore)
        snapTop();
}

void RichEdit::snapTop()
{
    // The view's own scrolling to a rectangle leaves a pixel or two of the
    // line above in sight; that line is not the first visible one. Found
    // from the paragraph at the top, without counting lines: the caret may
    // be far down a script that is not laid out that far yet.
    const double z = text_->zoom();
    const int value = verticalScrollBar()->value();
    const auto* layout = static_cast<const ParagraphLayout*>(text_->document()->documentLayout());
    const std::optional<double> below = layout->lineTopBelow(viewTop());
    if (!below)
        return;
    const double next = *below * z;
    if (next > value && next - value <= 2.0)
        verticalScrollBar()->setValue(int(std::ceil(next - 1e-6)));
}

void RichEdit::followShift(double from, double by)
{
    // Scrolling in the middle of a repaint would paint the old place: after it.
    if (painting_) {
        QMetaObject::invokeMethod(this, [this, from, by] { followShift(from, by); }, Qt::QueuedConnection);
        return;
    }
    // What the view shows of those paragraphs stays where it is on screen,
    // to the pixel: a view moved by a rounded distance would draw some lines
    // a pixel closer to their neighbours than before.
    QScrollBar* bar = verticalScrollBar();
    const double z = transform().m22();
    if (viewTop() + 1e-9 < from)
        return;
    const double exact = bar->value() + subPixel_ + by * z;
    const int value = int(std::floor(exact + 0.5));
    following_ = true;
    setSubPixel(exact - value);
    updateSceneRect(); // the text's height changed with them
    bar->setValue(value);
    following_ = false;
}

double RichEdit::viewTop() const
{
    return (verticalScrollBar()->value() + subPixel_) / transform().m22();
}

void RichEdit::setSubPixel(double pixels)
{
    if (pixels == subPixel_)
        return;
    subPixel_ = pixels;
    const double z = transform().m22();
    setTransform(QTransform(z, 0, 0, z, 0, -subPixel_));
}

void RichEdit::paintEvent(QPaintEvent* e)
{
    painting_ = true;
    QGraphicsView::paintEvent(e);
    painting_ = false;
}

void RichEdit::restartBlink()
{
    caretOn_ = true;
    if (hasFocus())
        blink_.start();
    item_->update();
}

void RichEdit::focusInEvent(QFocusEvent* e)
{
    QGraphicsView::focusInEvent(e);
    if (scene_->focusItem() != item_)
        scene_->setFocusItem(item_);
    restartBlink();
}

void RichEdit::focusOutEvent(QFocusEvent* e)
{
    QGraphicsView::focusOutEvent(e);
    blink_.stop();
    caretOn_ = false;
    item_->update();
}

void RichEdit::onControlCursorMoved()
{
    restartBlink();
    text_->flush();
}

bool RichEdit::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        // Before the view's own tab handling, so Tab reaches the handlers and the text.
        handleKeyPress(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QGraphicsView::event(e);
}

void RichEdit::handleKeyPress(QKeyEvent* e)
{
    KeyDownEvent k;
    k.event = e;
    k.key = e->key();
    k.modifiers = e->modifiers();
    emit keyDown(k);
    e->accept();
    if (k.consumed)
        return;

    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (e->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && mods == Qt::ControlModifier)) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier)) {
        cut();
        return;
    }
    if (e->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
        paste();
        return;
    }
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo))
        return; // the box keeps no undo of its own
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && (mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        pageMove(key == Qt::Key_PageDown ? 1 : -1, mods & Qt::ShiftModifier);
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End)
        && (mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        QTextCursor c = item_->textCursor();
        double x = c.verticalMovementX();
        if (const std::optional<int> to = longLineMove(c.position(), key, x)) {
            c.setPosition(*to, mods & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            c.setVerticalMovementX(key == Qt::Key_Up || key == Qt::Key_Down ? int(std::lround(x)) : -1);
            const unsigned scrolls = scrolls_;
            item_->setTextCursor(c);
            restartBlink();
            showCaret(scrolls);
            return;
        }
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
            text_->replaceSelection(QStringLiteral("\t"));
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        // One kind of break only: a paragraph.
        text_->breakParagraph();
        return;
    }
    const QTextCursor before = item_->textCursor();
    const int revision = text_->document()->revision();
    const unsigned scrolls = scrolls_;
    QGraphicsView::keyPressEvent(e);
    const QTextCursor after = item_->textCursor();
    if (after.position() != before.position() || after.anchor() != before.anchor()
        || text_->document()->revision() != revision)
        showCaret(scrolls); // the scene may have grown by a line the view does not know yet
}

bool RichEdit::handleMousePress(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPointF& scenePos)
{
    MouseDownEvent m;
    m.button = button;
    m.modifiers = mods;
    m.pos = mapFromScene(scenePos);
    emit mouseDown(m);
    return m.consumed;
}

bool RichEdit::showsWhole(const QRectF& r, int value) const
{
    // As the view's own scrolling to a rectangle judges it (touching an
    // edge is too close), with no fraction of a pixel left after a scroll.
    const double z = transform().m22();
    return r.top() * z > value && r.bottom() * z < value + viewport()->height();
}

bool RichEdit::showCaretKeeps(const QRectF& r, int value) const
{
    // The view's own scrolling to a rectangle lets its bottom pass the edge
    // by under half a pixel; a top the edge cuts by under a pixel is
    // scrolled into sight and snapped back.
    const double z = transform().m22();
    return r.top() * z > value - 1 && r.bottom() * z < value + viewport()->height() + 0.5;
}

RichEdit::PageTarget RichEdit::pageTarget(int direction) const
{
    const double z = text_->zoom();
    const double page = viewport()->height() / z;
    const auto* layout = static_cast<const ParagraphLayout*>(text_->document()->documentLayout());
    const QScrollBar* bar = verticalScrollBar();
    const auto pageValue = [&] { return std::clamp(bar->value() + direction * viewport()->height(), bar->minimum(), bar->maximum()); };
    // The page is laid out from its top before the view moves there: what
    // that brings to its exact place, or moves down to make room above it,
    // moves while the view still shows it, so the view goes with it, and
    // the page a view away with the view.
    int value = pageValue();
    layout->prepareView(value / z, (value + viewport()->height()) / z);
    if (pageValue() != value) {
        value = pageValue();
        layout->prepareView(value / z, (value + viewport()->height()) / z);
    }
    const QTextCursor cursor = item_->textCursor();
    const QRectF caret = caretRect();
    const double top = viewTop();
    PageTarget t;
    // The x the caret keeps across vertical moves, as Qt's own Up and Down
    // keep it: a click, a move along the line or typing sets a new one.
    const double left = layout->blockBoundingRect(cursor.block()).left();
    t.x = cursor.verticalMovementX() >= 0 ? cursor.verticalMovementX() : int(std::lround(caret.left() - left));
    const bool aimKept = pageAim_ && pageAim_->revision == text_->document()->revision()
                         && pageAim_->position == cursor.position() && pageAim_->anchor == cursor.anchor()
                         && std::abs(caret.top() - top - pageAim_->caretTop) < 1e-3;
    const double aim = aimKept ? pageAim_->y : caret.center().y() - top;
    t.homeValue = aimKept ? pageAim_->homeValue : bar->value();
    t.homePosition = aimKept ? pageAim_->homePosition : cursor.position();
    const QPointF target(left + t.x, top + aim + direction * page);
    const int pos = layout->hitTest(target, Qt::FuzzyHit);
    if (pos < 0 || target.y() < 0) {
        t.pos = direction > 0 ? text_->length() : 0;
        return t;
    }
    if (target.y() > text_->documentHeight()) {
        t.pos = text_->length();
        return t;
    }
    t.pos = pos;
    t.aim = aim;
    const QRectF line = caretRectAt(pos);
    // Back at the view the pages began from, the caret's own place there,
    // on a line the view showed it on though an edge may cut a fraction of a pixel of it.
    if (value == t.homeValue && line.top() == caretRectAt(t.homePosition).top() && showCaretKeeps(line, value)) {
        t.pos = t.homePosition;
        return t;
    }
    // A line the page's edge cuts would scroll the view on to show the
    // caret: the line next to it inside the page takes the caret instead.
    if (showsWhole(line, value))
        return t;
    const bool cutAbove = line.top() * transform().m22() <= value;
    double x = t.x;
    if (const std::optional<int> to = longLineMove(pos, cutAbove ? Qt::Key_Down : Qt::Key_Up, x)) {
        if (showsWhole(caretRectAt(*to), value))
            t.pos = *to;
        return t;
    }
    QTextCursor next(text_->document());
    next.setPosition(pos);
    next.setVerticalMovementX(t.x);
    if (next.movePosition(cutAbove ? QTextCursor::Down : QTextCursor::Up)
        && showsWhole(caretRectAt(next.position()), value))
        t.pos = next.position();
    return t;
}

std::optional<int> RichEdit::longLineMove(int pos, int key, double& x) const
{
    const auto* layout = static_cast<const ParagraphLayout*>(text_->document()->documentLayout());
    const QTextBlock block = text_->document()->findBlock(pos);
    if (!block.isValid())
        return std::nullopt;
    const bool isLong = ParagraphLayout::isLong(block);
    const int rel = pos - block.position();
    const int index = layout->lineIndexAt(block, rel);
    const ParagraphLayout::PlacedLine here = layout->lineAtIndex(block, index);
    if (!here.line.isValid())
        return std::nullopt;
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        if (!isLong)
            return std::nullopt;
        int at = here.textStart + here.line.textStart();
        if (key == Qt::Key_End) {
            at += here.line.textLength();
            // Before the blank that ends a wrapped line, as Qt's End does.
            if (at < block.length() - 1 && at > 0 && text_->document()->characterAt(block.position() + at - 1).isSpace())
                --at;
        }
        return block.position() + at;
    }
    if (x < 0)
        x = here.line.cursorToX(rel - here.textStart);
    const bool up = key == Qt::Key_Up;
    QTextBlock target = block;
    ParagraphLayout::PlacedLine to = layout->lineAtIndex(block, up ? index - 1 : index + 1);
    if (!to.line.isValid()) {
        target = up ? block.previous() : block.next();
        if (!target.isValid() || (!isLong && !ParagraphLayout::isLong(target)))
            return std::nullopt;
        to = layout->lineAtIndex(target, up ? layout->lineIndexAt(target, target.length() - 1) : 0);
        if (!to.line.isValid())
            return std::nullopt;
    } else if (!isLong) {
        return std::nullopt;
    }
    return target.position() + to.textStart + to.line.xToCursor(x);
}

void RichEdit::pageMove(int direction, bool extend)
{
    updateSceneRect();
    const PageTarget t = pageTarget(direction);
    QScrollBar* bar = verticalScrollBar();
    const int from = bar->value();
    bar->setValue(from + direction * viewport()->height());
    const unsigned scrolls = scrolls_;
    QTextCursor c = item_->textCursor();
    c.setPosition(t.pos, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    c.setVerticalMovementX(t.x);
    item_->setTextCursor(c);
    restartBlink();
    showCaret(scrolls);
    pageAim_.reset();
    if (t.aim) {
        // The aim moved a page; where the view moved otherwise (an end of
        // the text, a line taller than the page), it stands elsewhere in it.
        const double z = transform().m22();
        const int moved = bar->value() - from - direction * viewport()->height();
        const double aim = std::clamp(*t.aim - moved / z, 0.0, viewport()->height() / z);
        pageAim_ = PageAim{text_->document()->revision(), c.position(), c.anchor(), caretRect().top() - viewTop(), aim,
                           t.homeValue, t.homePosition};
    }
    text_->flush();
}

void RichEdit::copy()
{
    text_->copy(clipboard_);
}

void RichEdit::cut()
{
    text_->cut(clipboard_);
}

void RichEdit::paste()
{
    text_->paste(clipboard_);
}

void RichEdit::setRedraw(bool on)
{
    viewport()->setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

} // namespace platform
