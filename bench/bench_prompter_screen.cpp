// The prompter's real windows on a real X server: the whole program under
// Xvfb with its defaults, a script loaded through File > Open, F1, and the
// run's own windows scrolling it on one monitor (a 1920 x 1080 screen) and on
// two (one 3840 x 1080 screen split into two 1920 x 1080 RandR monitors side
// by side, as a desktop with two monitors shows itself: the program finds
// both itself). Offscreen presenting costs nothing; here every presentation
// reaches the X server as it does on a desktop.
//
// Untimed runs, at full range speeds 0 and 60 and split range 60, quiet and
// with half the cores busy: the mean step period against the delay table,
// how late the steps' waits end (p99) next to how late a plain 1 ms sleep
// loop beside the program wakes in the same stretch (what the machine itself
// allows a sleeper), what one presentation costs, and the
// CPU of the program and of the X server while prompting. After the run, the
// program's CPU while it sits in the editor. With two monitors, root-window
// grabs (one request, so both windows are caught at the same moment) tell
// how often the speaker's window shows another step than the operator's.
//
// Timed runs (a 40-line script in 30 s, BENCH_SCREEN_TIMED_SECONDS sets
// another duration), quiet and busy: rows per second in the first and the
// last 5 s, the end against the set duration, and how far the Remaining
// clock is from the plan's time left when it changes.
//
// Each configuration runs in a child process of its own on an Xvfb this
// benchmark starts (and stops); without Xvfb (package xvfb) it is skipped
// with a message, and the two-monitor runs also need xrandr (package
// x11-xserver-utils) to set the monitors; their root grabs need ImageMagick's
// import (package imagemagick), else they are left out.
#include "bench/bench_goals.h"
#include "app/editor_documents.h"
#include "app/editor_prompter.h"
#include "app/program.h"
#include "documents/documents_session.h"
#include "editor/editor_command_table.h"
#include "editor/form1.h"
#include "platform/richedit/richedit.h"
#include "platform/surface/surface_view.h"
#include "platform/system/clock.h"
#include "platform/system/dialogs.h"
#include "platform/system/event_pump.h"
#include "platform/platform.h"
#include "platform/system/document_converter.h"
#include "platform/system/platform_services.h"
#include "platform/system/printer.h"
#include "prompter/form4.h"
#include "prompter_engine/pacing.h"
#include "prompter/speaker_script.h"
#include "prompter_timed/timed_window.h"
#include "startup/form2.h"
#include "shared_state/settings_file.h"
#include "bench_load.h"
#include "bench_scripts.h"
#include "bench_ui.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <sys/prctl.h>
#include <cmath>
#include <csignal>
#include <spawn.h>
#include <thread>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kChildEnv[] = "ORVELLO_BENCH_SCREEN_CHILD"; // "<monitors> <timed>"
constexpr char kOutEnv[] = "ORVELLO_BENCH_SCREEN_OUT";
constexpr char kXPidEnv[] = "ORVELLO_BENCH_SCREEN_XPID";

using Figures = std::map<std::string, double>;

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process (the X server), 0 when unknown.
double otherCpuSeconds(int pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream in(line.substr(close + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14)
            user = std::stoll(field);
        if (i == 15)
            system = std::stoll(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// The 99th percentile of sorted values.
template <typename T>
T p99Of(const std::vector<T>& sorted)
{
    return sorted[std::size_t(double(sorted.size() - 1) * 0.99)];
}

std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A plain loop of 1 ms sleeps to absolute deadlines, run beside the program
// in the benchmark's own process: how late the machine itself wakes a
// sleeper, stretch by stretch, next to how late the program's steps are.
class SleepFloor {
public:
    SleepFloor()
        : thread_([this] { loop(); })
    {
    }
    ~SleepFloor() { stop(); }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // p99 of the lateness in ms of the sleeps due from `from` to `to` (steady clock, ns).
    double p99Ms(double from, double to) const
    {
        std::vector<std::int64_t> late;
        for (const auto& [due, l] : samples_)
            if (double(due) >= from && double(due) <= to)
                late.push_back(l);
        if (late.empty())
            return std::nan("");
        std::sort(late.begin(), late.end());
        return double(p99Of(late)) / 1e6;
    }

private:
    void loop()
    {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        std::int64_t due = steadyNs();
        while (!stop_) {
            due += 1'000'000;
            const timespec t{time_t(due / 1'000'000'000), long(due % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
            }
            const std::int64_t now = steadyNs();
            samples_.emplace_back(due, now - due);
            if (now - due > 20'000'000)
                due = now; // a stall of the whole machine: start afresh rather than rush
        }
    }
    std::atomic<bool> stop_{false};
    std::vector<std::pair<std::int64_t, std::int64_t>> samples_; // due, late (ns)
    std::thread thread_;
};

double loadAverage()
{
    double l = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &l) != 1)
            l = 0;
        std::fclose(f);
    }
    return l;
}

// ---- the child: the program itself under the X server ---------------------

// The real pump, with a look at the run after every call and a note of how
// late each finished wait returned.
class WatchingPump final : public platform::EventPump {
public:
    WatchingPump(platform::EventPump& inner, platform::Clock& clock) : inner_(inner), clock_(clock) {}
    std::function<void()> onPass;
    bool noteLateness = false;
    std::vector<double> lateMs;

    void processPending() override
    {
        inner_.processPending();
        look();
    }
    bool waitUntil(std::int64_t deadline) override
    {
        const bool done = inner_.waitUntil(deadline);
        if (done && noteLateness)
            lateMs.push_back(double(clock_.counter() - deadline) / (double(clock_.frequency()) / 1000.0));
        look();
        return done;
    }

private:
    void look()
    {
        if (inside_ || !onPass)
            return;
        inside_ = true;
        onPass();
        inside_ = false;
    }

    platform::EventPump& inner_;
    platform::Clock& clock_;
    bool inside_ = false;
};

void sendKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Every presenter that shows a visible prompter window's views.
std::vector<platform::SurfacePresenter*> presenters()
{
    std::vector<platform::SurfacePresenter*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        for (auto* v : w->findChildren<platform::SurfaceView*>())
            if (v->presenter() && std::find(out.begin(), out.end(), v->presenter()) == out.end())
                out.push_back(v->presenter());
    }
    return out;
}

