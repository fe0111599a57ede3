// The editor's menu bar and toolbar against the command table, and where their items lead.

#include "editor/find_windows.h"
#include "editor/editor_layout.h"
#include "editor/editor_menu.h"
#include "editor/info_windows.h"
#include "tests/editor/editor_fixture.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using namespace orvello;

namespace {

class EditorMenuTest : public EditorFixture {
protected:
    QMenuBar& bar() { return *commands->menuBar(); }
    // Paths are indexes from the bar down, as used below: {3, 0, i} for the text colours and {3,
    // 1, i} for the background colours.
    QAction* at(std::vector<int> path) { return menuItemAt(bar(), path); }
};

TEST_F(EditorMenuTest, ColourItemsArePicturesAndRunTheirColours)
{
    // Object names expected for the eight colour items, in menu order.
    const char* textNames[] = {"Black", "Blue", "Cyan", "Green", "Purple", "Red", "Yellow", "White"};
    for (int i = 0; i < 8; ++i) {
        auto* a = qobject_cast<QWidgetAction*>(at({3, 0, i}));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->objectName(), QString::fromLatin1(textNames[i]));
        // Colour items carry no text; their widget shows the colour picture instead.
        EXPECT_TRUE(a->text().isEmpty());
        EXPECT_NE(a->defaultWidget(), nullptr);
    }
    doc().setText(QStringLiteral("word"));
    doc().selectAll();
    at({3, 0, 1})->trigger();
    // The Blue text item sets colour table entry 9; the second background item then sets entry 1
    // and leaves the text colour as it was.
    EXPECT_EQ(doc().selColor(), std::optional(state.colorTable[9]));
    at({3, 1, 1})->trigger();
    EXPECT_EQ(doc().selBackColor(), std::optional(state.colorTable[1]));
    EXPECT_EQ(doc().selColor(), std::optional(state.colorTable[9]));
}

