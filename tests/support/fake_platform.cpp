/*
 * Gives the fakes their behaviour: a clock whose counter moves only when told, an event pump whose
 * numbered passes run scheduled actions and move that clock, and screens, cursor, joystick and
 * dialogs that record each call and answer from queues. The pump holds a pointer to the clock, so
 * processPending() advances it by the per-pass amount and waitUntil() jumps it to the deadline.
 * All three clock readings go through read(), so a per-read advance moves time on whichever is
 * read. Queued answers are taken front first; once a queue is empty each fake falls back to a
 * fixed default.
 */
#include "tests/support/fake_platform.h"

#include <QCoreApplication>

#include <cmath>

namespace fakes {

std::int64_t FakeClock::read()
{
    // Returns the counter before moving it: with 10 counts per read, successive reads give 0, 10,
    // 20.
    const std::int64_t value = counter_;
    counter_ += perRead_;
    return value;
}

std::int64_t FakeClock::counter()
{
    return read();
}

double FakeClock::timeOfDay()
{
    const double t = timeOfDayAtStart_ + static_cast<double>(read()) / kCounterFrequency;
    // Wraps into one day: a start of 43200 s plus a counter worth 13 hours gives 90000, which
    // becomes 3600.
    return std::fmod(t, 86400.0);
}

std::uint32_t FakeClock::milliseconds()
{
    const std::int64_t ms = read() / (kCounterFrequency / 1000);
    // The sum is cut to 32 bits, so the millisecond clock wraps round as a 32-bit tick count does.
    return static_cast<std::uint32_t>(msAtStart_ + static_cast<std::uint64_t>(ms));
}

void FakeEventPump::beginPass()
{
    ++passes_;
    // The count rises before the check, so with a limit of 3 the fourth pass throws.
    if (passLimit_ > 0 && passes_ > passLimit_)
        throw PassLimitExceeded();
    if (everyPass_)
        everyPass_(passes_);
    // Take this pass's actions out first: an action may schedule others.
    std::vector<std::function<void()>> due;
    // A multimap keeps equal keys in insertion order, so actions for one pass run in the order
    // they were scheduled; actions they add for later passes survive the erase.
    const auto range = actions_.equal_range(passes_);
    for (auto it = range.first; it != range.second; ++it)
        due.push_back(std::move(it->second));
    actions_.erase(range.first, range.second);
    for (auto& action : due)
        action();
    if (deliverQtEvents_)
        QCoreApplication::processEvents();
}

void FakeEventPump::processPending()
{
    beginPass();
    // The clock moves after the actions, so they see the time from before this pass.
    if (clock_)
        clock_->advance(countsPerPass_);
}

bool FakeEventPump::waitUntil(std::int64_t deadline)
{
    beginPass();
    ++waits_;
    deadlines_.push_back(deadline);
    // Never moves the clock back: a deadline already past leaves it where it is.
    if (clock_ && clock_->now() < deadline)
        clock_->setCounter(deadline);
    return true;
}

void FakeEventPump::at(int pass, std::function<void()> action)
{
    actions_.emplace(pass, std::move(action));
}

FakeScreens::FakeScreens()
{
    setMonitors({{0, 0, 1920, 1080}});
}

std::vector<platform::MonitorInfo> FakeScreens::monitors()
{
    ++enumerations;
    return monitors_;
}

void FakeScreens::setMonitors(std::vector<platform::ScreenRect> rects, int primaryIndex)
{
    monitors_.clear();
    for (std::size_t i = 0; i < rects.size(); ++i)
        monitors_.push_back({static_cast<platform::MonitorHandle>(i + 1), rects[i], rects[i],
                             static_cast<int>(i) == primaryIndex});
}

void FakeCursorControl::setPosition(QPoint global)
{
    position_ = confined_ ? platform::clampToRect(global, *confined_) : global;
    moves_.push_back(position_);
}

void FakeCursorControl::confine(const platform::ScreenRect& rect)
{
    // An empty rectangle releases the pointer instead of confining it.
    confined_.reset();
    if (rect.isEmpty())
        return;
    confined_ = rect;
    position_ = platform::clampToRect(position_, rect);
}

std::optional<platform::CursorShape> FakeCursorControl::shapeOf(const QWidget& widget) const
{
    const auto it = shapes_.find(&widget);
    if (it == shapes_.end())
        return std::nullopt;
    return it->second;
}

std::optional<unsigned> FakeJoystick::read()
{
    ++reads_;
    // Queued masks are returned even while unplugged.
    if (!queued_.empty()) {
        const unsigned mask = queued_.front();
        queued_.pop_front();
        return mask;
    }
    if (!plugged_)
        return std::nullopt;
    return held_;
}

int FakeDialogs::messageBox(const platform::MessageBoxRequest& request)
{
    asked_.push_back(request);
    if (!answers_.empty()) {
        const int code = answers_.front();
        answers_.pop_front();
        return code;
    }
    // A nonzero default from the request wins over the button-based answers below.
    if (request.defaultAnswer != 0)
        return request.defaultAnswer;
    switch (request.buttons) {
    case platform::MessageButtons::Ok:
    case platform::MessageButtons::OkCancel: return platform::AnswerOk;
    case platform::MessageButtons::YesNo:
    case platform::MessageButtons::YesNoCancel: return platform::AnswerYes;
    }
    return platform::AnswerOk;
}

std::optional<platform::FileDialogResult> FakeDialogs::nextFile(const platform::FileDialogRequest& request)
{
    fileDialogs_.push_back(request);
    if (whileFileDialogOpen)
        whileFileDialogOpen(request);
    if (files_.empty())
        return std::nullopt;
    auto result = files_.front();
    files_.pop_front();
    // A cancel (nullopt) passes through unchanged; a filter of 0 takes the request's, so request 3
    // gives 3 and request 0 gives 1.
    if (result && result->filterIndex == 0)
        result->filterIndex = request.filterIndex > 0 ? request.filterIndex : 1;
    return result;
}

std::optional<platform::FileDialogResult> FakeDialogs::openFile(const platform::FileDialogRequest& request)
{
    return nextFile(request);
}

std::optional<platform::FileDialogResult> FakeDialogs::saveFile(const platform::FileDialogRequest& request)
{
    ++saveDialogs_;
    return nextFile(request);
}

bool FakeDialogs::choosePrinter(platform::PrinterChoice& choice, QWidget* parent)
{
    ++printerDialogs_;
    printerDialogParent_ = parent;
    // Cancelling leaves choice untouched.
    if (printerChoices_.empty())
        return false;
    auto change = std::move(printerChoices_.front());
    printerChoices_.pop_front();
    change(choice);
    return true;
}

} // namespace fakes
