#include "editor/input_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

void settle(const std::function<bool()>& done)
{
    for (int round = 0; round < 1000 && !done(); ++round)
        QApplication::processEvents();
}

// As the desktop addresses keys: to the window.
void type(QWindow* window, const QString& text)
{
    for (QChar c : text) {
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), {}, c));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key(c.toUpper().unicode()), {}, c));
    }
}

// A held window drops its input; from the moment it keeps keys, they reach it
// in the order typed once the hold ends, while clicks are still dropped.
TEST(InputHold, DropsInputAndKeepsKeysFromWhenAskedUntilItEnds)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QLineEdit(&window);
    layout->addWidget(box);
    window.show();
    window.activateWindow();
    box->setFocus();
    settle([&] { return window.isActiveWindow(); });
    box->setText("0");
    box->setCursorPosition(1);

    std::optional<orvello::InputHold> hold(std::in_place, window);
    type(window.windowHandle(), "ab");
    settle([] { return false; });
    EXPECT_EQ(box->text(), "0");

    hold->keepKeys();
    type(window.windowHandle(), "cd");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(1, 1)); // would put the caret before the 0
    type(window.windowHandle(), "e");
    settle([] { return false; });
    EXPECT_EQ(box->text(), "0") << "kept, not yet given";

    hold.reset();
    EXPECT_EQ(box->text(), "0cde");
}

} // namespace
