#pragma once

// The two-display notice, in its least form: the text, the check box
// "Ignore This Message From Now On" and OK. Shown modally at start until the
// operator ticks the box.

#include "startup/shared_state.h"
#include "startup/window_support.h"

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
    void run(const ModalHook& hook = {});

    QLabel* Label1 = nullptr;
    QCheckBox* Check1 = nullptr;
    vexel::VexelButton* OK = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void done();

    platform::Platform& platform_;
    AppState& state_;
};

} // namespace orvello