struct PresentTally {
    std::int64_t ns = 0, cpuNs = 0;
    int count = 0;
    static PresentTally now()
    {
        PresentTally t;
        for (auto* p : presenters()) {
            t.ns += p->presentNanoseconds();
            t.cpuNs += p->presentCpuNanoseconds();
            t.count += p->presentCount();
        }
        return t;
    }
    // Wall and CPU milliseconds a presentation took since `before`.
    std::pair<double, double> perPresentationMs(const PresentTally& before) const
    {
        const int n = count - before.count;
        if (n <= 0)
            return {0, 0};
        return {double(ns - before.ns) / n / 1e6, double(cpuNs - before.cpuNs) / n / 1e6};
    }
};

// A minimal XWD reader: the root window's picture as 32-bit pixels, from
// four or three bytes a pixel.
QImage readXwd(const QByteArray& data)
{
    auto be32 = [&](int at) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    };
    if (data.size() < 100)
        return {};
    const quint32 headerSize = be32(0), width = be32(16), height = be32(20), byteOrder = be32(28),
                  bitsPerPixel = be32(44), bytesPerLine = be32(48), colours = be32(76);
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || start + qint64(bytesPerLine) * height > data.size())
        return {};
    const int pixelBytes = int(bitsPerPixel / 8);
    if (qint64(bytesPerLine) < pixelBytes * qint64(width))
        return {};
    QImage img(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(data.constData()) + start + qint64(y) * bytesPerLine;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const unsigned char* p = row + pixelBytes * x;
            const quint32 v = byteOrder == 0 ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16
                                             : quint32(p[pixelBytes - 1]) | quint32(p[pixelBytes - 2]) << 8
                                                   | quint32(p[pixelBytes - 3]) << 16;
            out[x] = 0xFF000000u | v;
        }
    }
    return img;
}

// Rows the speaker's picture lies behind (+) or ahead (-) of the operator's
// in one grab: the shift that makes the mirrored speaker rows match best.
// Only columns where both windows show on the screen count: op and sp are
// the two displays, spWindow the speaker's window on top of the operator's.
std::optional<int> speakerOffset(const QImage& root, const QRect& op, const QRect& sp, const QRect& spWindow)
{
    const int w = std::min(op.width(), sp.width()), h = std::min(op.height(), sp.height());
    std::vector<int> columns;
    for (int c = 0; c < w; c += 5) {
        const int opX = op.x() + c, spX = sp.x() + sp.width() - 1 - c;
        if (opX >= 0 && opX < root.width() && !spWindow.contains(opX, spWindow.y()) && spX >= 0 && spX < root.width()
            && spWindow.contains(spX, spWindow.y()))
            columns.push_back(c);
    }
    if (columns.size() < 20 || h < 200)
        return std::nullopt;
    auto opPixel = [&](int c, int y) { return root.pixel(op.x() + c, op.y() + y) & 0xFFFFFF; };
    auto spPixel = [&](int c, int y) { return root.pixel(sp.x() + sp.width() - 1 - c, sp.y() + y) & 0xFFFFFF; };
    int best = 0;
    long bestMiss = -1;
    for (int d = -60; d <= 60; ++d) {
        long miss = 0;
        for (int y = 80; y < h - 80; y += 3)
            for (int c : columns)
                if (opPixel(c, y) != spPixel(c, y + d))
                    ++miss;
        if (bestMiss < 0 || miss < bestMiss) {
            bestMiss = miss;
            best = d;
        }
    }
    return best;
}

// One measured stretch of a running untimed run.
struct Window {
    std::string name;
    bool fullRange;
    int speed;
    bool loaded;
};

// Root-window grabs taken of a two-monitor run.
constexpr int kGrabs = 150;

class ScreenChild {
public:
    ScreenChild(int monitors, bool timed) : monitors_(monitors), timed_(timed), xpid_(qEnvironmentVariableIntValue(kXPidEnv)) {}

    Figures run();

private:
    void untimedPass(); // called from the pump
    void timedPass();
    void startWindow(const Window& w);
    void finishWindow();
    QWidget* promptDisplay() const;
    prompter::PrompterRun* promptRun() const;
    void grabPass();

