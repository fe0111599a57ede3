#include "platform/surface/surface_view.h"
#include "platform/surface/x11_sender.h"
#include "tests/support/patience.h"
#include "tests/support/screen_refresh.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

using platform::Color;
using platform::Surface;
using platform::SurfacePresenter;
using platform::SurfaceView;
using platform::x11::Sender;

TEST(SurfaceView, PresentsAtMostOncePerRefreshHoweverOftenTheSurfaceChanges)
{
    Surface s(64, 32, Color(0));
    SurfaceView view;
    std::int64_t now = 1'000'000'000;
    view.setTimeSource([&] { return now; });
    view.resize(64, 32);
    view.setSurface(&s);
    view.show();
    QCoreApplication::processEvents();
    const int first = view.presentCount();
    EXPECT_EQ(first, 1);

    for (int i = 0; i < 200; ++i) {
        s.setPixel(i % 64, 0, Color(std::uint32_t(i)));
        s.bitBlt(0, 1, 64, 30, s, 0, 2);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(view.presentCount(), first); // still inside the same refresh interval

    now += testsupport::screenRefreshNs();
    s.setPixel(0, 0, Color(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.presentCount(), first + 1);
}

TEST(SurfaceView, ShowsTheLogicalPicturePastTheRing)
{
    Surface s(8, 20, Color(0));
    for (int y = 0; y < 20; ++y)
        s.fillRect(0, y, 8, 1, Color(std::uint32_t(y * 10)));
    s.bitBlt(0, 0, 8, 19, s, 0, 1); // a ring rotation
    ASSERT_EQ(s.ringRotationCount(), 1);

    SurfaceView view;
    view.resize(8, 20);
    view.setSurface(&s);
    QImage shot(8, 20, QImage::Format_RGB32);
    view.render(&shot);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(Color::fromQRgb(shot.pixel(3, y)), s.pixel(3, y)) << y;
}

namespace {

// What the window system was last given for a top-level window.
QImage shownImage(QWidget& window) { return window.screen()->grabWindow(window.winId()).toImage(); }

// Two top-level windows, one view each, presented as one group on a fake clock.
struct PresentedPair {
    const std::int64_t Interval = testsupport::screenRefreshNs();
    Surface a{48, 24, Color(0)}, b{48, 24, Color(0)};
    QWidget windowA, windowB;
    SurfaceView* viewA = new SurfaceView(&windowA);
    SurfaceView* viewB = new SurfaceView(&windowB);
    std::unique_ptr<SurfacePresenter> presenter = std::make_unique<SurfacePresenter>();
    std::int64_t now = 1'000'000'000;

    PresentedPair()
    {
        presenter->setTimeSource([this] { return now; });
        for (auto [view, surface, window] : {std::tuple{viewA, &a, &windowA}, std::tuple{viewB, &b, &windowB}}) {
            // On its own a view keeps the same time as the group.
            view->setTimeSource([this] { return now; });
            view->resize(surface->size());
            presenter->add(view);
            view->setSurface(surface);
            window->resize(surface->size());
            window->show();
        }
        QCoreApplication::processEvents(); // the group's first presentation
    }

    // Both surfaces take one more step of the same drawing: a shift and a
    // new row whose colour numbers the step.
    void step(std::uint32_t n)
    {
        for (Surface* s : {&a, &b}) {
            s->bitBlt(0, 0, 48, 23, *s, 0, 1);
            s->fillRect(0, 23, 48, 1, Color(n));
        }
    }

    void expectShown(QWidget& window, const Surface& s, const char* what)
    {
        const QImage shot = shownImage(window);
        ASSERT_GE(shot.height(), 24) << what;
        for (int y = 0; y < 24; ++y)
            ASSERT_EQ(Color::fromQRgb(shot.pixel(5, y)), s.pixel(5, y)) << what << ", row " << y;
    }
};

} // namespace

TEST(SurfacePresenter, PresentsEveryMemberInOneCallAtMostOncePerRefresh)
{
    PresentedPair p;
    ASSERT_EQ(p.viewA->presentCount(), 1);
    ASSERT_EQ(p.viewB->presentCount(), 1);
    const int group = p.presenter->presentCount();

    // Many steps inside one refresh interval: nothing reaches the screen,
    // neither through the caller nor through events.
    for (std::uint32_t i = 1; i <= 50; ++i) {
        p.step(i);
        EXPECT_FALSE(p.presenter->presentIfDue());
        QCoreApplication::processEvents();
        p.now += p.Interval / 60;
    }
    EXPECT_EQ(p.viewA->presentCount(), 1);
    EXPECT_EQ(p.viewB->presentCount(), 1);

    // A refresh later one call puts both windows on the screen at the same step.
    p.now += p.Interval;
    p.step(51);
    EXPECT_TRUE(p.presenter->presentIfDue());
    EXPECT_EQ(p.viewA->presentCount(), 2);
    EXPECT_EQ(p.viewB->presentCount(), 2);
    EXPECT_EQ(p.presenter->presentCount(), group + 1);
    p.expectShown(p.windowA, p.a, "first window");
    p.expectShown(p.windowB, p.b, "second window");

    // Nothing changed: nothing to present, however much time passes.
    p.now += 10 * p.Interval;
    EXPECT_FALSE(p.presenter->presentIfDue());
    EXPECT_EQ(p.viewA->presentCount(), 2);
}

TEST(SurfacePresenter, ChangesNobodyPresentsReachTheScreenTogetherThroughEvents)
{
    PresentedPair p;
    p.now += p.Interval;
    p.step(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.viewA->presentCount(), 2);
    EXPECT_EQ(p.viewB->presentCount(), 2);
    p.expectShown(p.windowA, p.a, "first window");
    p.expectShown(p.windowB, p.b, "second window");

    // Only one member changed: only that one is painted again.
    p.now += p.Interval;
    p.a.setPixel(3, 3, Color(99));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.viewA->presentCount(), 3);
    EXPECT_EQ(p.viewB->presentCount(), 2);
    p.expectShown(p.windowA, p.a, "the changed window");
}

TEST(SurfacePresenter, MembersComeAndGoSafely)
{
    PresentedPair p;
    // A hidden member neither paints nor holds the others back.
    p.viewB->hide();
    p.now += p.Interval;
    p.step(3);
    EXPECT_TRUE(p.presenter->presentIfDue());
    EXPECT_EQ(p.viewA->presentCount(), 2);
    EXPECT_EQ(p.viewB->presentCount(), 1);
    p.viewB->show();

    // A member that leaves presents on its own again, whatever the group's time.
    p.presenter->remove(p.viewB);
    EXPECT_EQ(p.viewB->presenter(), nullptr);
    p.now += p.Interval;
    p.b.setPixel(1, 1, Color(5));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.viewB->presentCount(), 2);
    p.expectShown(p.windowB, p.b, "the view on its own");

    // A view that goes leaves the group; a group that goes lets its views be.
    delete p.viewA;
    EXPECT_TRUE(p.presenter->views().empty());
    p.presenter->add(p.viewB);
    p.presenter.reset();
    EXPECT_EQ(p.viewB->presenter(), nullptr);
    p.now += p.Interval;
    p.b.setPixel(2, 2, Color(6));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.viewB->presentCount(), 3);
}

