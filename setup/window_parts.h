#pragma once

// Pieces the settings windows share: their stored button look, Esc seen before
// the focused control, and the wait of a modal window.

#include "button_design/button_design.h"

#include <QRect>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace platform {
struct Platform;
}

namespace vexel {
class VexelButton;
}

namespace orvello::setup {

// A flat button with the custom light-grey face and black caption.
vexel::VexelButton* makeFlatButton(QWidget* parent, const QString& caption, double pointSize,
                                   int colorScheme = 2, platform::Color face = platform::Color(0xF0F0F0));

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& at, double pointSize, bool bold = true);

// Calls onEscape for Esc pressed anywhere in window, before its controls see it.
void previewEscape(QWidget& window, std::function<void()> onEscape);

// Processes events until done() holds; never spins a core.
void waitUntilDone(platform::Platform& platform, const std::function<bool()>& done);

} // namespace orvello::setup
