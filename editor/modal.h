#pragma once

#include "button_design/button_design.h"

#include <QWidget>

namespace orvello {

// Shows the window modally and returns once it has hidden itself. The hook
// (tests) sees the window once it is up.
void runModal(QWidget& window, const ModalHook& hook);

} // namespace orvello
