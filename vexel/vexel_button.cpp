#include "vexel/vexel_button.h"
#include "vexel/vexel_p.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QGuiApplication>
#include <QTimer>

namespace vexel {

namespace {

short buttonCode(Qt::MouseButtons b)
{
    short code = 0;
    if (b & Qt::LeftButton)
        code |= 1;
    if (b & Qt::RightButton)
        code |= 2;
    if (b & Qt::MiddleButton)
        code |= 4;
    return code;
}

short shiftCode(Qt::KeyboardModifiers m)
{
    short code = 0;
    if (m & Qt::ShiftModifier)
        code |= 1;
    if (m & Qt::ControlModifier)
        code |= 2;
    if (m & Qt::AltModifier)
        code |= 4;
    return code;
}

// Virtual-key codes of the keys a button cares about and of the common ones.
short virtualKey(const QKeyEvent* e)
{
    const int k = e->key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return short(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return short(112 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

Qt::CursorShape cursorShape(int code)
{
    switch (code) {
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5:
    case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// Sees the program's pointer events while a hover lasts. Moves over the button
// itself are judged by its own handler.
class VEXEL_HIDDEN VexelButton::HoverWatch final : public QObject {
public:
    explicit HoverWatch(VexelButton* b) : QObject(b), b_(b) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if ((t == QEvent::MouseMove && watched != b_) || t == QEvent::Enter || t == QEvent::Leave)
            b_->checkHoverSoon();
        return false;
    }

private:
    VexelButton* b_;
};

class VEXEL_HIDDEN VexelButton::Host final : public VexelHost {
public:
    explicit Host(VexelButton* b) : b(b) {}
    VexelButton* b;

    QString ambientDisplayName() const override { return b->objectName(); }
    platform::FontSpec ambientFont() const override
    {
        return fontSpecOf(b->parentWidget() ? b->parentWidget()->font() : QApplication::font());
    }
    bool ambientDisplayAsDefault() const override { return b->displayAsDefault_; }
    void propertyChanged(const QString& storedName) override { emit b->PropertyChanged(storedName); }
    void setWindowEnabled(bool enabled) override { b->QWidget::setEnabled(enabled); }
    void setWindowRegion(const QRegion& region) override
    {
        if (region.isEmpty())
            b->clearMask();
        else
            b->setMask(region);
    }
    void imageChanged() override { b->update(); }
    void showImageNow() override { b->repaint(); }
    void setPointer(int code, const PicturePtr& icon) override
    {
        if (code == 0)
            b->unsetCursor();
        else if (code == 99 && icon && !icon->image.isNull())
            b->setCursor(QCursor(QPixmap::fromImage(icon->image), 0, 0));
        else
            b->setCursor(cursorShape(code));
    }
    void moveFocus(bool backwards) override { b->focusNextPrevChild(!backwards); }
    void setAccessKey(QChar key) override
    {
        if (b->shortcutId_ != 0)
            b->releaseShortcut(b->shortcutId_);
        b->shortcutId_ = 0;
        if (!key.isNull())
            b->shortcutId_ = b->grabShortcut(QKeySequence(QStringLiteral("Alt+") + key.toUpper()));
    }
    // The hover ends when a check finds the cursor gone. Asking the window
    // system where the cursor is every few milliseconds costs a round trip per
    // tick; the program's own pointer events tell instead when the cursor may
    // have gone (a move elsewhere, a leave, a move out of the shape, a hide, a
    // disable, a move of the button), and one check follows within the timer's
    // interval. A resting cursor costs nothing.
    void setOverTimer(bool running) override
    {
        if (b->hoverWatched_ == running)
            return;
        b->hoverWatched_ = running;
        if (running) {
            qApp->installEventFilter(b->hoverWatch_);
        } else {
            qApp->removeEventFilter(b->hoverWatch_);
            b->overTimer_->stop();
        }
    }
    std::optional<QPoint> cursorPosition() const override
    {
        if (!b->isVisible())
            return std::nullopt;
        // During a mouse event its own position is the cursor's.
        const QPoint global = b->eventCursor_ ? *b->eventCursor_ : QCursor::pos();
        // Another window, or a control lying over this one, hides it.
        QWidget* at = QApplication::widgetAt(global);
        const QPoint local = b->mapFromGlobal(global);
        if (at != nullptr && at != b)
            return std::nullopt;
        if (at == nullptr && !b->rect().contains(local))
            return std::nullopt;
        return local;
    }
    QImage containerBackground(const QSize& size) const override
    {
        QWidget* parent = b->parentWidget();
        if (!parent || size.isEmpty())
            return {};
        QImage image(size, QImage::Format_RGB32);
        image.fill(parent->palette().color(parent->backgroundRole()));
        // The container alone, without any child control.
        parent->render(&image, QPoint(), QRegion(QRect(b->pos(), size)), QWidget::DrawWindowBackground);
        return image;
    }

    void Click() override { emit b->Click(); }
    void MouseDown(short& Button, short& Shift, float& X, float& Y) override { emit b->MouseDown(Button, Shift, X, Y); }
    void MouseMove(short& Button, short& Shift, float& X, float& Y) override { emit b->MouseMove(Button, Shift, X, Y); }
    void MouseUp(short& Button, short& Shift, float& X, float& Y) override { emit b->MouseUp(Button, Shift, X, Y); }
    void KeyPress(short& KeyAscii) override { emit b->KeyPress(KeyAscii); }
    void KeyDown(short& KeyCode, short& Shift) override { emit b->KeyDown(KeyCode, Shift); }
    void KeyUp(short& KeyCode, short& Shift) override { emit b->KeyUp(KeyCode, Shift); }
    void MouseOver() override { emit b->MouseOver(); }
    void MouseOut() override { emit b->MouseOut(); }
};

VexelButton::VexelButton(QWidget* parent)
    : QWidget(parent), host_(std::make_unique<Host>(this)), control_(std::make_unique<Vexel>(host_.get()))
{
    hoverWatch_ = new HoverWatch(this);
    overTimer_ = new QTimer(this);
    overTimer_->setInterval(3);
    overTimer_->setSingleShot(true);
    overTimer_->setTimerType(Qt::PreciseTimer);
    connect(overTimer_, &QTimer::timeout, this, [this] { control_->OverTimerTick(); });
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    control_->setDpi(logicalDpiY());
    control_->InitProperties();
}

VexelButton::~VexelButton()
{
    qApp->removeEventFilter(hoverWatch_);
    control_->OnTerminate();
    control_.reset();
}

void VexelButton::setDisplayAsDefault(bool on)
{
    displayAsDefault_ = on;
    control_->OnAmbientChanged();
}

int VexelButton::overTimerInterval() const { return overTimer_->interval(); }

void VexelButton::checkHoverSoon()
{
    if (hoverWatched_ && !overTimer_->isActive())
        overTimer_->start();
}

bool VexelButton::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        auto* se = static_cast<QShortcutEvent*>(e);
        if (se->shortcutId() == shortcutId_ && shortcutId_ != 0) {
            control_->OnAccessKeyPress();
            return true;
        }
    }
    if (e->type() == QEvent::Move)
        checkHoverSoon();
    return QWidget::event(e);
}

void VexelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    control_->surface().presentTo(p, QPoint(0, 0), rect());
}

void VexelButton::resizeEvent(QResizeEvent*)
{
    control_->OnResize(width(), height());
    update();
    checkHoverSoon();
}

void VexelButton::showEvent(QShowEvent* e)
{
    if (!e->spontaneous())
        control_->OnShow();
    update();
}

void VexelButton::hideEvent(QHideEvent* e)
{
    if (!e->spontaneous())
        control_->OnHide();
    checkHoverSoon();
}

void VexelButton::focusInEvent(QFocusEvent*)
{
    control_->OnGotFocus();
    update();
}

void VexelButton::focusOutEvent(QFocusEvent*)
{
    control_->OnLostFocus();
    update();
}

// The handlers below may run the host's code, which may delete this button:
// after each call into the control, nothing of this object is touched unless
// it still exists.

// The window system delivers the second press of a double click both as a
// press and as a double click; the control wants the double click in place of
// the press. The press is recognised as Qt recognises double clicks.
bool VexelButton::isSecondPress(const QMouseEvent* e)
{
    const QPoint global = e->globalPosition().toPoint();
    const bool second = lastPress_.button == e->button() && !lastPress_.wasSecond
                        && e->timestamp() - lastPress_.time < ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval())
                        && (global - lastPress_.global).manhattanLength()
                               <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
    lastPress_ = {e->button(), e->timestamp(), global, second};
    return second;
}

void VexelButton::mousePressEvent(QMouseEvent* e)
{
    doubleClicked_ = isSecondPress(e);
    if (doubleClicked_) {
        control_->OnDblClick();
        return;
    }
    const QPointF p = e->position();
    control_->OnMouseDown(buttonCode(e->button()), shiftCode(e->modifiers()), float(p.x()), float(p.y()));
}

void VexelButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    (void)e;
    if (doubleClicked_)
        return; // handled with its press
    doubleClicked_ = true;
    control_->OnDblClick();
}

void VexelButton::mouseReleaseEvent(QMouseEvent* e)
{
    QPointer<VexelButton> self(this);
    const QPointF p = e->position();
    const QPoint at = p.toPoint();
    control_->OnMouseUp(buttonCode(e->button()), shiftCode(e->modifiers()), float(p.x()), float(p.y()));
    if (!self)
        return;
    const bool second = doubleClicked_;
    doubleClicked_ = false;
    // A click is a press and a release over the control; the second release of
    // a double click is none.
    if (!second && rect().contains(at) && control_->WindowRegion().contains(at))
        control_->OnClick();
}

void VexelButton::mouseMoveEvent(QMouseEvent* e)
{
    QPointer<VexelButton> self(this);
    const QPointF p = e->position();
    eventCursor_ = e->globalPosition().toPoint();
    control_->OnMouseMove(buttonCode(e->buttons()), shiftCode(e->modifiers()), float(p.x()), float(p.y()));
    if (!self)
        return;
    eventCursor_.reset();
    // Out of the shape without leaving the rectangle: no leave event comes.
    const QPoint at = p.toPoint();
    if (!rect().contains(at) || !control_->WindowRegion().contains(at))
        checkHoverSoon();
}

void VexelButton::keyPressEvent(QKeyEvent* e)
{
    const short vk = virtualKey(e);
    // Held Space repeats: only its first press counts.
    if (e->isAutoRepeat() && vk == 32)
        return;
    QPointer<VexelButton> self(this);
    const QString text = e->text();
    control_->OnKeyDown(vk, shiftCode(e->modifiers()));
    if (!self)
        return;
    if (text.size() == 1 && text[0].unicode() < 256)
        control_->OnKeyPress(short(text[0].unicode()));
}

void VexelButton::keyReleaseEvent(QKeyEvent* e)
{
    if (e->isAutoRepeat())
        return;
    control_->OnKeyUp(virtualKey(e), shiftCode(e->modifiers()));
}

void VexelButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange)
        control_->OnAmbientChanged();
    if (e->type() == QEvent::EnabledChange)
        checkHoverSoon();
    QWidget::changeEvent(e);
}

} // namespace vexel
