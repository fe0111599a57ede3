#include "editor/undo_commands.h"

#include "editor/undo_tracker.h"
#include "platform/numbers.h"
#include "platform/richedit/richedit.h"
#include "editor/editor_startup.h"

namespace orvello {

double fontSizeValue(const EditContext& c)
{
    const QString text = c.fontSizeText ? c.fontSizeText() : QString();
    return platform::parseLeadingNumber(text).value_or(0);
}

void applyEditorZoom(EditContext& c)
{
    const EditorZoom zoom = editorZoom(c.state.screen.ScaleX);
    c.rtb1.setZoom(zoom.numerator, zoom.denominator);
}

namespace {

void tidyAfterStep(EditContext& c, bool restored)
{
    platform::RichText& doc = c.rtb1.doc();
    // An editor emptied by the step types on in the current font, size and colour.
    if (doc.length() == 0) {
        if (c.fontName)
            doc.setSelFontName(c.fontName());
        doc.setSelFontSize(fontSizeValue(c));
        if (const auto colour = colorFromSetting(c.state.settings.TextColor))
            doc.setSelColor(*colour);
    }
    applyEditorZoom(c);
    // With nothing restored the caret and the view stay where the operator left them.
    if (!restored) {
        c.rtb1.setFocus();
        return;
    }
    const std::int32_t top = c.undo ? c.undo->UndoTextBoxTop() : 0;
    const std::int32_t caret = c.undo ? c.undo->UndoSelStart() : 0;
    c.rtb1.lineScroll(top);
    doc.setSelStart(caret);
    c.rtb1.setFocus();
}

} // namespace

void Undo_Click(EditContext& c)
{
    const bool restored = c.undo && c.undo->Undo(1);
    tidyAfterStep(c, restored);
}

void Redo_Click(EditContext& c)
{
    const bool restored = c.undo && c.undo->Redo(1);
    tidyAfterStep(c, restored);
}

} // namespace orvello
