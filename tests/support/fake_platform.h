#pragma once

// Fakes of the system services, for tests that drive loops and start-up
// without real time, screens, devices, dialogs or the desktop's clipboard.

#include "platform/system/platform_services.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fakes {

// Time moves only when the test moves it, or by a set amount on every read.
// Counter 0 is the start; the time of day and the millisecond clock follow the
// counter from their own starting values.
class FakeClock final : public platform::Clock {
public:
    std::int64_t counter() override;
    double timeOfDay() override;
    std::uint32_t milliseconds() override;

    // Reads without moving the clock.
    std::int64_t now() const { return counter_; }

    void advance(std::int64_t counts) { counter_ += counts; }
    void advanceMs(double ms) { counter_ += static_cast<std::int64_t>(ms * (kCounterFrequency / 1000)); }
    void advanceSeconds(double s) { counter_ += static_cast<std::int64_t>(s * kCounterFrequency); }
    void setCounter(std::int64_t counts) { counter_ = counts; }
    // Every read of any of the three clocks moves time on by this much.
    void setAdvancePerRead(std::int64_t counts) { perRead_ = counts; }
    // Time of day and millisecond clock at counter 0.
    void setTimeOfDayAtStart(double seconds) { timeOfDayAtStart_ = seconds; }
    void setMillisecondsAtStart(std::uint32_t ms) { msAtStart_ = ms; }

private:
    std::int64_t read();

    std::int64_t counter_ = 0;
    std::int64_t perRead_ = 0;
    double timeOfDayAtStart_ = 12 * 3600.0;
    std::uint32_t msAtStart_ = 1'000'000;
};

// Thrown by FakeEventPump when a loop pumps more often than the test allows.
struct PassLimitExceeded : std::runtime_error {
    PassLimitExceeded()
        : std::runtime_error("event pump pass limit exceeded")
    {
    }
};

// Every processPending() or waitUntil() is one pass, numbered from 1. A pass
// first runs the actions the test scheduled for it (input, requests), in the
// order they were scheduled, then delivers Qt's events if asked to;
// waitUntil() then moves the fake clock to the deadline and returns true.
class FakeEventPump final : public platform::EventPump {
public:
    explicit FakeEventPump(FakeClock* clock = nullptr)
        : clock_(clock)
    {
    }

    void processPending() override;
    bool waitUntil(std::int64_t deadline) override;

    // Runs action during pass number pass (from 1). An action may schedule
    // more actions.
    void at(int pass, std::function<void()> action);
    // Runs action at the start of every pass, before the scheduled ones.
    void onEveryPass(std::function<void(int pass)> action) { everyPass_ = std::move(action); }
    // Moves the fake clock this much per processPending().
    void setCountsPerPass(std::int64_t counts) { countsPerPass_ = counts; }
    // A pass beyond this number throws PassLimitExceeded: a loop that never
    // ends fails its test instead of hanging it. 0 means no limit.
    void setPassLimit(int limit) { passLimit_ = limit; }
    // Each pass also delivers Qt's pending events and due timers, as the real
    // pump does (a modal window is answered from a timer). Off by default, so
    // that a pass-counted test sees only what it scheduled.
    void deliverQtEvents(bool on) { deliverQtEvents_ = on; }

    int passes() const { return passes_; }
    int waits() const { return waits_; }
    const std::vector<std::int64_t>& deadlines() const { return deadlines_; }

private:
    void beginPass();

    FakeClock* clock_;
    std::multimap<int, std::function<void()>> actions_;
    std::function<void(int)> everyPass_;
    std::int64_t countsPerPass_ = 0;
    int passLimit_ = 0;
    bool deliverQtEvents_ = false;
    int passes_ = 0;
    int waits_ = 0;
    std::vector<std::int64_t> deadlines_;
};

class FakeScreens final : public platform::Screens {
public:
    FakeScreens();

    int widthPixels() override { return width; }
    int heightPixels() override { return height; }
    double logicalDpiX() override { return dpiX; }
    double logicalDpiY() override { return dpiY; }
    int colorDepth() override { return depth; }
    std::vector<platform::MonitorInfo> monitors() override;

    // Replaces the monitors; handles are 1, 2, ... in this order. The work
    // area is the whole monitor unless given.
    void setMonitors(std::vector<platform::ScreenRect> rects, int primaryIndex = 0);
    void setMonitorInfos(std::vector<platform::MonitorInfo> infos) { monitors_ = std::move(infos); }

    int width = 1920;
    int height = 1080;
    double dpiX = 96;
    double dpiY = 96;
    int depth = 32;
    int enumerations = 0; // calls of monitors()

private:
    std::vector<platform::MonitorInfo> monitors_;
};

class FakeCursorControl final : public platform::CursorControl {
public:
    QPoint position() override { return position_; }
    void setPosition(QPoint global) override;
    void confine(const platform::ScreenRect& rect) override;
    void release() override { confined_.reset(); }
    void setShape(QWidget& widget, platform::CursorShape shape) override { shapes_[&widget] = shape; }

