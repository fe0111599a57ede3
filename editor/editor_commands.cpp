/*
 * Binds the editing commands into the window's command table: formatting, alignment, colours, the
 * palette, bookmarks, setup, the help windows, the font pickers and tab. It also keeps the font
 * lists following the editor's selection. The constructor fills the table with guarded callbacks,
 * connects the editor document's selection and change signals, builds the menu bar from the filled
 * table and installs the shadow painter. Most commands act on the editor box's document through
 * helper functions and then give the editor box the focus.
 */
#include "editor/editor_commands.h"

#include "editor/bookmarks.h"
#include "editor/colors.h"
#include "editor/editor_menu.h"
#include "editor/form29.h"
#include "editor/formatting.h"
#include "editor/info_windows.h"
#include "editor/modal.h"
#include "editor/pickers.h"
#include "editor/setup_command.h"
#include "editor/shadows.h"
#include "platform/richedit/richedit.h"
#include "platform/system/event_pump.h"
#include "platform/system/platform_services.h"
#include "platform/system/shell.h"
#include "editor/editor_startup.h"
#include "shared_state/display_geometry.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QPointer>
#include <QScrollBar>

namespace orvello {

EditorCommands::EditorCommands(EditorWindow& window, platform::Platform& platform, AppState& state,
                               platform::Shell* shell)
    : QObject(&window.windowWidget()), window_(window), platform_(platform), state_(state), shell_(shell)
{
    lineSpacingText_ = orvello::lineSpacingText(state_.settings.LineSpacingIndex);
    EditorCommandTable& table = window_.commands();
    // The window outlives these commands only when they are deleted first.
    const QPointer<EditorCommands> alive(this);
    // Each entry checks the QPointer before it runs. A command fired after this object has been
    // deleted does nothing rather than call into a dead object.
    auto own = [&](EditorCommand command, std::function<void()> run) {
        table.set(command, [alive, run = std::move(run)] {
            if (alive)
                run();
        });
    };
    // Member-function pointers for the commands that take no argument. The colour commands need an
    // entry, so the loop below binds them.
    const std::pair<EditorCommand, void (EditorCommands::*)()> commands[] = {
        {EditorCommand::Bold, &EditorCommands::bold},
        {EditorCommand::Italic, &EditorCommands::italic},
        {EditorCommand::Underline, &EditorCommands::underline},
        {EditorCommand::StrikeThru, &EditorCommands::strikeThru},
        {EditorCommand::LeftAlign, &EditorCommands::leftAlign},
        {EditorCommand::Center, &EditorCommands::center},
        {EditorCommand::RightAlign, &EditorCommands::rightAlign},
        {EditorCommand::ColorPalette, &EditorCommands::colorPalette},
        {EditorCommand::InsertBookmark, &EditorCommands::insertBookmark},
        {EditorCommand::BookmarkUp, &EditorCommands::bookmarkUp},
        {EditorCommand::BookmarkDown, &EditorCommands::bookmarkDown},
        {EditorCommand::Setup, &EditorCommands::setup},
        {EditorCommand::Shortcuts, &EditorCommands::shortcuts},
        {EditorCommand::ReadManual, &EditorCommands::readManual},
        {EditorCommand::About, &EditorCommands::about},
        {EditorCommand::FontName, &EditorCommands::fontChosen},
        {EditorCommand::FontSize, &EditorCommands::sizeChosen},
        {EditorCommand::InsertTab, &EditorCommands::insertTab},
    };
    for (const auto& [command, run] : commands)
        own(command, [this, run = run] { (this->*run)(); });
    // Entries 8..15 colour the text, 0..7 its background.
    for (const EditorCommandInfo& c : editorCommands()) {
        // colorEntry comes from the command table: TextBlack's 8 calls textColor(8), BackWhite's 7
        // calls textBackColor(7), and the -1 on every other row binds nothing.
        const int entry = c.colorEntry;
        if (entry >= 8)
            own(c.command, [this, entry] { textColor(entry); });
        else if (entry >= 0)
            own(c.command, [this, entry] { textBackColor(entry); });
    }

    platform::RichText& doc = window_.editorBox().doc();
    connect(&doc, &platform::RichText::selectionChanged, this, [this] { selectionChanged(); });
    // An edit can change the text at the caret and leave the caret where it
    // was (a load inserts at the caret and puts it back there): the lists
    // follow that text too.
    connect(&doc, &platform::RichText::changed, this, [this] { selectionChanged(); });

    // The menu is built after the table entries above are set, from the same table, with its
    // colour pictures taken from the colour table.
    menuBar_ = buildEditorMenu(window_.windowWidget(), table, state_.colorTable);
    window_.setShadowPainter([this](platform::Surface& backdrop) { drawShadows(backdrop); });
}

void EditorCommands::drawShadows(platform::Surface& backdrop)
{
    // Draws drop shadows under the window's shadow controls onto the backdrop surface it is given.
    drawDropShadows(backdrop, window_.shadowControls());
}

EditorCommands::~EditorCommands() = default;

void EditorCommands::focusEditor()
{
    window_.editorBox().setFocus();
}

void EditorCommands::insertTab()
{
    // A tab replaces the selection, so a selected word becomes one tab character. The key row's
    // After focus then gives the editor the focus.
    window_.editorBox().doc().replaceSelection(QStringLiteral("\t"));
}

void EditorCommands::bold()
{
    toggleStyle(window_.editorBox().doc(), CharStyle::Bold);
    focusEditor();
}

void EditorCommands::italic()
{
    toggleStyle(window_.editorBox().doc(), CharStyle::Italic);
    focusEditor();
}

void EditorCommands::underline()
{
    toggleStyle(window_.editorBox().doc(), CharStyle::Underline);
    focusEditor();
}

void EditorCommands::strikeThru()
{
    toggleStyle(window_.editorBox().doc(), CharStyle::StrikeThru);
    focusEditor();
}

void EditorCommands::leftAlign()
{
    alignAll(window_.editorBox().doc(), platform::Alignment::Left, &window_.editorBox());
    focusEditor();
}

void EditorCommands::center()
{
    alignAll(window_.editorBox().doc(), platform::Alignment::Center, &window_.editorBox());
    focusEditor();
}

void EditorCommands::rightAlign()
{
    alignAll(window_.editorBox().doc(), platform::Alignment::Right, &window_.editorBox());
    focusEditor();
}

void EditorCommands::textColor(int entry)
{
    setTextColor(window_.editorBox().doc(), state_.colorTable, entry);
    focusEditor();
}

void EditorCommands::textBackColor(int entry)
{
    setTextBackColor(window_.editorBox().doc(), state_.colorTable, entry);
    focusEditor();
}

void EditorCommands::colorPalette()
{
    // Reset before the palette opens, so the member reads 0 (no colour) until the palette returns
    // its choice.
    paletteChoice_ = 0;
    Form29 palette(state_.colorTable, state_.screen.TwipsPerPixelX, state_.screen.TwipsPerPixelY, &window_.windowWidget());
    const QSize size = paletteSize(state_.screen.TwipsPerPixelX, state_.screen.TwipsPerPixelY);
    palette.setFixedSize(size);
    // Without the toolbar button the palette keeps its default position. With it, the palette's
    // top-right corner meets the button's bottom-right corner in screen pixels.
    if (QWidget* button = window_.toolbarControl(EditorCommand::ColorPalette))
        palette.move(palettePosition(button->mapToGlobal(QPoint(0, 0)), button->size(), size));
    paletteChoice_ = palette.run();
    // The box background is set to entry 0 in every case. The editor takes the focus only when a
    // text or background colour was applied.
    if (applyPaletteChoice(window_.editorBox().doc(), state_.colorTable, paletteChoice_))
        focusEditor();
}

void EditorCommands::moveCaret(int pos)
{
    // Moves the selection start to pos and then scrolls the box to show the caret. The bookmark
    // searches call it with the position they found.
    window_.editorBox().doc().setSelStart(pos);
    window_.editorBox().scrollToCaret();
}

void EditorCommands::insertBookmark()
{
    orvello::insertBookmark(window_.editorBox().doc());
    focusEditor();
}

void EditorCommands::bookmarkUp()
{
    orvello::bookmarkUp(window_.editorBox().doc(), [this](int pos) { moveCaret(pos); });
    focusEditor();
}

void EditorCommands::bookmarkDown()
{
    orvello::bookmarkDown(window_.editorBox().doc(), [this](int pos) { moveCaret(pos); });
    focusEditor();
}

void EditorCommands::setup()
{
    SetupCommandActions a;
    a.showSetupWindow = showSetupWindow_;
    a.processPending = [this] { platform_.eventPump.processPending(); };
    a.getMonitorRect = [this](int n, DisplayRect& rect) { window_.getMonitorRect(n, rect); };
    a.display2Missing = [this](const DisplayRect& display2) {
        return orvello::display2Missing(display2, state_.commandLine, orvello::screenLayoutOf(platform_.screens));
    };
    a.showCriticalMessage = [this](const QString& title, const QString& text) {
        window_.showCriticalMessage(title, text);
    };
    // Without a setup window, the line-spacing text is only refreshed from the current settings.
    // Otherwise runSetupCommand shows the window and returns the new text.
    if (!a.showSetupWindow) { // no setup window: nothing to wait for
        lineSpacingText_ = orvello::lineSpacingText(state_.settings.LineSpacingIndex);
        return;
    }
    lineSpacingText_ = runSetupCommand(state_, window_.widthSlider(), a);
}

void EditorCommands::shortcuts()
{
    Form15 window(state_.screen, &window_.windowWidget());
    centreOnDialogArea(window, platform_.screens);
    runModal(window);
    focusEditor();
}

void EditorCommands::about()
{
    Form21 window(state_.screen, &window_.windowWidget());
    centreOnDialogArea(window, platform_.screens);
    runModal(window);
}

void EditorCommands::readManual()
{
    // Does nothing when no shell was given to the constructor.
    if (shell_)
        openManual(*shell_, state_.AppFolder);
}

void EditorCommands::fontChosen()
{
    // The picker is placed relative to the Redo button and the size list only when that button
    // exists. The editor takes the focus before the font is applied and again after.
    if (QWidget* redo = window_.toolbarControl(EditorCommand::Redo))
        placeFontPicker(window_.fontPicker(), *redo, window_.sizeList());
    focusEditor();
    applyPickerFont(window_.editorBox().doc(), window_.fontPicker());
    focusEditor();
}

void EditorCommands::sizeChosen()
{
    applyPickerSize(window_.editorBox().doc(), window_.sizeList());
    // The focus returns to the editor only while its window is visible. The zoom is then set again
    // from the screen's ScaleX after the size change.
    if (window_.windowWidget().isVisible())
        focusEditor();
    window_.setEditorZoom(editorZoom(state_.screen.ScaleX));
}

void EditorCommands::selectionChanged()
{
    // While SuppressEditorEvents is nonzero, the lists follow neither selection changes nor edits.
    if (state_.editor.SuppressEditorEvents)
        return;
    // The lists only show what is selected; a size applies when the operator picks one.
    followSelection(window_.editorBox().doc(), window_.fontPicker(), window_.sizeList());
}

} // namespace orvello
