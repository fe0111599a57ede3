#pragma once

// The editor window: the rich-text box rtb1, the toolbar, the width slider
// and the Start button. Its start-up (load) and its close run the sequences of
// editor_load.h and editor_close.h; this class supplies their actions on the
// controls.

#include "platform/surface/surface.h"
#include "editor/editor_close.h"
#include "editor/editor_command_table.h"
#include "editor/editor_load.h"
#include "editor/editor_window.h"
#include "editor/key_router.h"
#include "shared_state/shared_state.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QFontComboBox;
class QLabel;
class QScrollBar;

namespace platform {
struct Platform;
class BlockedCloseRequests;
class RichEdit;
class RichText;
class SurfaceView;
struct KeyDownEvent;
} // namespace platform

namespace vexel {
class VexelButton;
}

namespace orvello {

class clsUndo;
class Form11;
class Form17;
class Form18;
class Form19;
class InputHold;
struct EditContext;

class Form1 : public QWidget,
              public EditorLoadActions,
              public EditorCloseActions,
              public EditorWindow,
              private EditorKeyTarget {
    Q_OBJECT
public:
    Form1(platform::Platform& platform, AppState& state, EditorLoadPaths paths, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence; the window is shown at its end. A close that
    // comes meanwhile is deferred, as one that comes while busy.
    SettingsLoadResult load();

    // Starts a prompting run from the editor (Start button, F1, F2); until
    // the prompter is there, nothing happens.
    void setStartPrompter(std::function<void()> start) { startPrompter_ = std::move(start); }
    // Closes the start window during the start-up.
    void setCloseStartWindow(std::function<void()> close) { closeStartWindow_ = std::move(close); }
    // Runs when the editor has closed for good: the program ends.
    void setShutDownHook(std::function<void()> hook) { shutDownHook_ = std::move(hook); }
    // A close is under way: the save question or the save it asked for.
    bool closing() const { return closeState_ != CloseState::Open; }
    // Runs a command that must go to its end before the editor may close (a
    // load, a save, a print, a prompting run); busy() meanwhile.
    void runBusy(const std::function<void()>& command);
    bool busy() const { return busy_ > 0; }
    // The editor is on screen again at a run's end: keys typed from now on
    // reach it, in order, once the run's end is through.
    void backFromRun();
    // Takes a close the editor cannot serve now, to be carried out once
    // nothing stands in its way: one that arrives while busy, or the window
    // manager's while a modal window blocks the editor (Qt would drop it).
    void setDeferredClose(std::function<void()> defer) { deferredClose_ = std::move(defer); }
    // A close the operator asked of another window of the program (the start
    // window, still on screen or on its way off it): carried out as a
    // deferred close, once the start-up, a load or the keys on their way
    // here are through; at once where nothing defers closes. Asked before
    // the start-up has run, the start-up shows nothing that waits.
    void closeWhenFree();
    // The commands the toolbar, the menu and the keys run. The window sets
    // its own (undo and redo, the clipboard, find and replace, exit, the
    // start of a run); the other parts of the program set theirs.
    EditorCommandTable& commands() override { return commands_; }
    const EditorCommandTable& commands() const { return commands_; }

    void StartButton_Click();
    // The editor's undo tracker, once the start-up made it.
    clsUndo* UndoRTB() const { return undoRTB_.get(); }
    Form18* form18() const { return form18_.get(); }
    Form19* form19() const { return form19_.get(); }

    vexel::VexelButton* button(const QString& name) const;
    QWidget* control(const QString& name) const;

    platform::RichEdit* rtb1 = nullptr;
    platform::RichText* rtb2 = nullptr; // hidden staging box, empty between commands
    QFontComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QScrollBar* Hscroll1 = nullptr;
    vexel::VexelButton* StartButton = nullptr;
    QLabel *Label4 = nullptr, *Label14 = nullptr, *Label2 = nullptr, *Label12 = nullptr, *Label5 = nullptr,
           *Label15 = nullptr;
    platform::SurfaceView* Backpicture = nullptr;
    QWidget* BackPicture2 = nullptr;

    const platform::Surface& stripImage() const { return strip_; }
    const platform::Surface& backdropImage() const { return backdrop_; }

    // ---- EditorWindow -------------------------------------------------------
    QWidget& windowWidget() override { return *this; }
    platform::RichEdit& editorBox() override { return *rtb1; }
    QFontComboBox& fontPicker() override { return *Combo1; }
    QComboBox& sizeList() override { return *Combo2; }
    QScrollBar& widthSlider() override { return *Hscroll1; }
    QWidget* toolbarControl(EditorCommand command) const override;
    std::vector<ShadowControl> shadowControls() const override;
    void setShadowPainter(ShadowPainter painter) override { shadowPainter_ = std::move(painter); }

    // ---- EditorLoadActions --------------------------------------------------
    void useFlatButtons() override;
    void createUndoTracker() override;
    QSize editorScreenSize() override;
    int fontNameBoxHeight() override;
    int fontSizeBoxHeight() override;
    QSizeF widthCaptionSize(double pointSize) override;
    void applyLayout(const ToolbarLayout& toolbar, const EditorBodyLayout& body) override;
    void getMonitorRect(int n, DisplayRect& rect) override;
    bool display2Missing(const DisplayRect& display2) override;
    void placeOnDisplay(const DisplayRect& rect) override;
    void setTooltips() override;
    void fillFontSizes() override;
    void drawShadows() override;
    void setSliderValue(int v) override;
    void setSliderWidest(int v) override;
    void closeStartWindow() override;
    int screenColorDepth() override;
    void setEditorZoom(const EditorZoom& zoom) override;
    void applyAppearance(const EditorAppearance& appearance) override;
    void loadMenuIcons() override;
    void showWindow(bool takeKeyboard) override;
    void showTwoDisplayNotice() override;
    void showCriticalMessage(const QString& title, const QString& text) override;

    // ---- EditorCloseActions -------------------------------------------------
    bool editorTextEmpty() const override;
    void askSaveQuestion() override;
    void saveSettings() override;
    void saveScript() override;
    void shutDown() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- EditorKeyTarget ----------------------------------------------------
    void run(EditorCommand command) override { commands_.run(command); }
    void focusEditor() override;

    // F1 and F2: a run from the first line or from the caret's line.
    void startFromKey(bool fromCaret);
    // Runs prepare, then the run, unless a command is under way; whether it ran.
    bool runPrompter(const std::function<void()>& prepare);
    void Undo_Click();
    void Redo_Click();
    void SelectAll_Click();
    void Cut_Click();
    void Copy_Click();
    void Paste_Click();
    void FindButton_Click();
    void ReplaceButton_Click();

    // The close with the save question, run from the event loop (see closeEvent).
    void runClose();
    void deferClose();

    void buildToolbar();
    void buildBody();
    void connectCommands();
    void onSliderChanged(int v);
    void onEditorKeyDown(platform::KeyDownEvent& event);
    void onEditorChanged();

    platform::Platform& platform_;
    AppState& state_;
    EditorLoadPaths paths_;
    std::map<QString, vexel::VexelButton*> buttons_;
    std::map<QString, QWidget*> controls_;
    platform::SurfaceView* backdropView_ = nullptr;
    platform::Surface backdrop_;
    platform::Surface strip_;
    QRectF editorBox_; // rtb1 with the fractions the layout gives it
    std::unique_ptr<Form17> form17_;
    EditContext editContext();
    std::unique_ptr<clsUndo> undoRTB_;
    std::unique_ptr<Form18> form18_;
    std::unique_ptr<Form19> form19_;
    std::function<void()> startPrompter_;
    std::function<void()> closeStartWindow_;
    bool maximised_ = true; // on display 1, a whole monitor
    std::function<void()> shutDownHook_;
    ShadowPainter shadowPainter_;
    EditorCommandTable commands_;
    // Open; Asking from the close request until the question and the save are
    // over; Done from the shut-down until the window has gone.
    enum class CloseState { Open, Asking, Done };
    CloseState closeState_ = CloseState::Open;
    int busy_ = 0;
    bool startingUp_ = false;
    bool startedUp_ = false;
    bool closeWaiting_ = false; // a close came before the start-up ended
    Form11* notice_ = nullptr;
    InputHold* runHold_ = nullptr; // the editor's input while a run starts, runs and ends
    std::function<void()> deferredClose_;
    std::unique_ptr<platform::BlockedCloseRequests> blockedCloses_;
    bool settingsFailureShown_ = false;
};

} // namespace orvello
