#pragma once

// The controller set-up window: the kind of speed controller, and in its jog
// panel what each of the jog controller's five buttons does. It answers
// through SpeedController: 0 while open, the choice when a button ends it.

#include "setup/controller_setup.h"
#include "shared_state/shared_state.h"

#include <QWidget>

#include <array>

class QListWidget;
class QRadioButton;

namespace platform {
struct Platform;
}

namespace vexel {
class VexelButton;
}

namespace orvello {

class Form3 : public QWidget {
    Q_OBJECT
public:
    // Creating the window runs its load.
    Form3(platform::Platform& platform, AppState& state, QWidget* parent = nullptr);

    // Activation: remembers the controller type, shows the window and waits
    // for a choice, Exit or Esc; hidden again when it returns.
    void run();

    vexel::VexelButton* ShuttleXpress = nullptr;
    vexel::VexelButton* UseZelkorController = nullptr;
    vexel::VexelButton* UseRFController = nullptr;
    vexel::VexelButton* UseFootController = nullptr;
    vexel::VexelButton* NoHandController = nullptr;
    vexel::VexelButton* ExitButton = nullptr;
    QWidget* Picture3 = nullptr; // the jog panel
    std::array<QListWidget*, 5> Button{};
    vexel::VexelButton* Vexel2 = nullptr; // Save
    vexel::VexelButton* Vexel1 = nullptr; // Cancel
    // The panel of the two generic controller buttons, below the visible area.
    vexel::VexelButton* SaveSettings = nullptr;
    vexel::VexelButton* Cancel = nullptr;
    std::array<QRadioButton*, 9> button1Options{};
    std::array<QRadioButton*, 9> button2Options{};

    std::array<vexel::VexelButton*, 6> leftColumn() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPanel(bool open);

    platform::Platform& platform_;
    AppState& state_;
    setup::ControllerSetup logic_;
};

} // namespace orvello
