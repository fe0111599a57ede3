#pragma once

// Drops the keys typed during stretches of time: those served from begin()
// on and typed before end(), however late a busy program serves them, while
// keys typed after end() go on, even those served along with the last of
// the dropped ones. Keys that `passes` names (Esc for a Cancel) go on
// throughout.
//
// On X11 the server's order tells which keys came before end(): a property
// change marks the moment in the stream of events. Elsewhere the order in
// which events are served does.

#include <QKeyEvent>

#include <functional>

namespace platform {

class KeyDrop {
public:
    explicit KeyDrop(std::function<bool(const QKeyEvent&)> passes = {});
    ~KeyDrop(); // ends a stretch under way
    KeyDrop(const KeyDrop&) = delete;
    KeyDrop& operator=(const KeyDrop&) = delete;

    // Keys typed from now on are dropped, until end().
    void begin();
    // Keys typed from now on go on; those typed before are dropped as they come in.
    void end();
    bool dropping() const { return stretch_ != nullptr; }

private:
    class Stretch;
    std::function<bool(const QKeyEvent&)> passes_;
    Stretch* stretch_ = nullptr; // lives on after end() until its mark has come through
};

} // namespace platform
