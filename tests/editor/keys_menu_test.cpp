// The editor's menu bar: its items, their pictures and where they lead.

#include "editor/find_windows.h"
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

#include <map>
#include <set>
#include <tuple>

using namespace orvello;

namespace {

class EditorMenuTest : public EditorFixture {
protected:
    QMenuBar& bar() { return *commands->menuBar(); }
    QAction* at(std::vector<int> path) { return menuItemAt(bar(), path); }
};

TEST_F(EditorMenuTest, MenusAndTheItemsThePicturesAddress)
{
    QStringList menus;
    for (QAction* a : bar().actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&Start", "&File", "&Edit", "F&ormat", "&Insert", "&Help"}));

    const std::pair<std::vector<int>, const char*> items[] = {
        {{0, 0}, "StartBeginning"}, {{0, 1}, "StartCursor"}, {{1, 0}, "ClearAllText"}, {{1, 1}, "LoadTextFile"},
        {{1, 2}, "SaveTextFile"},   {{1, 4}, "SelectPrinter"}, {{1, 5}, "Print"},     {{1, 7}, "Exit"},
        {{2, 0}, "UndoStep"},       {{2, 1}, "RedoStep"},      {{2, 3}, "CutStep"},   {{2, 4}, "CopyStep"},
        {{2, 5}, "PasteStep"},      {{2, 7}, "SelectAllText"}, {{2, 9}, "Find"},      {{2, 10}, "Replace"},
        {{2, 12}, "Setup"},         {{3, 0}, "TextColor"},     {{3, 1}, "TextBackgroundColor"},
        {{3, 3}, "Bold"},           {{3, 4}, "Italic"},        {{3, 5}, "Underline"}, {{3, 6}, "Strikethrough"},
        {{3, 8}, "LeftAlignText"},  {{3, 9}, "CenterText"},    {{3, 10}, "RightAlignText"},
        {{4, 0}, "InsertBookmarks"}, {{5, 0}, "ReadManual"},   {{5, 2}, "AboutMenu"},
    };
    for (const auto& [path, name] : items) {
        QAction* a = at(path);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->objectName(), QString::fromLatin1(name));
        EXPECT_FALSE(a->icon().isNull()) << name;
    }
    EXPECT_EQ(at({1, 1})->text(), QStringLiteral("Load\tCtrl+L"));
    EXPECT_TRUE(at({1, 3})->isSeparator());
    EXPECT_EQ(at({6}), nullptr);
    EXPECT_EQ(at({1, 8}), nullptr);
}

TEST_F(EditorMenuTest, ColourItemsArePicturesAndRunTheirColours)
{
    const char* textNames[] = {"Black", "Blue", "Cyan", "Green", "Purple", "Red", "Yellow", "White"};
    for (int i = 0; i < 8; ++i) {
        auto* a = qobject_cast<QWidgetAction*>(at({3, 0, i}));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->objectName(), QString::fromLatin1(textNames[i]));
        EXPECT_TRUE(a->text().isEmpty());
        EXPECT_NE(a->defaultWidget(), nullptr);
    }
    doc().setText(QStringLiteral("word"));
    doc().selectAll();
    at({3, 0, 1})->trigger();
    EXPECT_EQ(doc().selColor(), std::optional(state.colorTable[9]));
    at({3, 1, 1})->trigger();
    EXPECT_EQ(doc().selBackColor(), std::optional(state.colorTable[1]));
    EXPECT_EQ(doc().selColor(), std::optional(state.colorTable[9]));
}

