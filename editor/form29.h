#pragma once

// The colour palette: eight text colours above eight background colours
// and Exit. A swatch stores its choice (9..24) and closes the palette; Exit
// closes it with no choice (0). No keys: Esc does nothing.

#include "shared_state/shared_state.h"

#include <QWidget>

#include <array>

namespace vexel {
class VexelButton;
}

namespace orvello {

class Form29 : public QWidget {
    Q_OBJECT
public:
    Form29(const ColorTable& table, double twipsPerPixelX, double twipsPerPixelY, QWidget* parent = nullptr);

    // Shows the palette modally at its place; returns the choice, 0 for none.
    int run();

    vexel::VexelButton* TC(int n) const { return tc_.at(std::size_t(n - 1)); } // 1..8
    vexel::VexelButton* ExitButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void finish(int choice);

    std::array<vexel::VexelButton*, 8> tc_{};
    double tppX_, tppY_;
    int choice_ = 0;
    bool done_ = false;
};

} // namespace orvello
