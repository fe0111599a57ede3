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

#include <xcb/xcb.h>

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

// A window the program has decided to take away, still on screen for a
// moment (a run ended, a question answered): what is typed at it from then on
// goes to the window that has the keyboard next, ahead of what is typed
// there. Shown again, it takes its own keys.
TEST(KeyHandOff, KeysTypedAtAWindowOnItsWayOutGoToTheNextWindowInOrder)
{
    platform::KeyHandOff handOff;
    TypedWindow editor;
    editor.showActive();
    TypedWindow going;
    going.showActive();
    postKeys(going.window.windowHandle(), "a");
    TypedWindow::settle([&] { return going.box->text() == "a"; });

    platform::KeyHandOff::windowLeaving(going.window);
    postKeys(going.window.windowHandle(), "bc");
    TypedWindow::settle([&] { return handOff.held() == 4; });
    EXPECT_EQ(handOff.held(), 4u) << "held while the window going is still the active one";
    editor.showActive();
    postKeys(editor.window.windowHandle(), "d");
    going.window.hide();
    TypedWindow::settle([&] { return editor.box->text().size() >= 3; });
    EXPECT_EQ(editor.box->text(), "bcd");
    EXPECT_EQ(going.box->text(), "a");

    going.showActive();
    postKeys(going.window.windowHandle(), "e");
    TypedWindow::settle([&] { return going.box->text().size() >= 2; });
    EXPECT_EQ(going.box->text(), "ae");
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

// While the target starts up, a modal window of its start-up (a notice) takes
// only what is typed once it is on screen: keys already on their way, whether
// to the window left, to the target or to the new window itself, wait for the
// target and reach it in order. Once the start-up is over, a window takes
// every key typed at it.
TEST(KeyHandOff, KeysTypedBeforeAStartUpWindowShowsWaitForTheTarget)
{
    platform::KeyHandOff handOff;
    TypedWindow start;
    start.showActive();
    handOff.leave(start.window);
    postKeys(start.window.windowHandle(), "a ");

    TypedWindow editor;
    handOff.setTarget(editor.window);
    editor.window.show();
    editor.window.activateWindow();
    editor.box->setFocus();
    TypedWindow notice(Qt::ApplicationModal);
    notice.window.show();
    notice.window.activateWindow();
    // Typed before the notice was on screen: the desktop had them for the editor or the notice.
    postKeys(editor.window.windowHandle(), "b ");
    postKeys(notice.window.windowHandle(), "c ");
    TypedWindow::settle([&] { return notice.window.windowHandle()->isExposed() && notice.window.isActiveWindow(); });
    ASSERT_TRUE(notice.window.windowHandle()->isExposed());
    EXPECT_EQ(notice.box->text(), "");
    EXPECT_EQ(editor.box->text(), "");

    // Typed once it shows: the notice's own; the editor's window keeps its keys.
    postKeys(notice.window.windowHandle(), "x");
    postKeys(editor.window.windowHandle(), "y");
    TypedWindow::settle([&] { return !notice.box->text().isEmpty(); });
    EXPECT_EQ(notice.box->text(), "x");
    EXPECT_EQ(editor.box->text(), "");

    notice.window.hide();
    editor.showActive();
    TypedWindow::settle([&] { return editor.box->text().size() >= 7; });
    EXPECT_EQ(editor.box->text(), "a b c y");
    EXPECT_EQ(handOff.held(), 0u);

    handOff.targetStarted();
    TypedWindow dialog(Qt::ApplicationModal);
    dialog.window.show();
    dialog.window.activateWindow();
    dialog.box->setFocus();
    postKeys(dialog.window.windowHandle(), "d");
    TypedWindow::settle([&] { return !dialog.box->text().isEmpty(); });
    EXPECT_EQ(dialog.box->text(), "d");
    EXPECT_EQ(editor.box->text(), "a b c y");
}

// Qt hands a key to the window it has seen take the keyboard last and drops
// it there when a modal window blocks that one: for a moment the desktop
// passes the keyboard on through the editor while its start-up's notice is
// up. Such a key is kept and sent again, as the server sent it, once the
// keyboard reaches a window that takes it; held for the editor, it goes back
// to its place among the keys typed after it. Once the start-up is over, Qt
// deals with every key itself.
TEST(KeyHandOff, KeysQtWouldDropUnderAStartUpWindowComeBackInTheirPlace)
{
    platform::KeyHandOff handOff;
    std::vector<platform::KeyHandOff::XKeyEvent> sentAgain;
    handOff.setResender([&](const platform::KeyHandOff::XKeyEvent& e) { sentAgain.push_back(e); });
    TypedWindow start;
    start.showActive();
    handOff.leave(start.window);
    TypedWindow editor;
    handOff.setTarget(editor.window);
    editor.window.show();
    // Modal to the editor, as the program's notice is.
    TypedWindow notice(Qt::WindowModal);
    notice.window.setParent(&editor.window, Qt::Tool);
    notice.showActive();
    TypedWindow::settle([&] { return notice.window.windowHandle()->isExposed(); });

    // As the X server sends them: the keyboard's focus, and keys with their window, number and time.
    const auto focusIn = [&](const QWidget& to) {
        xcb_focus_in_event_t e{};
        e.response_type = XCB_FOCUS_IN;
        e.event = xcb_window_t(to.winId());
        e.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        EXPECT_FALSE(handOff.nativeEventFilter("xcb_generic_event_t", &e, nullptr));
    };
    const auto offer = [&](const QWidget& to, std::uint8_t code, std::uint32_t time) {
        xcb_key_press_event_t e{};
        e.response_type = XCB_KEY_PRESS;
        e.event = xcb_window_t(to.winId());
        e.detail = code;
        e.time = time;
        return handOff.nativeEventFilter("xcb_generic_event_t", &e, nullptr);
    };
    // And as Qt then hands a key to a window that takes it.
    const auto post = [](QWindow* to, QChar c, std::uint8_t code, std::uint32_t time) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            auto* key = new QKeyEvent(type, Qt::Key(c.toUpper().unicode()), {}, code, c.unicode(), 0, c);
            key->setTimestamp(time);
            QCoreApplication::postEvent(to, key);
        }
    };

    // Typed at the start window before and after the one the editor had for a moment.
    EXPECT_FALSE(offer(start.window, 38, 5000));
    post(start.window.windowHandle(), 'a', 38, 5000);
    focusIn(editor.window);
    EXPECT_TRUE(offer(editor.window, 56, 5010)) << "kept from Qt, which would drop it";
    EXPECT_TRUE(sentAgain.empty()) << "the keyboard is still where the key would be dropped";
    focusIn(start.window);
    ASSERT_EQ(sentAgain.size(), 1u);
    const auto* again = reinterpret_cast<const xcb_key_press_event_t*>(sentAgain.front().data());
    EXPECT_EQ(again->detail, 56);
    EXPECT_EQ(again->time, 5010u);
    EXPECT_EQ(again->event, xcb_window_t(editor.window.winId()));
    EXPECT_FALSE(offer(start.window, 54, 5020));
    post(start.window.windowHandle(), 'c', 54, 5020);
    // Back from the server after the key typed later.
    post(start.window.windowHandle(), 'b', 56, 5010);
    TypedWindow::settle([&] { return handOff.held() == 6; });

    notice.window.hide();
    editor.showActive();
    TypedWindow::settle([&] { return editor.box->text().size() >= 3; });
    EXPECT_EQ(editor.box->text(), "abc");
    EXPECT_EQ(notice.box->text(), "");

    handOff.targetStarted();
    notice.showActive();
    focusIn(notice.window);
    focusIn(editor.window);
    EXPECT_FALSE(offer(editor.window, 38, 6000)) << "Qt's own way once the start-up is over";
}