TEST(EditorMenuPictures, ColourPictureShowsAFramedSwatchOnLightGrey)
{
    // 0x0000FF comes out as pure red, so the low byte holds the red component.
    const QImage img = colorPicture(0x0000FF, QStringLiteral("Red"));
    EXPECT_EQ(img.size(), QSize(100, 14));
    // (6,6) lies inside the swatch, (1,6) on its black frame and (95,1) in the light grey ground
    // near the right edge.
    EXPECT_EQ(QColor(img.pixel(6, 6)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(1, 6)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(img.pixel(95, 1)), QColor(249, 249, 249));
}

// Each command's description against what the window made of it: its menu
// item, its control and its keys each run that command once, and the item
// sits in its menu, in the rows' order, with the separator, caption, shortcut
// and picture described.
TEST_F(EditorMenuTest, EveryDescribedItemControlAndKeyRunsItsCommand)
{
    // Each command's action is replaced with a counter, so a run through any route can be counted.
    std::map<EditorCommand, int> runs;
    for (const EditorCommandInfo& c : editorCommands())
        form->commands().set(c.command, [&runs, command = c.command] { ++runs[command]; });
    QApplication::setActiveWindow(form.get());

    std::set<EditorCommand> described;
    std::set<QString> items, controls;
    // Last index seen in each menu; each menu's items must appear at rising indexes in row order.
    std::map<QMenu*, qsizetype> lastInMenu;
    std::vector<QMenu*> barMenus; // in the order their first items come
    for (const EditorCommandInfo& c : editorCommands()) {
        SCOPED_TRACE(c.item ? c.item : c.control.name ? c.control.name : "a command with keys only");
        // A command may be described by one row only.
        EXPECT_TRUE(described.insert(c.command).second) << "described once";
        // editorCommand must return that very row from the table, not an equal copy.
        EXPECT_EQ(&editorCommand(c.command), &c);
        int reached = 0;

        if (c.menu != EditorMenu::None) {
            ASSERT_NE(c.item, nullptr);
            EXPECT_TRUE(items.insert(QString::fromLatin1(c.item)).second) << "item names are unique";
            auto* a = bar().findChild<QAction*>(QString::fromLatin1(c.item));
            ASSERT_NE(a, nullptr);
            auto* menu = qobject_cast<QMenu*>(a->parent());
            ASSERT_NE(menu, nullptr);
            const EditorMenuInfo& where = editorMenu(c.menu);
            // A top-level menu is named by its own object name, and a submenu by the object name
            // of the action that opens it.
            const QString menuName =
                where.parent == EditorMenu::None ? menu->objectName() : menu->menuAction()->objectName();
            EXPECT_EQ(menuName, QString::fromLatin1(where.name));
            EXPECT_EQ(menu->title(), QString::fromUtf8(where.caption));
            const QList<QAction*> entries = menu->actions();
            const qsizetype at = entries.indexOf(a);
            // try_emplace starts each menu at -1, so its first item always passes.
            EXPECT_GT(at, lastInMenu.try_emplace(menu, -1).first->second) << "in the rows' order";
            lastInMenu[menu] = at;
            // A separator must come right before the item exactly when the row asks for one.
            EXPECT_EQ(at > 0 && entries[at - 1]->isSeparator(), c.separatorBefore);
            QMenu* top = menu;
            // Walks up to the top-level menu to record the order in which the rows first reach
            // each bar menu.
            while (auto* up = qobject_cast<QMenu*>(top->parent()))
                top = up;
            if (std::find(barMenus.begin(), barMenus.end(), top) == barMenus.end())
                barMenus.push_back(top);
            // Colour entries are picture actions; other items must show their caption, plus a tab
            // and the shortcut when there is one, and an icon.
            if (c.colorEntry >= 0) {
                EXPECT_NE(qobject_cast<QWidgetAction*>(a), nullptr) << "a colour picture";
            } else {
                const QString caption = QString::fromUtf8(c.caption);
                EXPECT_EQ(a->text().toStdString(),
                          (c.shortcut ? caption + '\t' + QString::fromLatin1(c.shortcut) : caption).toStdString());
                EXPECT_FALSE(a->icon().isNull());
            }
            // The Start items reach their command by way of the focused editor's keys.
            form->rtb1->setFocus();
            QCoreApplication::processEvents();
            a->trigger();
            ++reached;
        }
        if (c.control.name) {
            EXPECT_TRUE(controls.insert(QString::fromLatin1(c.control.name)).second) << "one command per control";
            QWidget* w = form->control(QString::fromLatin1(c.control.name));
            ASSERT_NE(w, nullptr);
            // Buttons are run through their Click signal and font lists by activating index 0;
            // anything else fails the test.
            if (auto* b = qobject_cast<vexel::VexelButton*>(w))
                emit b->Click();
            else if (auto* list = qobject_cast<QComboBox*>(w))
                emit list->activated(0);
            else
                ADD_FAILURE() << "neither a button nor a list";
            ++reached;
        }
        for (const EditorKey& k : c.keys) {
            // A zero key marks an empty key slot and is skipped.
            if (k.key == 0)
                continue;
            QTest::keyClick(form->rtb1, Qt::Key(k.key), k.modifiers);
            ++reached;
        }
        // The item, the control and every key must each run the command exactly once, so the count
        // equals the routes tried.
        EXPECT_EQ(runs[c.command], reached);

        // The shortcut shown is the key that runs the command.
        const EditorKey& first = c.keys[0];
        // Only the first key is compared with the shown shortcut, in portable text form.
        if (c.shortcut && first.key != 0) {
            EXPECT_EQ(QKeySequence(first.key | int(first.modifiers)).toString(QKeySequence::PortableText).toStdString(),
                      c.shortcut);
        }
    }
    // Every command value below Count must be described.
    EXPECT_EQ(described.size(), std::size_t(EditorCommand::Count));
    std::vector<QMenu*> shown;
    for (QAction* a : bar().actions())
        shown.push_back(a->menu());
    // The bar's menus must come in the same order as the rows first reach them.
    EXPECT_EQ(shown, barMenus);
}

// Each control's row against what the window made of it: its tooltip, a
// toolbar button's face, and its place in the row, left to right, with a gap
// and a separator line before each group start.
TEST_F(EditorMenuTest, EveryDescribedControlIsBuiltAsItsRowSays)
{
    // Controls keyed by place; the ordered map lets the row be walked left to right.
    std::map<int, const EditorCommandInfo*> row;
    for (const EditorCommandInfo& c : editorCommands()) {
        const EditorControlInfo& d = c.control;
        if (!d.name)
            continue;
        SCOPED_TRACE(d.name);
        QWidget* w = form->control(QString::fromLatin1(d.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(form->toolbarControl(c.command), w);
        ASSERT_NE(d.tooltip, nullptr);
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(d.tooltip));
        // Only controls with a positive place are in the row.
        if (d.place > 0) {
            EXPECT_TRUE(row.emplace(d.place, &c).second) << "one control a place";
        }
        const bool list = d.kind == ControlKind::FontNameList || d.kind == ControlKind::FontSizeList;
        EXPECT_EQ(qobject_cast<QComboBox*>(w) != nullptr, list);
        // Font lists and body buttons have no toolbar face to compare.
        if (list || d.kind == ControlKind::BodyButton)
            continue;
        vexel::VexelButton* b = form->button(QString::fromLatin1(d.name));
        ASSERT_NE(b, nullptr);
        const vexel::Vexel& v = b->control();
        EXPECT_EQ(v.Caption(), QString::fromUtf8(d.face.caption));
        const platform::FontSpec& font = *v.Font();
        EXPECT_EQ(std::tuple(font.bold, font.italic, font.underline, font.strikeout),
                  std::tuple(d.face.bold, d.face.italic, d.face.underline, d.face.strikeout));
        // desktopColors picks the desktop colour scheme; otherwise the button uses the custom one.
        EXPECT_EQ(v.ColorScheme(), d.face.desktopColors ? vexel::ColorTypes::UseWindows : vexel::ColorTypes::Custom);
    }

    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.begin()->first, 1);
    // Places start at 1 and the largest equals the count, so with unique keys no place is skipped.
    EXPECT_EQ(row.rbegin()->first, int(row.size())) << "no place left empty";
    const platform::Surface& strip = form->stripImage();
    QRect previous;
    for (const auto& [place, c] : row) {
        const EditorControlInfo& d = c->control;
        SCOPED_TRACE(d.name);
        const QRect r = form->toolbarControl(c->command)->geometry();
        // A lower-half button sits one pixel below the control before it; any other control
        // follows the previous right edge at y 2, two pixels further on at a group start.
        if (d.kind == ControlKind::LowerHalfButton) {
            EXPECT_EQ(r.topLeft(), previous.bottomLeft() + QPoint(0, 1)) << "below the upper half";
        } else {
            EXPECT_EQ(r.x(), previous.x() + previous.width() + (d.groupStart ? 2 : 0));
            EXPECT_EQ(r.y(), 2);
        }
        // The two strip pixels just left of a control, at y 10, must be the separator's grey and
        // white exactly before a group start.
        if (r.x() >= 2) {
            const platform::Color left = strip.pixel(r.x() - 2, 10);
            const platform::Color right = strip.pixel(r.x() - 1, 10);
            EXPECT_EQ(left == kSeparatorGrey && right == kSeparatorWhite, d.groupStart) << "a separator";
        }
        previous = r;
    }
}

TEST_F(EditorMenuTest, InsertBookmarkItemInsertsTheMark)
{
    // {4, 0} is the bookmark item; in an empty document it leaves just "^".
    at({4, 0})->trigger();
    EXPECT_EQ(doc().text(), QStringLiteral("^"));
}

TEST_F(EditorMenuTest, StartItemsSendTheirKeyToTheFocusedEditor)
{
    doc().setText(QStringLiteral("one\ntwo"));
    // Offset 5 is inside "two", the second line, which StartLine is expected to report as 1.
    doc().setSelStart(5);
    QApplication::setActiveWindow(form.get());
    form->rtb1->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form->rtb1);
    // {0, 1} starts from the cursor; {0, 0} then starts with StartFromCursor back at 0.
    at({0, 1})->trigger();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(state.run.StartFromCursor, 1);
    EXPECT_EQ(state.run.StartLine, 1);
    at({0, 0})->trigger();
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(state.run.StartFromCursor, 0);
}

