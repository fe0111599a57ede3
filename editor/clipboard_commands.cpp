#include "editor/clipboard_commands.h"

#include "platform/richedit/richedit.h"
#include "platform/rtf/rtfreader.h"
#include "platform/system/platform_services.h"
#include "editor/editor_startup.h"

namespace orvello {

namespace {

bool blackOrWhite(std::optional<platform::Color> c)
{
    return c && (*c == platform::colors::black || *c == platform::colors::white);
}

} // namespace

void BlackWhiteFlip(platform::RichText& box, platform::Color source, platform::Color target, int chunk)
{
    const int n = box.length();
    box.select(0, n);
    if (blackOrWhite(box.selColor())) {
        box.setSelColor(target);
        return;
    }
    if (chunk < 1)
        chunk = 1;
    for (int i = 0; i <= n; i += chunk) {
        box.select(i, chunk);
        if (box.selLength() == 0)
            continue;
        if (blackOrWhite(box.selColor())) {
            box.setSelColor(target);
            continue;
        }
        for (int j = i; j < i + chunk && j < n; ++j) {
            box.select(j, 1);
            if (box.selColor() == source)
                box.setSelColor(target);
        }
    }
}

void SelectAll_Click(EditContext& c)
{
    c.rtb1.setFocus();
    platform::RichText& doc = c.rtb1.doc();
    doc.setSelStart(0);
    doc.setSelLength(doc.length());
}

void Cut_Click(EditContext& c)
{
    // Nothing selected: the operator's clipboard stays as it was, as for Copy.
    if (c.rtb1.doc().selLength() == 0) {
        c.rtb1.setFocus();
        return;
    }
    c.platform.clipboard.clear();
    c.rtb1.cut();
    c.rtb1.setFocus();
}

void Copy_Click(EditContext& c)
{
    // Nothing selected: the operator's clipboard stays as it was.
    if (c.rtb1.doc().selLength() == 0) {
        c.rtb1.setFocus();
        return;
    }
    c.platform.clipboard.clear();
    c.rtb1.copy();
    c.rtb1.setFocus();
}

void Paste_Click(EditContext& c)
{
    platform::RichText& doc = c.rtb1.doc();
    platform::RichText& stage = c.rtb2;
    const int s0 = doc.selStart();

    stage.clear();
    const std::optional<QByteArray> rich = c.platform.clipboard.rtf();
    if (rich && platform::rtf::isRtf(*rich)) {
        stage.paste(c.platform.clipboard);
    } else if (std::optional<QString> text = c.platform.clipboard.text()) {
        // Plain text comes in in one format: its tabs made blanks first are
        // what the tab pass below makes of them, without a pass.
        text->replace(QLatin1Char('\t'), QLatin1Char(' '));
        stage.replaceSelection(*text);
    }
    const EditorZoom zoom = editorZoom(c.state.screen.ScaleX);
    stage.setZoom(zoom.numerator, zoom.denominator);

    // Every tab becomes one blank in the tab's own format: all in one pass.
    stage.replaceAll(QStringLiteral("\t"), QStringLiteral(" "));

    const platform::Color back = doc.backColor();
    if (back == platform::colors::black)
        BlackWhiteFlip(stage, platform::colors::black, platform::colors::white, 50);
    else if (back == platform::colors::white)
        BlackWhiteFlip(stage, platform::colors::white, platform::colors::black, 50);

    stage.select(0, stage.length());
    stage.setSelFontSize(fontSizeValue(c));
    if (c.fontName)
        stage.setSelFontName(c.fontName());
    stage.select(0, stage.length());

    {
        // One change, and the view goes straight to the start of the pasted
        // text: it never lays out a long paste to find the caret at its end.
        platform::RichText::EditScope insertion(doc);
        doc.replaceSelectionRtf(stage.selRtf());
        doc.setSelStart(s0);
    }
    stage.replaceSelection(QString());
    stage.clear();

    c.rtb1.setFocus();
    c.rtb1.setEnabled(false);
    applyEditorZoom(c);
    c.rtb1.setEnabled(true);
    c.rtb1.setFocus();
    doc.setSelStart(s0);
    c.platform.eventPump.processPending();
}

} // namespace orvello
