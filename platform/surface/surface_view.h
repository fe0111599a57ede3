#pragma once

#include "platform/surface/surface.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class SurfacePresenter;

// Shows a Surface 1:1 at the widget's top left. Drawing on the surface only
// marks the view dirty; the screen is updated at most once per refresh
// interval, however often the surface changes in between. A view that joins a
// SurfacePresenter leaves the timing to it and is presented together with the
// presenter's other views.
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
    SurfacePresenter* presenter() const { return presenter_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SurfacePresenter;

    void surfaceChanged(const QRect& r);
    void schedule();
    bool hasChanges() const { return !dirty_.isEmpty(); }
    // Paints and flushes what changed, now.
    void presentNow();

    Surface* surface_ = nullptr;
    SurfacePresenter* presenter_ = nullptr;
    int listenerId_ = 0;
    QRect dirty_;
    std::int64_t intervalNs_;
    std::int64_t lastPresentNs_;
    std::function<std::int64_t()> now_;
    QTimer deferred_;
    bool updateRequested_ = false;
    int presents_ = 0;
};

// Presents several views as one: whenever a refresh is due, every member with
// changes is painted and flushed in the same call, back to back, so windows
// that show the same moment (the operator's display and the speaker's mirror)
// never reach the screen a step apart. Changes that nobody presents (a run
// that stops after drawing) are presented by one timer for all members.
class SurfacePresenter final : public QObject {
public:
    SurfacePresenter();
    ~SurfacePresenter() override;
    SurfacePresenter(const SurfacePresenter&) = delete;
    SurfacePresenter& operator=(const SurfacePresenter&) = delete;

    // A view joins (leaving any other presenter) or leaves the group.
    void add(SurfaceView* view);
    void remove(SurfaceView* view);
    const std::vector<SurfaceView*>& views() const { return views_; }

    // Nanoseconds between presentations; by default the screen's refresh period.
    void setRefreshInterval(std::int64_t ns) { intervalNs_ = ns; }
    std::int64_t refreshInterval() const { return intervalNs_; }
    // Monotonic time in nanoseconds; tests and the prompter inject their clock.
    void setTimeSource(std::function<std::int64_t()> now) { now_ = std::move(now); }

    // Presents every member with changes when a refresh interval has passed
    // since the last presentation; true when it presented.
    bool presentIfDue();
    // Presentations of the group so far, and the time they took together
    // (monotonic nanoseconds, whatever the injected time source says).
    int presentCount() const { return presents_; }
    std::int64_t presentNanoseconds() const { return presentNs_; }

private:
    friend class SurfaceView;

    void memberChanged();
    void presentAll();

    std::vector<SurfaceView*> views_;
    std::int64_t intervalNs_;
    std::int64_t lastPresentNs_;
    std::function<std::int64_t()> now_;
    QTimer timer_;
    int presents_ = 0;
    std::int64_t presentNs_ = 0;
};

} // namespace platform
