#include "editor/key_router.h"

#include "platform/richedit/richedit.h"

namespace orvello {

namespace {

void run(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

bool routeEditorKey(platform::KeyDownEvent& event, const EditorKeyCommands& c)
{
    const int key = event.key;
    const Qt::KeyboardModifiers mods =
        event.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool keypad = event.modifiers & Qt::KeypadModifier;

    // Shift+Tab arrives as Backtab; it inserts a tab all the same.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        event.consumed = true;
        run(c.insertTab);
        run(c.focusEditor);
        return true;
    }
    if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) {
        event.consumed = true;
        run(c.paste);
        run(c.focusEditor);
        return true;
    }
    if (mods == Qt::ControlModifier) {
        auto consumeThen = [&](const std::function<void()>& f, bool focusAfter) {
            event.consumed = true;
            run(f);
            if (focusAfter)
                run(c.focusEditor);
            return true;
        };
        switch (key) {
        case Qt::Key_F: return consumeThen(c.find, true);
        case Qt::Key_H: return consumeThen(c.replace, true);
        case Qt::Key_M: run(c.insertBookmark); return true;
        case Qt::Key_B: run(c.bold); return true;
        case Qt::Key_I: return consumeThen(c.italic, false);
        case Qt::Key_U: return consumeThen(c.underline, false);
        case Qt::Key_L: return consumeThen(c.load, true);
        case Qt::Key_P: return consumeThen(c.print, false);
        case Qt::Key_S: return consumeThen(c.save, true);
        case Qt::Key_C: return consumeThen(c.copy, true);
        case Qt::Key_V: return consumeThen(c.paste, true);
        case Qt::Key_X: return consumeThen(c.cut, true);
        default: break;
        }
        // The digits of the main row only; keypad digits stay with the box.
        if (key >= Qt::Key_1 && key <= Qt::Key_8 && !keypad) {
            event.consumed = true;
            run(c.focusEditor);
            if (c.textColor)
                c.textColor(7 + (key - Qt::Key_0));
            run(c.focusEditor);
            return true;
        }
    }
    if (mods == Qt::AltModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        run(key == Qt::Key_PageUp ? c.bookmarkUp : c.bookmarkDown);
        run(c.focusEditor);
        return true;
    }
    if (key == Qt::Key_F1 || key == Qt::Key_F2)
        return false;
    if (key >= Qt::Key_F3 && key <= Qt::Key_F12) {
        event.consumed = true;
        return true;
    }
    return false;
}

} // namespace orvello
