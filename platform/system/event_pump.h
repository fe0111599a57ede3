#pragma once

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace platform {

class Clock;

// The prompter's loops never return to the event loop: they hand control to
// the pump between steps so that input reaches the handlers.
class EventPump {
public:
    virtual ~EventPump() = default;

    // Delivers the events that are pending now, then returns.
    virtual void processPending() = 0;

    // Delivers events as they arrive until the performance counter reaches
    // deadline; pending events are delivered at least once, even when the
    // deadline has passed already. Returns true once the deadline is reached;
    // returns false early after delivering events, so the caller can look at
    // what the handlers changed (a new speed, an exit request) and wait again.
    virtual bool waitUntil(std::int64_t deadline) = 0;
};

// Delivers events until the performance counter passes `deadline` seconds.
void waitPastSeconds(Clock& clock, EventPump& pump, double deadline);

// On the Qt event loop of the calling (GUI) thread. Sleeps in the event
// dispatcher, woken by input or by a timer file set to the microsecond of
// the deadline (a wait of a few milliseconds sleeps plainly, after
// delivering what is pending), and waits only the last microseconds out
// awake: it never keeps a core busy.
class QtEventPump final : public EventPump {
public:
    explicit QtEventPump(Clock& clock);
    ~QtEventPump() override;

    void processPending() override;
    bool waitUntil(std::int64_t deadline) override;

private:
    Clock& clock_;
    int wakeFd_ = -1;
    std::unique_ptr<QSocketNotifier> wakeNotifier_;
    bool woken_ = false;
};

} // namespace platform