TEST(EditorMenuPictures, ColourPictureShowsAFramedSwatchOnLightGrey)
{
    const QImage img = colorPicture(0x0000FF, QStringLiteral("Red"));
    EXPECT_EQ(img.size(), QSize(100, 14));
    EXPECT_EQ(QColor(img.pixel(6, 6)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(1, 6)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(img.pixel(95, 1)), QColor(249, 249, 249));
}

TEST_F(EditorMenuTest, ItemsRunTheCommandsTheirButtonsRun)
{
    const std::tuple<std::vector<int>, const char*, EditorCommand> items[] = {
        {{1, 0}, "ClearText", EditorCommand::ClearText},
        {{1, 1}, "LoadText", EditorCommand::LoadText},
        {{1, 2}, "SaveText", EditorCommand::SaveText},
        {{1, 5}, "PrintButton", EditorCommand::Print},
        {{1, 7}, "ExitButton", EditorCommand::Exit},
        {{2, 0}, "Undo", EditorCommand::Undo},
        {{2, 5}, "Paste", EditorCommand::Paste},
        {{2, 9}, "FindButton", EditorCommand::Find},
        {{2, 12}, "SetupButton", EditorCommand::Setup},
        {{3, 3}, "BoldButton", EditorCommand::Bold},
        {{3, 10}, "RightAlign", EditorCommand::RightAlign},
        {{4, 0}, "InsertBookmark", EditorCommand::InsertBookmark},
    };
    std::map<EditorCommand, int> runs;
    for (const auto& [path, button, command] : items) {
        form->commands().set(command, [&runs, c = command] { ++runs[c]; });
        at(path)->trigger();
        EXPECT_EQ(runs[command], 1) << button;
        emit form->button(QString::fromLatin1(button))->Click();
        EXPECT_EQ(runs[command], 2) << button;
    }
}

// Each command's description against what the window made of it: its menu
// item, its toolbar control and its keys each run that command once, and the
// item sits in its menu with the caption, shortcut and picture described.
TEST_F(EditorMenuTest, EveryDescribedItemControlAndKeyRunsItsCommand)
{
    std::map<EditorCommand, int> runs;
    for (const EditorCommandInfo& c : editorCommands())
        form->commands().set(c.command, [&runs, command = c.command] { ++runs[command]; });
    QApplication::setActiveWindow(form.get());

    std::set<EditorCommand> described;
    std::set<QString> items, controls;
    for (const EditorCommandInfo& c : editorCommands()) {
        SCOPED_TRACE(c.item ? c.item : c.control ? c.control : "a command with keys only");
        EXPECT_TRUE(described.insert(c.command).second) << "described once";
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
            const QString menuName =
                where.parent == EditorMenu::None ? menu->objectName() : menu->menuAction()->objectName();
            EXPECT_EQ(menuName, QString::fromLatin1(where.name));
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
        if (c.control) {
            EXPECT_TRUE(controls.insert(QString::fromLatin1(c.control)).second) << "one command per control";
            QWidget* w = form->control(QString::fromLatin1(c.control));
            ASSERT_NE(w, nullptr);
            if (auto* b = qobject_cast<vexel::VexelButton*>(w))
                emit b->Click();
            else if (auto* list = qobject_cast<QComboBox*>(w))
                emit list->activated(0);
            else
                ADD_FAILURE() << "neither a button nor a list";
            ++reached;
        }
        for (const EditorKey& k : c.keys) {
            if (k.key == 0)
                continue;
            QTest::keyClick(form->rtb1, Qt::Key(k.key), k.modifiers);
            ++reached;
        }
        EXPECT_EQ(runs[c.command], reached);

        // The shortcut shown is the key that runs the command.
        const EditorKey& first = c.keys[0];
        if (c.shortcut && first.key != 0) {
            EXPECT_EQ(QKeySequence(first.key | int(first.modifiers)).toString(QKeySequence::PortableText).toStdString(),
                      c.shortcut);
        }
    }
    EXPECT_EQ(described.size(), std::size_t(EditorCommand::Count));
}

TEST_F(EditorMenuTest, InsertBookmarkItemInsertsTheMark)
{
    at({4, 0})->trigger();
    EXPECT_EQ(doc().text(), QStringLiteral("^"));
}

TEST_F(EditorMenuTest, StartItemsSendTheirKeyToTheFocusedEditor)
{
    doc().setText(QStringLiteral("one\ntwo"));
    doc().setSelStart(5);
    QApplication::setActiveWindow(form.get());
    form->rtb1->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form->rtb1);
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
    EXPECT_EQ(form->rtb1->mapTo(form.get(), QPoint(0, 0)).y(), 35 + menuHeight);
    EXPECT_EQ(form->button("ClearText")->mapTo(form.get(), QPoint(0, 0)).y(), 2 + menuHeight);
    // The slider still moves the editor within that area.
    form->Hscroll1->setValue(200);
    EXPECT_EQ(form->rtb1->geometry().y(), 35);
}

} // namespace
