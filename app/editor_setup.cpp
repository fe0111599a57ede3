/*
 * Builds what the setup window needs of the editor, a way back to it and its font names and sizes,
 * and hooks this to the editor's Setup command.
 */
#include "app/editor_setup.h"

#include "editor/editor_commands.h"
#include "platform/richedit/richedit.h"
#include "setup/form8.h"
#include "editor/form1.h"

#include <QComboBox>
#include <QFontComboBox>

namespace orvello {

SetupWindowHost setupHostFor(Form1& editor)
{
    SetupWindowHost host;
    host.returnToEditor = [&editor] {
        editor.show();
        editor.activateWindow();
        editor.rtb1->setFocus();
    };
    // The lists are copied from the editor's two combo boxes each time Setup opens, so the setup
    // window sees their current items.
    for (int i = 0; i < editor.Combo1->count(); ++i)
        host.editorFontNames << editor.Combo1->itemText(i);
    for (int i = 0; i < editor.Combo2->count(); ++i)
        host.editorFontSizes << editor.Combo2->itemText(i);
    return host;
}

void connectSetupWindow(EditorCommands& commands, Form1& editor, platform::Platform& platform, AppState& state)
{
    commands.setSetupWindow([&editor, &platform, &state] {
        SetupWindowHost host = setupHostFor(editor);
        showSetupWindow(platform, state, host);
    });
}

} // namespace orvello
