#pragma once

#include "platform/surface/surface.h"
#include "prompter_engine/measurement.h"

#include <QWidget>

class QLabel;

namespace platform {
class EventPump;
class SurfaceView;
} // namespace platform

namespace prompter {

// The processing window: a small box centred on the screen that shows the
// line count and a progress bar while the script is measured.
class Form23 : public QWidget {
public:
    explicit Form23(QWidget* parent = nullptr);
    ~Form23() override;

    // Shows the window with its label before the measurement begins, for
    // what comes first (the magnified script): pending events are let through.
    void open(int lineCount, const QString& groupSeparator, platform::EventPump& pump);
    // Shows the window, measures, hides it again. Pending events are let
    // through after the label is set and every 250 lines.
    ProcessingTables measure(const ScriptLines& editor, const TextHeightFunction& textHeight,
                             const MeasureInput& input, platform::EventPump& pump);

    QLabel* Label1 = nullptr;
    platform::Surface progress{300, 33, platform::Color::fromRgb(224, 224, 224)};

private:
    platform::SurfaceView* Picture1 = nullptr;
};

} // namespace prompter
