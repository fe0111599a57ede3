#include "platform/surface/surface_view.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include <xcb/xcb.h>

namespace platform {

namespace {
std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t screenRefreshNs()
{
    if (QScreen* s = QGuiApplication::primaryScreen(); s && s->refreshRate() > 1.0)
        return std::int64_t(1e9 / s->refreshRate());
    return 16'666'667;
}

constexpr std::int64_t kLongAgo = std::numeric_limits<std::int64_t>::min() / 2;

std::int64_t area(const QRegion& r)
{
    std::int64_t a = 0;
    for (const QRect& x : r)
        a += std::int64_t(x.width()) * x.height();
    return a;
}

// The X server the views draw on themselves, when its pixels are the
// surface's: 24-bit true colour stored in 32 bits, least significant byte
// first, as QImage::Format_RGB32 holds them on this machine.
struct X11Display {
    xcb_connection_t* connection = nullptr;
    std::uint32_t maxPutBytes = 0;
};

X11Display probeX11()
{
    X11Display d;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return d;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c))
        return d;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return d;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24)
            format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!format)
        return d;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        if (s.data->root_depth != 24)
            return d;
        bool trueColour = false;
        for (auto dp = xcb_screen_allowed_depths_iterator(s.data); dp.rem; xcb_depth_next(&dp))
            for (auto v = xcb_depth_visuals_iterator(dp.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == s.data->root_visual)
                    trueColour = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000
                                 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
        if (!trueColour)
            return d;
    }
    d.connection = c;
    // Room for the request's own header; big pictures go in pieces anyway.
    d.maxPutBytes = std::min<std::uint32_t>(xcb_get_maximum_request_length(c) * 4 - 64, 1u << 20);
    return d;
}

const X11Display* x11Display()
{
    static const X11Display d = probeX11();
    return d.connection ? &d : nullptr;
}

// Rows copied from parts of a window that something covered arrive as
// GraphicsExpose events: the view paints itself whole again.
class ExposureFilter final : public QAbstractNativeEventFilter {
public:
    std::map<xcb_window_t, std::function<void()>> windows;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        const int kind = e->response_type & 0x7F;
        if (kind == XCB_NO_EXPOSURE)
            return true; // one per move that lost nothing
        if (kind != XCB_GRAPHICS_EXPOSURE)
            return false;
        const auto* g = reinterpret_cast<const xcb_graphics_exposure_event_t*>(e);
        if (const auto it = windows.find(g->drawable); it != windows.end()) {
            it->second();
            return true;
        }
        return false;
    }
};

ExposureFilter& exposureFilter()
{
    static ExposureFilter* f = [] {
        auto* filter = new ExposureFilter;
        QCoreApplication::instance()->installNativeEventFilter(filter);
        return filter;
    }();
    return *f;
}
} // namespace

// ---- PendingPicture ---------------------------------------------------------

void PendingPicture::scrolled(const QRect& band, int dy)
{
    if (dy == 0 || band.isEmpty())
        return;
    // Only moves of one band the same way add up to one move.
    if (dy_ != 0 && (band != band_ || (dy_ > 0) != (dy > 0)))
        dropMove();
    const int total = dy_ + dy;
    if (std::abs(total) >= band.height()) {
        dirty_ |= band;
        dy_ = 0;
        band_ = QRect();
        return;
    }
    // Pixels the screen will move from a stale place stay stale where they
    // land; the rest of the band is either moved right or exposed (painted).
    const QRect landing = band & band.translated(0, total);
    dirty_ = (dirty_ - band) | (dirty_.translated(0, dy) & landing);
    band_ = band;
    dy_ = total;
}

void PendingPicture::dropMove()
{
    if (dy_ != 0)
        dirty_ |= band_;
    dy_ = 0;
    band_ = QRect();
}

void PendingPicture::clear()
{
    dirty_ = QRegion();
    dy_ = 0;
    band_ = QRect();
}

PendingPicture::Plan PendingPicture::plan(const QRect& within) const
{
    Plan p;
    const QRect band = band_ & within;
    if (dy_ != 0 && !band.isEmpty() && std::abs(dy_) < band.height()) {
        const QRect landing = band & band.translated(0, dy_);
        const QRegion paint = (dirty_ | (QRegion(band) - landing)) & within;
        // Moving pays while it spares more than it paints.
        if (area(paint) * 2 < std::int64_t(landing.width()) * landing.height()) {
            p.band = band;
            p.dy = dy_;
            p.paint = paint;
            return p;
        }
    }
    p.paint = (dy_ != 0 ? dirty_ | band_ : dirty_) & within;
    return p;
}

// ---- the view's own X11 window ---------------------------------------------

