#pragma once

// The default editor settings window: font, size, text colour, screen colour
// and width tried on a preview; "Save And Exit" stores the five at once,
// "Exit Without Saving" and Esc drop them. The open editor is not changed.

#include "setup/editor_defaults.h"
#include "shared_state/shared_state.h"

#include <QStringList>
#include <QWidget>

#include <array>

class QComboBox;
class QPlainTextEdit;
class QScrollBar;

namespace platform {
struct Platform;
}

namespace vexel {
class VexelButton;
}

namespace orvello {

class Form12 : public QWidget {
    Q_OBJECT
public:
    // Creating the window runs its load. fontNames and fontSizes are the
    // entries of the editor's font picker and size list.
    Form12(platform::Platform& platform, AppState& state, const QStringList& fontNames, const QStringList& fontSizes,
           QWidget* parent = nullptr);

    // Activation, then events until one of the exits; hidden when it returns.
    void run();
    bool closed() const { return closed_; }

    QPlainTextEdit* Text1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    vexel::VexelButton* SC1 = nullptr;
    std::array<vexel::VexelButton*, 8> TC{}; // TC1..TC8
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    vexel::VexelButton* Save = nullptr;
    vexel::VexelButton* ExitButton = nullptr;

    // The preview's place in pixels, fractions kept.
    QRectF previewGeometry() const { return preview_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layOutPreview(int sliderValue);
    void showCandidates();
    void finish(bool save);

    platform::Platform& platform_;
    AppState& state_;
    setup::EditorDefaults candidates_;
    QRectF slider_;
    QRectF preview_;
    double tpp_ = 15;
    bool closed_ = false;
};

} // namespace orvello
