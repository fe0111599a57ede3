#include "platform/surface/surface_view.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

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
} // namespace

SurfaceView::SurfaceView(QWidget* parent)
    : QWidget(parent),
      intervalNs_(16'666'667),
      lastPresentNs_(std::numeric_limits<std::int64_t>::min() / 2),
      now_(steadyNs)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    if (QScreen* s = QGuiApplication::primaryScreen(); s && s->refreshRate() > 1.0)
        intervalNs_ = std::int64_t(1e9 / s->refreshRate());
    deferred_.setSingleShot(true);
    deferred_.setTimerType(Qt::PreciseTimer);
    connect(&deferred_, &QTimer::timeout, this, [this] { schedule(); });
}

SurfaceView::~SurfaceView() { setSurface(nullptr); }

void SurfaceView::setSurface(Surface* surface)
{
    if (surface_)
        surface_->removeChangeListener(listenerId_);
    surface_ = surface;
    listenerId_ = 0;
    if (surface_) {
        listenerId_ = surface_->addChangeListener([this](const QRect& r) { surfaceChanged(r); });
        dirty_ = surface_->rect();
        schedule();
    }
}

void SurfaceView::surfaceChanged(const QRect& r)
{
    dirty_ |= r;
    if (updateRequested_)
        update(r); // joins the presentation already pending
    else if (!deferred_.isActive() || lastPresentNs_ + intervalNs_ <= now_())
        schedule();
}

void SurfaceView::schedule()
{
    if (dirty_.isEmpty())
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

} // namespace platform
