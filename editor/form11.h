#pragma once

// The two-display notice, in its least form: the text, the check box
// "Ignore This Message From Now On" and OK. Shown modally at start until the
// operator ticks the box. OK hides it at once, so that keys go to the window
// below (its parent); only the icon's loop waits for the end of its cycle.

#include "shared_state/shared_state.h"

#include <QImage>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace platform {
struct Platform;
}

namespace vexel {
class VexelButton;
}

namespace orvello {

class Form11 : public QWidget {
    Q_OBJECT
public:
    Form11(platform::Platform& platform, AppState& state, QWidget* parent = nullptr);

    // Shows the notice modally; returns once OK (or a close) ended it.
    void run();

    QLabel* Label1 = nullptr;
    // The frame of the animated check mark, and the frame it shows (1..28, 0 before the first).
    QLabel* Picture3 = nullptr;
    int shownFrame() const { return frame_; }
    // The film strip: 28 frames of 36 × 36 at x = 1 + 37 × (k − 1), y = 1.
    static QImage checkMarkStrip();
    QCheckBox* Check1 = nullptr;
    vexel::VexelButton* OK = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void done();

    void showFrame(int k);

    platform::Platform& platform_;
    AppState& state_;
    QImage strip_;
    int frame_ = 0;
};

} // namespace orvello
