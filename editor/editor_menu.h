#pragma once

// The editor window's menu bar: Start, File, Edit, Format, Insert, Help, with
// an item for each command whose description has one. Items run the window's
// commands, as its toolbar and keys do; the Start items send F1 or F2 to the
// focused control. The shortcuts shown beside the items are the editor's keys
// (handled by its key handler), not menu shortcuts, so a key press runs its
// command once. Every listed item shows a small picture; the colour items
// show only a colour picture.

#include "editor/editor_command_table.h"
#include "shared_state/shared_state.h"

#include <QImage>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orvello {

// Puts the menu bar on top of the window; the window's controls move into a
// client area below it, so their places stay as the window lays them out.
// The colour items show the colours the table holds when their menu opens.
QMenuBar* buildEditorMenu(QWidget& window, const EditorCommandTable& commands, const ColorTable& colors);

// The menu's item at a path of positions (separators count), as the
// pictures address them; nullptr when there is none.
QAction* menuItemAt(QMenuBar& bar, const std::vector<int>& positions);

// A colour item's picture: a framed swatch at the left and the name in
// black on light grey, 100 × 14.
QImage colorPicture(unsigned rgb, const QString& name);

} // namespace orvello
