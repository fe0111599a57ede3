#pragma once

// A request from outside the windows to end the program (SIGTERM, SIGHUP,
// SIGINT) is taken as the window manager's close of the main window: with
// nothing unsaved the program ends, else the save question asks. A run under
// way ends first, a running conversion stops at once (its processes and
// temporary folder go with it), one that would start while the request waits
// is stopped before it starts, and an open dialog, a load or a save is
// answered or ends first. The editor hands it the window manager's closes
// it cannot serve at once (during a load, a save, a print or a run), which
// then wait the same way, a conversion included: the operator, unlike a
// session that ends, can wait for it. Keys typed before the request reach the
// editor first, so that the question sees them.

#include "platform/system/document_converter.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace orvello {

class OutsideCloseRequest : public QObject {
public:
    // What the request needs of the program; every hook may stay empty.
    struct Program {
        std::function<bool()> runActive;     // a prompting run is under way
        std::function<void()> leaveRun;      // asks the run to end, as Esc does
        std::function<void()> stopHelpers;   // a running conversion stops
        std::function<bool()> closing;       // the main window's close is asking already
        std::function<bool()> busy;          // a dialog is open, a load or a save runs, or the program is not up yet
        std::function<void()> closeMainWindow; // as the window manager's close
        // Keys typed before the request are still on their way to the editor.
        std::function<bool()> keysOnTheirWay;
    };

    // How often a request waiting for a run, a dialog or a load to end looks again.
    static constexpr int kRetryMs = 100;
    // How many looks a request waits for keys on their way: they wait for a
    // window to take the keyboard, which the desktop may never give it.
    static constexpr int kMostKeyLooks = 50;

    explicit OutsideCloseRequest(Program program, QObject* parent = nullptr);

    // A request arrived: it is carried out from the event loop.
    void request();
    // The same, but a running conversion goes on to its end.
    void requestWhenFree();
    // Carries a waiting request out when nothing stands in its way any more.
    void deliver();
    bool waiting() const { return waiting_; }
    // A request that stops conversions waits: one that would start now must not.
    bool stopsHelpers() const { return waiting_ && stopsHelpers_; }

private:
    void wait(bool stopHelpers);

    Program program_;
    QTimer retry_;
    bool waiting_ = false;
    bool stopsHelpers_ = false;
    int keyLooks_ = 0;
};

// The converter as the program's loads use it: while a request that stops
// conversions waits (a dialog open, say, when the signal came), a conversion
// started from there ends at once as a cancelled one, before any process.
class StoppableConverter final : public platform::DocumentConverter {
public:
    StoppableConverter(platform::DocumentConverter& converter, std::function<bool()> stopped)
        : converter_(converter)
        , stopped_(std::move(stopped))
    {
    }

    std::optional<QByteArray> toRtf(const QString& path) override;
    void cancel() override { converter_.cancel(); }

private:
    platform::DocumentConverter& converter_;
    std::function<bool()> stopped_;
};

} // namespace orvello
