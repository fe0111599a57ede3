#pragma once

#include "platform/surface/surface.h"

#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class SurfacePresenter;

// What a view's picture lacks of its surface: a move of rows the surface made
// that the screen has not made yet, and the region to paint after it. Moves
// and drawings are folded as they come, so that one move on the screen and one
// paint of the region from the surface as it is then bring the picture up to
// date, however many steps the surface took meanwhile.
class PendingPicture {
public:
    void drawn(const QRect& r) { dirty_ |= r; }
    // The rows of band moved by dy within band (SurfaceChange::scrolledBy).
    void scrolled(const QRect& band, int dy);
    // The move is not made: its whole band is painted instead.
    void dropMove();
    void clear();
    bool empty() const { return dy_ == 0 && dirty_.isEmpty(); }

    struct Plan {
        QRect band; // move the rows of band by dy, clipped to it; empty: no move
        int dy = 0;
        QRegion paint; // then paint this from the surface
    };
    // What to do for a picture showing `within` of the surface. A move that
    // saves less than it costs is left out: everything it touches is painted.
    Plan plan(const QRect& within) const;

private:
    QRect band_;
    int dy_ = 0;
    QRegion dirty_;
};

// Shows a Surface 1:1 at the widget's top left. Drawing on the surface only
// marks the view dirty; the screen is updated at most once per refresh
// interval, however often the surface changes in between, and then costs what
// changed: rows the surface moved are moved on the screen and only what was
// drawn is painted. A view that joins a SurfacePresenter leaves the timing to
// it and is presented together with the presenter's other views.
class SurfaceView : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceView(QWidget* parent = nullptr);
    ~SurfaceView() override;

    void setSurface(Surface* surface);
    Surface* surface() const { return surface_; }

    // On an X11 display the view gets a window of its own and draws it itself:
    // a move is one copy inside the X server and only painted rows travel to
    // it, where the toolkit would copy its whole window image and upload it.
    // Set before the view is shown; nothing may lie on top of the view.
    // Elsewhere (offscreen) the toolkit's own scrolling does the same work.
    void setDrawsOnScreen(bool on);
    bool drawsOnScreen() const { return x11_ != nullptr; }

    // Monotonic time in nanoseconds; tests inject their own.
    void setTimeSource(std::function<std::int64_t()> now) { now_ = std::move(now); }

    int presentCount() const { return presents_; }
    // Presentations that moved rows on the screen instead of painting them.
    int movedPresentCount() const { return movedPresents_; }
    SurfacePresenter* presenter() const { return presenter_; }

    // Sends what presentations prepared for the X server (several views'
    // frames together, so they reach it together).
    static void flushScreen();
    // Returns once the X server has drawn everything presented so far
    // (views that draw on their own windows send from a thread of their own).
    static void waitForScreen();

    QPaintEngine* paintEngine() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class SurfacePresenter;
    struct X11Window;

    void surfaceChanged(const SurfaceChange& c);
    void schedule();
    // Only a shown view has anything to present: showing it paints it whole.
    bool hasChanges() const { return !pending_.empty() && isVisible(); }
    // Brings the screen up to date now.
    void presentNow();
    // The same in two halves, so that a presenter can send every member's
    // frame together: planning and taking the pixels (false: nothing to
    // present), then the moves and the painting, which the X11 path leaves
    // for flushScreen.
    bool beginPresent();
    void endPresent();

    Surface* surface_ = nullptr;
    SurfacePresenter* presenter_ = nullptr;
    int listenerId_ = 0;
    PendingPicture pending_;
    PendingPicture::Plan plan_;
    std::int64_t intervalNs_; // between presentations: the screen's refresh period
    std::int64_t lastPresentNs_;
    std::function<std::int64_t()> now_;
    QTimer deferred_;
    int presents_ = 0;
    int movedPresents_ = 0;
    std::unique_ptr<X11Window> x11_;
};

// Presents several views as one: whenever a refresh is due, every member with
// changes is presented in the same call, back to back, so windows that show
// the same moment (the operator's display and the speaker's mirror) never
// reach the screen a step apart. Changes that nobody presents (a run that
// stops after drawing) are presented by one timer for all members, which
// sleeps while nothing is pending.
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

    // Monotonic time in nanoseconds; tests and the prompter inject their clock.
    void setTimeSource(std::function<std::int64_t()> now) { now_ = std::move(now); }

    // Presents every member with changes when a refresh interval has passed
    // since the last presentation; true when it presented.
    bool presentIfDue();
    // Whether the catch-up timer is armed (it is only while a member has changes).
    bool timerArmed() const { return timer_.isActive(); }
    // Presentations of the group so far, and the time they took together:
    // on the monotonic clock (whatever the injected time source says) and
    // on this thread's CPU clock, in nanoseconds.
    int presentCount() const { return presents_; }
    std::int64_t presentNanoseconds() const { return presentNs_; }
    std::int64_t presentCpuNanoseconds() const { return presentCpuNs_; }

private:
    friend class SurfaceView;

    bool anyChanges() const;
    void memberChanged();
    void presentAll();

    std::vector<SurfaceView*> views_;
    std::int64_t intervalNs_; // between presentations: the screen's refresh period
    std::int64_t lastPresentNs_;
    std::function<std::int64_t()> now_;
    QTimer timer_;
    int presents_ = 0;
    std::int64_t presentNs_ = 0;
    std::int64_t presentCpuNs_ = 0;
};

} // namespace platform