    const int monitors_;
    const bool timed_;
    const int xpid_;
    Figures out_;
    orvello::AppState state_;
    orvello::PrompterSession session_;
    std::unique_ptr<platform::SystemPlatform> system_;
    std::unique_ptr<WatchingPump> pump_;
    platform::Clock* clock_ = nullptr;

    // Untimed: the windows of the current run and where it stands.
    std::vector<Window> windows_;
    std::size_t current_ = 0;
    bool started_ = false;
    bool measuring_ = false;
    std::int64_t phaseStart_ = 0;
    std::unique_ptr<benchload::BackgroundLoad> load_;
    std::int64_t lastSteps_ = -1, firstStepAt_ = -1, lastStepAt_ = 0, stepsAtFirst_ = 0;
    double cpu0_ = 0, xcpu0_ = 0;
    std::int64_t wall0_ = 0, wallNs0_ = 0;
    PresentTally present0_;
    bool leaving_ = false;

    // Grabs of both windows (two monitors).
    std::unique_ptr<QProcess> grab_;
    int grabs_ = 0, grabsApart_ = 0, grabsRead_ = 0;
    QRect opRect_, spRect_, spWindow_;
    std::int64_t grabsFrom_ = 0;

    // Timed: one pass, quiet then busy.
    int timedRound_ = 0;
    std::int64_t timedStart_ = -1;
    std::int64_t timedSteps0_ = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> timedSteps_; // counter, rows
    double remainingWorst_ = 0;
    QString lastRemaining_;
    bool timedEnded_ = false;
};

QWidget* ScreenChild::promptDisplay() const
{
    if (session_.form4)
        return session_.form4->displayView();
    if (session_.timed)
        return session_.timed->displayView();
    return nullptr;
}

prompter::PrompterRun* ScreenChild::promptRun() const
{
    if (session_.form4)
        return session_.form4->run();
    if (session_.timed)
        return session_.timed->run();
    return nullptr;
}

void ScreenChild::startWindow(const Window& w)
{
    state_.settings.ScrollSpeed = w.speed;
    if (w.loaded && !load_)
        load_ = std::make_unique<benchload::BackgroundLoad>(true);
    if (!w.loaded)
        load_.reset();
    phaseStart_ = clock_->counter();
    measuring_ = false;
}

void ScreenChild::finishWindow()
{
    const Window& w = windows_[current_];
    const double wallS = double(clock_->counter() - wall0_) / double(clock_->frequency());
    const double delay = prompter::buildDelayTable(state_.settings.MaxSpeedFactor, w.fullRange)[std::size_t(w.speed)];
    const std::int64_t steps = lastSteps_ - stepsAtFirst_;
    const double period = steps > 0 ? double(lastStepAt_ - firstStepAt_) / double(steps) / (double(clock_->frequency()) / 1000.0) : 0;
    std::vector<double> late = pump_->lateMs;
    std::sort(late.begin(), late.end());
    const PresentTally p = PresentTally::now();
    const std::string k = w.name + "_";
    out_[k + "period_ms"] = period;
    out_[k + "delay_ms"] = delay;
    out_[k + "period_error_pct"] = delay > 0 ? (period - delay) / delay * 100 : 0;
    out_[k + "late_p99_ms"] = late.empty() ? 0 : p99Of(late);
    out_[k + "late_max_ms"] = late.empty() ? 0 : late.back();
    out_[k + "present_ms"] = p.perPresentationMs(present0_).first;
    out_[k + "present_cpu_ms"] = p.perPresentationMs(present0_).second;
    out_[k + "presents_per_s"] = (p.count - present0_.count) / wallS;
    out_[k + "cpu_pct"] = (processCpuSeconds() - cpu0_) / wallS * 100;
    if (xpid_ > 0)
        out_[k + "xserver_cpu_pct"] = (otherCpuSeconds(xpid_) - xcpu0_) / wallS * 100;
    out_[k + "steps"] = double(steps);
    out_[k + "from_ns"] = double(wallNs0_);
    out_[k + "to_ns"] = double(steadyNs());
    pump_->noteLateness = false;
    measuring_ = false;
}

void ScreenChild::grabPass()
{
    // One grab at a time, each a single GetImage of the root window by
    // ImageMagick's import. Not xwd: with windows of more than one visual on
    // the screen it reads each visual's windows by a request of its own, tens
    // of milliseconds apart, and sees the displays steps apart when they are
    // not.
    if (grab_ && grab_->state() != QProcess::NotRunning)
        return;
    if (grab_) {
        const QByteArray xwd = grab_->readAllStandardOutput();
        const QImage root = readXwd(xwd);
        ++grabsRead_;
        if (qEnvironmentVariableIsSet("BENCH_SCREEN_VERBOSE"))
            std::fprintf(stderr, "grab of %lld bytes (%s) %dx%d op %d,%d %dx%d sp %d,%d %dx%d offset %d\n",
                         qlonglong(xwd.size()), qPrintable(grab_->errorString()), root.width(), root.height(), opRect_.x(),
                         opRect_.y(), opRect_.width(), opRect_.height(), spRect_.x(), spRect_.y(), spRect_.width(),
                         spRect_.height(), speakerOffset(root, opRect_, spRect_, spWindow_).value_or(-999));
        if (const auto d = speakerOffset(root, opRect_, spRect_, spWindow_)) {
            ++grabs_;
            if (*d != 0)
                ++grabsApart_;
        }
    }
    if (grabsRead_ >= kGrabs) {
        grab_.reset();
        return;
    }
    grab_ = std::make_unique<QProcess>();
    grab_->start(QStringLiteral("import"),
                 {QStringLiteral("-silent"), QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("xwd:-")});
}

