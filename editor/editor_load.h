#pragma once

// The editor window's start-up in its order. The window supplies the actions
// on its controls; the values, the order and the decisions are here.

#include "editor/editor_layout.h"
#include "editor/editor_startup.h"
#include "shared_state/settings_file.h"
#include "shared_state/shared_state.h"

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace orvello {

class EditorLoadActions {
public:
    virtual ~EditorLoadActions() = default;

    // Every button whose row does not keep its look turns flat (8-bit screens).
    virtual void useFlatButtons() = 0;
    // Binds the undo tracker to the editor box (250 ms idle delay).
    virtual void createUndoTracker() = 0;
    // The size in pixels of the screen the editor lays itself out for, as it
    // is now (see editorScreen in shared_state/display_geometry.h).
    virtual QSize editorScreenSize() = 0;
    // Heights the two font boxes take for their font (size 10).
    virtual int fontNameBoxHeight() = 0;
    virtual int fontSizeBoxHeight() = 0;
    // Size of "Editor / Prompter Width" in bold Arial at the given point size.
    virtual QSizeF widthCaptionSize(double pointSize) = 0;
    // Places every control, shows the toolbar strip and draws its lines.
    virtual void applyLayout(const ToolbarLayout& toolbar, const EditorBodyLayout& body) = 0;
    // Display n's rectangle into rect; rect stays as it was when there is no display n.
    virtual void getMonitorRect(int n, DisplayRect& rect) = 0;
    // Whether display 2, as getMonitorRect gave it, counts as missing (see
    // display2Missing in shared_state/display_geometry.h).
    virtual bool display2Missing(const DisplayRect& display2) = 0;
    // Places the window on display 1, rect as getMonitorRect gave it, and
    // maximises it there (see editorPlacement in shared_state/display_geometry.h).
    virtual void placeOnDisplay(const DisplayRect& rect) = 0;
    virtual void setTooltips() = 0;            // from the commands' rows
    virtual void fillFontSizes() = 0;          // fontSizeChoices()
    virtual void drawShadows() = 0;
    // Sets the width slider's value; its change handler (onWidthSliderChanged)
    // moves the editor box.
    virtual void setSliderValue(int v) = 0;
    virtual void setSliderWidest(int v) = 0;
    // Closes the start window and handles pending events once.
    virtual void closeStartWindow() = 0;
    virtual int screenColorDepth() = 0;
    virtual void setEditorZoom(const EditorZoom& zoom) = 0;
    virtual void applyAppearance(const EditorAppearance& appearance) = 0;
    virtual void loadMenuIcons() = 0;
    // Shows the editor; one that the notice follows at once leaves the
    // keyboard where it is for the notice to take.
    virtual void showWindow(bool takeKeyboard) = 0;
    // The two-display notice, modal. Returns once it is closed, whichever way;
    // its check box sets IgnoreTwoDisplayNotice.
    virtual void showTwoDisplayNotice() = 0;
    // A message box with the critical icon and OK, modal.
    virtual void showCriticalMessage(const QString& title, const QString& text) = 0;
};

struct EditorLoadPaths {
    QString programFolder; // case kept
    QString configHome;    // see userConfigHome()
};

// Runs the start-up: layout, settings read and checked, colour table, the
// settings applied to the editor, the window shown, the two-display notice and
// the display-2 check. Leaves AppFolder, SettingsFolder, the settings,
// ScrollStep, the screen metrics and the colour table in state.
SettingsLoadResult runEditorLoad(AppState& state, EditorLoadActions& actions, const EditorLoadPaths& paths);

// The width slider's change handler: keeps v as PrompterWidth and gives the
// editor box for it (top and height of current stay).
QRectF onWidthSliderChanged(AppState& state, int v, const QRectF& currentBox);

} // namespace orvello