namespace {

// The prompter's drawing on a display surface: steps forward and in reverse
// by one or two rows with their new rows, a jump that redraws everything,
// and a small change elsewhere (a clock).
struct DisplayDrawing {
    Surface& s;
    std::uint32_t next = 1;

    void row(int y) { s.fillRect(0, y, s.width(), 1, Color(next++ * 2654435761u & 0xFFFFFF)); }
    void forward(int step)
    {
        const int H = s.height();
        s.bitBlt(0, 10, s.width(), H - 15, s, 0, step + 10);
        for (int k = step; k >= 1; --k)
            row(H - 9 - k);
    }
    void reverse(int step)
    {
        s.bitBlt(0, step + 10, s.width(), s.height() - 18, s, 0, 10);
        for (int k = 0; k < step; ++k)
            row(10 + k);
    }
    void jump()
    {
        s.clear();
        for (int y = 10; y < s.height() - 9; ++y)
            row(y);
    }
    void clock() { s.fillRect(2, 1, 7, 5, Color(next++ * 40503u & 0xFFFFFF)); }

    // One of the above, by number.
    void step(int what)
    {
        switch (what) {
        case 0: forward(1); break;
        case 1: forward(2); break;
        case 2: reverse(1); break;
        case 3: reverse(2); break;
        case 4: jump(); break;
        default: clock(); break;
        }
    }
};

// Steps mostly forward, as a run goes, with every other kind mixed in.
std::vector<int> mixedSteps(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        const unsigned r = rng() % 100;
        out.push_back(r < 55 ? 0 : r < 75 ? 1 : r < 83 ? 2 : r < 89 ? 3 : r < 93 ? 4 : 5);
    }
    return out;
}

