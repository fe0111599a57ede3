#include "platform/surface/x11_sender.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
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

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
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

// Memory the server reads pixels from, mapped here for writing and attached
// to the server read-only. Nobody else can reach it, and none of it outlives
// the program: a memfd dies with its last holder; a SysV segment is marked
// for removal as soon as the server holds it.
struct Segment {
    xcb_shm_seg_t id = 0;
    std::uint8_t* base = nullptr;
    std::size_t size = 0;
    bool sysV = false;

    explicit operator bool() const { return base != nullptr; }
};

void unmap(Segment& s)
{
    if (s.sysV)
        shmdt(s.base);
    else
        munmap(s.base, s.size);
    s = Segment{};
}

// Over a unix socket only: the server then runs on this machine, and a
// descriptor passed over TCP would break the connection.
bool localServer(xcb_connection_t* c)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    return getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&addr), &len) == 0
           && addr.ss_family == AF_UNIX;
}

Segment attachMemfd(xcb_connection_t* c, std::size_t size)
{
    const int fd = memfd_create("surface-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return {};
    // Sealed at its size: nothing can shrink it under the server's reads.
    void* base = MAP_FAILED;
    if (ftruncate(fd, off_t(size)) == 0 && fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        close(fd);
        return {};
    }
    Segment s{xcb_generate_id(c), static_cast<std::uint8_t*>(base), size, false};
    // The connection takes the descriptor and closes it once sent.
    if (xcb_generic_error_t* e = xcb_request_check(c, xcb_shm_attach_fd_checked(c, s.id, fd, 1))) {
        std::free(e);
        unmap(s);
    }
    return s;
}

Segment attachSysV(xcb_connection_t* c, std::size_t size)
{
    const int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid < 0)
        return {};
    void* base = shmat(shmid, nullptr, 0);
    if (base == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return {};
    }
    Segment s{xcb_generate_id(c), static_cast<std::uint8_t*>(base), size, true};
    xcb_generic_error_t* e = xcb_request_check(c, xcb_shm_attach_checked(c, s.id, std::uint32_t(shmid), 1));
    // A server in another IPC namespace would attach some other segment of
    // that number: this one counts the server among its holders or is not
    // used.
    shmid_ds ds{};
    const bool attached = !e && shmctl(shmid, IPC_STAT, &ds) == 0 && ds.shm_nattch >= 2;
    shmctl(shmid, IPC_RMID, nullptr);
    if (!e && !attached)
        xcb_shm_detach(c, s.id);
    std::free(e);
    if (!attached)
        unmap(s);
    return s;
}

Segment attachSegment(xcb_connection_t* c, std::size_t size)
{
    if (!localServer(c))
        return {};
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (!ext || !ext->present)
        return {};
    xcb_shm_query_version_reply_t* v = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (!v)
        return {};
    const bool passesFds = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);
    std::free(v);
    Segment s = passesFds ? attachMemfd(c, size) : Segment{};
    if (!s)
        s = attachSysV(c, size);
    return s;
}

// Bytes enough for a picture of the whole screen, within reason.
std::size_t screenBytes(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::size_t bytes = screen ? std::size_t(screen->width_in_pixels) * screen->height_in_pixels * 4 : 0;
    return std::clamp<std::size_t>(bytes, std::size_t(4) << 20, std::size_t(64) << 20);
}

// Rooms start on cache lines.
constexpr std::size_t kRoomAlign = 64;

