#pragma once

// The start window: the gradient, the animated start screen on its canvas and
// the Start button. run() shows it and plays the animation until Start is
// pressed, then opens the editor, whose start-up closes this window.

#include "platform/surface/surface.h"
#include "shared_state/shared_state.h"
#include "startup/start_screen.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
struct Platform;
class SurfaceView;
} // namespace platform

namespace vexel {
class VexelButton;
}

namespace orvello {

class Form2 : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{498, 537};
    static constexpr QRect kCanvas{8, 8, 474, 385};

    Form2(platform::Platform& platform, AppState& state, QWidget* parent = nullptr);
    ~Form2() override;

    enum class Result {
        Started, // Start was pressed and the editor was opened
        Closed,  // the window was closed through the window manager: the program ends
    };

    // Opens the editor after Start; it closes this window through unload().
    void setLoadEditor(std::function<void()> loadEditor) { loadEditor_ = std::move(loadEditor); }
    // Where a close of this window goes once Start has opened the editor,
    // while the editor comes up or after (the window manager may still close
    // this window as it goes): the program ends through the editor's own close.
    void setCloseEditor(std::function<void()> closeEditor) { closeEditor_ = std::move(closeEditor); }

    // Shows the window and plays the start screen until Start (or a close).
    Result run();

    // Hides the window for good: the editor has taken over.
    void unload();

    std::int16_t StartChoice = 0;
    vexel::VexelButton* StartButton = nullptr;
    platform::SurfaceView* Picture6 = nullptr;

    // The window's drawn background and the animation, while it runs.
    const platform::Surface& background() const { return background_; }
    StartAnimation* animation() const { return animation_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    platform::Platform& platform_;
    AppState& state_;
    std::function<void()> loadEditor_;
    std::function<void()> closeEditor_;
    std::function<double()> random_;
    platform::SurfaceView* backdrop_ = nullptr;
    platform::Surface background_;
    platform::Surface blankCanvas_;
    std::unique_ptr<StartAnimation> animation_;
    bool closedByUser_ = false;
    bool editorOpened_ = false;
    bool unloaded_ = false;
};

} // namespace orvello