struct SurfaceView::X11Window {
    // Rows painted in one presentation go through a pixmap of this many rows;
    // more (a whole new picture) go straight to the window.
    static constexpr int kStagingRows = 256;

    xcb_connection_t* c;
    std::uint32_t maxPutBytes;
    xcb_window_t window = 0;
    xcb_gcontext_t moveGc = 0; // reports rows moved from covered parts
    xcb_gcontext_t gc = 0;     // everything else
    std::uint32_t foreground = 0;
    bool foregroundSet = false;
    xcb_pixmap_t staging = 0;
    QSize stagingSize;
    std::vector<std::uint32_t> buffer;

    struct Staged {
        QRect target;
        int stagingY;
    };
    std::vector<Staged> staged;
    std::vector<std::pair<QRect, Color>> fills;
    bool direct = false;

    explicit X11Window(const X11Display& d) : c(d.connection), maxPutBytes(d.maxPutBytes) {}
    ~X11Window()
    {
        if (window)
            exposureFilter().windows.erase(window);
        if (!qGuiApp)
            return;
        if (staging)
            xcb_free_pixmap(c, staging);
        for (xcb_gcontext_t g : {moveGc, gc})
            if (g)
                xcb_free_gc(c, g);
    }

    // The view's window and the drawing contexts on it, made when first needed.
    void ensure(SurfaceView* view)
    {
        const auto id = xcb_window_t(view->winId());
        if (id == window)
            return;
        if (window)
            exposureFilter().windows.erase(window);
        for (xcb_gcontext_t g : {moveGc, gc})
            if (g)
                xcb_free_gc(c, g);
        if (staging)
            xcb_free_pixmap(c, staging);
        staging = 0;
        stagingSize = QSize();
        window = id;
        moveGc = xcb_generate_id(c);
        gc = xcb_generate_id(c);
        const std::uint32_t on = 1, off = 0;
        xcb_create_gc(c, moveGc, window, XCB_GC_GRAPHICS_EXPOSURES, &on);
        xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &off);
        foregroundSet = false;
        exposureFilter().windows[window] = [view] {
            view->pending_.drawn(view->rect());
            if (view->presenter_)
                view->presenter_->memberChanged();
            else
                view->schedule();
        };
    }

    void move(const QRect& band, int dy)
    {
        const QRect landing = band & band.translated(0, dy);
        const QRect from = landing.translated(0, -dy);
        xcb_copy_area(c, window, window, moveGc, std::int16_t(from.x()), std::int16_t(from.y()),
                      std::int16_t(landing.x()), std::int16_t(landing.y()), std::uint16_t(landing.width()),
                      std::uint16_t(landing.height()));
    }

    void fill(const QRect& r, Color colour)
    {
        const std::uint32_t pixel = colour.toQRgb() & 0xFFFFFF;
        if (!foregroundSet || pixel != foreground) {
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &pixel);
            foreground = pixel;
            foregroundSet = true;
        }
        const xcb_rectangle_t x{std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                                std::uint16_t(r.height())};
        xcb_poly_fill_rectangle(c, window, gc, 1, &x);
    }

    // The surface's pixels of r (inside the surface) onto drawable at `at`,
    // in requests the server takes.
    void put(const Surface& s, const QRect& r, xcb_drawable_t drawable, QPoint at)
    {
        const int w = r.width();
        const std::size_t rowBytes = std::size_t(w) * 4;
        const int maxRows = std::max(1, int(maxPutBytes / rowBytes));
        const bool wholeRows = r.left() == 0 && w == s.width() && s.bytesPerLine() == qsizetype(rowBytes);
        for (int y = r.top(); y <= r.bottom();) {
            int rows = std::min(maxRows, r.bottom() + 1 - y);
            const std::uint8_t* data = nullptr;
            if (wholeRows) {
                // Straight from the surface, up to where its ring wraps.
                rows = std::min(rows, s.rowsInOnePiece(y));
                data = reinterpret_cast<const std::uint8_t*>(s.scanLine(y));
            } else {
                buffer.resize(std::size_t(rows) * std::size_t(w));
                for (int k = 0; k < rows; ++k)
                    std::memcpy(buffer.data() + std::size_t(k) * std::size_t(w), s.scanLine(y + k) + r.left(), rowBytes);
                data = reinterpret_cast<const std::uint8_t*>(buffer.data());
            }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, std::uint16_t(w), std::uint16_t(rows),
                          std::int16_t(at.x()), std::int16_t(at.y() + y - r.top()), 0, 24,
                          std::uint32_t(std::size_t(rows) * rowBytes), data);
            y += rows;
        }
    }

    // region of the view from its surface, now; outside the surface its background.
    void paint(const Surface* s, const QRegion& region)
    {
        for (const QRect& r : region) {
            const QRect inside = s ? r & s->rect() : QRect();
            if (!inside.isEmpty())
                put(*s, inside, window, inside.topLeft());
            for (const QRect& out : QRegion(r) - inside)
                fill(out, s ? s->background() : colors::black);
        }
    }

    // First half of a presentation: the pixels to paint go to the server
    // while it has nothing else to do, into a pixmap beside the window.
    void stage(const Surface* s, const QRegion& region, QSize viewSize)
    {
        staged.clear();
        fills.clear();
        int rows = 0;
        for (const QRect& r : region)
            rows += r.height();
        direct = !s || rows > kStagingRows;
        if (direct)
            return;
        const QSize need(viewSize.width(), kStagingRows);
        if (stagingSize != need) {
            if (staging)
                xcb_free_pixmap(c, staging);
            staging = xcb_generate_id(c);
            xcb_create_pixmap(c, 24, staging, window, std::uint16_t(need.width()), std::uint16_t(need.height()));
            stagingSize = need;
        }
        int y = 0;
        for (const QRect& r : region) {
            const QRect inside = r & s->rect();
            if (!inside.isEmpty()) {
                put(*s, inside, staging, QPoint(inside.x(), y));
                staged.push_back({inside, y});
                y += inside.height();
            }
            for (const QRect& out : QRegion(r) - inside)
                fills.emplace_back(out, s->background());
        }
    }

    // Second half: rows move on the window, then the staged pixels land.
    void apply(const Surface* s, const PendingPicture::Plan& plan)
    {
        if (!plan.band.isEmpty())
            move(plan.band, plan.dy);
        if (direct) {
            paint(s, plan.paint);
            return;
        }
        for (const Staged& st : staged)
            xcb_copy_area(c, staging, window, gc, std::int16_t(st.target.x()), std::int16_t(st.stagingY),
                          std::int16_t(st.target.x()), std::int16_t(st.target.y()), std::uint16_t(st.target.width()),
                          std::uint16_t(st.target.height()));
        for (const auto& [r, colour] : fills)
            fill(r, colour);
    }
};

