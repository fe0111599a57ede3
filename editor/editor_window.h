#pragma once

// The editor window as the editing commands see it: its command table, the
// editor box, the pickers and the width slider, and the few services of the
// window they use. The window (Form1) implements it.

#include "editor/editor_command_table.h"
#include "editor/editor_startup.h"
#include "editor/shadows.h"
#include "shared_state/shared_state.h"

#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QFontComboBox;
class QScrollBar;
class QWidget;

namespace platform {
class RichEdit;
class Surface;
} // namespace platform

namespace orvello {

class EditorWindow {
public:
    // The window itself: the parent of the commands' windows.
    virtual QWidget& windowWidget() = 0;
    virtual EditorCommandTable& commands() = 0;
    virtual platform::RichEdit& editorBox() = 0;
    virtual QFontComboBox& fontPicker() = 0;
    virtual QComboBox& sizeList() = 0;
    virtual QScrollBar& widthSlider() = 0;
    // The toolbar control that runs the command; nullptr when it has none.
    virtual QWidget* toolbarControl(EditorCommand command) const = 0;
    // The window's controls in their order, with the shadow each casts.
    virtual std::vector<ShadowControl> shadowControls() const = 0;
    // Paints the drop shadows onto the window's backdrop in place of the plain ones.
    using ShadowPainter = std::function<void(platform::Surface& backdrop)>;
    virtual void setShadowPainter(ShadowPainter painter) = 0;
    virtual void getMonitorRect(int n, DisplayRect& rect) = 0;
    virtual void showCriticalMessage(const QString& title, const QString& text) = 0;
    virtual void setEditorZoom(const EditorZoom& zoom) = 0;

protected:
    ~EditorWindow() = default;
};

} // namespace orvello
