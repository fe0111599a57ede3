#pragma once

// What the benchmarks that drive the whole program do as a user would.
#include "platform/system/dialogs.h"
#include "startup/form2.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace benchui {

// Opens the chosen file (as RTF) and says yes to every question.
class BenchDialogs final : public platform::Dialogs {
public:
    QString openPath;
    int messageBox(const platform::MessageBoxRequest&) override { return 6; }
    std::optional<platform::FileDialogResult> openFile(const platform::FileDialogRequest&) override
    {
        return platform::FileDialogResult{openPath, 2};
    }
};

// A left click in the middle of the widget.
inline void click(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// Presses Start on the start window once it shows; the timer must live
// until the program has started.
inline void pressStartWhenShown(QTimer& timer)
{
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&timer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<orvello::Form2*>(w); f && f->isVisible()) {
                timer.stop();
                click(f->StartButton);
                return;
            }
    });
    timer.start();
}

} // namespace benchui