void ScreenChild::untimedPass()
{
    prompter::PrompterRun* r = promptRun();
    QWidget* display = promptDisplay();
    if (!r || !display || leaving_)
        return;
    const std::int64_t now = clock_->counter();
    const std::int64_t f = clock_->frequency();
    if (!started_) {
        if (!display->isVisible())
            return;
        started_ = true;
        current_ = 0;
        sendKey(display, Qt::Key_Space);
        startWindow(windows_[0]);
        return;
    }
    if (current_ < windows_.size()) {
        const std::int64_t steps = r->steps();
        if (!measuring_ && now - phaseStart_ > f * 7 / 10) {
            measuring_ = true;
            lastSteps_ = steps;
            firstStepAt_ = -1;
            stepsAtFirst_ = steps;
            pump_->lateMs.clear();
            pump_->noteLateness = true;
            cpu0_ = processCpuSeconds();
            xcpu0_ = otherCpuSeconds(xpid_);
            wall0_ = now;
            wallNs0_ = steadyNs();
            present0_ = PresentTally::now();
        }
        if (measuring_ && steps != lastSteps_) {
            if (firstStepAt_ < 0) {
                firstStepAt_ = now;
                stepsAtFirst_ = steps;
            }
            lastSteps_ = steps;
            lastStepAt_ = now;
        }
        if (measuring_ && now - wall0_ > f * 5) {
            finishWindow();
            if (++current_ < windows_.size())
                startWindow(windows_[current_]);
            else
                load_.reset();
        }
        return;
    }
    // Both windows caught at one moment, while the text runs at split 60.
    if (monitors_ == 2 && !state_.settings.SpeedFullRange && grabsRead_ < kGrabs
        && !QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) {
        if (opRect_.isEmpty()) {
            state_.settings.ScrollSpeed = 60;
            opRect_ = QRect(display->mapToGlobal(QPoint(0, 0)), display->size());
            QWidget* sp = session_.form4 && session_.form4->speaker() ? session_.form4->speaker()->displayView() : nullptr;
            if (!sp) {
                grabsRead_ = kGrabs;
                return;
            }
            // Each window fills a monitor of its own; should they overlap,
            // the speaker's raised still shows where the operator's does not.
            sp->window()->raise();
            spRect_ = QRect(sp->mapToGlobal(QPoint(0, 0)), sp->size());
            spWindow_ = sp->window()->geometry();
            for (const auto& [name, r] : {std::pair{"operator_window_", display->window()->geometry()},
                                          std::pair{"speaker_window_", spWindow_}}) {
                out_[std::string(name) + "left"] = r.x();
                out_[std::string(name) + "top"] = r.y();
                out_[std::string(name) + "width"] = r.width();
                out_[std::string(name) + "height"] = r.height();
            }
            grabsFrom_ = now + f / 2; // once the raised window is drawn
        }
        if (now >= grabsFrom_)
            grabPass();
        return;
    }
    leaving_ = true;
    sendKey(display, Qt::Key_Escape);
}

