#pragma once

// The editor window's commands on the script: formatting, colours, the
// pickers, bookmarks, Setup, the information windows and the manual. They go
// into the window's command table, which its keys, toolbar and menu run.

#include "editor/editor_window.h"
#include "shared_state/shared_state.h"

#include <QObject>
#include <QString>

#include <functional>

class QMenuBar;

namespace platform {
struct Platform;
class Shell;
class Surface;
} // namespace platform

namespace orvello {

class EditorCommands : public QObject {
    Q_OBJECT
public:
    // Puts the commands into the window's table, gives the window its menu
    // bar and its drop shadows. The shell opens the manual; without one the
    // manual command does nothing. A child of the window.
    EditorCommands(EditorWindow& window, platform::Platform& platform, AppState& state, platform::Shell* shell);
    ~EditorCommands() override;

    // Shows the setup window modally; its Exit and Esc set DialogDone. The
    // setup window is another part's; without it Setup only rereads the settings.
    void setSetupWindow(std::function<void()> show) { showSetupWindow_ = std::move(show); }

    // The commands, also for the menu.
    void focusEditor();
    void insertTab();
    void bold();
    void italic();
    void underline();
    void strikeThru();
    void leftAlign();
    void center();
    void rightAlign();
    void textColor(int entry);     // ColorTable entry 8..15
    void textBackColor(int entry); // ColorTable entry 0..7
    void colorPalette();
    void insertBookmark();
    void bookmarkUp();
    void bookmarkDown();
    void setup();
    void shortcuts();
    void about();
    void readManual();
    void fontChosen();
    void sizeChosen();
    void selectionChanged();
    // The window's drop shadows, painted once while it is created.
    void drawShadows(platform::Surface& backdrop);

    // The last palette choice: 0 none, 9..16 text colours, 17..24 backgrounds.
    int paletteChoice() const { return paletteChoice_; }
    const QString& lineSpacingText() const { return lineSpacingText_; }
    QMenuBar* menuBar() const { return menuBar_; }

private:
    void moveCaret(int pos);

    EditorWindow& window_;
    platform::Platform& platform_;
    AppState& state_;
    platform::Shell* shell_;
    std::function<void()> showSetupWindow_;
    int paletteChoice_ = 0;
    QString lineSpacingText_;
    QMenuBar* menuBar_ = nullptr;
};

} // namespace orvello
