#pragma once

// The keyboard-shortcut window, the About window and the manual.

#include "shared_state/shared_state.h"
#include "button_design/button_design.h"

#include <QWidget>

class QLabel;

namespace platform {
class Shell;
}

namespace vexel {
class VexelButton;
}

namespace orvello {

// The chart of the keyboard shortcuts; OK or Esc closes it.
class Form15 : public QWidget {
    Q_OBJECT
public:
    Form15(const ScreenMetrics& screen, QWidget* parent = nullptr);
    vexel::VexelButton* OK = nullptr;
    QWidget* Picture1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The window sees its controls' keys first: Esc closes it from anywhere.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The product artwork and the version; its Exit button closes it. No keys.
class Form21 : public QWidget {
    Q_OBJECT
public:
    Form21(const ScreenMetrics& screen, QWidget* parent = nullptr);
    vexel::VexelButton* StartButton = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The manual's path: the program's folder and "OrvelloLiteManual.pdf".
QString manualPath(const QString& appFolder);
// Opens the manual; when that fails the operator may choose a program.
void openManual(platform::Shell& shell, const QString& appFolder);

} // namespace orvello
