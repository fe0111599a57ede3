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
#include "editor/form1.h"
#include "vexel/vexel_button.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QPointer>
#include <QScrollBar>

namespace orvello {

EditorCommands::EditorCommands(Form1& form, platform::Platform& platform, AppState& state, platform::Shell* shell)
    : QObject(&form), form_(form), platform_(platform), state_(state), shell_(shell)
{
    lineSpacingText_ = orvello::lineSpacingText(state_.settings.LineSpacingIndex);
    EditorCommandTable& table = form_.commands();
    const std::pair<EditorCommand, void (EditorCommands::*)()> own[] = {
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
    };
    // The window outlives these commands only when they are deleted first.
    const QPointer<EditorCommands> alive(this);
    for (const auto& [command, run] : own)
        table.set(command, [this, alive, run = run] {
            if (alive)
                (this->*run)();
        });

    form_.setEditorKeyRouter([this, alive, &table](platform::KeyDownEvent& event) {
        if (!alive)
            return false;
        EditorKeyCommands c;
        c.insertTab = [this] { insertTab(); };
        c.paste = table.runner(EditorCommand::Paste);
        c.copy = table.runner(EditorCommand::Copy);
        c.cut = table.runner(EditorCommand::Cut);
        c.find = table.runner(EditorCommand::Find);
        c.replace = table.runner(EditorCommand::Replace);
        c.load = table.runner(EditorCommand::LoadText);
        c.print = table.runner(EditorCommand::Print);
        c.save = table.runner(EditorCommand::SaveText);
        c.insertBookmark = table.runner(EditorCommand::InsertBookmark);
        c.bold = table.runner(EditorCommand::Bold);
        c.italic = table.runner(EditorCommand::Italic);
        c.underline = table.runner(EditorCommand::Underline);
        c.textColor = [this](int entry) { textColor(entry); };
        c.bookmarkUp = table.runner(EditorCommand::BookmarkUp);
        c.bookmarkDown = table.runner(EditorCommand::BookmarkDown);
        c.focusEditor = [this] { focusEditor(); };
        return routeEditorKey(event, c);
    });

    // The operator's choices; a size that follows the selection is applied there.
    connect(form_.Combo1, &QComboBox::activated, this, [this] { fontChosen(); });
    connect(form_.Combo2, &QComboBox::activated, this, [this] { sizeChosen(); });
    connect(&form_.rtb1->doc(), &platform::RichText::selectionChanged, this, [this] { selectionChanged(); });
    // An edit can change the text at the caret and leave the caret where it
    // was (a load inserts at the caret and puts it back there): the lists
    // follow that text too.
    connect(&form_.rtb1->doc(), &platform::RichText::changed, this, [this] { selectionChanged(); });
    // The width slider: 1 an arrow click, 15 a track click, one change at the end of a drag.
    form_.Hscroll1->setSingleStep(1);
    form_.Hscroll1->setPageStep(15);
    form_.Hscroll1->setTracking(false);

    menuBar_ = buildEditorMenu(form_, *this);
    form_.setShadowPainter([this](platform::Surface& backdrop) { drawShadows(backdrop); });
}

void EditorCommands::drawShadows(platform::Surface& backdrop)
{
    // The window's controls in their order; only buttons, the size list and
    // the slider cast a shadow.
    std::vector<ShadowControl> controls;
    for (QObject* child : form_.rtb1->parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        ShadowKind kind = ShadowKind::None;
        if (qobject_cast<vexel::VexelButton*>(w))
            kind = ShadowKind::Button;
        else if (w == form_.Combo2)
            kind = ShadowKind::DropDownList;
        else if (w == form_.Hscroll1)
            kind = ShadowKind::FlatScrollBar;
        controls.push_back({kind, w->geometry(), w->isVisibleTo(&form_)});
    }
    drawDropShadows(backdrop, controls);
}

platform::Color EditorCommands::colorOf(int entry) const
{
    return (entry >= 0 && entry < int(state_.colorTable.size())) ? state_.colorTable[std::size_t(entry)]
                                                                  : platform::Color();
}

EditorCommands::~EditorCommands() = default;

void EditorCommands::focusEditor()
{
    form_.rtb1->setFocus();
}

void EditorCommands::insertTab()
{
    form_.rtb1->doc().replaceSelection(QStringLiteral("\t"));
}

void EditorCommands::bold()
{
    toggleStyle(form_.rtb1->doc(), CharStyle::Bold);
    focusEditor();
}

void EditorCommands::italic()
{
    toggleStyle(form_.rtb1->doc(), CharStyle::Italic);
    focusEditor();
}

void EditorCommands::underline()
{
    toggleStyle(form_.rtb1->doc(), CharStyle::Underline);
    focusEditor();
}

void EditorCommands::strikeThru()
{
    toggleStyle(form_.rtb1->doc(), CharStyle::StrikeThru);
    focusEditor();
}

void EditorCommands::leftAlign()
{
    alignAll(form_.rtb1->doc(), platform::Alignment::Left, form_.rtb1);
    focusEditor();
}

void EditorCommands::center()
{
    alignAll(form_.rtb1->doc(), platform::Alignment::Center, form_.rtb1);
    focusEditor();
}

void EditorCommands::rightAlign()
{
    alignAll(form_.rtb1->doc(), platform::Alignment::Right, form_.rtb1);
    focusEditor();
}

void EditorCommands::textColor(int entry)
{
    setTextColor(form_.rtb1->doc(), state_.colorTable, entry);
    focusEditor();
}

void EditorCommands::textBackColor(int entry)
{
    setTextBackColor(form_.rtb1->doc(), state_.colorTable, entry);
    focusEditor();
}

void EditorCommands::colorPalette()
{
    paletteChoice_ = 0;
    Form29 palette(state_.colorTable, state_.screen.TwipsPerPixelX, state_.screen.TwipsPerPixelY, &form_);
    const QSize size = paletteSize(state_.screen.TwipsPerPixelX, state_.screen.TwipsPerPixelY);
    palette.setFixedSize(size);
    if (auto* button = form_.button(QStringLiteral("ColorFormat")))
        palette.move(palettePosition(button->mapToGlobal(QPoint(0, 0)), button->size(), size));
    paletteChoice_ = palette.run(modalHook_);
    if (applyPaletteChoice(form_.rtb1->doc(), state_.colorTable, paletteChoice_))
        focusEditor();
}

void EditorCommands::moveCaret(int pos)
{
    form_.rtb1->doc().setSelStart(pos);
    form_.rtb1->scrollToCaret();
}

void EditorCommands::insertBookmark()
{
    orvello::insertBookmark(form_.rtb1->doc());
    focusEditor();
}

void EditorCommands::bookmarkUp()
{
    orvello::bookmarkUp(form_.rtb1->doc(), [this](int pos) { moveCaret(pos); });
    focusEditor();
}

void EditorCommands::bookmarkDown()
{
    orvello::bookmarkDown(form_.rtb1->doc(), [this](int pos) { moveCaret(pos); });
    focusEditor();
}

void EditorCommands::setup()
{
    SetupCommandActions a;
    a.showSetupWindow = showSetupWindow_;
    a.processPending = [this] { platform_.eventPump.processPending(); };
    a.getMonitorRect = [this](int n, DisplayRect& rect) { form_.getMonitorRect(n, rect); };
    a.showCriticalMessage = [this](const QString& title, const QString& text) {
        form_.showCriticalMessage(title, text);
    };
    if (!a.showSetupWindow) { // no setup window: nothing to wait for
        lineSpacingText_ = orvello::lineSpacingText(state_.settings.LineSpacingIndex);
        return;
    }
    lineSpacingText_ = runSetupCommand(state_, *form_.Hscroll1, a);
}

void EditorCommands::shortcuts()
{
    Form15 window(state_.screen, &form_);
    centreOnPrimaryScreen(window, platform_.screens);
    runModal(window, modalHook_);
    focusEditor();
}

void EditorCommands::about()
{
    Form21 window(state_.screen, &form_);
    centreOnPrimaryScreen(window, platform_.screens);
    runModal(window, modalHook_);
}

void EditorCommands::readManual()
{
    if (shell_)
        openManual(*shell_, state_.AppFolder);
}

void EditorCommands::fontChosen()
{
    if (auto* redo = form_.button(QStringLiteral("Redo")))
        placeFontPicker(*form_.Combo1, *redo, *form_.Combo2);
    focusEditor();
    applyPickerFont(form_.rtb1->doc(), *form_.Combo1);
    focusEditor();
}

void EditorCommands::sizeChosen()
{
    applyPickerSize(form_.rtb1->doc(), *form_.Combo2);
    if (form_.isVisible())
        focusEditor();
    form_.setEditorZoom(editorZoom(state_.screen.ScaleX));
}

void EditorCommands::selectionChanged()
{
    if (state_.editor.SuppressEditorEvents)
        return;
    // The lists only show what is selected; a size applies when the operator picks one.
    followSelection(form_.rtb1->doc(), *form_.Combo1, *form_.Combo2);
}

} // namespace orvello
