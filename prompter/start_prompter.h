#pragma once

#include "shared_state/appearance.h"
#include "shared_state/shared_state.h"

#include <QByteArray>

#include <functional>

namespace platform {
class EventPump;
class RichEdit;
class RichText;
} // namespace platform

namespace prompter {

// The editor box as a run needs it: its document, where it is scrolled, and
// its redraw. RichEditBox serves the editor window; tests may serve a RichText.
class EditorBox {
public:
    virtual ~EditorBox() = default;
    virtual platform::RichText& doc() = 0;
    virtual int firstVisibleLine() const = 0;
    virtual void setRedraw(bool on) = 0;
    virtual void refreshAndFocus() = 0;
};

class RichEditBox final : public EditorBox {
public:
    explicit RichEditBox(platform::RichEdit& edit) : edit_(edit) {}
    platform::RichText& doc() override;
    int firstVisibleLine() const override;
    void setRedraw(bool on) override;
    void refreshAndFocus() override;

private:
    platform::RichEdit& edit_;
};

enum class PrompterWindow { None, Form4, Form20, Form22, Form25 };

// Which window a display arrangement runs: one or two displays Form4 (Form22
// timed), mirrored Form20 (Form25 timed), any other mode none.
PrompterWindow chooseWindow(int displayMode, int timedDisplay);

// The editor's zoom during a run, for a screen scaleX times as wide as the
// 640-pixel frame: this over 10.
int runZoomNumerator(double scaleX);

// Values handed between the editor and a prompter window for one run.
struct RunHandOver {
    std::int16_t RunActive = 0;
    QByteArray ScriptRtf;
    double LineCharIndex = 0;
};

struct StartPrompterServices {
    orvello::AppState& state;
    EditorBox& editor;
    orvello::ClsAppearanceEffects::Values& appearance;
    RunHandOver& handOver;
    platform::EventPump& pump;
    // Creates the window afresh and loads it; returns when the run is over.
    std::function<void(PrompterWindow)> runWindow;
};

// One prompting run from the editor and back: the script is handed over,
// subpixel smoothing is off for the run, the chosen window runs, and the
// editor comes back scrolled to StopLine with the caret at its start.
void StartPrompter(StartPrompterServices s);

} // namespace prompter