// Whether a is at or before b among the connection's 32-bit sequence numbers.
bool notAfter(std::uint32_t a, std::uint32_t b) { return std::int32_t(a - b) <= 0; }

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
// How often the server's word that it has read shared pixels is looked for
// between frames.
constexpr std::chrono::milliseconds kLookForReads{1};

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

    // Shared memory, a ring of rooms. The drawing thread takes rooms (written
    // counts every byte it took, wasted ends of the ring included) and makes
    // and drops the segment while no frames travel; the worker tells how far
    // the server has read (released).
    Segment segment;
    int windows = 0;
    std::uint64_t written = 0;
    std::atomic<std::uint64_t> released{0};
    std::uint64_t sharedPuts = 0, socketPuts = 0;
    void release(std::uint64_t upTo);
    void dropSegment();

    // Worker only.
    bool unconfirmedMoves = false; // moves the server may still report on
    struct Unread {
        std::uint32_t sequence;
        std::uint64_t ringEnd;
    };
    std::deque<Unread> unread; // shared pixels sent, by request
    std::map<std::uint32_t, xcb_gcontext_t> gcs;
    std::map<std::uint32_t, std::uint32_t> foreground;

    void run();
    void draw(const std::vector<WindowFrame>& frames);
    xcb_gcontext_t gcFor(std::uint32_t window);
    void drainEvents();
    // The server has dealt with every request up to this one.
    void processedUpTo(std::uint32_t sequence);
    void roundTrip();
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
        if (jobs.empty() && (unconfirmedMoves || !unread.empty()) && !stop) {
            // While frames keep coming, what the server reports on a move
            // arrives by itself and is read after the next frame. Its word
            // on shared pixels is looked for meanwhile, so that the next
            // frame finds the ring empty and starts again at its beginning.
            // Once frames stop (a paused run), or the server answers nothing
            // for long (another client holds it), a round trip collects it.
            const auto quietEnd = std::chrono::steady_clock::now() + kQuietBeforeConfirming;
            bool woken = false;
            while (!woken && std::chrono::steady_clock::now() < quietEnd) {
                const auto until = unread.empty() ? quietEnd : std::min(quietEnd, std::chrono::steady_clock::now() + kLookForReads);
                woken = wake.wait_until(lock, until, [&] { return stop || !jobs.empty(); });
                if (!woken && !unread.empty()) {
                    lock.unlock();
                    drainEvents();
                    lock.lock();
                    if (unread.empty() && !unconfirmedMoves)
                        break;
                }
            }
            if (!woken && (unconfirmedMoves || !unread.empty())) {
                lock.unlock();
                roundTrip();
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
            roundTrip();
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

void Sender::State::roundTrip()
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    std::free(xcb_get_input_focus_reply(c, cookie, nullptr));
    unconfirmedMoves = false;
    processedUpTo(cookie.sequence);
}

void Sender::State::release(std::uint64_t upTo)
{
    std::uint64_t was = released.load(std::memory_order_relaxed);
    while (was < upTo && !released.compare_exchange_weak(was, upTo, std::memory_order_release))
        ;
}

void Sender::State::processedUpTo(std::uint32_t sequence)
{
    std::uint64_t upTo = 0;
    while (!unread.empty() && notAfter(unread.front().sequence, sequence)) {
        upTo = unread.front().ringEnd;
        unread.pop_front();
    }
    if (upTo)
        release(upTo);
}

void Sender::State::dropSegment()
{
    if (!segment)
        return;
    // Frames still unread keep the server's own mapping alive.
    xcb_shm_detach(c, segment.id);
    xcb_flush(c);
    unmap(segment);
    release(written);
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
            if (p.shared()) {
                // The server says when it has read them (or fails the
                // request): until then their room stays taken.
                const xcb_void_cookie_t put = xcb_shm_put_image(
                    c, f.window, gc, std::uint16_t(p.rect.width()), std::uint16_t(p.rect.height()), 0, 0,
                    std::uint16_t(p.rect.width()), std::uint16_t(p.rect.height()), std::int16_t(p.rect.x()),
                    std::int16_t(p.rect.y()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, p.segment, p.offset);
                unread.push_back({put.sequence, p.ringEnd});
                continue;
            }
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
        // Errors (a window the toolkit destroyed meanwhile), NoExpose and
        // the server's word that it has read shared pixels need nothing but
        // what request they follow.
        if ((e->response_type & 0x7F) == XCB_GRAPHICS_EXPOSURE)
            lost.insert(reinterpret_cast<xcb_graphics_exposure_event_t*>(e)->drawable);
        processedUpTo(e->full_sequence);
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
    dropSegment();
}

Sender::Sender(State* s) : s_(s) {}

Sender::~Sender()
{
    s_->shutDown();
    xcb_disconnect(s_->c);
    if (s_->segment)
        unmap(s_->segment);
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
    if (s_->windows++ == 0 && !s_->segment) {
        const std::size_t want = screenBytes(s_->c);
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        s_->segment = attachSegment(s_->c, (want + page - 1) / page * page);
    }
}

std::uint32_t* Sender::shareRoom(WindowFrame::Pixels& p)
{
    State& s = *s_;
    const std::size_t bytes = (std::size_t(p.rect.width()) * std::size_t(p.rect.height()) * 4 + kRoomAlign - 1)
                              / kRoomAlign * kRoomAlign;
    if (!s.segment || bytes == 0 || bytes > s.segment.size) {
        ++s.socketPuts;
        return nullptr;
    }
    // Once the server has read everything, the ring starts again at its
    // beginning: a running picture keeps to a few pages that the caches and
    // both processes' page tables already hold, instead of touching every
    // page in turn.
    std::uint64_t released = s.released.load(std::memory_order_acquire);
    if (released == s.written && s.written % s.segment.size != 0) {
        s.written += s.segment.size - s.written % s.segment.size;
        s.release(s.written);
        released = s.written;
    }
    // A room never wraps: the rest of the ring is skipped when too short.
    std::size_t at = std::size_t(s.written % s.segment.size);
    std::uint64_t take = bytes;
    if (at + bytes > s.segment.size) {
        take += s.segment.size - at;
        at = 0;
    }
    // Full of pixels the server has not read: this frame takes the socket
    // rather than wait for it.
    if (s.written + take - released > s.segment.size) {
        ++s.socketPuts;
        return nullptr;
    }
    s.written += take;
    p.segment = s.segment.id;
    p.offset = std::uint32_t(at);
    p.ringEnd = s.written;
    ++s.sharedPuts;
    return reinterpret_cast<std::uint32_t*>(s.segment.base + at);
}

void Sender::send(std::vector<WindowFrame> frames)
{
    if (!frames.empty())
        s_->push(std::move(frames));
}

void Sender::forget(std::uint32_t window)
{
    const std::uint64_t id = s_->push(Forget{window});
    {
        std::unique_lock lock(s_->m);
        s_->progress.wait(lock, [&] { return s_->done >= id; });
    }
    // Every frame is sent: with the last window the shared memory goes.
    if (--s_->windows == 0)
        s_->dropSegment();
}

bool Sender::sharesMemory() const { return bool(s_->segment); }
std::uint64_t Sender::sharedPuts() const { return s_->sharedPuts; }
std::uint64_t Sender::socketPuts() const { return s_->socketPuts; }

void Sender::sync()
{
    const std::uint64_t id = s_->push(Sync{});
    std::unique_lock lock(s_->m);
    s_->progress.wait(lock, [&] { return s_->done >= id; });
}

} // namespace platform::x11
