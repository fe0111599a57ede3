/*
 * Turns a stored button design into the keyed property bag the button's control reads in one
 * ReadProperties call, as a window does on load, and gives a button the soft-bevelled SimpleFlat
 * look.
 */
#include "button_design/button_design.h"

#include "vexel/vexel_button.h"

namespace orvello {

void applyDesign(vexel::VexelButton& button, const ButtonDesign& design)
{
    platform::FontSpec font;
    font.name = design.fontName;
    font.pointSize = design.pointSize;
    font.bold = design.bold;
    font.italic = design.italic;
    font.underline = design.underline;
    font.strikeout = design.strikeout;

    // Each design field goes in under its own key, colours as the integer of their value, fonts as
    // a QFont built from the spec above.
    vexel::PropertyBag bag;
    bag.write("BTYPE", design.buttonType);
    bag.write("TX", design.caption);
    bag.write("FONT", vexel::toQFont(font));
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

} // namespace orvello