// ---- SurfaceView ----------------------------------------------------------------

SurfaceView::SurfaceView(QWidget* parent)
    : QWidget(parent),
      intervalNs_(screenRefreshNs()),
      lastPresentNs_(kLongAgo),
      now_(steadyNs)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    deferred_.setSingleShot(true);
    deferred_.setTimerType(Qt::PreciseTimer);
    connect(&deferred_, &QTimer::timeout, this, [this] {
        const std::int64_t wait = lastPresentNs_ + intervalNs_ - now_();
        if (wait > 0)
            deferred_.start(int((wait + 999'999) / 1'000'000));
        else
            presentNow();
    });
}

SurfaceView::~SurfaceView()
{
    if (presenter_)
        presenter_->remove(this);
    setSurface(nullptr);
}

void SurfaceView::setDrawsOnScreen(bool on)
{
    const X11Display* d = x11Display();
    if (!on || x11_ || !d)
        return;
    // Only this view needs a window of its own; its siblings stay drawn by
    // the toolkit.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    x11_ = std::make_unique<X11Window>(*d);
}

QPaintEngine* SurfaceView::paintEngine() const { return x11_ ? nullptr : QWidget::paintEngine(); }

void SurfaceView::flushScreen()
{
    if (const X11Display* d = x11Display())
        xcb_flush(d->connection);
}

void SurfaceView::setSurface(Surface* surface)
{
    if (surface_)
        surface_->removeChangeListener(listenerId_);
    surface_ = surface;
    listenerId_ = 0;
    if (surface_) {
        listenerId_ = surface_->addChangeListener([this](const SurfaceChange& c) { surfaceChanged(c); });
        pending_.drawn(surface_->rect());
        if (presenter_)
            presenter_->memberChanged();
        else
            schedule();
    }
}

void SurfaceView::surfaceChanged(const SurfaceChange& c)
{
    if (c.scrolledBy != 0)
        pending_.scrolled(c.rect, c.scrolledBy);
    else
        pending_.drawn(c.rect);
    if (presenter_)
        presenter_->memberChanged();
    else
        schedule();
}

void SurfaceView::schedule()
{
    if (presenter_ || pending_.empty()) {
        deferred_.stop();
        return;
    }
    // Due now: at the next turn of the event loop, once this drawing call
    // and its neighbours are done.
    const std::int64_t wait = lastPresentNs_ + intervalNs_ - now_();
    if (wait <= 0)
        deferred_.start(0);
    else if (!deferred_.isActive())
        deferred_.start(int((wait + 999'999) / 1'000'000));
}

bool SurfaceView::beginPresent()
{
    deferred_.stop();
    if (pending_.empty())
        return false;
    if (!isVisible() || !surface_) {
        pending_.clear(); // showing it paints it whole
        return false;
    }
    plan_ = pending_.plan(rect());
    pending_.clear();
    if (x11_) {
        x11_->ensure(this);
        x11_->stage(surface_, plan_.paint, size());
    }
    return true;
}

void SurfaceView::endPresent()
{
    if (x11_) {
        x11_->apply(surface_, plan_);
    } else {
        if (!plan_.band.isEmpty())
            scroll(0, plan_.dy, plan_.band);
        if (!plan_.paint.isEmpty())
            repaint(plan_.paint);
    }
    if (!plan_.band.isEmpty())
        ++movedPresents_;
    ++presents_;
    lastPresentNs_ = now_();
}

void SurfaceView::presentNow()
{
    if (!beginPresent())
        return;
    endPresent();
    flushScreen();
}

void SurfaceView::paintEvent(QPaintEvent* event)
{
    // These pixels come from the surface as it is now: a move still to come
    // would carry them off, so it is not made.
    pending_.dropMove();
    const QRegion region = event->region();
    if (x11_) {
        x11_->ensure(this);
        x11_->paint(surface_, region);
        flushScreen();
    } else {
        QPainter p(this);
        for (const QRect& area : region) {
            if (surface_) {
                surface_->presentTo(p, area.topLeft(), area);
                // Whatever lies outside the surface shows its background.
                const QRegion outside = QRegion(area) - QRegion(surface_->rect());
                for (const QRect& r : outside)
                    p.fillRect(r, surface_->background().toQColor());
            } else {
                p.fillRect(area, Qt::black);
            }
        }
    }
}

void SurfaceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Nothing waits to be presented while hidden (its window closed or the
    // run left): a presenter whose other members have nothing new sleeps.
    pending_.clear();
    deferred_.stop();
    if (presenter_)
        presenter_->memberChanged();
}

// ---- SurfacePresenter -------------------------------------------------------

SurfacePresenter::SurfacePresenter()
    : intervalNs_(screenRefreshNs()),
      lastPresentNs_(kLongAgo),
      now_(steadyNs)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Not due yet: wait on. Nothing left (the members that changed went
        // away or were hidden): sleep until a member changes again.
        if (!presentIfDue())
            memberChanged();
    });
}

SurfacePresenter::~SurfacePresenter()
{
    for (SurfaceView* v : views_)
        v->presenter_ = nullptr;
}

void SurfacePresenter::add(SurfaceView* view)
{
    if (!view || view->presenter_ == this)
        return;
    if (view->presenter_)
        view->presenter_->remove(view);
    view->deferred_.stop();
    view->presenter_ = this;
    views_.push_back(view);
    if (view->hasChanges())
        memberChanged();
}

void SurfacePresenter::remove(SurfaceView* view)
{
    const auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end())
        return;
    views_.erase(it);
    view->presenter_ = nullptr;
    if (view->hasChanges())
        view->schedule();
    if (!anyChanges())
        timer_.stop();
}

bool SurfacePresenter::anyChanges() const
{
    return std::any_of(views_.begin(), views_.end(), [](const SurfaceView* v) { return v->hasChanges(); });
}

void SurfacePresenter::memberChanged()
{
    if (!anyChanges()) {
        timer_.stop();
        return;
    }
    if (timer_.isActive())
        return;
    // Changes after a quiet spell go out at once. While a presentation is
    // not due yet, whoever presents after each step (the prompter's run) has
    // a refresh's grace to do it between its steps; the timer only catches
    // what nobody presented, and never lands a presentation in the middle
    // of a step's wait.
    const std::int64_t now = now_();
    const std::int64_t due = lastPresentNs_ + intervalNs_;
    const std::int64_t wait = due > now ? due - now + intervalNs_ : 0;
    timer_.start(int((wait + 999'999) / 1'000'000));
}

bool SurfacePresenter::presentIfDue()
{
    if (!anyChanges()) {
        timer_.stop();
        return false;
    }
    const std::int64_t now = now_();
    if (now < lastPresentNs_ + intervalNs_)
        return false;
    timer_.stop();
    lastPresentNs_ = now;
    ++presents_;
    const std::int64_t started = steadyNs(), cpuStarted = threadCpuNs();
    presentAll();
    presentNs_ += steadyNs() - started;
    presentCpuNs_ += threadCpuNs() - cpuStarted;
    return true;
}

void SurfacePresenter::presentAll()
{
    // Every member's new pixels first, then every member's moves, in one
    // flush: the windows' pictures reach the X server together, and it takes
    // the pixels before the moves keep it busy.
    std::vector<SurfaceView*> begun;
    for (SurfaceView* v : views_)
        if (v->beginPresent())
            begun.push_back(v);
    for (SurfaceView* v : begun)
        v->endPresent();
    SurfaceView::flushScreen();
}

} // namespace platform