// What a picture shows after a plan: the move as QWidget::scroll makes it
// (rows nothing moves into keep their pixels), then the region from the surface.
void applyPlan(QImage& screen, const Surface& s, const platform::PendingPicture::Plan& plan)
{
    if (!plan.band.isEmpty()) {
        const QImage before = screen.copy();
        const QRect landing = plan.band & plan.band.translated(0, plan.dy);
        for (int y = landing.top(); y <= landing.bottom(); ++y)
            for (int x = landing.left(); x <= landing.right(); ++x)
                screen.setPixel(x, y, before.pixel(x, y - plan.dy));
    }
    for (const QRect& r : plan.paint)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                screen.setPixel(x, y, s.pixel(x, y).toQRgb());
}

} // namespace

// However the steps fall between two presentations, one move and one paint
// of what is left bring the picture to the surface; and with single steps
// the paint stays a few rows.
TEST(PendingPicture, OneMoveAndOnePaintCatchUpWithAnyMixOfSteps)
{
    for (const int every : {1, 2, 5, 16, 40}) {
        Surface s(24, 60, Color(0));
        DisplayDrawing draw{s};
        draw.jump();
        QImage screen = s.toImage();
        platform::PendingPicture pending;
        s.addChangeListener([&](const platform::SurfaceChange& c) {
            if (c.scrolledBy != 0)
                pending.scrolled(c.rect, c.scrolledBy);
            else
                pending.drawn(c.rect);
        });
        std::mt19937 rng{unsigned(every)};
        const std::vector<int> steps = mixedSteps(unsigned(every) * 7 + 1, 400);
        int sinceLast = 0, moved = 0, presented = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            draw.step(steps[i]);
            if (++sinceLast < every && rng() % 3 != 0)
                continue;
            sinceLast = 0;
            const platform::PendingPicture::Plan plan = pending.plan(s.rect());
            pending.clear();
            if (!plan.band.isEmpty()) {
                ++moved;
                int rows = 0;
                for (const QRect& r : plan.paint)
                    rows += r.height();
                if (every == 1) {
                    EXPECT_LE(rows, 8) << "step " << i;
                }
            }
            ++presented;
            applyPlan(screen, s, plan);
            ASSERT_EQ(screen, s.toImage()) << "every " << every << ", after step " << i << " (kind " << steps[i] << ")";
        }
        // Presented step by step, most presentations move rows rather than
        // paint the picture (longer stretches mix directions).
        if (every <= 2) {
            EXPECT_GT(moved * 2, presented) << "every " << every;
        }
    }
}

