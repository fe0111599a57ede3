#pragma once

// SIGTERM, SIGHUP and SIGINT reach the program as calls on the event loop,
// not as an end at any instruction: a handler only writes the signal's
// number into a pipe, which the event loop reads.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class TerminationSignals : public QObject {
public:
    // arrived runs on the event loop once for every signal delivered. One
    // object at a time; it puts the earlier handling back when it goes.
    explicit TerminationSignals(std::function<void(int signal)> arrived, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are in place (false when the pipe could not be made).
    bool active() const { return notifier_ != nullptr; }

private:
    void readSignals();

    std::function<void(int)> arrived_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
