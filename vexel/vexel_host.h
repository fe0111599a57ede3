#pragma once

#include "vexel/vexel_types.h"

#include <QPoint>
#include <QRegion>

#include <optional>

namespace vexel {

// What a Vexel control needs of the window that hosts it: ambient properties,
// window services, and the receivers of its events. Every member has a
// harmless default so a host implements only what it uses.
//
// Events pass their arguments by reference: the control acts on the values as
// the handler leaves them. A handler may destroy the control (for instance by
// closing the host window); the control touches nothing of itself afterwards.
class VEXEL_EXPORT VexelHost {
public:
    virtual ~VexelHost();

    // Ambient properties.
    virtual QString ambientDisplayName() const { return {}; }
    virtual platform::FontSpec ambientFont() const;
    virtual bool ambientUserMode() const { return true; } // false in a designer
    virtual bool ambientDisplayAsDefault() const { return false; }
    // The colours a fresh device context of the container holds ("Use Container").
    virtual platform::Color containerBackColor() const { return platform::colors::white; }
    virtual platform::Color containerTextColor() const { return platform::colors::black; }

    // The stored design changed; the name is the property's stored name.
    virtual void propertyChanged(const QString& storedName) { (void)storedName; }

    // Window services.
    virtual void setWindowEnabled(bool enabled) { (void)enabled; }
    virtual void setWindowRegion(const QRegion& region) { (void)region; }
    // The control's image changed (after a paint): the window should show it.
    virtual void imageChanged() {}
    // Show the control's image on the screen now, not at the next update.
    virtual void showImageNow() {}
    virtual void setPointer(int code, const PicturePtr& icon) { (void)code, (void)icon; }
    virtual void moveFocus(bool backwards) { (void)backwards; }
    virtual void captureMouse() {}
    virtual void setAccessKey(QChar key) { (void)key; } // a null QChar clears it
    virtual void setOverTimer(bool running) { (void)running; }
    // The cursor in control coordinates, or nothing when another window lies
    // on top at the cursor's position. The control itself applies its region,
    // its enabled state and its visibility.
    virtual std::optional<QPoint> cursorPosition() const { return std::nullopt; }
    // The container's pixels under the control, drawn without its child
    // controls (the "Transparent" look); a null image when there are none.
    virtual QImage containerBackground(const QSize& size) const { (void)size; return {}; }

    // Events.
    virtual void Click() {}
    virtual void MouseDown(short& Button, short& Shift, float& X, float& Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    virtual void MouseMove(short& Button, short& Shift, float& X, float& Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    virtual void MouseUp(short& Button, short& Shift, float& X, float& Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    virtual void KeyPress(short& KeyAscii) { (void)KeyAscii; }
    virtual void KeyDown(short& KeyCode, short& Shift) { (void)KeyCode, (void)Shift; }
    virtual void KeyUp(short& KeyCode, short& Shift) { (void)KeyCode, (void)Shift; }
    virtual void MouseOver() {}
    virtual void MouseOut() {}
};

// Measures and draws captions. Ampersands are prefixes: a single "&" is not
// shown and underlines the next character, "&&" shows one "&".
class VEXEL_EXPORT TextService {
public:
    virtual ~TextService();
    // The caption broken into lines at word boundaries within `width`: the
    // width of the widest line (which may exceed `width`) and the total height.
    virtual QSize measure(const platform::Surface& surface, const QString& caption, int width) = 0;
    // Draws the caption with word breaking, each line centred in `rect`,
    // starting at its top, in `color`, with a transparent background.
    virtual void draw(platform::Surface& surface, const QRect& rect, const QString& caption, platform::Color color) = 0;
};

// The text service that draws with the surface's font.
VEXEL_EXPORT std::shared_ptr<TextService> defaultTextService();

} // namespace vexel
