#include "platform/surface/surface_view.h"

#include "platform/surface/x11_sender.h"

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

// Views drawing on their own X11 windows, by window: the sender reports rows
// lost under other windows by window.
std::map<std::uint32_t, SurfaceView*>& viewsByWindow()
{
    static std::map<std::uint32_t, SurfaceView*> views;
    return views;
}

// Frames of the presentation being assembled, sent together by flushScreen.
std::vector<x11::WindowFrame>& framesToSend()
{
    static std::vector<x11::WindowFrame> frames;
    return frames;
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
    x11::Sender& sender;
    std::uint32_t window = 0;
    x11::WindowFrame frame; // the presentation being prepared

    explicit X11Window(x11::Sender& s) : sender(s) {}
    ~X11Window() { release(); }

    void release()
    {
        if (!window)
            return;
        viewsByWindow().erase(window);
        sender.forget(window);
        window = 0;
    }

    // The view's window, known to the sender.
    void ensure(SurfaceView* view)
    {
        const auto id = std::uint32_t(view->winId());
        if (id == window)
            return;
        release();
        window = id;
        sender.adopt(id);
        viewsByWindow()[id] = view;
        if (!sender.onLostRows)
            sender.onLostRows = [](std::uint32_t w) {
                const auto it = viewsByWindow().find(w);
                if (it == viewsByWindow().end())
                    return;
                SurfaceView* v = it->second;
                v->pending_.drawn(v->rect());
                if (v->presenter_)
                    v->presenter_->memberChanged();
                else
                    v->schedule();
            };
    }

    // A frame painting region of the view from its surface as it is now;
    // outside the surface its background.
    void collect(const Surface* s, const QRegion& region)
    {
        frame = x11::WindowFrame{};
        frame.window = window;
        for (const QRect& r : region) {
            const QRect inside = s ? r & s->rect() : QRect();
            if (!inside.isEmpty()) {
                x11::WindowFrame::Pixels p;
                p.rect = inside;
                const std::size_t w = std::size_t(inside.width());
                if (std::uint32_t* to = sender.shareRoom(p)) {
                    for (int y = inside.top(); y <= inside.bottom(); ++y, to += w)
                        std::memcpy(to, s->scanLine(y) + inside.left(), w * sizeof *to);
                } else {
                    // Appended row by row: the pixels are written once, not
                    // zeroed first.
                    p.data.reserve(w * std::size_t(inside.height()));
                    for (int y = inside.top(); y <= inside.bottom(); ++y) {
                        const std::uint32_t* from = s->scanLine(y) + inside.left();
                        p.data.insert(p.data.end(), from, from + w);
                    }
                }
                frame.puts.push_back(std::move(p));
            }
            for (const QRect& out : QRegion(r) - inside)
                frame.fills.push_back({out, (s ? s->background() : colors::black).toQRgb() & 0xFFFFFF});
        }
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
    x11::Sender* sender = on && !x11_ ? x11::Sender::instance() : nullptr;
    if (!sender)
        return;
    // Only this view needs a window of its own; its siblings stay drawn by
    // the toolkit.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    x11_ = std::make_unique<X11Window>(*sender);
}

QPaintEngine* SurfaceView::paintEngine() const { return x11_ ? nullptr : QWidget::paintEngine(); }

void SurfaceView::flushScreen()
{
    std::vector<x11::WindowFrame>& frames = framesToSend();
    if (frames.empty())
        return;
    if (x11::Sender* sender = x11::Sender::instance())
        sender->send(std::move(frames));
    frames.clear();
}

void SurfaceView::waitForScreen()
{
    flushScreen();
    if (x11::Sender* sender = x11::Sender::instance())
        sender->sync();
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
        x11_->collect(surface_, plan_.paint);
    }
    return true;
}

void SurfaceView::endPresent()
{
    if (x11_) {
        x11_->frame.band = plan_.band;
        x11_->frame.dy = plan_.dy;
        framesToSend().push_back(std::move(x11_->frame));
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

bool SurfaceView::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    // A view that draws on its own window takes its update requests from the
    // toolkit, which then counts its window's request as sent, and only the
    // window's own sync clears that: the window's other widgets (a control
    // moved while the run waits) would wait for an unrelated repaint.
    if (event->type() == QEvent::UpdateRequest && x11_ && window() != this)
        QCoreApplication::postEvent(window(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    return done;
}

void SurfaceView::paintEvent(QPaintEvent* event)
{
    // These pixels come from the surface as it is now: a move still to come
    // would carry them off, so it is not made.
    pending_.dropMove();
    const QRegion region = event->region();
    if (x11_) {
        // Moves still on their way to the server may carry rows of the
        // exposed part, not drawn yet, elsewhere: the whole view is painted
        // after them.
        x11_->ensure(this);
        x11_->collect(surface_, QRegion(rect()));
        framesToSend().push_back(std::move(x11_->frame));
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

void SurfaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What was drawn before the view was shown is presented now.
    if (pending_.empty())
        return;
    if (presenter_)
        presenter_->memberChanged();
    else
        schedule();
}

void SurfaceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Nothing waits to be presented while hidden (its window closed or the
    // run left): a presenter whose other members have nothing new sleeps.
    pending_.clear();
    deferred_.stop();
    // Nor does the sender keep anything for it (the memory it shares with
    // the server goes with the last window): showing it again adopts the
    // window anew.
    if (x11_)
        x11_->release();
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
    // Every member's frame in one go: the windows' pictures reach the X
    // server together.
    std::vector<SurfaceView*> begun;
    for (SurfaceView* v : views_)
        if (v->beginPresent())
            begun.push_back(v);
    for (SurfaceView* v : begun)
        v->endPresent();
    SurfaceView::flushScreen();
}

} // namespace platform
