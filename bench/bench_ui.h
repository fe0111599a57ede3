#pragma once

// What the benchmarks that drive the whole program do as a user would.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace benchui {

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

} // namespace benchui
