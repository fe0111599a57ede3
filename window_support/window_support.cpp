/*
 * Helpers for windows that host a button and for timing: applyDesign turns a ButtonDesign into a
 * property bag and passes it to the control's ReadProperties in one call, useFlatLook switches the
 * control to the flat type with a soft bevel, centreOnPrimaryScreen positions a window, and
 * counterSeconds with waitPastSeconds measure and wait on a clock counter while an event pump
 * keeps events flowing.
 */
#include "window_support/window_support.h"

#include "platform/system/clock.h"
#include "platform/system/event_pump.h"
#include "platform/system/screens.h"
#include "vexel/vexel_button.h"

#include <QFont>
#include <QWidget>

#include <cmath>

namespace orvello {

void applyDesign(vexel::VexelButton& button, const ButtonDesign& design)
{
    QFont font(design.fontName);
    font.setPointSizeF(design.pointSize);
    font.setBold(design.bold);
    font.setItalic(design.italic);
    font.setUnderline(design.underline);
    font.setStrikeOut(design.strikeout);

    // The font and colours go in under the control's property names; colours are written as their
    // integer values.
    vexel::PropertyBag bag;
    bag.write("BTYPE", design.buttonType);
    bag.write("TX", design.caption);
    bag.write("FONT", font);
    bag.write("COLTYPE", design.colorScheme);
    bag.write("FOCUSR", design.showFocusRect);
    bag.write("BCOL", int(design.backColor.value()));
    bag.write("BCOLO", int(design.backOver.value()));
    bag.write("FCOL", int(design.foreColor.value()));
    bag.write("FCOLO", int(design.foreColor.value()));
    bag.write("MCOL", int(design.maskColor.value()));
    button.control().ReadProperties(bag);
}

void useFlatLook(vexel::VexelButton& button)
{
    button.control().setSoftBevel(true);
    button.control().setButtonType(vexel::SimpleFlat);
}

void centreOnPrimaryScreen(QWidget& window, platform::Screens& screens)
{
    const platform::ScreenRect area = screens.primaryRect();
    // With a primary area at left 0 and width 1920 and a window 400 wide, x = 0 + (1920 - 400) / 2
    // = 760.
    window.move(area.left + (area.width() - window.width()) / 2, area.top + (area.height() - window.height()) / 2);
}

double counterSeconds(platform::Clock& clock)
{
    // 3,000,000 counts at a frequency of 1,000,000 give 3.0 seconds.
    return double(clock.counter()) / double(clock.frequency());
}

void waitPastSeconds(platform::Clock& clock, platform::EventPump& pump, double deadline)
{
    // One count past the deadline: a pump that lands exactly on it still ends the wait.
    const auto counts = std::int64_t(std::ceil(deadline * double(clock.frequency()))) + 1;
    // Pending events are processed once even when the deadline has already passed; a deadline of
    // 2.0 at 1000 Hz then waits until the counter reaches 2001.
    pump.processPending();
    while (clock.counter() < counts)
        pump.waitUntil(counts);
}

} // namespace orvello
