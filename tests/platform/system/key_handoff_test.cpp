#include "platform/system/key_handoff.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window with a text box that takes its keys.
struct TypedWindow {
    explicit TypedWindow(Qt::WindowModality modality = Qt::NonModal)
    {
        window.setWindowModality(modality);
        auto* layout = new QVBoxLayout(&window);
        box = new QLineEdit(&window);
        layout->addWidget(box);
        window.resize(300, 80);
    }

    void showActive()
    {
        window.show();
        window.activateWindow();
        box->setFocus();
        settle([&] { return window.isActiveWindow(); });
    }

    // Events are served until `done`, as many rounds as it takes on a busy machine.
    static void settle(const std::function<bool()>& done)
    {
        for (int round = 0; round < 1000 && !done(); ++round)
            QApplication::processEvents();
    }

    QWidget window;
    QLineEdit* box = nullptr;
};

// As the desktop addresses keys: to the window that had the keyboard when they were typed.
void postKeys(QWindow* window, const QString& text)
{
    for (QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, {}, c));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, {}, c));
    }
}

TEST(KeyHandOff, KeysTypedAtADialogJustClosedGoToTheWindowBelowInOrder)
{
    platform::KeyHandOff handOff;
    TypedWindow main;
    main.showActive();
    TypedWindow dialog(Qt::ApplicationModal);
    dialog.showActive();
    QWindow* dialogWindow = dialog.window.windowHandle();

    // Closed, and keys typed before the desktop gave the keyboard back.
    dialog.window.hide();
    postKeys(dialogWindow, "ab");
    main.window.activateWindow();
    postKeys(main.window.windowHandle(), "cd");
    TypedWindow::settle([&] { return main.box->text().size() >= 4; });

    EXPECT_EQ(main.box->text(), "abcd");
    EXPECT_EQ(dialog.box->text(), "");
    EXPECT_EQ(handOff.held(), 0u);
}

// What the hand-off leaves alone: keys sent to a widget itself, and keys of a
// window that is hidden but was never modal (the editor while a run holds it:
// there they are dropped).
TEST(KeyHandOff, KeysForAWidgetOrAHiddenOrdinaryWindowAreLeftAlone)
{
    platform::KeyHandOff handOff;
    TypedWindow main;
    main.showActive();
    TypedWindow other;
    other.showActive();
    QWindow* otherWindow = other.window.windowHandle();
    other.window.hide();
    main.showActive();

    QTest::keyClicks(other.box, "xy");
    postKeys(otherWindow, "zz");
    TypedWindow::settle([&] { return other.box->text().size() >= 4; });

    // Qt's own way: the window hands them to its focus widget.
    EXPECT_EQ(other.box->text(), "xyzz");
    EXPECT_EQ(main.box->text(), "");
    EXPECT_EQ(handOff.held(), 0u);
}

// A window still shown that the operator has left (the start window after
// Start): its keys wait for the target to be active with no modal window up.
TEST(KeyHandOff, KeysOfAWindowLeftWaitForTheTarget)
{
    platform::KeyHandOff handOff;
    TypedWindow start;
    start.showActive();
    handOff.leave(start.window);
    postKeys(start.window.windowHandle(), "ab");
    TypedWindow::settle([&] { return handOff.held() == 4; });
    EXPECT_EQ(handOff.held(), 4u) << "no target yet";

    TypedWindow editor;
    handOff.setTarget(editor.window);
    TypedWindow notice(Qt::ApplicationModal);
    notice.showActive();
    editor.window.show();
    TypedWindow::settle([&] { return editor.window.isVisible() && notice.window.isActiveWindow(); });
    EXPECT_EQ(handOff.held(), 4u) << "a modal window is up";
    // The window that is up meanwhile takes its own keys (Enter for its OK).
    postKeys(notice.window.windowHandle(), "x");
    TypedWindow::settle([&] { return !notice.box->text().isEmpty(); });
    EXPECT_EQ(notice.box->text(), "x");
    EXPECT_EQ(handOff.held(), 4u);

    notice.window.hide();
    editor.showActive();
    TypedWindow::settle([&] { return editor.box->text().size() >= 2; });
    EXPECT_EQ(editor.box->text(), "ab");
    EXPECT_EQ(start.box->text(), "");
}

} // namespace
