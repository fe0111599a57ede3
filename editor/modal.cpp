#include "editor/modal.h"

#include <QEventLoop>

namespace orvello {

void runModal(QWidget& window, const ModalHook& hook)
{
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.activateWindow();
    if (hook)
        hook(window);
    QEventLoop loop;
    while (window.isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace orvello
