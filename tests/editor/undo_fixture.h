#pragma once

// A stand-in for the undo tracker's idle timer that runs on the test's time.

#include "editor/idle_timer.h"

#include <functional>

namespace editor_tests {

class FakeIdleTimer final : public orvello::IdleTimer {
public:
    void setInterval(int ms) override { interval = ms; }
    void start() override
    {
        active = true;
        elapsed = 0;
        ++starts;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    // Time passes; the timer ticks once its countdown has run out.
    void advance(int ms)
    {
        if (!active)
            return;
        elapsed += ms;
        if (elapsed >= interval) {
            active = false;
            onTick();
        }
    }

    int interval = 0;
    bool active = false;
    int elapsed = 0;
    int starts = 0;
    QString name;
    std::function<void()> onTick;
};

// A factory that hands out one fake timer (and counts its calls).
struct FakeTimerFactory {
    FakeIdleTimer timer;
    int made = 0;
    bool refuse = false;

    orvello::IdleTimerFactory factory()
    {
        return [this](QObject*, const QString& name, std::function<void()> onTick) -> orvello::IdleTimer* {
            if (refuse)
                return nullptr;
            ++made;
            timer.name = name;
            timer.onTick = std::move(onTick);
            return &timer;
        };
    }
};

} // namespace editor_tests
