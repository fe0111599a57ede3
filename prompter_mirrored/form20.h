#pragma once

#include "platform/surface/surface.h"
#include "prompter/form4.h"
#include "prompter/prompter_window.h"
#include "prompter_mirrored/mirrored_window_clock.h"
#include "prompter_mirrored/mirrored_layout.h"

#include <cstdint>
#include <vector>

class QLabel;

namespace platform {
class SurfaceView;
}

namespace prompter_mirrored {

// The mirrored window reads the same from the editor and the program as the
// normal one.
using Form20Context = prompter::Form4Context;

// The untimed prompter window for one display read through a mirror. It runs
// the prompter engine with every strip row copied mirrored onto the display,
// mirrored clocks, the mirrored control strip and the mirrored input layout.
// Load() performs the whole run and returns when the operator has left and
// StopLine is set.
class Form20 : public prompter::UntimedWindowBase {
public:
    explicit Form20(Form20Context context, QWidget* parent = nullptr);
    ~Form20() override;

    void Load();

    const MirroredLayout& layout() const { return layout_; }
    QWidget* statusPanel() const { return Statuspic; }
    QWidget* marginStripView() const;

    MirroredWindowClock elapsed;   // elapsedsource into ElapsedTime
    MirroredWindowClock remaining; // remainingsource into Remainingtime
    // Bookmarks set during the run; nothing in this window sets any, so the
    // question at the exit is never asked.
    int NewBookmarkCount = 0;
    std::vector<int> NewBookmarkLines; // editor lines, 0-based
    std::int16_t AddBookmarksAnswer = 0; // the question's answer: 1 insert, 0 drop

private:
    std::vector<QWidget*> clockControls() const override;

    void setUp();
    void placeControls();
    void leaveRun();

    MirroredLayout layout_;

    QWidget* Statuspic = nullptr;
    platform::SurfaceView* ElapsedTime = nullptr;
    platform::SurfaceView* Remainingtime = nullptr;
    QLabel* Picture11 = nullptr; // "Elapsed:" mirror-written
    QLabel* Picture12 = nullptr; // "Remaining:" mirror-written
    QLabel* Picture7 = nullptr;  // indicator, hidden throughout
};

} // namespace prompter_mirrored
