/*
 * Shows the window application-modal, activates it, and spins a local event loop until it hides.
 */
#include "editor/modal.h"

#include <QEventLoop>

namespace orvello {

void runModal(QWidget& window)
{
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.activateWindow();
    QEventLoop loop;
    while (window.isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace orvello
