#include "platform/surface/surface_view.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <limits>

namespace platform {

namespace {
std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t screenRefreshNs()
{
    if (QScreen* s = QGuiApplication::primaryScreen(); s && s->refreshRate() > 1.0)
        return std::int64_t(1e9 / s->refreshRate());
    return 16'666'667;
}

constexpr std::int64_t kLongAgo = std::numeric_limits<std::int64_t>::min() / 2;
} // namespace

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
    connect(&deferred_, &QTimer::timeout, this, [this] { schedule(); });
}

SurfaceView::~SurfaceView()
{
    if (presenter_)
        presenter_->remove(this);
    setSurface(nullptr);
}

void SurfaceView::setSurface(Surface* surface)
{
    if (surface_)
        surface_->removeChangeListener(listenerId_);
    surface_ = surface;
    listenerId_ = 0;
    if (surface_) {
        listenerId_ = surface_->addChangeListener([this](const QRect& r) { surfaceChanged(r); });
        dirty_ = surface_->rect();
        if (presenter_)
            presenter_->memberChanged();
        else
            schedule();
    }
}

void SurfaceView::surfaceChanged(const QRect& r)
{
    dirty_ |= r;
    if (presenter_)
        presenter_->memberChanged();
    else if (updateRequested_)
        update(r); // joins the presentation already pending
    else if (!deferred_.isActive() || lastPresentNs_ + intervalNs_ <= now_())
        schedule();
}

void SurfaceView::schedule()
{
    if (dirty_.isEmpty() || presenter_)
        return;
    const std::int64_t wait = lastPresentNs_ + intervalNs_ - now_();
    if (wait > 0) {
        deferred_.start(int((wait + 999'999) / 1'000'000));
        return;
    }
    deferred_.stop();
    updateRequested_ = true;
    update(dirty_);
}

void SurfaceView::presentNow()
{
    if (dirty_.isEmpty())
        return;
    deferred_.stop();
    if (!isVisible()) {
        dirty_ = QRect(); // showing it paints it whole
        return;
    }
    updateRequested_ = true;
    repaint(dirty_);
}

void SurfaceView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect area = event->rect();
    if (surface_) {
        surface_->presentTo(p, area.topLeft(), area);
        // Whatever lies outside the surface shows its background.
        const QRegion outside = QRegion(area) - QRegion(surface_->rect());
        for (const QRect& r : outside)
            p.fillRect(r, surface_->background().toQColor());
    } else {
        p.fillRect(area, Qt::black);
    }
    if (updateRequested_) {
        updateRequested_ = false;
        lastPresentNs_ = now_();
        ++presents_;
        dirty_ = QRect();
    }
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
}

void SurfacePresenter::memberChanged()
{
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
    const bool changes = std::any_of(views_.begin(), views_.end(), [](const SurfaceView* v) { return v->hasChanges(); });
    if (!changes) {
        timer_.stop();
        return false;
    }
    const std::int64_t now = now_();
    if (now < lastPresentNs_ + intervalNs_)
        return false;
    timer_.stop();
    lastPresentNs_ = now;
    ++presents_;
    const std::int64_t started = steadyNs();
    presentAll();
    presentNs_ += steadyNs() - started;
    return true;
}

void SurfacePresenter::presentAll()
{
    for (SurfaceView* v : views_)
        v->presentNow();
}

} // namespace platform
