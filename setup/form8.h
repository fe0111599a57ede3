#pragma once

// The setup window: one column of setting buttons, each with its current value
// in words beside it. A click changes the shared setting at once; there is no
// cancel. Exit and Esc close it and hand back to the editor.

#include "shared_state/shared_state.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace platform {
struct Platform;
class BlockedCloseRequests;
}

namespace vexel {
class VexelButton;
}

namespace orvello {

// What the setup window needs of the editor that opened it.
struct SetupWindowHost {
    // The end of Exit: shows the editor window and gives rtb1 the focus.
    std::function<void()> returnToEditor;
    // The entries of the editor's font picker and size list, for the default
    // editor settings window.
    QStringList editorFontNames;
    QStringList editorFontSizes;
};

class Form8 : public QWidget {
    Q_OBJECT
public:
    // Creating the window runs its load: layout and every value label.
    Form8(platform::Platform& platform, AppState& state, SetupWindowHost& host, QWidget* parent = nullptr);
    ~Form8() override;

    // Shows the window centred and active; Exit or Esc ends it (closed()).
    void showModal();
    bool closed() const { return closed_; }

    vexel::VexelButton* SetDisplayDefaults = nullptr;
    vexel::VexelButton* SetLineSpacing1 = nullptr;
    vexel::VexelButton* SetLineSpacing2 = nullptr;
    vexel::VexelButton* AutomaticLooping = nullptr;
    vexel::VexelButton* FullScreenMode = nullptr;
    vexel::VexelButton* FirstDisplayLine = nullptr;
    vexel::VexelButton* ScrollerTurbo = nullptr;
    vexel::VexelButton* ScrollSpeedControl = nullptr;
    vexel::VexelButton* ConfigureController = nullptr;
    vexel::VexelButton* Mirrordisplay = nullptr;
    vexel::VexelButton* TimedDisplay = nullptr;
    vexel::VexelButton* CCSetup = nullptr;
    vexel::VexelButton* DelayLess = nullptr;
    vexel::VexelButton* DelayMore = nullptr;
    vexel::VexelButton* ExitButton = nullptr;

    // Value labels, rows 1..11.
    QLabel* Label3 = nullptr;  // line spacing
    QLabel* Label7 = nullptr;  // looping
    QLabel* Label11 = nullptr; // full screen
    QLabel* Label15 = nullptr; // first display line
    QLabel* Label19 = nullptr; // turbo
    QLabel* Label23 = nullptr; // speed range
    QLabel* Label27 = nullptr; // speed controller
    QLabel* Label31 = nullptr; // displays
    QLabel* Label33 = nullptr; // timed display
    QLabel* Label39 = nullptr; // closed captions
    QLabel* Label43 = nullptr; // maximum speed
    // Caption labels " Current Setting:", rows 1..11 in order.
    std::array<QLabel*, 11> captionLabels{};

    // Every button, in the order the low-colour look is given.
    std::array<vexel::VexelButton*, 15> buttons() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillValueLabels();
    void showLineSpacing();
    void exitWindow();
    void configureController();
    void editorDefaults();
    void closedCaptions();
    void outsideCloseWhenFree();
    void answerWaitingClose();

    platform::Platform& platform_;
    AppState& state_;
    SetupWindowHost& host_;
    bool closed_ = false;
    std::unique_ptr<platform::BlockedCloseRequests> blockedCloses_;
    bool closeWaiting_ = false; // closed from outside while a window of its own was open
};

// The Setup command's window: DialogDone 0, the window, then events until
// DialogDone is set; the window is gone when this returns.
void showSetupWindow(platform::Platform& platform, AppState& state, SetupWindowHost& host);

} // namespace orvello