TEST(PendingPicture, PlansTheCheaperOfMovingAndPainting)
{
    const QRect view(0, 0, 100, 100), band(0, 10, 100, 80);
    struct Case {
        const char* what;
        std::function<void(platform::PendingPicture&)> changes;
        bool moves;
        int dy;
    };
    const std::vector<Case> cases{
        {"nothing", [](auto&) {}, false, 0},
        {"a small drawing", [](auto& p) { p.drawn(QRect(5, 5, 3, 3)); }, false, 0},
        {"one step up", [&](auto& p) { p.scrolled(band, -1); }, true, -1},
        {"steps up add up", [&](auto& p) { p.scrolled(band, -1); p.scrolled(band, -2); p.scrolled(band, -1); }, true, -4},
        {"down then up: no single move", [&](auto& p) { p.scrolled(band, 2); p.scrolled(band, -2); }, false, 0},
        {"another band", [&](auto& p) { p.scrolled(band, -1); p.scrolled(QRect(0, 12, 100, 70), -1); }, false, 0},
        {"further than the band", [&](auto& p) { p.scrolled(band, -50); p.scrolled(band, -40); }, false, 0},
        {"a jump after the move", [&](auto& p) { p.scrolled(band, -1); p.drawn(view); }, false, 0},
        {"a move after a jump", [&](auto& p) { p.drawn(view); p.scrolled(band, -1); }, false, 0},
        {"the move dropped", [&](auto& p) { p.scrolled(band, -3); p.dropMove(); }, false, 0},
    };
    for (const Case& c : cases) {
        platform::PendingPicture p;
        c.changes(p);
        const auto plan = p.plan(view);
        EXPECT_EQ(!plan.band.isEmpty(), c.moves) << c.what;
        EXPECT_EQ(plan.dy, c.dy) << c.what;
        if (c.moves) {
            EXPECT_LT(plan.paint.boundingRect().height(), 10) << c.what;
        }
        EXPECT_EQ(plan.paint.isEmpty() && plan.band.isEmpty(), p.empty()) << c.what;
    }
}

namespace {

// A display view in its window, presented as the prompter presents it.
struct ShownDisplay {
    const std::int64_t Interval = testsupport::screenRefreshNs();
    Surface surface;
    QWidget window;
    SurfaceView* view = new SurfaceView(&window);
    SurfacePresenter presenter;
    std::int64_t now = 1'000'000'000;

    explicit ShownDisplay(bool onScreen = false, QSize size = QSize(96, 120)) : surface(size.width(), size.height(), Color(0))
    {
        presenter.setTimeSource([this] { return now; });
        view->setDrawsOnScreen(onScreen);
        view->setGeometry(3, 4, surface.width(), surface.height());
        presenter.add(view);
        view->setSurface(&surface);
        window.resize(surface.width() + 10, surface.height() + 10);
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
    }

    QImage shown() const
    {
        SurfaceView::waitForScreen();
        const QImage w = shownImage(const_cast<QWidget&>(window));
        return w.copy(QRect(view->pos(), surface.size())).convertToFormat(QImage::Format_RGB32);
    }
};

// Runs the mixed steps, presenting every `every` steps, and compares the
// whole picture with the surface after each presentation.
void expectScreenFollows(ShownDisplay& d, int every, unsigned seed)
{
    DisplayDrawing draw{d.surface};
    draw.jump();
    const std::vector<int> steps = mixedSteps(seed, 150);
    const int movedBefore = d.view->movedPresentCount();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        draw.step(steps[i]);
        if ((i + 1) % std::size_t(every) != 0)
            continue;
        d.now += d.Interval;
        ASSERT_TRUE(d.presenter.presentIfDue());
        ASSERT_EQ(d.shown(), d.surface.toImage()) << "every " << every << ", after step " << i << " (kind " << steps[i] << ")";
    }
    // Presented step by step, most presentations move rows.
    if (every == 1) {
        EXPECT_GT((d.view->movedPresentCount() - movedBefore) * 2, int(steps.size())) << "every " << every;
    }
}

} // namespace

