#pragma once

// Follows a load that may take long. A quick load looks as it always did;
// once a load has run longer than a second, the progress window shows how
// much is done, with a Cancel button (and Esc), and the windows are served
// while the load goes on.

#include "platform/system/clock.h"

#include <QString>

#include <cstdint>

namespace platform {
class EventPump;
}

namespace documents {

class Form31;

class LoadProgress {
public:
    static constexpr std::int64_t kDelay = platform::Clock::kCounterFrequency; // one second
    // Windows are served at most this often: a reader reports far more often.
    static constexpr std::int64_t kServeInterval = platform::Clock::kCounterFrequency / 50;

    // The load starts now.
    LoadProgress(platform::Clock& clock, platform::EventPump& pump, Form31& window, QString caption,
                 std::int64_t delay = kDelay);
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // share: how much of the whole load is done, 0 to 1. False once the
    // operator has cancelled.
    bool at(double share);
    // From here on the load changes the editor and must not stop half way:
    // Cancel is disabled, and progress still shows but the windows are no
    // longer served (the editor is in the middle of a change).
    void commit();

    bool cancelled() const { return cancelled_; }
    bool shown() const { return shown_; }

private:
    platform::Clock& clock_;
    platform::EventPump& pump_;
    Form31& window_;
    QString caption_;
    std::int64_t delay_;
    std::int64_t start_;
    std::int64_t lastServed_ = 0;
    int percent_ = -1;
    bool shown_ = false;
    bool committed_ = false;
    bool cancelled_ = false;
};

} // namespace documents