    std::optional<platform::ScreenRect> confined() const { return confined_; }
    std::optional<platform::CursorShape> shapeOf(const QWidget& widget) const;
    const std::vector<QPoint>& moves() const { return moves_; } // every setPosition, as clamped
    // Moves the pointer as the user would (no clamping, not recorded).
    void userMove(QPoint p) { position_ = p; }

private:
    QPoint position_{1000, 1000};
    std::optional<platform::ScreenRect> confined_;
    std::map<const QWidget*, platform::CursorShape> shapes_;
    std::vector<QPoint> moves_;
};

// Reads return the queued button masks one by one, then the held mask, or
// no device once unplugged (holding buttons plugs it in again).
class FakeJoystick final : public platform::Joystick {
public:
    std::optional<unsigned> read() override;
    void hold(unsigned mask)
    {
        held_ = mask;
        plugged_ = true;
    }
    void unplug() { plugged_ = false; }
    void queue(std::initializer_list<unsigned> masks) { queued_.insert(queued_.end(), masks); }
    int reads() const { return reads_; }

private:
    unsigned held_ = 0;
    bool plugged_ = true;
    std::deque<unsigned> queued_;
    int reads_ = 0;
};

class FakeSingleInstance final : public platform::SingleInstance {
public:
    bool claim() override
    {
        ++claims;
        return !otherInstanceRunning;
    }
    QString claimProblem() const override { return problem; }
    bool otherInstanceRunning = false;
    QString problem; // the lock could not be written
    int claims = 0;
};

// Answers message boxes from a script and records what was asked. Without a
// scripted answer a box answers with its default button.
class FakeDialogs final : public platform::Dialogs {
public:
    int messageBox(const platform::MessageBoxRequest& request) override;
    void answer(int code) { answers_.push_back(code); }

    const std::vector<platform::MessageBoxRequest>& asked() const { return asked_; }

    // File dialogs answer from their own script: a path (with the filter the
    // operator ended on; 0 keeps the request's, or 1), or nothing for Cancel.
    // Without a scripted answer a file dialog is cancelled.
    std::optional<platform::FileDialogResult> openFile(const platform::FileDialogRequest& request) override;
    std::optional<platform::FileDialogResult> saveFile(const platform::FileDialogRequest& request) override;
    void chooseFile(const QString& path, int filterIndex = 0) { files_.push_back(platform::FileDialogResult{path, filterIndex}); }
    void cancelFileDialog() { files_.push_back(std::nullopt); }
    const std::vector<platform::FileDialogRequest>& fileDialogs() const { return fileDialogs_; }
    int saveDialogs() const { return saveDialogs_; }
    // Runs while a file dialog is open, before it answers.
    std::function<void(const platform::FileDialogRequest&)> whileFileDialogOpen;

    // The printer dialog: choosePrinterAs() confirms with that choice once;
    // without one the dialog is cancelled.
    bool choosePrinter(platform::PrinterChoice& choice, QWidget* parent) override;
    void choosePrinterAs(std::function<void(platform::PrinterChoice&)> change) { printerChoices_.push_back(std::move(change)); }
    int printerDialogs() const { return printerDialogs_; }
    QWidget* printerDialogParent() const { return printerDialogParent_; }

private:
    std::optional<platform::FileDialogResult> nextFile(const platform::FileDialogRequest& request);

    std::deque<int> answers_;
    std::vector<platform::MessageBoxRequest> asked_;
    std::deque<std::optional<platform::FileDialogResult>> files_;
    std::vector<platform::FileDialogRequest> fileDialogs_;
    int saveDialogs_ = 0;
    std::deque<std::function<void(platform::PrinterChoice&)>> printerChoices_;
    int printerDialogs_ = 0;
    QWidget* printerDialogParent_ = nullptr;
};

// Holds what was put on it, like the desktop's clipboard: each put replaces
// every format. A test may put anything on it, RTF that is not RTF included.
class FakeClipboard final : public platform::Clipboard {
public:
    void clear() override
    {
        plain.reset();
        rich.reset();
    }
    void setText(const QString& text) override
    {
        plain = text;
        rich.reset();
    }
    void setRichText(const QByteArray& rtf, const QString& text) override
    {
        rich = rtf;
        plain = text;
    }
    std::optional<QString> text() override { return plain; }
    std::optional<QByteArray> rtf() override { return rich; }

    std::optional<QString> plain;
    std::optional<QByteArray> rich;
};

// One of each fake, wired together (the pump moves the clock), and the
// Platform made of them.
struct FakePlatform {
    FakeClock clock;
    FakeEventPump eventPump{&clock};
    FakeScreens screens;
    FakeCursorControl cursor;
    FakeJoystick joystick;
    FakeSingleInstance singleInstance;
    FakeDialogs dialogs;
    FakeClipboard clipboard;
    platform::Platform platform{clock, eventPump, screens, cursor, joystick, singleInstance, dialogs, clipboard};

    FakePlatform() = default;
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;
};

} // namespace fakes
