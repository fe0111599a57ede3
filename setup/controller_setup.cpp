/*
 * Runs the controller set-up window through the shared Settings. activate sets SpeedController to
 * 0, and finished polls until a choice button, savePanel or exit ends the wait. The jog panel
 * edits the five shuttle actions through the pointers from jogSettings, while lists_ holds 0-based
 * rows.
 */
#include "setup/controller_setup.h"

namespace orvello::setup {

std::array<std::int16_t*, 5> jogSettings(Settings& s)
{
    return {&s.ShuttleButton1Action, &s.ShuttleButton2Action, &s.ShuttleButton3Action, &s.ShuttleButton4Action,
            &s.ShuttleButton5Action};
}

namespace {
// Valid actions are 1..8, and any other value takes the default at the same position: button 1
// holding 0 becomes 5.
void defaultsForOutOfRange(Settings& s)
{
    const auto jog = jogSettings(s);
    for (int i = 0; i < 5; ++i)
        if (*jog[i] < 1 || *jog[i] > 8)
            *jog[i] = kJogDefaults[i];
}
} // namespace

ControllerSetup::ControllerSetup(Settings& settings)
    : s_(settings)
{
}

void ControllerSetup::load()
{
    defaultsForOutOfRange(s_);
    const auto jog = jogSettings(s_);
    for (int i = 0; i < 5; ++i)
        lists_[i] = *jog[i] - 1;
}

void ControllerSetup::activate()
{
    savedType_ = s_.SpeedController;
    s_.SpeedController = 0;
    exitFlag_ = false;
}

void ControllerSetup::choose(std::int16_t controllerType) { s_.SpeedController = controllerType; }

void ControllerSetup::openPanel()
{
    const auto jog = jogSettings(s_);
    for (int i = 0; i < 5; ++i)
        panelCopies_[i] = *jog[i];
    panelOpen_ = true;
}

void ControllerSetup::savePanel()
{
    const auto jog = jogSettings(s_);
    for (int i = 0; i < 5; ++i)
        *jog[i] = lists_[i] >= 0 ? std::int16_t(lists_[i] + 1) : 0;
    defaultsForOutOfRange(s_);
    panelOpen_ = false;
    // 11 is the "none" answer, so the next finished call returns true.
    s_.SpeedController = 11;
}

void ControllerSetup::cancelPanel()
{
    const auto jog = jogSettings(s_);
    for (int i = 0; i < 5; ++i)
        *jog[i] = panelCopies_[i];
    panelOpen_ = false;
}

bool ControllerSetup::finished()
{
    if (exitFlag_) {
        s_.SpeedController = savedType_;
        return true;
    }
    // Only a positive value counts as an answer; 0 keeps the wait going.
    return s_.SpeedController > 0;
}

} // namespace orvello::setup
