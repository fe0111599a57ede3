#include "prompter/start_prompter.h"

#include "platform/numbers.h"
#include "platform/richedit/richedit.h"
#include "platform/richedit/richtext.h"
#include "platform/system/event_pump.h"

namespace prompter {

platform::RichText& RichEditBox::doc() { return edit_.doc(); }
int RichEditBox::firstVisibleLine() const { return edit_.firstVisibleLine(); }
void RichEditBox::setRedraw(bool on) { edit_.setRedraw(on); }
void RichEditBox::refreshAndFocus()
{
    edit_.viewport()->update();
    edit_.setFocus();
}

PrompterWindow chooseWindow(int displayMode, int timedDisplay)
{
    switch (displayMode) {
    case orvello::OneDisplay:
    case orvello::TwoDisplays:
        return timedDisplay == 0 ? PrompterWindow::Form4 : PrompterWindow::Form22;
    case orvello::OneDisplayMirrored:
        return timedDisplay == 0 ? PrompterWindow::Form20 : PrompterWindow::Form25;
    default:
        return PrompterWindow::None;
    }
}

int runZoomNumerator(double scaleX) { return int(platform::nearestInt(20 * scaleX)); }

namespace {

void setRunZoom(EditorBox& editor, double scaleX) { editor.doc().setZoom(runZoomNumerator(scaleX), 10); }

} // namespace

void StartPrompter(StartPrompterServices s)
{
    orvello::AppState& st = s.state;
    platform::RichText& doc = s.editor.doc();
    st.editor.SuppressEditorEvents = 1;
    s.handOver.RunActive = 1;
    s.handOver.ScriptRtf = doc.textRtf();
    // The box is not read back from the rich text it just gave: the text
    // reads back as it stands (the writer and reader keep every format the
    // box holds), and reading it again would cost a second parse and throw
    // away the layout the box has made so far. What reloading does besides,
    // the caret at the start and the first line at the top, is done here.
    doc.setSelStart(0);
    setRunZoom(s.editor, st.screen.ScaleX);
    st.settings.HandControllerInUse = orvello::isHandController(st.settings.SpeedController) ? 1 : 0;

    orvello::ClsAppearanceEffects appearance(s.appearance);
    const std::int32_t smoothingType = appearance.FontSmoothingType();
    if (smoothingType == 2) {
        appearance.FontSmoothingType(0);
        appearance.FontSmoothing(false);
    }

    const PrompterWindow w = chooseWindow(st.settings.DisplayMode, st.settings.TimedDisplay);
    if (w != PrompterWindow::None && s.runWindow)
        s.runWindow(w);

    if (smoothingType == 2) {
        appearance.FontSmoothing(true);
        appearance.FontSmoothingType(2);
    }
    st.run.ExitRequest = 0;
    s.pump.processPending();
    if (s.handOver.LineCharIndex < 0)
        s.handOver.LineCharIndex = 0;
    s.handOver.RunActive = 0;
    st.run.StopLine = std::max(0.0, st.run.StopLine - 1);
    setRunZoom(s.editor, st.screen.ScaleX);

    // Walk the caret down until the stop line is the first visible line; a
    // line too near the end to reach the top leaves the box scrolled down.
    const int stop = int(st.run.StopLine);
    doc.setSelStart(doc.lineIndex(stop));
    if (s.editor.firstVisibleLine() != stop) {
        const int n = doc.lineCount();
        for (int i = stop; i < n; ++i) {
            doc.setSelStart(doc.lineIndex(i));
            if (s.editor.firstVisibleLine() == stop)
                break;
        }
        doc.setSelStart(doc.lineIndex(stop));
    }
    s.editor.setRedraw(true);
    s.editor.refreshAndFocus();
    st.editor.SuppressEditorEvents = 0;
}

} // namespace prompter
