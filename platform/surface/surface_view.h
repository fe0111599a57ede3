#pragma once

#include "platform/surface/surface.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace platform {

// Shows a Surface 1:1 at the widget's top left. Drawing on the surface only
// marks the view dirty; the screen is updated at most once per refresh
// interval, however often the surface changes in between.
class SurfaceView : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceView(QWidget* parent = nullptr);
    ~SurfaceView() override;

    void setSurface(Surface* surface);
    Surface* surface() const { return surface_; }

    // Nanoseconds between presentations; by default the screen's refresh period.
    void setRefreshInterval(std::int64_t ns) { intervalNs_ = ns; }
    std::int64_t refreshInterval() const { return intervalNs_; }
    // Monotonic time in nanoseconds; tests inject their own.
    void setTimeSource(std::function<std::int64_t()> now) { now_ = std::move(now); }

    int presentCount() const { return presents_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void surfaceChanged(const QRect& r);
    void schedule();

    Surface* surface_ = nullptr;
    int listenerId_ = 0;
    QRect dirty_;
    std::int64_t intervalNs_;
    std::int64_t lastPresentNs_;
    std::function<std::int64_t()> now_;
    QTimer deferred_;
    bool updateRequested_ = false;
    int presents_ = 0;
};

} // namespace platform
