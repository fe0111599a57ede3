#pragma once

// The X server that surface views draw on themselves (internal to the views).

#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::x11 {

// What one view's window gets in one presentation: a move of rows (an empty
// band: none), then pixels and plain fills.
struct WindowFrame {
    std::uint32_t window = 0;
    QRect band;
    int dy = 0;
    struct Pixels {
        QRect rect;
        std::vector<std::uint32_t> data; // rect's rows one after the other
    };
    std::vector<Pixels> puts;
    struct Fill {
        QRect rect;
        std::uint32_t pixel = 0;
    };
    std::vector<Fill> fills;
};

// Sends the views' frames to the X server from a thread of its own over a
// connection of its own: the thread that draws never waits for the server,
// however busy it is with moving a big picture. Frames sent together reach
// the server together, in the order sent.
class Sender {
public:
    // Null unless the display is X11 with the surfaces' pixel layout (24-bit
    // true colour in 32 bits, least significant byte first).
    static Sender* instance();

    // A window the toolkit made: frames may name it from now on.
    void adopt(std::uint32_t window);
    void send(std::vector<WindowFrame> frames);
    // Returns once nothing more will be sent to the window.
    void forget(std::uint32_t window);
    // Returns once the server has taken everything sent so far.
    void sync();

    // Called on the GUI thread when rows a frame moved came from a part of
    // the window something covered: what they show is not the picture.
    std::function<void(std::uint32_t window)> onLostRows;

    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

private:
    struct State;
    explicit Sender(State* s);
    State* s_;
};

} // namespace platform::x11