void ScreenChild::timedPass()
{
    prompter::PrompterRun* r = promptRun();
    QWidget* display = promptDisplay();
    if (!r || !display || !session_.timed || leaving_)
        return;
    const std::int64_t now = clock_->counter();
    const double f = double(clock_->frequency());
    prompter::TimedPacing& pacing = session_.timed->pacing();
    const int seconds = state_.settings.TimedDisplaySeconds;
    if (timedStart_ < 0) {
        if (!display->isVisible() || !pacing.awaitingStart())
            return;
        if (timedRound_ == 1 && !load_)
            load_ = std::make_unique<benchload::BackgroundLoad>(true);
        timedSteps_.clear();
        remainingWorst_ = 0;
        lastRemaining_ = session_.timed->remainingShown();
        timedEnded_ = false;
        cpu0_ = processCpuSeconds();
        xcpu0_ = otherCpuSeconds(xpid_);
        present0_ = PresentTally::now();
        sendKey(display, Qt::Key_Space);
        timedStart_ = clock_->counter();
        timedSteps0_ = r->steps();
        return;
    }
    const std::int64_t rows = (r->steps() - timedSteps0_) * std::max<std::int64_t>(1, state_.run.ScrollStep);
    if (timedSteps_.empty() || timedSteps_.back().second != rows)
        timedSteps_.emplace_back(now, rows);
    const double elapsed = double(now - timedStart_) / f;
    const QString shown = session_.timed->remainingShown();
    if (shown != lastRemaining_) {
        lastRemaining_ = shown;
        // The text shown at a cycle's first step was prepared in the cycle
        // before from the step time measured at the end of the one before
        // that: the first two cycles show what an earlier run measured.
        if (r->steps() - timedSteps0_ > 2 * 91 && elapsed < seconds - 1) {
            const QStringList mmss = shown.split(u':');
            if (mmss.size() == 2) {
                const double shownS = mmss[0].toInt() * 60 + mmss[1].toInt();
                if (qEnvironmentVariableIsSet("BENCH_SCREEN_VERBOSE"))
                    std::fprintf(stderr, "remaining %s at %.2f s of %d\n", qPrintable(shown), elapsed, seconds);
                remainingWorst_ = std::max(remainingWorst_, std::fabs(shownS - (seconds - elapsed)));
            }
        }
    }
    if (state_.run.RunState == 3 && !pacing.awaitingStart() && !timedEnded_) {
        timedEnded_ = true;
        const std::string k = timedRound_ == 0 ? "timed_quiet_" : "timed_busy_";
        const double endS = elapsed;
        auto rowsAt = [&](double t) {
            const std::int64_t at = timedStart_ + std::int64_t(t * f);
            std::int64_t rowsThen = 0;
            for (const auto& [c, n] : timedSteps_)
                if (c <= at)
                    rowsThen = n;
            return double(rowsThen);
        };
        const double firstRate = rowsAt(5) / 5;
        const double lastRate = (rowsAt(endS) - rowsAt(endS - 5)) / 5;
        out_[k + "first5s_rows_per_s"] = firstRate;
        out_[k + "last5s_rows_per_s"] = lastRate;
        out_[k + "last_over_first_pct"] = firstRate > 0 ? (lastRate - firstRate) / firstRate * 100 : 0;
        out_[k + "end_s"] = endS;
        out_[k + "end_error_pct"] = (endS - seconds) / seconds * 100;
        out_[k + "remaining_worst_s"] = remainingWorst_;
        out_[k + "cpu_pct"] = (processCpuSeconds() - cpu0_) / endS * 100;
        if (xpid_ > 0)
            out_[k + "xserver_cpu_pct"] = (otherCpuSeconds(xpid_) - xcpu0_) / endS * 100;
        const PresentTally p = PresentTally::now();
        out_[k + "present_ms"] = p.perPresentationMs(present0_).first;
        out_[k + "present_cpu_ms"] = p.perPresentationMs(present0_).second;
        load_.reset();
        if (++timedRound_ >= 2) {
            leaving_ = true;
            sendKey(display, Qt::Key_Escape);
            return;
        }
        // Reset: back to the top, waiting for Start.
        sendKey(display, Qt::Key_Space);
        timedStart_ = -1;
    }
}

Figures ScreenChild::run()
{
    QTemporaryDir dir;
    const QString script = dir.path() + QStringLiteral("/script.rtf");
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(benchscripts::oneFontScript(timed_ ? 40 : 2000));
    }
    orvello::Settings s;
    orvello::setDefaultSettings(s, {1080, dir.path() + "/"}, 26);
    s.IgnoreTwoDisplayNotice = 1;
    s.DisplayMode = monitors_ == 2 ? orvello::TwoDisplays : orvello::OneDisplay;
    s.TimedDisplay = timed_ ? 1 : 0;
    s.TimedDisplaySeconds = std::int16_t(
        qEnvironmentVariableIsSet("BENCH_SCREEN_TIMED_SECONDS") ? qEnvironmentVariableIntValue("BENCH_SCREEN_TIMED_SECONDS") : 30);
    orvello::saveSettings(dir.path() + "/" + orvello::SettingsFileName, s);

    system_ = std::make_unique<platform::SystemPlatform>(QStringLiteral("orvellolite-bench-screen"));
    platform::Platform& real = system_->platform();
    clock_ = &real.clock;
    pump_ = std::make_unique<WatchingPump>(real.eventPump, real.clock);
    benchui::BenchDialogs dialogs;
    dialogs.openPath = script;
    platform::Platform platform{real.clock, *pump_, real.screens, real.cursor,
                                real.joystick, real.singleInstance, dialogs, real.clipboard};
    orvello::ProgramStart start;
    start.paths = {dir.path(), dir.path() + "/config"};
    platform::QtPrinter printer;
    platform::OfficeConverter converter;
    documents::DocumentSession documents;
    start.prepareEditor = [&](orvello::Form1& e) {
        orvello::connectPrompter(e, platform, state_, session_);
        orvello::connectDocuments(e, platform, state_, printer, converter, documents);
    };

    QTimer startClicker;
    benchui::pressStartWhenShown(startClicker);

    start.runEditor = [&](orvello::Form1& e) {
        // What the program takes the desktop to be.
        const auto seen = platform.screens.monitors();
        out_["monitors_seen"] = double(seen.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const std::string k = "monitor" + std::to_string(i + 1) + "_";
            out_[k + "left"] = seen[i].rect.left;
            out_[k + "top"] = seen[i].rect.top;
            out_[k + "width"] = seen[i].rect.width();
            out_[k + "height"] = seen[i].rect.height();
        }
        platform::RichEdit& box = *e.rtb1;
        QApplication::processEvents();
        e.commands().run(orvello::EditorCommand::LoadText);
        QApplication::processEvents();

        box.doc().setSelStart(0);
        if (timed_) {
            pump_->onPass = [this] { timedPass(); };
            box.setFocus();
            sendKey(&box, Qt::Key_F1);
        } else {
            for (const bool full : {true, false}) {
                state_.settings.SpeedFullRange = full ? 1 : 0;
                windows_.clear();
                if (full) {
                    windows_ = {{"full0_quiet", true, 0, false},
                                {"full0_busy", true, 0, true},
                                {"full60_quiet", true, 60, false},
                                {"full60_busy", true, 60, true}};
                } else {
                    windows_ = {{"split60_quiet", false, 60, false}, {"split60_busy", false, 60, true}};
                }
                // BENCH_SCREEN_WINDOWS=name,name runs only those stretches.
                if (qEnvironmentVariableIsSet("BENCH_SCREEN_WINDOWS")) {
                    const QStringList only = qEnvironmentVariable("BENCH_SCREEN_WINDOWS").split(u',');
                    std::erase_if(windows_, [&](const Window& w) { return !only.contains(QString::fromStdString(w.name)); });
                    if (windows_.empty())
                        continue;
                }
                current_ = 0;
                started_ = false;
                leaving_ = false;
                opRect_ = QRect();
                pump_->onPass = [this] { untimedPass(); };
                box.setFocus();
                sendKey(&box, Qt::Key_F1);
                pump_->onPass = nullptr;
                load_.reset();
                QApplication::processEvents();
            }
            if (grabs_ > 0) {
                out_["grabs"] = grabs_;
                out_["grabs_speaker_apart_pct"] = 100.0 * grabsApart_ / grabs_;
            }
        }
        pump_->onPass = nullptr;
        load_.reset();
        // Back in the editor: what the program costs while nothing happens.
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        const double c0 = processCpuSeconds();
        const std::int64_t w0 = clock_->counter();
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        out_["editor_idle_cpu_pct"] = (processCpuSeconds() - c0) / (double(clock_->counter() - w0) / double(clock_->frequency())) * 100;
        state_.editor.ScriptDirty = 0;
        return 0;
    };
    orvello::runProgram(platform, state_, start);
    return out_;
}

