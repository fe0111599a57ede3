#include "platform/surface/x11_sender.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSysInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <variant>

#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

// Whether the server stores pixels as the surfaces do: 24-bit true colour in
// 32 bits, least significant byte first (QImage::Format_RGB32 here).
bool takesSurfacePixels(xcb_connection_t* c)
{
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24)
            format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!format)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        if (s.data->root_depth != 24)
            return false;
        bool trueColour = false;
        for (auto dp = xcb_screen_allowed_depths_iterator(s.data); dp.rem; xcb_depth_next(&dp))
            for (auto v = xcb_depth_visuals_iterator(dp.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == s.data->root_visual)
                    trueColour = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000
                                 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
        if (!trueColour)
            return false;
    }
    return true;
}

struct Forget {
    std::uint32_t window;
};
struct Sync {};
using Job = std::variant<std::vector<WindowFrame>, Forget, Sync>;

// A frame queue this deep means the server is far behind: the sender then
// holds the drawing thread back rather than piling up pictures.
constexpr std::size_t kMaxQueued = 16;

// Frames closer together than this are a running picture.
constexpr std::chrono::milliseconds kQuietBeforeConfirming{50};

} // namespace

struct Sender::State {
    xcb_connection_t* toolkit = nullptr; // the toolkit's own connection
    xcb_connection_t* c = nullptr;       // the sender's
    std::uint32_t maxPutBytes = 0;

    std::mutex m;
    std::condition_variable wake, progress;
    std::deque<Job> jobs;
    std::uint64_t queued = 0, done = 0;
    bool stop = false;
    std::thread worker;

    // Worker only.
    bool unconfirmedMoves = false; // moves the server may still report on
    std::map<std::uint32_t, xcb_gcontext_t> gcs;
    std::map<std::uint32_t, std::uint32_t> foreground;

    void run();
    void draw(const std::vector<WindowFrame>& frames);
    xcb_gcontext_t gcFor(std::uint32_t window);
    void drainEvents();
    // 0 once stopped: nothing is sent any more, and nothing waits for it.
    std::uint64_t push(Job job);
    // Sends what is queued, then ends the thread; again, nothing.
    void shutDown();
};

std::uint64_t Sender::State::push(Job job)
{
    std::unique_lock lock(m);
    progress.wait(lock, [&] { return stop || jobs.size() < kMaxQueued; });
    if (stop)
        return 0;
    jobs.push_back(std::move(job));
    const std::uint64_t id = ++queued;
    // Woken after the lock is free, the thread does not block on it at once.
    lock.unlock();
    wake.notify_one();
    return id;
}

void Sender::State::run()
{
    std::unique_lock lock(m);
    for (;;) {
        if (jobs.empty() && unconfirmedMoves && !stop) {
            // While frames keep coming, what the server reports on a move
            // arrives by itself and is read after the next frame. Once they
            // stop (a paused run), a round trip collects it now.
            if (!wake.wait_for(lock, kQuietBeforeConfirming, [&] { return stop || !jobs.empty(); })) {
                lock.unlock();
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                unconfirmedMoves = false;
                drainEvents();
                lock.lock();
            }
            continue;
        }
        wake.wait(lock, [&] { return stop || !jobs.empty(); });
        if (jobs.empty())
            break;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        if (auto* frames = std::get_if<std::vector<WindowFrame>>(&job)) {
            draw(*frames);
        } else if (std::holds_alternative<Sync>(job)) {
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            unconfirmedMoves = false;
        } else {
            const std::uint32_t w = std::get<Forget>(job).window;
            if (const auto it = gcs.find(w); it != gcs.end()) {
                xcb_free_gc(c, it->second);
                gcs.erase(it);
            }
            foreground.erase(w);
            xcb_flush(c);
        }
        drainEvents();
        lock.lock();
        ++done;
        progress.notify_all();
    }
}

xcb_gcontext_t Sender::State::gcFor(std::uint32_t window)
{
    if (const auto it = gcs.find(window); it != gcs.end())
        return it->second;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    // Moves of rows from covered parts come back as GraphicsExpose events.
    const std::uint32_t exposures = 1;
    xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &exposures);
    gcs.emplace(window, gc);
    return gc;
}

