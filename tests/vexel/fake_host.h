/*
 * Test doubles for the control's two outward interfaces. FakeHost stands in for the container: it
 * answers ambient and cursor queries from public fields and records notices and events. FakeText
 * stands in for text measuring and drawing. Each event method first appends a line to log and then
 * runs its optional hook with the same references, so a test can both read the order of events and
 * change the values the control goes on with. The rgb helper builds a platform Color from three
 * channels.
 */
#pragma once

#include "vexel/vexel.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vexel_test {

// A host that records what the control tells it and answers what it asks.
class FakeHost : public vexel::VexelHost {
public:
    // Tests compare log against exact lists, so both the text of each entry and its order matter.
    QStringList log;          // events and notices in order
    QStringList changes;      // stored names of property-change notices
    // cursorPosition returns this as it is; resetting it tells the control that the cursor is
    // away.
    std::optional<QPoint> cursor; // control coordinates; nothing: not over
    bool userMode = true;
    bool displayAsDefault = false;
    // Holds the last setOverTimer argument. log also records each on and off, so their order
    // relative to MouseOver and MouseOut can be checked.
    bool overTimerRunning = false;
    QRegion region;
    QChar accessKey;
    int imagesShown = 0;
    QImage background;
    std::function<void()> onClick;
    std::function<void(short&, short&, float&, float&)> onMouseDown;
    std::function<void(short&, short&)> onKeyDown;

    QString ambientDisplayName() const override { return QStringLiteral("Vexel1"); }
    bool ambientUserMode() const override { return userMode; }
    bool ambientDisplayAsDefault() const override { return displayAsDefault; }
    void propertyChanged(const QString& name) override { changes << name; }
    void setWindowRegion(const QRegion& r) override { region = r; }
    void showImageNow() override { ++imagesShown; }
    void setAccessKey(QChar key) override { accessKey = key; }
    void setOverTimer(bool running) override
    {
        overTimerRunning = running;
        log << (running ? "timer on" : "timer off");
    }
    void moveFocus(bool backwards) override { log << (backwards ? "focus back" : "focus next"); }
    void captureMouse() override { log << "capture"; }
    std::optional<QPoint> cursorPosition() const override { return cursor; }
    QImage containerBackground(const QSize& size) const override
    {
        // A null background gives a null image; otherwise the result is the top-left part of the
        // stored image, at the requested size.
        return background.isNull() ? QImage() : background.copy(QRect(QPoint(0, 0), size));
    }

    void Click() override
    {
        log << "Click";
        // The hook runs after logging, so a hook that deletes the control still leaves "Click" as
        // the last log entry.
        if (onClick)
            onClick();
    }
    void MouseDown(short& b, short& s, float& x, float& y) override
    {
        log << QStringLiteral("MouseDown %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y);
        // The arguments are logged before the hook can change them; the control then sees any
        // changed values through the references.
        if (onMouseDown)
            onMouseDown(b, s, x, y);
    }
    void MouseMove(short& b, short& s, float&, float&) override { log << QStringLiteral("MouseMove %1 %2").arg(b).arg(s); }
    void MouseUp(short& b, short& s, float&, float&) override { log << QStringLiteral("MouseUp %1 %2").arg(b).arg(s); }
    void KeyPress(short& k) override { log << QStringLiteral("KeyPress %1").arg(k); }
    void KeyDown(short& k, short& s) override
    {
        log << QStringLiteral("KeyDown %1 %2").arg(k).arg(s);
        if (onKeyDown)
            onKeyDown(k, s);
    }
    void KeyUp(short& k, short& s) override { log << QStringLiteral("KeyUp %1 %2").arg(k).arg(s); }
    void MouseOver() override { log << "MouseOver"; }
    void MouseOut() override { log << "MouseOut"; }
};

inline platform::Color rgb(int r, int g, int b) { return platform::Color::fromRgb(r, g, b); }

} // namespace vexel_test

namespace vexel_test {

// A text service that records what is measured and drawn.
struct FakeText : vexel::TextService {
    struct Draw {
        QRect rect;
        QString caption;
        platform::Color color;
    };
    // Every measure call returns this fixed size, whatever the caption or width.
    QSize size{40, 13};
    std::vector<int> widths;
    std::vector<Draw> draws;

    QSize measure(const platform::Surface&, const QString&, int width) override
    {
        // Records each width the control asks to measure at, in call order.
        widths.push_back(width);
        return size;
    }
    void draw(platform::Surface&, const QRect& rect, const QString& caption, platform::Color color) override
    {
        draws.push_back({rect, caption, color});
    }
};

} // namespace vexel_test
