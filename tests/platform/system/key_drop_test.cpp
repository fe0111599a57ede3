#include "platform/system/key_drop.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A window whose text box takes the keys, with a Ctrl+S shortcut of its own.
struct Window {
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        box = new QLineEdit(&window);
        layout->addWidget(box);
        auto* save = new QAction(&window);
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        QObject::connect(save, &QAction::triggered, [this] { ++saves; });
        window.addAction(save);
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

    // As the desktop addresses keys, to the window; served when the program comes round to them.
    void type(const QString& text)
    {
        for (QChar c : text) {
            const auto key = c == u'\x1b' ? Qt::Key_Escape : Qt::Key(c.toUpper().unicode());
            const QString shown = c == u'\x1b' ? QString() : QString(c);
            QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(QEvent::KeyPress, key, {}, shown));
            QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(QEvent::KeyRelease, key, {}, shown));
        }
    }

    QWidget window;
    QLineEdit* box = nullptr;
    int saves = 0;
};

// What decides is when a key was typed, not when it is served: keys typed
// before end() that the program serves only after it are dropped too.
TEST(KeyDrop, DropsWhatIsTypedInItsStretchesWhenEverItIsServed)
{
    Window w;
    struct Escapes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
            return false;
        }
    } escapes;
    w.box->installEventFilter(&escapes);
    platform::KeyDrop drop([](const QKeyEvent& key) { return key.key() == Qt::Key_Escape; });
    w.type("a");
    Window::settle([&] { return w.box->text() == "a"; });

    drop.begin();
    w.type("bc\x1b");
    QApplication::processEvents();
    w.type("de");
    drop.end();
    w.type("f");
    Window::settle([&] { return w.box->text().size() >= 2; });
    EXPECT_EQ(w.box->text(), "af");

    drop.begin();
    w.type("g");
    drop.end();
    w.type("h");
    Window::settle([&] { return w.box->text().size() >= 3; });
    EXPECT_EQ(w.box->text(), "afh");
    EXPECT_EQ(escapes.count, 1) << "Esc goes on";
    EXPECT_FALSE(drop.dropping());
}

// No shortcut acts on a key dropped: Qt asks the focus widget first, and the
// drop answers for it.
TEST(KeyDrop, NoShortcutActsOnAKeyDropped)
{
    Window w;
    {
        platform::KeyDrop drop;
        drop.begin();
        QTest::keyClick(w.window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(w.saves, 0);
    }
    // The stretch is over once what was typed in it has been served.
    bool served = false;
    QMetaObject::invokeMethod(qApp, [&] { served = true; }, Qt::QueuedConnection);
    Window::settle([&] { return served; });
    QTest::keyClick(w.window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.saves, 1);
}

} // namespace