void BM_ScreenChild(benchmark::State& st)
{
    const QStringList config = qEnvironmentVariable(kChildEnv).split(u' ');
    const int monitors = config.value(0).toInt();
    const bool timed = config.value(1).toInt() != 0;
    Figures f;
    for (auto _ : st) {
        ScreenChild child(monitors, timed);
        f = child.run();
    }
    std::ofstream out(qEnvironmentVariable(kOutEnv).toStdString());
    for (const auto& [k, v] : f)
        out << k << ' ' << v << '\n';
}

// ---- the parent: an X server per configuration ----------------------------

// Runs xrandr against one display; its standard output, or nothing when it
// failed.
std::optional<QString> xrandr(const QString& display, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xrandr"), arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Splits the server's one screen into `count` monitors side by side, each
// `width` x `height` at 96 DPI, the first one primary. The first takes the
// server's only output: an output no monitor claims gets a monitor of its
// own the size of the whole screen, and clients would see three. The
// server must run with -noreset, or it forgets the monitors as soon as
// xrandr disconnects.
bool splitIntoMonitors(const QString& display, int count, int width, int height)
{
    const auto query = xrandr(display, {});
    if (!query)
        return false;
    QString output;
    for (const QString& line : query->split(u'\n'))
        if (line.contains(QStringLiteral(" connected"))) {
            output = line.section(u' ', 0, 0);
            break;
        }
    if (output.isEmpty())
        return false;
    const auto mm = [](int px) { return QString::number(std::lround(px * 25.4 / 96)); };
    QStringList arguments;
    for (int i = 0; i < count; ++i)
        arguments << QStringLiteral("--setmonitor")
                  << QStringLiteral("%1BENCH-%2").arg(i == 0 ? QStringLiteral("*") : QString()).arg(i + 1)
                  << QStringLiteral("%1/%2x%3/%4+%5+0").arg(width).arg(mm(width)).arg(height).arg(mm(height)).arg(i * width)
                  << (i == 0 ? output : QStringLiteral("none"));
    if (!xrandr(display, arguments))
        return false;
    const auto listed = xrandr(display, {QStringLiteral("--listactivemonitors")});
    return listed && listed->startsWith(QStringLiteral("Monitors: %1\n").arg(count));
}

// Xvfb with one screen of `monitors` monitors of the given size side by
// side, on a free display number from 50 to 99 (Xvfb's own choice collides
// with servers that other users on the machine run in namespaces of their
// own); BENCH_SCREEN_DISPLAYS=first-last narrows the range.
class XServer {
public:
    XServer(int monitors, int width, int height)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        int first = 50, count = 50;
        if (const QStringList range = qEnvironmentVariable("BENCH_SCREEN_DISPLAYS").split(u'-'); range.size() == 2) {
            const int a = range[0].toInt(), b = range[1].toInt();
            if (a > 0 && b >= a) {
                first = a;
                count = b - a + 1;
            }
        }
        for (int i = 0; i < count && display_.isEmpty(); ++i) {
            const int n = first + (int(getpid()) + i * 7) % count;
            const QString name = QStringLiteral(":%1").arg(n);
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || platform::canOpenXDisplay(name.toLatin1()))
                continue;
            if (start(xvfb, n, width * monitors, height) && platform::canOpenXDisplay(name.toLatin1())) {
                display_ = name;
                if (monitors > 1 && !splitIntoMonitors(name, monitors, width, height)) {
                    monitorsFailed_ = true;
                    display_.clear();
                    stop();
                    return;
                }
            } else {
                stop();
            }
        }
    }
    ~XServer() { stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !display_.isEmpty(); }
    // The server started but would not take the monitors.
    bool monitorsFailed() const { return monitorsFailed_; }
    QString display() const { return display_; }
    int pid() const { return pid_; }

