#pragma once

#include <QWidget>

namespace orvello {

// Shows the window modally and returns once it has hidden itself.
void runModal(QWidget& window);

} // namespace orvello
