#pragma once

#include "shared_state/line_spacing_text.h"

// What the setup window does to the shared settings, and the words it shows
// for them. Every click changes the setting at once; the window keeps no copy.

#include "shared_state/shared_state.h"

#include <QRect>
#include <QString>

#include <optional>

namespace orvello::setup {

void spacingLess(Settings& s); // one step down, not below 1
void spacingMore(Settings& s); // one step up, not above 36

QString autoLoopText(const Settings& s);
QString fullScreenText(const Settings& s);
QString firstLineText(const Settings& s);
QString turboText(const Settings& s);
QString speedRangeText(const Settings& s);
QString speedControllerText(double speedController);
QString timedDisplayText(const Settings& s);
QString maxSpeedText(const Settings& s);

void toggleAutoLoop(Settings& s);
void stepFullScreen(Settings& s);
void stepFirstLine(Settings& s);
void toggleTurbo(Settings& s);
void toggleSpeedRange(Settings& s);
void toggleTimedDisplay(Settings& s);

// Maximum speed moves by a tenth and stays within 0.1 to 5.
inline constexpr double kMaxSpeedStep = 0.1;
void maxSpeedLess(Settings& s);
void maxSpeedMore(Settings& s);

// 1 for the hand controllers (trigger and wireless), else 0.
void deriveHandController(Settings& s);

// The display arrangement as the window opens: 2 and 3 become 4. A value
// outside 0..4 has no words (empty) and stays.
std::optional<QString> loadDisplayMode(Settings& s);
// One click: 0, 1, 4, 0. Empty when the label keeps what it showed.
std::optional<QString> stepDisplayMode(Settings& s);

// The closed-caption row. Clamps speed, parity, data and stop bits into their
// lists and stores them back while captions are on.
QString closedCaptionSummary(Settings& s);

// Fixed pixel places of the window, whatever the screen's DPI.
namespace layout {
inline constexpr QSize kWindow{613, 550};
inline constexpr QSize kBackground{613, 522};
inline constexpr int kRows = 13;
inline constexpr int kLeft = 15;
inline constexpr int kTop = 68;
inline constexpr int kWidth = 201;
inline constexpr int kHeight = 36;
inline QRect fullRow(int row) { return {kLeft, kTop + kHeight * row, kWidth, kHeight}; }
QRect leftHalf(int row);
QRect rightHalf(int row);
inline QRect captionLabel(int row) { return {220, kTop + kHeight * row + 10, 137, 25}; }
inline QRect valueLabel(int row) { return {364, kTop + kHeight * row + 10, 261, 25}; }
// k = horizontal twips per pixel / 15.
int buttonPointSize(double k);
inline double labelPointSize(double k) { return 12 * k; }
} // namespace layout

} // namespace orvello::setup