private:
    // True once the server says it is ready.
    bool start(const QString& xvfb, int n, int width, int height)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string path = xvfb.toStdString();
        // Not ":" + std::to_string(n): GCC 12 at -O3 takes that insert for an
        // overlapping copy (-Wrestrict, a false alarm).
        const std::string display = std::string(":").append(std::to_string(n));
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            execl(path.c_str(), path.c_str(), display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                  screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        const ssize_t got = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        return got > 0;
    }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    QString display_;
    bool monitorsFailed_ = false;
};

void printTable(int monitors, bool timed, const Figures& f, double load)
{
    std::printf("\n-- %d monitor%s on Xvfb (%s), %s; load average %.1f at the start\n", monitors, monitors == 2 ? "s" : "",
                monitors == 2 ? "two 1920x1080 RandR monitors side by side" : "1920x1080",
                timed ? "timed runs" : "untimed runs", load);
    auto get = [&](const std::string& k) {
        const auto it = f.find(k);
        return it == f.end() ? std::nan("") : it->second;
    };
    auto rect = [&](const std::string& k) {
        return QStringLiteral("%1x%2+%3+%4")
            .arg(get(k + "width"))
            .arg(get(k + "height"))
            .arg(get(k + "left"))
            .arg(get(k + "top"))
            .toStdString();
    };
    std::printf("the program saw %.0f monitor(s):", get("monitors_seen"));
    for (int i = 1; i <= int(get("monitors_seen")); ++i)
        std::printf(" %s", rect("monitor" + std::to_string(i) + "_").c_str());
    std::printf("\n");
    if (f.count("operator_window_left"))
        std::printf("operator's window %s, speaker's window %s\n", rect("operator_window_").c_str(),
                    rect("speaker_window_").c_str());
    if (!timed) {
        const double cpuGoal0 = monitors == 2 ? 8 : 5, cpuGoal60 = monitors == 2 ? 5 : 3;
        std::printf("%-14s %9s %8s %5s | %9s %5s %9s | %-19s %6s | %6s %5s | %6s\n", "speed, load", "period", "error%",
                    "goal", "p99 late", "goal", "machine", "present wall / cpu", "per s", "cpu%", "goal", "X cpu%");
        for (const char* w : {"full0_quiet", "full0_busy", "full60_quiet", "full60_busy", "split60_quiet", "split60_busy"}) {
            const std::string k = std::string(w) + "_", name = w;
            const double goal = name.rfind("full0", 0) == 0 ? cpuGoal0 : name.rfind("split60", 0) == 0 ? cpuGoal60 : std::nan("");
            const bool missed = benchgoals::misses(get(k + "period_error_pct"), 2, benchgoals::Bound::Within)
                                || get(k + "late_p99_ms") > 0.5 || get(k + "cpu_pct") > goal;
            std::printf("%-14s %7.3fms %8.2f %5s | %7.3fms %5s %7.3fms | %7.3f / %6.3f ms %6.1f | %6.2f %5.0f | %6.2f%s\n", w,
                        get(k + "period_ms"), get(k + "period_error_pct"), "±2", get(k + "late_p99_ms"), "<0.5",
                        get(k + "floor_p99_ms"), get(k + "present_ms"), get(k + "present_cpu_ms"), get(k + "presents_per_s"), get(k + "cpu_pct"),
                        goal, get(k + "xserver_cpu_pct"), missed ? "  << MISSES GOAL" : "");
        }
        std::printf("machine: p99 late of a plain 1 ms sleep loop beside the program in the same stretch\n");
        std::printf("editor idle after the run: %.2f %% of a core (goal < 1)%s\n", get("editor_idle_cpu_pct"),
                    benchgoals::mark(get("editor_idle_cpu_pct"), 1));
        if (monitors == 2 && QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
            std::printf("no root grabs: they need ImageMagick's import (apt-get install imagemagick)\n");
        else if (monitors == 2)
            std::printf("root grabs with the speaker's picture on another step: %.1f %% of %.0f\n",
                        get("grabs_speaker_apart_pct"), get("grabs"));
    } else {
        std::printf("%-6s %10s %10s %8s %5s | %7s %7s %5s | %9s %5s | %-19s %6s\n", "load", "rows/s 0-5", "last 5 s",
                    "change%", "goal", "end s", "error%", "goal", "remaining", "goal", "present wall / cpu", "cpu%");
        for (const char* w : {"quiet", "busy"}) {
            const std::string k = std::string("timed_") + w + "_";
            const bool missed = benchgoals::misses(get(k + "last_over_first_pct"), 5, benchgoals::Bound::Within)
                                || benchgoals::misses(get(k + "end_error_pct"), 1, benchgoals::Bound::Within)
                                || get(k + "remaining_worst_s") > 1;
            std::printf("%-6s %10.1f %10.1f %8.2f %5s | %7.2f %7.2f %5s | %7.2f s %5s | %7.3f / %6.3f ms %6.2f%s\n", w,
                        get(k + "first5s_rows_per_s"), get(k + "last5s_rows_per_s"), get(k + "last_over_first_pct"), "±5",
                        get(k + "end_s"), get(k + "end_error_pct"), "±1", get(k + "remaining_worst_s"), "<1",
                        get(k + "present_ms"), get(k + "present_cpu_ms"), get(k + "cpu_pct"), missed ? "  << MISSES GOAL" : "");
        }
        std::printf("editor idle after the runs: %.2f %% of a core (goal < 1)%s\n", get("editor_idle_cpu_pct"),
                    benchgoals::mark(get("editor_idle_cpu_pct"), 1));
    }
    std::fflush(stdout);
}

void BM_PrompterScreen(benchmark::State& st)
{
    const int monitors = int(st.range(0));
    const bool timed = st.range(1) != 0;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        st.SkipWithError("Xvfb is not installed: the real-screen benchmark is skipped (apt-get install xvfb)");
        return;
    }
    if (monitors > 1 && QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty()) {
        st.SkipWithError("xrandr is not installed: the two-monitor runs are skipped (apt-get install x11-xserver-utils)");
        return;
    }
    Figures f;
    const double load = loadAverage();
    for (auto _ : st) {
        XServer x(monitors, 1920, 1080);
        if (x.monitorsFailed()) {
            st.SkipWithError("Xvfb would not take two RandR monitors (xrandr --setmonitor)");
            return;
        }
        if (!x.ok()) {
            st.SkipWithError("Xvfb did not start");
            return;
        }
        QTemporaryDir dir;
        const QString out = dir.path() + QStringLiteral("/figures.txt");
        QDir().mkpath(dir.path() + QStringLiteral("/runtime"));
        QFile::setPermissions(dir.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QString::fromLatin1(kChildEnv), QStringLiteral("%1 %2").arg(monitors).arg(timed ? 1 : 0));
        env.insert(QString::fromLatin1(kOutEnv), out);
        env.insert(QString::fromLatin1(kXPidEnv), QString::number(x.pid()));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        SleepFloor floor;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=^BM_ScreenChild/")});
        const bool finished = child.waitForFinished(15 * 60 * 1000);
        floor.stop();
        if (!finished || child.exitCode() != 0) {
            child.kill();
            st.SkipWithError("the program under Xvfb failed");
            return;
        }
        std::ifstream in(out.toStdString());
        std::string k;
        double v = 0;
        while (in >> k >> v)
            f[k] = v;
        if (f.empty()) {
            st.SkipWithError("the program under Xvfb gave no figures");
            return;
        }
        Figures floors;
        for (const auto& [k, v] : f)
            if (k.size() > 8 && k.compare(k.size() - 8, 8, "_from_ns") == 0) {
                const std::string w = k.substr(0, k.size() - 8);
                floors[w + "_floor_p99_ms"] = floor.p99Ms(v, f.at(w + "_to_ns"));
            }
        f.insert(floors.begin(), floors.end());
    }
    printTable(monitors, timed, f, load);
    for (const auto& [k, v] : f)
        if (k.find("error_pct") != std::string::npos || k.find("cpu_pct") != std::string::npos
            || k.find("present_ms") != std::string::npos || k.find("p99") != std::string::npos
            || k.find("last_over_first_pct") != std::string::npos || k.find("remaining_worst_s") != std::string::npos)
            st.counters[k] = v;
    benchgoals::atMost(st, "editor_idle_cpu_pct", 1);
    if (timed) {
        benchgoals::within(st, "last_over_first_pct", 5, "timed_*_last_over_first_pct");
        benchgoals::within(st, "end_error_pct", 1, "timed_*_end_error_pct");
        benchgoals::atMost(st, "remaining_worst_s", 1, "timed_*_remaining_worst_s");
    } else {
        benchgoals::within(st, "period_error_pct", 2, "*_period_error_pct");
        benchgoals::atMost(st, "late_p99_ms", 0.5, "*_late_p99_ms");
        for (const char* w : {"full0_quiet", "full0_busy"})
            benchgoals::atMost(st, std::string(w) + "_cpu_pct", monitors == 2 ? 8 : 5);
        for (const char* w : {"split60_quiet", "split60_busy"})
            benchgoals::atMost(st, std::string(w) + "_cpu_pct", monitors == 2 ? 5 : 3);
    }
}

const bool registered = [] {
    if (qEnvironmentVariableIsSet(kChildEnv))
        benchmark::RegisterBenchmark("BM_ScreenChild", BM_ScreenChild)->Iterations(1)->Unit(benchmark::kSecond);
    else
        benchmark::RegisterBenchmark("BM_PrompterScreen", BM_PrompterScreen)
            ->ArgNames({"monitors", "timed"})
            ->Args({1, 0})
            ->Args({2, 0})
            ->Args({1, 1})
            ->Args({2, 1})
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

} // namespace