TEST(SurfaceView, TheScreenFollowsTheSurfaceThroughMovesJumpsAndDrawings)
{
    for (const int every : {1, 3, 16}) {
        ShownDisplay d;
        expectScreenFollows(d, every, unsigned(every));
    }
}

namespace {

// Which path pixels take to the server under test, and what its CTest entry
// says it offers (ORVELLO_EXPECT_SHM: "memfd", the default, for a local Xvfb;
// "none" for one started without the shared memory extension).
enum class Path { Memfd, SysV, Socket };

const char* name(Path p) { return p == Path::Memfd ? "memfd" : p == Path::SysV ? "SysV" : "socket"; }

bool serverOffersSharedMemory()
{
    const QByteArray want = qgetenv("ORVELLO_EXPECT_SHM");
    if (want != "none" && !want.isEmpty() && want != "memfd")
        ADD_FAILURE() << "ORVELLO_EXPECT_SHM is neither memfd nor none: " << want.constData();
    return want != "none";
}

// The views' memfds mapped here (the toolkit has its own).
int memfds()
{
    QFile f(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll()).count(QStringLiteral("/memfd:surface-frames"));
}

// The SysV segments this process made, by their permissions (octal, with the
// mark for removal).
QStringList segments()
{
    QFile f(QStringLiteral("/proc/sysvipc/shm"));
    QStringList perms;
    if (!f.open(QIODevice::ReadOnly))
        return perms;
    f.readLine();
    while (!f.atEnd()) {
        const QStringList cols = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
        if (cols.size() > 4 && cols[4].toInt() == int(getpid()))
            perms << cols[2];
    }
    return perms;
}

// A file size limit far below a picture of the screen, as some systems set:
// a memfd cannot grow to hold the views' pixels, so they take SysV memory.
struct SmallFileLimit {
    rlimit was{};
    void (*handler)(int) = SIG_DFL;

    SmallFileLimit()
    {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        rlimit small = was;
        small.rlim_cur = 4096;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // Growing a file past the limit fails with EFBIG instead of ending the process.
        handler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~SmallFileLimit()
    {
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, handler);
    }
    SmallFileLimit(const SmallFileLimit&) = delete;
    SmallFileLimit& operator=(const SmallFileLimit&) = delete;
};

// What the memory in use should be, counted from before the first window.
struct MemoryBefore {
    int memfds = ::memfds();
    QStringList segments = ::segments();

    void expect(Path path, const char* what) const
    {
        EXPECT_EQ(Sender::instance()->sharesMemory(), path != Path::Socket) << what << ", " << name(path);
        EXPECT_EQ(::memfds(), memfds + (path == Path::Memfd ? 1 : 0)) << what << ", " << name(path);
        // Marked for removal while in use, for the owner alone.
        EXPECT_EQ(::segments(), segments + (path == Path::SysV ? QStringList{QStringLiteral("1600")} : QStringList{}))
            << what << ", " << name(path);
    }
};

} // namespace

