#pragma once

// The closed-caption settings window: status, serial port settings and five
// codes in caret notation. Every change goes into the settings at once; Exit
// closes it. Only the setup window's "Configure Closed Caption" opens it.

#include "setup/caption_settings.h"
#include "shared_state/shared_state.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;

namespace platform {
struct Platform;
}

namespace vexel {
class VexelButton;
}

namespace orvello {

class Form30 : public QWidget {
    Q_OBJECT
public:
    // Creating the window runs its load.
    Form30(platform::Platform& platform, AppState& state, QWidget* parent = nullptr);

    // Shows the window and processes events until Exit; hidden when it returns.
    void run();
    bool closed() const { return closed_; }

    QLabel* Label1 = nullptr; // the title's shadow
    QLabel* Label2 = nullptr; // the title
    QLabel* Label15 = nullptr; // the notice
    vexel::VexelButton* CCActiveButton = nullptr;
    // Port, speed, parity, data bits, stop bits, flow.
    std::array<vexel::VexelButton*, setup::kCaptionLists> listButtons{};
    // Start, stop, line start, line stop, reset.
    std::array<vexel::VexelButton*, setup::kCaptionCodes> codeButtons{};
    vexel::VexelButton* ExitButton = nullptr;
    QLabel* Label3 = nullptr; // status
    std::array<QLabel*, setup::kCaptionLists> listLabels{};  // Label4..Label9
    std::array<QLabel*, setup::kCaptionCodes> codeLabels{};  // Label10..Label14
    std::array<QLineEdit*, setup::kCaptionCodes> Text{};     // Text1..Text5
    std::array<vexel::VexelButton*, setup::kCaptionCodes> SaveCode{}; // Vexel1..Vexel5

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void closeCodeEditors();

    platform::Platform& platform_;
    AppState& state_;
    setup::CaptionCodeEditor editor_;
    bool closed_ = false;
};

} // namespace orvello
