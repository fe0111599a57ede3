#pragma once

// The one timer object of the editor commands: a countdown that the owner
// restarts on every change and that ticks once it has run out. Behind an
// interface so that tests run it on their own clock.

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace orvello {

class IdleTimer {
public:
    virtual ~IdleTimer() = default;
    virtual void setInterval(int milliseconds) = 0;
    virtual void start() = 0; // (re)starts the countdown
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes a timer that lives in host (its window owns it) under the given name
// and calls onTick when its countdown runs out. Returns null when it cannot.
using IdleTimerFactory =
    std::function<IdleTimer*(QObject* host, const QString& name, std::function<void()> onTick)>;

// A QTimer child of host; null when there is no host.
IdleTimer* makeQtIdleTimer(QObject* host, const QString& name, std::function<void()> onTick);

} // namespace orvello
