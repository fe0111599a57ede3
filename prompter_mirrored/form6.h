#pragma once

#include "shared_state/shared_state.h"

#include <QWidget>

#include <cstdint>

class QEventLoop;

namespace vexel {
class VexelButton;
}

namespace prompter_mirrored {

// The question at the end of a mirrored run whether the bookmarks set during
// the run go into the script: a mirror-written question box with No on the
// left and Yes on the right, which swap sides in the glass. Only the buttons
// answer; there is no keyboard answer and no other way to close it.
class Form6 : public QWidget {
public:
    // answer: AddBookmarksAnswer, 1 insert, 0 drop.
    Form6(const orvello::ScreenMetrics& screen, std::int16_t& answer, QWidget* parent = nullptr);
    ~Form6() override;

    // Shows the window centred on the screen and returns once a button answered.
    void showModal(QRect screen);

    vexel::VexelButton* Vexel1 = nullptr; // No
    vexel::VexelButton* Vexel2 = nullptr; // Yes

private:
    void setAnswer(std::int16_t value);

    std::int16_t& answer_;
    QEventLoop* loop_ = nullptr;
};

} // namespace prompter_mirrored
