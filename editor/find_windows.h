#pragma once

// The find windows Form18 and Form14 and the replace window Form19: a search box, buttons
// that hand its text and a command code back through the dialog answers, a
// label with a hint or a no-match message, and an animated icon that plays
// while the window waits for the operator.

#include "editor/find_commands.h"
#include "platform/surface/surface.h"
#include "shared_state/shared_state.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;

namespace platform {
struct Platform;
class SurfaceView;
} // namespace platform

namespace vexel {
class VexelButton;
}

namespace orvello {

// The icon strip: 28 frames side by side, frame i (from 1) at x = 44 × (i - 1).
namespace search_icon {
inline constexpr int kFrames = 28;
inline constexpr int kStep = 44;
inline constexpr QSize kFrameSize{43, 44};
inline constexpr QPoint kDrawAt{9, 9};
inline constexpr double kFrameSeconds = 0.04;
inline constexpr double kMessagePauseSeconds = 1.2;
} // namespace search_icon

// Our own artwork: a magnifying glass that circles over a page.
void drawSearchIcons(platform::Surface& strip);

// What the windows share: the box, the label, the icon, the waiting and
// the hand-over of the answer.
class SearchDialog : public QWidget, public SearchWindow {
    Q_OBJECT
public:
    ~SearchDialog() override;

    // ---- SearchWindow ------------------------------------------------------------
    void showModal() override;
    void setMessage(const QString& text) override;
    void selectSearchText() override;
    QString replacement() const override;

    QString hint() const;

    platform::SurfaceView* Picture1 = nullptr;
    QFrame* Picture3 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    vexel::VexelButton* ExitButton = nullptr;

    // 1 while "No More Matches." is held on screen after the window appeared.
    std::int16_t MessagePause = 0;

    const platform::Surface& iconStrip() const { return Picture2_; }
    const platform::Surface& iconFrame() const { return icon_; }
    long framesShown() const { return framesShown_; }
    int lastFrame() const { return lastFrame_; } // 1 to 28

protected:
    // ShortFind: Form14, the find window without Find First, whose waits end
    // when their time is reached rather than passed.
    enum class Kind { Find, Replace, ShortFind };
    SearchDialog(Kind kind, platform::Platform& platform, AppState& state, QWidget* parent);

    vexel::VexelButton* makeButton(const char* caption, int colorScheme, const QRect& at);
    // A button's hand-over; exit: the window is left.
    void press(std::int16_t command, bool exit);
    void finishLoad();
    double scaledPoints(double points) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    virtual void enterPressed() = 0;

    QLineEdit* replaceBox_ = nullptr; // Form19's Text2

private:
    void activate();
    void runIconAnimation();

    Kind kind_;
    platform::Platform& platform_;
    AppState& state_;
    platform::Surface Picture2_;
    platform::Surface icon_;
    long framesShown_ = 0;
    int lastFrame_ = 0;
};

class Form18 final : public SearchDialog {
    Q_OBJECT
public:
    Form18(platform::Platform& platform, AppState& state, QWidget* parent = nullptr);

    vexel::VexelButton* FindFirst = nullptr;
    vexel::VexelButton* FindNext = nullptr;
    vexel::VexelButton* FindPrevious = nullptr;

protected:
    void enterPressed() override;
};

// A find window with Find Next, Find Previous and Exit only. Nothing in the
// program shows it; it answers as Form18 does.
class Form14 final : public SearchDialog {
    Q_OBJECT
public:
    Form14(platform::Platform& platform, AppState& state, QWidget* parent = nullptr);

    vexel::VexelButton* FindNext = nullptr;
    vexel::VexelButton* FindPrevious = nullptr;

protected:
    void enterPressed() override;
};

class Form19 final : public SearchDialog {
    Q_OBJECT
public:
    Form19(platform::Platform& platform, AppState& state, QWidget* parent = nullptr);

    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text2 = nullptr;
    vexel::VexelButton* Replace = nullptr;
    vexel::VexelButton* ReplaceAll = nullptr;

protected:
    void enterPressed() override;
};

} // namespace orvello
