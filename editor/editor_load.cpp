/*
 * Runs the editor's start-up as one fixed sequence. The window carries out the steps through
 * EditorLoadActions, and the results are written into AppState. The order matters: the screen is
 * measured before anything is laid out, AppFolder is set before the settings folder is looked up,
 * and the settings are read and checked before they are applied to the editor. The settings' load
 * result is returned on every path, including the early one taken when display 2 is missing.
 */
#include "editor/editor_load.h"

#include "shared_state/display_geometry.h"
#include "shared_state/file_locations.h"

namespace orvello {

SettingsLoadResult runEditorLoad(AppState& state, EditorLoadActions& actions, const EditorLoadPaths& paths)
{
    Settings& s = state.settings;
    ScreenMetrics& screen = state.screen;

    state.editor.SuppressEditorEvents = 0;
    state.editor.ScriptDirty = 0;
    // This reads the colour depth already in state, which is only refreshed from the screen
    // further down.
    if (screen.ColorDepth <= 8)
        actions.useFlatButtons();
    actions.createUndoTracker();

    const QSize size = actions.editorScreenSize();
    measureEditorScreen(screen, float(size.width()), float(size.height()));
    const ToolbarLayout toolbar =
        layoutToolbar(size.width(), actions.fontNameBoxHeight(), actions.fontSizeBoxHeight());
    const EditorBodyLayout body =
        layoutEditorBody(screen, [&](double pointSize) { return actions.widthCaptionSize(pointSize); });
    actions.applyLayout(toolbar, body);

    state.AppFolder = withTrailingSlash(paths.programFolder);
    // When there is no display 1, MonitorRect keeps its earlier value.
    actions.getMonitorRect(1, state.MonitorRect);
    actions.placeOnDisplay(state.MonitorRect);

    state.SettingsFolder = keptFileFolder(SettingsFileName, state.AppFolder, paths.configHome);
    const SettingsLoadResult loaded = loadSettings(state.SettingsFolder + SettingsFileName, s,
                                                   {screen.ScreenHeightPixels, state.AppFolder});
    checkSpacingTurboAndSpeedFactor(s, state.run);
    checkDisplayMode(s);
    actions.setTooltips();
    checkControllerButtonActions(s);
    actions.fillFontSizes();
    fillColorTable(state.colorTable);
    actions.drawShadows();
    // Setting the slider runs onWidthSliderChanged, which writes PrompterWidth and moves the
    // editor box.
    actions.setSliderValue(initialSliderValue(s.PrompterWidthLoaded));
    checkShuttleButtonActions(s);
    actions.closeStartWindow();
    screen.ColorDepth = actions.screenColorDepth();
    checkHandControllerAndFontName(s);
    actions.setEditorZoom(editorZoom(screen.ScaleX));
    actions.applyAppearance(editorAppearance(s));
    actions.loadMenuIcons();
    // The keyboard is taken only when no notice follows.
    actions.showWindow(s.IgnoreTwoDisplayNotice != 0);

    if (s.IgnoreTwoDisplayNotice == 0) {
        // TwoDisplayNoticeDone stays 0 for as long as the modal notice is open.
        state.dialog.TwoDisplayNoticeDone = 0;
        actions.showTwoDisplayNotice();
        state.dialog.TwoDisplayNoticeDone = 1;
    }

    if (s.DisplayMode == TwoDisplays) {
        actions.getMonitorRect(1, state.MonitorRect);
        const DisplayRect display1 = state.MonitorRect;
        // Cleared so that a missing display 2, which leaves the rectangle untouched, reads as
        // empty and not as display 1.
        state.MonitorRect = DisplayRect{};
        actions.getMonitorRect(2, state.MonitorRect);
        if (actions.display2Missing(state.MonitorRect)) {
            actions.showCriticalMessage(QString::fromLatin1(display2MissingTitle),
                                        QString::fromLatin1(display2MissingText));
            // MonitorRect is left holding display 2's rectangle, and the slider keeps its initial
            // value.
            return loaded;
        }
        const Display2Check check = checkDisplay2(screen.ScaleX, display1, state.MonitorRect, s.PrompterWidth);
        // Each adjustment from the check is applied only when the check gives one.
        if (check.sliderValue)
            actions.setSliderValue(*check.sliderValue);
        if (check.sliderWidest)
            actions.setSliderWidest(*check.sliderWidest);
    }
    return loaded;
}

QRectF onWidthSliderChanged(AppState& state, int v, const QRectF& currentBox)
{
    // v is stored narrowed to 16 bits.
    state.settings.PrompterWidth = std::int16_t(v);
    return editorBoxForSliderValue(state.screen.ScaleX, v, currentBox);
}

} // namespace orvello
