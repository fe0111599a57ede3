#include "platform/system/cursor_control.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
// X.h names a constant CursorShape.
#undef CursorShape

#include <algorithm>
#include <array>

namespace platform {

namespace {

Display* x11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Pointer barriers need XFixes 5.
bool hasBarriers(Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XFixesQueryExtension(display, &eventBase, &errorBase) && XFixesQueryVersion(display, &major, &minor)
        && major >= 5;
}

} // namespace

// Barriers hold ordinary pointer motion, but a single large jump can pass
// them on some X servers. Whenever the pointer is seen outside the rectangle
// (a move over one of our windows, or leaving one), it is put back.
class QtCursorControl::Guard final : public QObject {
public:
    explicit Guard(const ScreenRect& rect)
        : rect_(rect)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const QPoint p = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (!rect_.contains(p.x(), p.y()))
                QCursor::setPos(clampToRect(p, rect_));
        } else if (event->type() == QEvent::Leave && watched->isWindowType()) {
            const QPoint p = QCursor::pos();
            if (!rect_.contains(p.x(), p.y()))
                QCursor::setPos(clampToRect(p, rect_));
        }
        return false;
    }

private:
    ScreenRect rect_;
};

struct QtCursorControl::Barriers {
    Display* display = nullptr;
    std::array<PointerBarrier, 4> ids{};
    int count = 0;

    ~Barriers() { clear(); }

    void clear()
    {
        for (int i = 0; i < count; ++i)
            XFixesDestroyPointerBarrier(display, ids[i]);
        if (count > 0)
            XFlush(display);
        count = 0;
    }

    void build(const ScreenRect& r)
    {
        clear();
        const Window root = DefaultRootWindow(display);
        // Each barrier lets the pointer pass only inwards. A vertical barrier at
        // x stops a pointer moving right at x - 1, so the right edge, which is
        // exclusive, sits on r.right; the same holds for the bottom edge. The
        // barriers reach one pixel past the corners: a pointer sliding along
        // one edge into a corner would slip past a barrier that merely ends
        // there.
        const int top = r.top - 1;
        const int bottom = r.bottom + 1;
        const int left = r.left - 1;
        const int right = r.right + 1;
        ids[count++] = XFixesCreatePointerBarrier(display, root, r.left, top, r.left, bottom, BarrierPositiveX, 0,
                                                  nullptr);
        ids[count++] = XFixesCreatePointerBarrier(display, root, r.right, top, r.right, bottom, BarrierNegativeX, 0,
                                                  nullptr);
        ids[count++] = XFixesCreatePointerBarrier(display, root, left, r.top, right, r.top, BarrierPositiveY, 0,
                                                  nullptr);
        ids[count++] = XFixesCreatePointerBarrier(display, root, left, r.bottom, right, r.bottom, BarrierNegativeY, 0,
                                                  nullptr);
        XFlush(display);
    }
};

QPoint clampToRect(QPoint p, const ScreenRect& rect)
{
    if (rect.isEmpty())
        return p;
    return {std::clamp(p.x(), rect.left, rect.right - 1), std::clamp(p.y(), rect.top, rect.bottom - 1)};
}

QtCursorControl::QtCursorControl() = default;

QtCursorControl::~QtCursorControl() = default;

QPoint QtCursorControl::position()
{
    return QCursor::pos();
}

void QtCursorControl::setPosition(QPoint global)
{
    QCursor::setPos(confined_ ? clampToRect(global, *confined_) : global);
}

void QtCursorControl::confine(const ScreenRect& rect)
{
    release();
    if (rect.isEmpty())
        return;
    confined_ = rect;
    const QPoint now = QCursor::pos();
    const QPoint inside = clampToRect(now, rect);
    if (inside != now)
        QCursor::setPos(inside);

    if (qApp) {
        guard_ = std::make_unique<Guard>(rect);
        qApp->installEventFilter(guard_.get());
    }

    Display* display = x11Display();
    if (display && hasBarriers(display)) {
        barriers_ = std::make_unique<Barriers>();
        barriers_->display = display;
        barriers_->build(rect);
    }
}

void QtCursorControl::release()
{
    guard_.reset();
    barriers_.reset();
    confined_.reset();
}

void QtCursorControl::setShape(QWidget& widget, CursorShape shape)
{
    switch (shape) {
    case CursorShape::Default:
        widget.unsetCursor();
        break;
    case CursorShape::Arrow:
        widget.setCursor(Qt::ArrowCursor);
        break;
    case CursorShape::Hidden:
        widget.setCursor(Qt::BlankCursor);
        break;
    }
}

} // namespace platform