TEST_F(EditorMenuTest, AboutAndManualAreReachedFromHelp)
{
    bool aboutShown = false;
    onModal = [&](QWidget& w) {
        if (auto* about = dynamic_cast<Form21*>(&w)) {
            aboutShown = true;
            emit about->StartButton->Click();
        }
    };
    // {5, 2} opens About, which onModal closes with Exit; {5, 0} opens the manual, which is
    // expected to leave two shell calls.
    at({5, 2})->trigger();
    EXPECT_TRUE(aboutShown);
    at({5, 0})->trigger();
    EXPECT_EQ(shell.calls.size(), 2);
}

TEST_F(EditorMenuTest, TheControlsKeepTheirPlacesBelowTheMenuBar)
{
    const int menuHeight = bar().height();
    EXPECT_GT(menuHeight, 0);
    EXPECT_EQ(bar().geometry().top(), 0);
    // Laid out as without a menu, in the area below it.
    EXPECT_EQ(form->rtb1->geometry().y(), 35);
    // Mapped to the form, the editor and the ClearText button sit lower than their layout
    // positions 35 and 2 by the height of the menu.
    EXPECT_EQ(form->rtb1->mapTo(form.get(), QPoint(0, 0)).y(), 35 + menuHeight);
    EXPECT_EQ(form->button("ClearText")->mapTo(form.get(), QPoint(0, 0)).y(), 2 + menuHeight);
    // The slider still moves the editor within that area.
    form->Hscroll1->setValue(200);
    EXPECT_EQ(form->rtb1->geometry().y(), 35);
}

} // namespace
