#pragma once

// The editor window's commands on the script, connected to its keys and
// toolbar: formatting, colours, the pickers, bookmarks, Setup, the
// information windows and the manual. Commands built elsewhere (clipboard,
// undo, find, files, printing) come in through the hooks below.

#include "editor/key_router.h"
#include "startup/shared_state.h"
#include "window_support/window_support.h"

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

class Form1;

class EditorCommands : public QObject {
    Q_OBJECT
public:
    // Connects the commands to the window's key hook, toolbar and pickers.
    // The shell opens the manual; without one the manual command does nothing.
    EditorCommands(Form1& form, platform::Platform& platform, AppState& state, platform::Shell* shell);
    ~EditorCommands() override;

    // Commands of other parts, run by their keys (empty: the key does nothing).
    // Paste, copy and cut start as the box's own clipboard commands.
    struct Hooks {
        std::function<void()> paste, copy, cut, find, replace, load, print, selectPrinter;
        // Shows the setup window modally; its Exit and Esc set DialogDone.
        std::function<void()> showSetupWindow;
    };
    Hooks& hooks() { return hooks_; }
    // Sees each modal window of these commands once it is up (tests answer it there).
    void setModalHook(ModalHook hook) { modalHook_ = std::move(hook); }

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
    void selectPrinter();
    void fontChosen();
    void sizeChosen();
    void selectionChanged();
    // The window's drop shadows, painted once while it is created.
    void drawShadows(platform::Surface& backdrop);

    // The last palette choice: 0 none, 9..16 text colours, 17..24 backgrounds.
    int paletteChoice() const { return paletteChoice_; }
    const QString& lineSpacingText() const { return lineSpacingText_; }
    platform::Color colorOf(int entry) const;
    QMenuBar* menuBar() const { return menuBar_; }

private:
    void save();
    void moveCaret(int pos);

    Form1& form_;
    platform::Platform& platform_;
    AppState& state_;
    platform::Shell* shell_;
    Hooks hooks_;
    ModalHook modalHook_;
    int paletteChoice_ = 0;
    QString lineSpacingText_;
    QMenuBar* menuBar_ = nullptr;
};

} // namespace orvello