// Drawn on the view's own X11 window (run under an X server; skipped
// offscreen), the pixels going through shared memory where the server offers
// it (a local Xvfb does; SysV where a memfd cannot be had) and through the
// socket where it does not.
TEST(SurfaceViewOnScreen, TheScreenFollowsTheSurfaceThroughMovesJumpsAndDrawings)
{
    const bool offered = serverOffersSharedMemory();
    struct Case {
        bool smallFiles;
        int every;
    };
    for (const Case c : {Case{false, 1}, Case{false, 3}, Case{false, 16}, Case{true, 1}}) {
        const Path path = !offered ? Path::Socket : c.smallFiles ? Path::SysV : Path::Memfd;
        const MemoryBefore before;
        // Only while the first window is adopted: the memory is taken then.
        auto limit = c.smallFiles ? std::make_unique<SmallFileLimit>() : nullptr;
        ShownDisplay d(true);
        if (!d.view->drawsOnScreen())
            GTEST_SKIP() << "no X11 display";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.window, testsupport::kPatienceMs));
        limit.reset();
        Sender* sender = Sender::instance();
        before.expect(path, "shown");
        ASSERT_EQ(sender->sharesMemory(), path != Path::Socket) << name(path);
        const std::uint64_t shared = sender->sharedPuts(), socket = sender->socketPuts();
        d.now += d.Interval;
        d.presenter.presentIfDue();
        expectScreenFollows(d, c.every, unsigned(c.every) + 100);
        if (path == Path::Socket) {
            EXPECT_EQ(sender->sharedPuts(), shared) << name(path);
            EXPECT_GT(sender->socketPuts(), socket) << name(path);
        } else {
            // Every presentation waited for the screen: none found the memory full.
            EXPECT_GT(sender->sharedPuts(), shared) << name(path) << ", every " << c.every;
            EXPECT_EQ(sender->socketPuts(), socket) << name(path) << ", every " << c.every;
        }
    }
}

// Pixels in shared memory stay as they were sent until the server has read
// them, however far behind it is: what finds no room goes through the socket,
// in its turn, and the picture ends right, with the ring going round many
// times. The memory holds a picture of the whole screen (1280x800 for this
// entry): three of this view's whole pictures fill it.
TEST(SurfaceViewOnScreen, SharedPixelsWaitForTheServerAndTheSocketTakesTheRest)
{
    const bool offered = serverOffersSharedMemory();
    ShownDisplay d(true, QSize(1200, 290));
    if (!d.view->drawsOnScreen())
        GTEST_SKIP() << "no X11 display";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.window, testsupport::kPatienceMs));
    Sender* sender = Sender::instance();
    ASSERT_EQ(sender->sharesMemory(), offered);
    if (!offered)
        GTEST_SKIP() << "the server offers no shared memory";
    DisplayDrawing draw{d.surface};
    draw.jump();
    d.now += d.Interval;
    d.presenter.presentIfDue();
    ASSERT_EQ(d.shown(), d.surface.toImage());

    // The server serves only the toolkit's connection meanwhile, so reads
    // nothing the views send: the fourth whole picture finds no room. Fewer
    // frames than the sender queues: the drawing side never waits on the
    // stalled server.
    xcb_connection_t* toolkit = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::uint64_t shared = sender->sharedPuts(), socket = sender->socketPuts();
    xcb_grab_server(toolkit);
    xcb_flush(toolkit);
    for (int i = 0; i < 12; ++i) {
        if (i % 2 == 0)
            draw.jump();
        else
            draw.forward(1 + i % 3);
        d.now += d.Interval;
        ASSERT_TRUE(d.presenter.presentIfDue());
    }
    xcb_ungrab_server(toolkit);
    xcb_flush(toolkit);
    EXPECT_GT(sender->sharedPuts(), shared);
    EXPECT_GT(sender->socketPuts(), socket);
    EXPECT_EQ(d.shown(), d.surface.toImage());

    // At full speed, faster than the server says what it has read, every
    // other frame a whole picture quick to draw: the ring goes round again
    // and again, a picture that does not fit at its end starting over at its
    // beginning while the ones before are still being read.
    int sharedWholes = 0;
    const std::vector<int> steps = mixedSteps(7, 100);
    for (std::size_t i = 0; i < 2 * steps.size(); ++i) {
        const bool whole = i % 2 == 1;
        if (whole)
            d.surface.fillRect(0, 0, d.surface.width(), d.surface.height(), Color(std::uint32_t(i * 2654435761u) & 0xFFFFFF));
        else
            draw.step(steps[i / 2]);
        d.now += d.Interval;
        const std::uint64_t sharedBefore = sender->sharedPuts(), socketBefore = sender->socketPuts();
        d.presenter.presentIfDue();
        if (whole && sender->sharedPuts() > sharedBefore && sender->socketPuts() == socketBefore)
            ++sharedWholes;
    }
    EXPECT_GT(sharedWholes, 30);
    EXPECT_EQ(d.shown(), d.surface.toImage());
}

