#pragma once

// The state a prompter window starts from in the window tests: the displays,
// the editor's settings and screen measures, the editor box sized to the screen.

#include "platform/richedit/richedit.h"
#include "prompter_engine/prompter_run.h"
#include "prompter/prompter_window.h"
#include "prompter/start_prompter.h"
#include "shared_state/appearance.h"
#include "shared_state/shared_state.h"
#include "tests/support/fake_platform.h"

#include <vector>

namespace testsupport {

// One width x height display, and a 1280x1024 one to its right when asked.
inline void fakeDisplays(fakes::FakePlatform& fp, int width, int height, bool second)
{
    fp.screens.width = width;
    fp.screens.height = height;
    std::vector<platform::ScreenRect> monitors{{0, 0, width, height}};
    if (second)
        monitors.push_back({width, 0, width + 1280, 1024});
    fp.screens.setMonitors(monitors);
}

// Full speed range, single line spacing, the whole width for the script; the
// screen measures of a width x height display and an editor as wide as the
// program makes it there.
inline void prompterBasics(orvello::AppState& state, platform::RichEdit& editor, int width, int height)
{
    orvello::Settings& s = state.settings;
    s.MaxSpeedFactor = 1;
    s.SpeedFullRange = 1;
    s.LineSpacingIndex = 26;
    s.PrompterWidth = 100;
    state.screen.ScreenWidthPixels = float(width);
    state.screen.ScreenHeightPixels = float(height);
    state.screen.ScaleX = width / 640.0;
    state.screen.ScaleY = height / 480.0;
    editor.resize(int(state.screen.ScaleX * 540), 400);
}

// What a prompter window is made from, less the window itself: the fixtures
// add the window (declared after these, so it goes first).
struct WindowRig {
    fakes::FakePlatform fp;
    orvello::AppState state;
    platform::RichEdit editor{fp.clipboard};
    orvello::ClsAppearanceEffects::Values appearance;
    prompter::RunHandOver handOver;
    prompter::RunMemory memory;
    bool editorShown = true;

    prompter::Form4Context context() { return context(fp.platform); }
    // On other services than the fakes' (the real screens, say).
    prompter::Form4Context context(platform::Platform& platform)
    {
        return {state,
                platform,
                editor.doc(),
                handOver.ScriptRtf,
                memory,
                &appearance,
                [this](bool on) { editor.setRedraw(on); },
                [this](bool on) { editorShown = on; }};
    }
};

} // namespace testsupport
