#pragma once

// The controller set-up window's decisions: which speed controller, what the
// five jog controller buttons do, and when the window is finished. The window
// waits with SpeedController at 0; any value above 0 is the answer.

#include "shared_state/shared_state.h"

#include <QString>

#include <array>
#include <cstdint>

namespace orvello::setup {

// Action numbers 1..8 of a jog button, in list order.
inline constexpr std::array<const char*, 8> kJogActionTexts{
    "Exit To Editor", "Next Bookmark", "Pause/Resume", "Previous Bookmark",
    "Reverse Direction", "Toggle Arrow", "Toggle Blank Screen", "Toggle Full Screen"};
inline constexpr std::array<std::int16_t, 5> kJogDefaults{5, 4, 8, 2, 3};

// Codes of the two generic controller buttons, in option order.
struct ControllerButtonOption {
    std::int16_t code;
    const char* caption;
};
inline constexpr std::array<ControllerButtonOption, 9> kControllerButtonOptions{{
    {0, "Jump To Next Bookmark"},
    {1, "Jump To Previous Bookmark"},
    {2, "Pause"},
    {3, "Jump To Beginning Of Text"},
    {4, "Jump To End Of Text"},
    {5, "Toggle Full-Screen Mode"},
    {6, "Exit To Editor Screen"},
    {7, "Insert Bookmark"},
    {10, "Disable Button"},
}};

std::array<std::int16_t*, 5> jogSettings(Settings& s);

class ControllerSetup {
public:
    explicit ControllerSetup(Settings& settings);

    // Load: jog settings outside 1..8 take their defaults (kept even on Exit);
    // each list selects its setting.
    void load();
    // Activation: remembers the type and sets SpeedController to 0.
    void activate();

    // The four choice buttons: 20 trigger, 21 wireless, 10 foot, 11 none.
    void choose(std::int16_t controllerType);
    void exit() { exitFlag_ = true; }

    void openPanel();
    void savePanel();   // stores the lists and answers 11
    void cancelPanel(); // puts the jog settings back; the lists keep their picks
    bool panelOpen() const { return panelOpen_; }

    // The list selections, -1 for none.
    int listSelection(int list) const { return lists_[list]; }
    void selectInList(int list, int row) { lists_[list] = row; }

    // One turn of the wait: true when the window is to close. Exit wins over
    // an answer and puts the remembered type back.
    bool finished();

private:
    Settings& s_;
    double savedType_ = 0;
    bool exitFlag_ = false;
    bool panelOpen_ = false;
    std::array<std::int16_t, 5> panelCopies_{};
    std::array<int, 5> lists_{-1, -1, -1, -1, -1};
};

} // namespace orvello::setup