// The shared memory is the program's and the server's alone, and goes with
// the last window that uses it; a server that offers none gets none.
TEST(SurfaceViewOnScreen, SharedMemoryIsPrivateAndGoesWithTheLastWindow)
{
    const bool offered = serverOffersSharedMemory();
    for (const bool smallFiles : {false, true}) {
        const Path path = !offered ? Path::Socket : smallFiles ? Path::SysV : Path::Memfd;
        const MemoryBefore before;
        // Held until the window has been shown twice: it takes the memory each time.
        auto limit = smallFiles ? std::make_unique<SmallFileLimit>() : nullptr;
        auto d = std::make_unique<ShownDisplay>(true);
        if (!d->view->drawsOnScreen())
            GTEST_SKIP() << "no X11 display";
        Sender* sender = Sender::instance();
        before.expect(path, "shown");
        // A second window shares it.
        {
            ShownDisplay second(true);
            before.expect(path, "a second window");
        }
        before.expect(path, "the second window gone");
        // Hidden (a finished run's windows wait for the next), the last
        // window gives it up; shown again, takes it anew.
        d->window.hide();
        EXPECT_FALSE(sender->sharesMemory()) << name(path);
        d->window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d->window, testsupport::kPatienceMs));
        DisplayDrawing{d->surface}.jump();
        d->now += d->Interval;
        ASSERT_TRUE(d->presenter.presentIfDue());
        before.expect(path, "shown again");
        limit.reset();
        EXPECT_EQ(d->shown(), d->surface.toImage()) << name(path);
        d.reset();
        SurfaceView::waitForScreen();
        before.expect(Path::Socket, "the last window gone");
    }
}

// A window that covers part of the view while rows move leaves nothing
// stale behind once it goes.
TEST(SurfaceViewOnScreen, RowsMovedFromUnderAnotherWindowArePaintedAgain)
{
    ShownDisplay d(true);
    if (!d.view->drawsOnScreen())
        GTEST_SKIP() << "no X11 display";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.window, testsupport::kPatienceMs));
    DisplayDrawing draw{d.surface};
    draw.jump();
    d.now += d.Interval;
    d.presenter.presentIfDue();
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    const QPoint at = d.view->mapToGlobal(QPoint(0, 30));
    cover.setGeometry(at.x(), at.y(), 60, 30);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, testsupport::kPatienceMs));
    for (int i = 0; i < 20; ++i) {
        draw.forward(1 + i % 2);
        d.now += d.Interval;
        d.presenter.presentIfDue();
        QCoreApplication::processEvents();
    }
    cover.hide();
    // The server's exposures come in its own time.
    for (const QDeadlineTimer patience(testsupport::kPatienceMs);
         d.shown() != d.surface.toImage() && !patience.hasExpired();) {
        QTest::qWait(10);
        d.now += d.Interval;
        d.presenter.presentIfDue();
    }
    EXPECT_EQ(d.shown(), d.surface.toImage());
}

