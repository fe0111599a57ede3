#pragma once

#include "prompter_engine/layout.h"
#include "prompter/prompter_window.h"

class QLabel;

namespace prompter {

// The untimed prompter window for one display and for two. Load() performs
// the whole run: set-up, the scroll loop, leaving; it returns when the
// operator has left and StopLine is set. Keys, mouse, wheel and the Exit
// button reach the input maps through one InputAdapter.
class Form4 : public UntimedWindowBase {
public:
    explicit Form4(Form4Context context, QWidget* parent = nullptr);

    void Load();

    const PrompterLayout& layout() const { return layout_; }
    platform::Surface& display() { return Picture1; }

private:
    std::vector<QWidget*> clockControls() const override;

    bool setUp();
    void placeControls();
    void leaveRun();

    PrompterLayout layout_;

    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
};

} // namespace prompter
