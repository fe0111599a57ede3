#pragma once

// The save question: "Save Text Before Exiting?" with Yes, No and Cancel and
// an animated icon. Its answer goes to MessageAnswer and DialogDone; Esc and a
// close through the window manager answer Cancel.

#include "platform/surface/surface.h"
#include "editor/editor_close.h"
#include "shared_state/shared_state.h"

#include <QWidget>

class QLabel;

namespace platform {
struct Platform;
class SurfaceView;
} // namespace platform

namespace vexel {
class VexelButton;
}

namespace orvello {

class Form17 : public QWidget {
    Q_OBJECT
public:
    Form17(platform::Platform& platform, AppState& state, QWidget* parent = nullptr);
    ~Form17() override;

    // Shows the question modally and returns once it is answered, hidden again.
    void ask();

    QLabel* Label1 = nullptr;
    vexel::VexelButton* Yes = nullptr;
    vexel::VexelButton* No = nullptr;
    vexel::VexelButton* Cancel = nullptr;
    platform::SurfaceView* Picture1 = nullptr;

    // The 28 frames of the icon, side by side.
    const platform::Surface& iconStrip() const { return Picture2_; }
    const platform::Surface& iconFrame() const { return icon_; }
    long framesShown() const { return framesShown_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(SaveQuestionInput input);

    platform::Platform& platform_;
    AppState& state_;
    platform::Surface Picture2_;
    platform::Surface icon_;
    long framesShown_ = 0;
};

// Our own artwork: a page with a question mark that tips to and fro.
void drawSaveQuestionIcons(platform::Surface& strip);

} // namespace orvello