// Rows a move takes from under another window are painted again although no
// further frame follows (a paused run): the view beside the window is right.
TEST(SurfaceViewOnScreen, RowsMovedFromUnderAnotherWindowArePaintedAgainWhenPaused)
{
    ShownDisplay d(true);
    if (!d.view->drawsOnScreen())
        GTEST_SKIP() << "no X11 display";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.window, testsupport::kPatienceMs));
    DisplayDrawing draw{d.surface};
    draw.jump();
    d.now += d.Interval;
    d.presenter.presentIfDue();
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    const QRect covered(0, 30, 60, 30); // in the view
    cover.setGeometry(QRect(d.view->mapToGlobal(covered.topLeft()), covered.size()));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, testsupport::kPatienceMs));
    draw.forward(2);
    d.now += d.Interval;
    ASSERT_TRUE(d.presenter.presentIfDue());
    auto besideCover = [&](const QImage& img) {
        QImage out = img.copy();
        QPainter(&out).fillRect(covered, Qt::black);
        return out;
    };
    // Looked at without waiting for the views' sender, which would fetch
    // the server's report itself.
    auto shownNow = [&] {
        const QImage w = shownImage(d.window);
        return besideCover(w.copy(QRect(d.view->pos(), d.surface.size())).convertToFormat(QImage::Format_RGB32));
    };
    const QImage want = besideCover(d.surface.toImage());
    QTest::qWait(20);
    for (const QDeadlineTimer patience(testsupport::kPatienceMs); shownNow() != want && !patience.hasExpired();) {
        QTest::qWait(10);
        d.now += d.Interval;
        d.presenter.presentIfDue();
    }
    EXPECT_EQ(shownNow(), want);
}

// The window's other widgets reach the screen while the view stands still
// (a speed knob moved while the run waits for its start), also after the
// toolkit asked the view itself to update (an exposure of its window).
TEST(SurfaceViewOnScreen, TheWindowsOtherWidgetsRepaintBesideAStillView)
{
    ShownDisplay d(true);
    if (!d.view->drawsOnScreen())
        GTEST_SKIP() << "no X11 display";
    d.window.resize(d.surface.width() + 60, d.surface.height() + 10);
    // A picture on the window's own ground, as the knob is.
    QLabel knob(&d.window);
    QPixmap red(8, 8);
    red.fill(Qt::red);
    knob.setPixmap(red);
    const int x0 = d.surface.width() + 10;
    knob.setGeometry(x0, 10, 8, 8);
    knob.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.window, testsupport::kPatienceMs));
    d.now += d.Interval;
    d.presenter.presentIfDue();
    QTest::qWait(20);
    for (int move = 1; move <= 3; ++move) {
        d.view->update();
        QCoreApplication::processEvents();
        knob.move(x0 + 10 * (move % 2), 10 + 20 * move);
        auto knobShown = [&] {
            const QImage w = shownImage(d.window);
            return w.pixelColor(knob.geometry().center()) == QColor(Qt::red)
                   && w.pixelColor(knob.geometry().center() - QPoint(0, 20)) != QColor(Qt::red);
        };
        for (const QDeadlineTimer patience(testsupport::kPatienceMs); !knobShown() && !patience.hasExpired();)
            QTest::qWait(10);
        EXPECT_TRUE(knobShown()) << "move " << move;
    }
}

// The catch-up timer sleeps once nothing is left to present: not re-armed at
// 0 ms after the only member with changes left, was hidden or went away.
TEST(SurfacePresenter, TimerSleepsOnceNothingIsLeftToPresent)
{
    struct Case {
        const char* what;
        std::function<void(PresentedPair&)> end;
    };
    const std::vector<Case> cases{
        {"the member leaves", [](PresentedPair& p) { p.presenter->remove(p.viewB); }},
        {"its window closes", [](PresentedPair& p) { p.windowB.hide(); }},
        {"the view goes", [](PresentedPair& p) { delete p.viewB; }},
    };
    for (const Case& c : cases) {
        PresentedPair p;
        p.now += p.Interval;
        ASSERT_TRUE(p.presenter->presentIfDue() || !p.presenter->timerArmed());
        // Only the second member has changes, and nobody presents them.
        p.b.setPixel(1, 1, Color(9));
        EXPECT_TRUE(p.presenter->timerArmed()) << c.what;
        c.end(p);
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(20);
            p.now += p.Interval;
        }
        EXPECT_FALSE(p.presenter->timerArmed()) << c.what;
        // It wakes again for the next change.
        p.a.setPixel(2, 2, Color(3));
        EXPECT_TRUE(p.presenter->timerArmed()) << c.what;
    }
}