// The operator opens a modal window with a key (Ctrl+S) and types on: the
// server addresses what follows to the window below until the desktop gives
// the new one the keyboard, and Qt drops keys for a window a modal one
// blocks, those it was given before the window opened as well as those that
// come after. They are kept and sent again, in the order typed, once the new
// window has the keyboard; keys typed before the opening key stay where they
// were typed, and once the window has had the keyboard Qt deals with keys
// typed at the window below itself.
TEST(KeyHandOff, KeysTypedAfterTheKeyThatOpensAWindowAreSentToItInOrder)
{
    platform::KeyHandOff handOff;
    std::vector<platform::KeyHandOff::XKeyEvent> sentAgain;
    handOff.setResender([&](const platform::KeyHandOff::XKeyEvent& e) { sentAgain.push_back(e); });
    TypedWindow editor;
    editor.showActive();
    TypedWindow dialog(Qt::ApplicationModal);

    const auto offer = [&](const QWidget& to, std::uint8_t type, std::uint8_t code, std::uint32_t time) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.event = xcb_window_t(to.winId());
        e.detail = code;
        e.time = time;
        return handOff.nativeEventFilter("xcb_generic_event_t", &e, nullptr);
    };
    // As Qt serves a key it was given: to the window, spontaneously.
    const auto serve = [&](QWidget& at, QEvent::Type type, std::uint8_t code, std::uint32_t time) {
        QKeyEvent key(type, Qt::Key_S, {}, code, 0, 0);
        key.setTimestamp(time);
        QSpontaneKeyEvent::setSpontaneous(&key);
        QCoreApplication::instance()->notify(at.windowHandle(), &key);
    };
    const auto focusIn = [&](const QWidget& to) {
        xcb_focus_in_event_t e{};
        e.response_type = XCB_FOCUS_IN;
        e.event = xcb_window_t(to.winId());
        e.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        handOff.nativeEventFilter("xcb_generic_event_t", &e, nullptr);
    };

    // Typed before the opening key, and the opening key itself: served at the editor.
    for (const auto& [code, time] : {std::pair{30, 900}, {39, 1000}}) {
        EXPECT_FALSE(offer(editor.window, XCB_KEY_PRESS, std::uint8_t(code), std::uint32_t(time)));
        serve(editor.window, QEvent::KeyPress, std::uint8_t(code), std::uint32_t(time));
    }
    // Given to Qt while it was still serving the opening key, which opens the window.
    EXPECT_FALSE(offer(editor.window, XCB_KEY_RELEASE, 39, 1005));
    EXPECT_FALSE(offer(editor.window, XCB_KEY_PRESS, 57, 1010));
    dialog.window.show();
    ASSERT_TRUE(dialog.window.windowHandle()->isModal());
    // Typed once it is up, the keyboard still at the editor.
    EXPECT_TRUE(offer(editor.window, XCB_KEY_RELEASE, 57, 1020)) << "kept from Qt, which would drop it";
    EXPECT_TRUE(offer(editor.window, XCB_KEY_PRESS, 38, 1030));
    EXPECT_TRUE(sentAgain.empty()) << "the new window has not got the keyboard yet";

    focusIn(dialog.window);
    std::vector<std::pair<int, std::uint32_t>> again;
    for (const auto& raw : sentAgain) {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(raw.data());
        again.emplace_back(key->detail, key->time);
    }
    const std::vector<std::pair<int, std::uint32_t>> typedAfter{{39, 1005}, {57, 1010}, {57, 1020}, {38, 1030}};
    EXPECT_EQ(again, typedAfter);
    EXPECT_FALSE(offer(editor.window, XCB_KEY_PRESS, 40, 1100)) << "Qt's own way once the window has had the keyboard";

    // A window the program opens of itself (a message after a load): what Qt
    // was given before it, another filter may have taken (keys dropped
    // during the load); it stays where it was.
    dialog.window.hide();
    editor.showActive();
    QApplication::processEvents(); // the event loop has turned since the last key served
    sentAgain.clear();
    EXPECT_FALSE(offer(editor.window, XCB_KEY_PRESS, 41, 1200));
    TypedWindow message(Qt::ApplicationModal);
    message.window.show();
    focusIn(message.window);
    EXPECT_TRUE(sentAgain.empty());
}

} // namespace
