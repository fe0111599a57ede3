#pragma once

#include "platform/system/screens.h"

#include <QPoint>

#include <memory>
#include <optional>

class QWidget;

namespace platform {

enum class CursorShape {
    Default, // the widget shows its parent's cursor
    Arrow,
    Hidden, // nothing shows over the widget
};

class CursorControl {
public:
    virtual ~CursorControl() = default;

    // The pointer in pixels of the virtual desktop.
    virtual QPoint position() = 0;
    virtual void setPosition(QPoint global) = 0;

    // Keeps the pointer inside rect (desktop pixels, right and bottom
    // exclusive) until release() or the next confine(); a pointer outside is
    // moved in at once. Where the platform cannot hold the pointer, only
    // setPosition() keeps to the rectangle.
    virtual void confine(const ScreenRect& rect) = 0;
    virtual void release() = 0;

    virtual void setShape(QWidget& widget, CursorShape shape) = 0;
};

// QCursor for the position; on X11 the confinement is made of pointer barriers
// on the rectangle's edges, backed by putting the pointer back whenever one
// of the program's windows sees it outside. Wayland forbids confining and moving the pointer,
// and the offscreen platform has no pointer to hold.
class QtCursorControl final : public CursorControl {
public:
    QtCursorControl();
    ~QtCursorControl() override;

    QPoint position() override;
    void setPosition(QPoint global) override;
    void confine(const ScreenRect& rect) override;
    void release() override;
    void setShape(QWidget& widget, CursorShape shape) override;

private:
    class Guard;
    struct Barriers;
    std::unique_ptr<Guard> guard_;
    std::unique_ptr<Barriers> barriers_;
    std::optional<ScreenRect> confined_;
};

// Moves p to the nearest point inside rect (right and bottom exclusive).
QPoint clampToRect(QPoint p, const ScreenRect& rect);

} // namespace platform
