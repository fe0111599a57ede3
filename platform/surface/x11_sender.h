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
        // rect's rows one after the other, through the socket...
        std::vector<std::uint32_t> data;
        // ...or in memory shared with the server (Sender::shareRoom), where
        // data stays empty.
        std::uint32_t segment = 0;
        std::uint32_t offset = 0;
        std::uint64_t ringEnd = 0;
        bool shared() const { return segment != 0; }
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
    // Room for p's pixels in memory the server reads them from, to be written
    // before p's frame is sent, frames going in the order their rooms were
    // taken. Null when there is none (no shared memory, or it still holds
    // pixels the server has not read): the pixels then go in p.data.
    std::uint32_t* shareRoom(WindowFrame::Pixels& p);
    void send(std::vector<WindowFrame> frames);
    // Returns once nothing more will be sent to the window.
    void forget(std::uint32_t window);
    // Returns once the server has taken everything sent so far.
    void sync();

    // Called on the GUI thread when rows a frame moved came from a part of
    // the window something covered: what they show is not the picture.
    std::function<void(std::uint32_t window)> onLostRows;

    // Whether pixels may go through memory shared with the server (a memfd
    // passed to a local server, else a SysV segment), as big as a picture of
    // the whole screen. Taken when a window is adopted while none is; the
    // memory goes when the last window is forgotten.
    bool sharesMemory() const;
    // Rectangles of pixels that went through shared memory and the socket.
    std::uint64_t sharedPuts() const;
    std::uint64_t socketPuts() const;

    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

private:
    struct State;
    explicit Sender(State* s);
    State* s_;
};

} // namespace platform::x11
