#pragma once

// The editor window's menu bar: Start, File, Edit, Format, Insert, Help.
// Items run the window's commands, as its toolbar and keys do; the Start items
// send F1 or F2 to the focused control. The shortcuts shown beside the items
// are the editor's keys (handled by its key handler), not menu shortcuts, so
// a key press runs its command once. Every listed item shows a small picture;
// the colour items show only a colour picture.

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orvello {

class EditorCommands;
class Form1;

// Puts the menu bar on top of the window; the window's controls move into a
// client area below it, so their places stay as the window lays them out.
QMenuBar* buildEditorMenu(Form1& form, EditorCommands& commands);

// The menu's item at a path of positions (separators count), as the
// pictures address them; nullptr when there is none.
QAction* menuItemAt(QMenuBar& bar, const std::vector<int>& positions);

// A colour item's picture: a framed swatch at the left and the name in
// black on light grey, 100 × 14.
QImage colorPicture(unsigned rgb, const QString& name);

} // namespace orvello
