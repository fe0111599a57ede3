#pragma once

// Qt drops a window manager's close of a window that a modal window blocks
// (a progress box with its Cancel, a dialog): the window never hears of it.
// This hears it on X11 and reports it from the event loop, so that the close
// can be carried out once the window is free. Elsewhere it reports nothing.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QWidget;

namespace platform {

class BlockedCloseRequests final : public QObject, public QAbstractNativeEventFilter {
public:
    // The X atoms a close request is made of (WM_PROTOCOLS, WM_DELETE_WINDOW).
    struct Atoms {
        std::uint32_t protocols = 0;
        std::uint32_t deleteWindow = 0;
    };

    // Watches window, a top-level widget, with the display's own atoms; a
    // child of the window, where tests find it.
    BlockedCloseRequests(QWidget& window, std::function<void()> requested);
    // The same with given atoms, for tests.
    BlockedCloseRequests(QWidget& window, std::function<void()> requested, Atoms atoms);
    ~BlockedCloseRequests() override;
    BlockedCloseRequests(const BlockedCloseRequests&) = delete;
    BlockedCloseRequests& operator=(const BlockedCloseRequests&) = delete;

    bool blocked() const { return blocked_; }
    // Hears the close by the given atoms from now on, for tests of a window
    // that makes its own watcher.
    void setAtoms(Atoms atoms);

    // Takes the close request out of Qt's hands while the window is blocked.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<void()> requested_;
    Atoms atoms_;
    bool blocked_ = false;
};

} // namespace platform
