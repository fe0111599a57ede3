/*
 * Drives the progress window for one load. The caller reports its share through at(), which stays
 * silent until the delay has passed. After that, at() shows the box, updates its percentage and
 * lets pending events run at set intervals. commit() turns Cancel off for the rest of the load.
 */
#include "documents/load_progress.h"

#include "documents/form31.h"
#include "platform/system/event_pump.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace documents {

LoadProgress::LoadProgress(platform::Clock& clock, platform::EventPump& pump, Form31& window, QString caption,
                           std::int64_t delay)
    : clock_(clock)
    , pump_(pump)
    , window_(window)
    , caption_(std::move(caption))
    , delay_(delay)
    , start_(clock.counter())
{
}

bool LoadProgress::at(double share)
{
    if (cancelled_)
        return false;
    const std::int64_t now = clock_.counter();
    if (!shown_) {
        if (now - start_ < delay_)
            return true;
        shown_ = true;
        if (committed_) {
            window_.showWith(caption_);
        } else {
            window_.showCancellable(caption_, [this] { cancelled_ = true; });
            // Backdated by one interval so the very next check serves the windows at once, letting
            // the new box paint and take a click.
            lastServed_ = now - kServeInterval;
        }
    }
    const int percent = std::clamp(int(std::floor(share * 100)), 0, 100);
    if (percent != percent_) {
        percent_ = percent;
        window_.setProgress(percent);
    }
    if (!committed_ && now - lastServed_ >= kServeInterval) {
        lastServed_ = now;
        pump_.processPending();
    }
    return !cancelled_;
}

void LoadProgress::commit()
{
    committed_ = true;
    if (shown_)
        window_.disableCancel();
}

} // namespace documents
