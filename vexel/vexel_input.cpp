/*
 * Turns the host's life-cycle, mouse, keyboard and access-key notifications into state changes and
 * repaints of the Vexel control, and raises the matching events on the host. Each mouse and key
 * handler first raises its host event through VEXEL_RAISE, which returns at once if the handler
 * destroyed the control, and then acts on the arguments as the handler left them. Hovering is
 * tracked by the hovered flag and a host-driven timer: a button-free move onto the region starts
 * the timer, and OverTimerTick ends the hover once the cursor is gone. lastButton and lastKey
 * remember the last press, so Click and a Space release only act after a matching press.
 */
#include "vexel/vexel_p.h"

namespace vexel {

namespace {
// Codes a handler leaves above a byte abort the control's own handling.
bool fitsByte(int v) { return v >= 0 && v <= 255; }

constexpr short keySpace = 32;
} // namespace

// Runs an event raise and tells whether the control still exists afterwards
// (a handler may close the window that owns it).
#define VEXEL_RAISE(call)                                                                          \
    do {                                                                                           \
        std::weak_ptr<char> alive_ = d->alive;                                                     \
        call;                                                                                      \
        if (alive_.expired())                                                                      \
            return;                                                                                \
    } while (0)

// ---- Life cycle -------------------------------------------------------------------

void Vexel::OnResize(int width, int height)
{
    // Negative sizes from the host are clamped to zero, so the surface and the rectangle
    // arithmetic below never see them.
    d->clientWidth = std::max(0, width);
    d->clientHeight = std::max(0, height);
    d->resizeHandling();
}

void Vexel::Private::resizeHandling()
{
    // A resize that arrives while the background is being captured skips all layout.
    if (capturingBackground)
        return;
    // The client size is the one the host last reported.
    const int w = clientWidth;
    const int h = clientHeight;
    // Flat looks use an inset of 3, KDE2 an inset of 5 shifted by one pixel, and all others 4. For
    // a 100 x 30 control the inner rectangle is (4, 4, 92, 22) by default, and (6, 6, 90, 20) for
    // KDE2.
    int inset = 4;
    QPoint offset;
    if (buttonType >= ButtonTypes::SimpleFlat && buttonType <= ButtonTypes::OvalFlat)
        inset = 3;
    else if (buttonType == ButtonTypes::KDE2) {
        inset = 5;
        offset = QPoint(1, 1);
    }
    // Windows rectangle semantics: right and bottom exclusive.
    innerRect = QRect(inset, inset, w - 2 * inset, h - 2 * inset).translated(offset);
    // The surface takes the new size before the background is captured and the caption is laid
    // out, because both work on it.
    surface.resize(w, h);
    if (buttonType == ButtonTypes::Transparent && showing)
        captureBackground(); // the background follows the control's size
    q->LayoutCaption();
    // IsCursorOver tests the cursor against this region, so it must follow every size change.
    windowRegion = Vexel::BuildWindowRegion(buttonType, w, h);
    host->setWindowRegion(windowRegion);
    if (h != 0)
        repaintUp();
}

// The background is captured before showing is set, and the scheme colours are computed before the
// first forced paint in the up state.
void Vexel::OnShow()
{
    if (d->buttonType == ButtonTypes::Transparent)
        d->captureBackground();
    d->showing = true;
    ComputeSchemeColors();
    PaintButton(0, true);
}

void Vexel::OnHide() { d->showing = false; }

// Stopping the timer through overTimer also tells the host; the captured background image is
// released.
void Vexel::OnTerminate()
{
    d->showing = false;
    d->overTimer(false);
    d->background = QImage();
}

void Vexel::OnAmbientChanged()
{
    // Custom colours come only from the control's own properties, so an ambient change leaves them
    // alone.
    if (d->colorScheme == ColorTypes::Custom)
        return;
    ComputeSchemeColors();
    PaintButton(d->paintState, true);
}

void Vexel::OnGotFocus()
{
    d->hasFocus = true;
    PaintButton(d->paintState, true);
}

void Vexel::OnLostFocus()
{
    d->hasFocus = false;
    PaintButton(d->paintState, true);
}

// ---- Mouse -------------------------------------------------------------------------

void Vexel::OnMouseDown(short Button, short Shift, float X, float Y)
{
    VEXEL_RAISE(d->host->MouseDown(Button, Shift, X, Y));
    // Button now holds the handler's value; anything outside 0..255 (for example 256) skips both
    // the bookkeeping and the pressed paint.
    if (!fitsByte(Button))
        return;
    d->lastButton = Button;
    // Button 2 never draws the pressed look.
    if (Button != 2)
        PaintButton(2, false);
}

void Vexel::OnMouseUp(short Button, short Shift, float X, float Y)
{
    VEXEL_RAISE(d->host->MouseUp(Button, Shift, X, Y));
    if (Button != 2)
        PaintButton(0, false);
}

void Vexel::OnClick()
{
    // Only a click that follows a left press on an enabled control counts.
    if (d->lastButton != 1 || !d->enabled)
        return;
    d->click();
}

void Vexel::Private::click()
{
    // Toggling first means PaintButton then draws state 2 whenever value is true.
    if (checkBoxBehaviour)
        value = !value; // a toggle by the user is no design change
    q->PaintButton(0, true);
    // The new image reaches the screen before the Click handler runs.
    host->showImageNow();
    host->Click();
    // Nothing may follow: the handler may have destroyed the control.
}

void Vexel::OnDblClick()
{
    if (d->lastButton != 1)
        return;
    // A double click is handled as a second left press; if the MouseDown handler destroyed the
    // control, the function returns before capturing the mouse.
    VEXEL_RAISE(OnMouseDown(1, 0, 0, 0));
    d->host->captureMouse();
}

bool Vexel::IsCursorOver() const
{
    // False when disabled, when the host reports no position (another window on top), or when the
    // point lies outside windowRegion.
    if (!d->enabled)
        return false;
    const auto p = d->host->cursorPosition();
    return p && d->windowRegion.contains(*p);
}

void Vexel::Private::overTimer(bool on)
{
    // The host is told only about real changes, so repeated calls send nothing twice.
    if (overTimerRunning == on)
        return;
    overTimerRunning = on;
    host->setOverTimer(on);
}

void Vexel::OnMouseMove(short Button, short Shift, float X, float Y)
{
    VEXEL_RAISE(d->host->MouseMove(Button, Shift, X, Y));
    // Moves with Button 2 or more leave the look as it is.
    if (Button >= 2)
        return;
    // Leaving the region draws the up state unforced, and hovered stays set until the timer tick
    // clears it.
    if (!IsCursorOver()) {
        PaintButton(0, false);
    } else if (Button == 0 && !d->hovered) {
        d->overTimer(true);
        d->hovered = true;
        PaintButton(0, true);
        d->host->MouseOver();
    } else if (Button == 1) {
        d->hovered = true;
        PaintButton(2, false);
        d->hovered = false;
    }
}

// While the cursor stays over the control nothing happens; otherwise the hover ends with a forced
// up paint and MouseOut is raised last.
void Vexel::OverTimerTick()
{
    if (IsCursorOver())
        return;
    d->overTimer(false);
    d->hovered = false;
    PaintButton(0, true);
    d->host->MouseOut();
}

// ---- Keyboard -----------------------------------------------------------------------

void Vexel::OnKeyDown(short KeyCode, short Shift)
{
    // KeyCode is checked after the handler may have changed it. Left and Up move focus backwards,
    // Right and Down forwards.
    VEXEL_RAISE(d->host->KeyDown(KeyCode, Shift));
    if (!fitsByte(KeyCode))
        return;
    d->lastKey = KeyCode;
    switch (KeyCode) {
    case keySpace:
        PaintButton(2, false);
        break;
    case 37: // Left
    case 38: // Up
        d->host->moveFocus(true);
        break;
    case 39: // Right
    case 40: // Down
        d->host->moveFocus(false);
        break;
    default:
        break;
    }
}

void Vexel::OnKeyPress(short KeyAscii) { d->host->KeyPress(KeyAscii); }

void Vexel::OnKeyUp(short KeyCode, short Shift)
{
    VEXEL_RAISE(d->host->KeyUp(KeyCode, Shift));
    // Only a Space release that follows a Space press acts as a click.
    if (d->lastKey != keySpace || KeyCode != keySpace)
        return;
    if (d->checkBoxBehaviour)
        d->value = !d->value;
    PaintButton(0, false);
    d->host->showImageNow();
    d->host->Click();
}

// ---- Access key ---------------------------------------------------------------------

void Vexel::OnAccessKeyPress()
{
    // The access key acts as a left click and goes through OnClick's enabled check.
    d->lastButton = 1;
    OnClick();
}

// For example, "Save && &Quit" skips the escaped pair and yields 'q', while "Tom&" yields no key.
// The host is told even when the key is cleared.
void Vexel::Private::setAccessKeyFromCaption()
{
    // The key is the character the caption's drawing underlines: the one after
    // the first "&" that is not part of an escaped "&&".
    accessKey = QChar();
    const int n = int(caption.size());
    for (int i = 0; i < n; ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (i + 1 >= n)
            break;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        accessKey = caption[i + 1].toLower();
        break;
    }
    host->setAccessKey(accessKey);
}

} // namespace vexel