void Sender::State::draw(const std::vector<WindowFrame>& frames)
{
    // Several windows' frames are one picture (the operator's display and
    // the speaker's mirror): no other client, a screen grab among them, is
    // served between them.
    const bool together = frames.size() > 1;
    if (together)
        xcb_grab_server(c);
    for (const WindowFrame& f : frames) {
        const xcb_gcontext_t gc = gcFor(f.window);
        if (!f.band.isEmpty()) {
            unconfirmedMoves = true;
            const QRect landing = f.band & f.band.translated(0, f.dy);
            const QRect from = landing.translated(0, -f.dy);
            xcb_copy_area(c, f.window, f.window, gc, std::int16_t(from.x()), std::int16_t(from.y()),
                          std::int16_t(landing.x()), std::int16_t(landing.y()), std::uint16_t(landing.width()),
                          std::uint16_t(landing.height()));
        }
        for (const WindowFrame::Pixels& p : f.puts) {
            const std::size_t rowBytes = std::size_t(p.rect.width()) * 4;
            const int maxRows = std::max(1, int(maxPutBytes / rowBytes));
            for (int k = 0; k < p.rect.height(); k += maxRows) {
                const int rows = std::min(maxRows, p.rect.height() - k);
                xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, f.window, gc, std::uint16_t(p.rect.width()),
                              std::uint16_t(rows), std::int16_t(p.rect.x()), std::int16_t(p.rect.y() + k), 0, 24,
                              std::uint32_t(std::size_t(rows) * rowBytes),
                              reinterpret_cast<const std::uint8_t*>(p.data.data() + std::size_t(k) * std::size_t(p.rect.width())));
            }
        }
        for (const WindowFrame::Fill& fill : f.fills) {
            auto& current = foreground[f.window];
            if (current != (fill.pixel | 0x80000000u)) {
                xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &fill.pixel);
                current = fill.pixel | 0x80000000u;
            }
            const xcb_rectangle_t r{std::int16_t(fill.rect.x()), std::int16_t(fill.rect.y()),
                                    std::uint16_t(fill.rect.width()), std::uint16_t(fill.rect.height())};
            xcb_poly_fill_rectangle(c, f.window, gc, 1, &r);
        }
    }
    if (together)
        xcb_ungrab_server(c);
    xcb_flush(c);
}

void Sender::State::drainEvents()
{
    std::set<std::uint32_t> lost;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        // Errors (a window the toolkit destroyed meanwhile) and NoExpose
        // events need nothing.
        if ((e->response_type & 0x7F) == XCB_GRAPHICS_EXPOSURE)
            lost.insert(reinterpret_cast<xcb_graphics_exposure_event_t*>(e)->drawable);
        std::free(e);
    }
    if (!qApp)
        return;
    for (const std::uint32_t w : lost)
        QMetaObject::invokeMethod(
            qApp,
            [w] {
                if (Sender* s = Sender::instance(); s && s->onLostRows)
                    s->onLostRows(w);
            },
            Qt::QueuedConnection);
}

void Sender::State::shutDown()
{
    {
        std::lock_guard lock(m);
        if (!worker.joinable())
            return;
        stop = true;
    }
    wake.notify_all();
    progress.notify_all();
    worker.join();
}

Sender::Sender(State* s) : s_(s) {}

Sender::~Sender()
{
    s_->shutDown();
    xcb_disconnect(s_->c);
    delete s_;
}

Sender* Sender::instance()
{
    static const std::unique_ptr<Sender> sender = []() -> std::unique_ptr<Sender> {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto* app = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* toolkit = app ? app->connection() : nullptr;
        if (!toolkit || xcb_connection_has_error(toolkit) || !takesSurfacePixels(toolkit))
            return nullptr;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            return nullptr;
        }
        auto* s = new State;
        s->toolkit = toolkit;
        s->c = c;
        // Room for a request's own header; big pictures go in pieces anyway.
        s->maxPutBytes = std::min<std::uint32_t>(xcb_get_maximum_request_length(c) * 4 - 64, 1u << 20);
        s->worker = std::thread([s] { s->run(); });
        // The thread posts to the application: it ends while the application
        // is still whole, not when this object goes at the program's exit.
        static State* running = s;
        qAddPostRoutine([] { running->shutDown(); });
        return std::unique_ptr<Sender>(new Sender(s));
    }();
    return sender.get();
}

void Sender::adopt(std::uint32_t)
{
    // The window was made on the toolkit's connection: once the server has
    // answered there, it exists for the sender's connection too.
    xcb_flush(s_->toolkit);
    std::free(xcb_get_input_focus_reply(s_->toolkit, xcb_get_input_focus(s_->toolkit), nullptr));
}

void Sender::send(std::vector<WindowFrame> frames)
{
    if (!frames.empty())
        s_->push(std::move(frames));
}

void Sender::forget(std::uint32_t window)
{
    const std::uint64_t id = s_->push(Forget{window});
    std::unique_lock lock(s_->m);
    s_->progress.wait(lock, [&] { return s_->done >= id; });
}

void Sender::sync()
{
    const std::uint64_t id = s_->push(Sync{});
    std::unique_lock lock(s_->m);
    s_->progress.wait(lock, [&] { return s_->done >= id; });
}

} // namespace platform::x11
