#pragma once

#include "platform/surface/surface.h"
#include "prompter_engine/layout.h"
#include "prompter_engine/speaker_mirror.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace platform {
class SurfacePresenter;
class SurfaceView;
} // namespace platform

namespace prompter {

// The speaker's window on display 2: the mirrored display and its cue strip
// on black. It draws only what the operator's window tells its mirror.
class SpeakerScriptM : public QWidget {
public:
    // strip: the operator window's line strip, which both displays share.
    SpeakerScriptM(const QRect& speakerRect, const platform::Surface& strip, QWidget* parent = nullptr);
    ~SpeakerScriptM() override;

    // Places and sizes the pictures as the operator window's set-up does.
    void place(const SpeakerLayout& layout, platform::Color background);

    SpeakerMirror& mirror() { return *mirror_; }
    // The speaker's views reach the screen with the operator's.
    void presentWith(platform::SurfacePresenter& presenter);
    QWidget* displayView() const;
    // The cue strip follows the operator's.
    void setCueStripVisible(bool visible);
    // A close from outside asks the operator's window to end the run; the
    // speaker's window goes with it, not before.
    void setCloseRequest(std::function<void()> request) { closeRequest_ = std::move(request); }
    platform::Surface Picture1;
    platform::Surface Picture3;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> closeRequest_;
    platform::SurfaceView* view1_ = nullptr;
    platform::SurfaceView* view3_ = nullptr;
    std::unique_ptr<SpeakerMirror> mirror_;
};

} // namespace prompter
