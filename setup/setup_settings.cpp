/*
 * Turns each setup-window click into a change of one Settings field and supplies the words its
 * value label shows, reading and writing the shared settings directly. Two-state fields flip
 * between 0 and 1, and the cycling fields wrap back to 0. Maximum speed moves in whole tenths,
 * clamped to 0.1–5.0. Loading the display mode and summarising the captions both normalise stored
 * values as a side effect, and the layout helpers split a button row into halves.
 */
#include "setup/setup_settings.h"

#include "platform/numbers.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvello::setup {

// Clamped at both ends: 1 − 1 gives 1 again, and 36 + 1 stays 36.
void spacingLess(Settings& s) { s.LineSpacingIndex = std::max(1.0, s.LineSpacingIndex - 1); }
void spacingMore(Settings& s) { s.LineSpacingIndex = std::min(36.0, s.LineSpacingIndex + 1); }

QString autoLoopText(const Settings& s)
{
    return s.AutoLoop == 0 ? QStringLiteral("Auto Looping Off") : QStringLiteral("Auto Looping On");
}
QString fullScreenText(const Settings& s)
{
    return s.FullScreenMode == 0 ? QStringLiteral("Display With Controls") : QStringLiteral("Display Full Screen");
}
QString firstLineText(const Settings& s)
{
    return s.StartAtCurrentLine == 0 ? QStringLiteral("Start At First Line") : QStringLiteral("Start At Current Line");
}
QString turboText(const Settings& s)
{
    return s.TurboScroll == 0 ? QStringLiteral("Turbo Off, Smooth Scroll") : QStringLiteral("Turbo On, Rougher Scroll");
}
QString speedRangeText(const Settings& s)
{
    return s.SpeedFullRange == 0 ? QStringLiteral("Split Range (Recommended)") : QStringLiteral("Full Range");
}
QString speedControllerText(double speedController)
{
    switch (speedControllerKind(speedController)) {
    case SpeedControllerKind::UsbTrigger:
        return QStringLiteral("Trigger Controller");
    case SpeedControllerKind::RfWireless:
        return QStringLiteral("RF Wireless Controller");
    case SpeedControllerKind::Foot:
        return QStringLiteral("Foot Controller");
    case SpeedControllerKind::None:
        break;
    }
    // Reached for SpeedControllerKind::None and for any kind the switch does not name.
    return QStringLiteral("No Speed Controller");
}
QString timedDisplayText(const Settings& s)
{
    // Only exactly 1 reads as on, so 0, 2 or −1 all show Off. toggleTimedDisplay matches this by
    // turning any value other than 1 into 1.
    return s.TimedDisplay == 1 ? QStringLiteral("Timed Display On") : QStringLiteral("Timed Display Off");
}
// Uses the default QLocale, so 2.4 shows as "2,4" where the desktop's decimal separator is a
// comma.
QString maxSpeedText(const Settings& s)
{
    // One decimal with the desktop's decimal separator.
    return QLocale().toString(s.MaxSpeedFactor, 'f', 1);
}

void toggleAutoLoop(Settings& s) { s.AutoLoop = s.AutoLoop == 0 ? 1 : 0; }
void stepFullScreen(Settings& s)
{
    // 0 becomes 1 and 1 becomes 0; any stored value of 1 or more goes to 0 on the next click.
    s.FullScreenMode += 1;
    if (s.FullScreenMode >= 2)
        s.FullScreenMode = 0;
}
void stepFirstLine(Settings& s)
{
    s.StartAtCurrentLine += 1;
    if (s.StartAtCurrentLine > 1)
        s.StartAtCurrentLine = 0;
}
void toggleTurbo(Settings& s) { s.TurboScroll = s.TurboScroll == 0 ? 1 : 0; }
void toggleSpeedRange(Settings& s) { s.SpeedFullRange = s.SpeedFullRange == 0 ? 1 : 0; }
void toggleTimedDisplay(Settings& s) { s.TimedDisplay = s.TimedDisplay == 1 ? 0 : 1; }

namespace {
// Whole tenths, so repeated steps never drift off the shown value.
double stepTenths(double value, int tenths)
{
    // Traced: 2.3 gives 23 + 1 = 24, so 2.4. At 5.0 a step up gives 51, clamped to 50, so 5.0
    // again. At 0.1 a step down gives 0, clamped to 1, so 0.1 again.
    const double v = platform::nearest(value * 10) + tenths;
    return std::clamp(v, 1.0, 50.0) / 10;
}
} // namespace

void maxSpeedLess(Settings& s) { s.MaxSpeedFactor = stepTenths(s.MaxSpeedFactor, -1); }
void maxSpeedMore(Settings& s) { s.MaxSpeedFactor = stepTenths(s.MaxSpeedFactor, 1); }

void deriveHandController(Settings& s)
{
    s.HandControllerInUse = isHandController(s.SpeedController) ? 1 : 0;
}

namespace {
std::optional<QString> displayModeWords(Settings& s)
{
    switch (s.DisplayMode) {
    case OneDisplay:
        return QStringLiteral("One Display");
    case OneDisplayMirrored:
        return QStringLiteral("One Display, Mirrored L-R");
    // Values 2 and 3 are stored back as TwoDisplays. The click cycle depends on this: in the cycle
    // 0, 1, 4, a step from 1 lands on 2, which is rewritten here.
    case 2:
    case 3:
    case TwoDisplays:
        s.DisplayMode = TwoDisplays;
        return QStringLiteral("Two Displays, Mirrored L-R");
    // Any other value stays stored as it is and gives no words.
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<QString> loadDisplayMode(Settings& s)
{
    auto words = displayModeWords(s);
    // An unknown mode becomes an empty string, which clears the label at load. stepDisplayMode
    // instead passes the empty optional on, which leaves the label as it was.
    return words ? words : std::optional<QString>(QString());
}

std::optional<QString> stepDisplayMode(Settings& s)
{
    int next = s.DisplayMode + 1;
    // Past TwoDisplays the mode wraps to OneDisplay. A value below the known ones simply steps up
    // by one and may give no words.
    if (next > TwoDisplays)
        next = OneDisplay;
    s.DisplayMode = std::int16_t(next);
    return displayModeWords(s);
}

QString closedCaptionSummary(Settings& s)
{
    // Off unless exactly 1, as the caption settings window reads it.
    if (s.CCActive != 1)
        return QStringLiteral("Off");
    static const std::array<const char*, 13> speeds{"110, ", "300, ", "1200, ", "2400, ", "4800, ", "9600, ", "19200, ",
                                                    "38400, ", "57600, ", "115200, ", "230400, ", "460800, ", "921600, "};
    static const std::array<const char*, 5> parities{"n, ", "e, ", "o, ", "m, ", "s, "};
    static const std::array<const char*, 4> dataBits{"5, ", "6, ", "7, ", "8, "};
    static const std::array<const char*, 3> stopBits{"1", "1.5", "2"};
    // Each index is forced into 1..n and written back, so every lookup below with index − 1 stays
    // within its array. For example, a stored speed of 0 becomes 1 and shows "110, ".
    auto clampInto = [](std::int16_t& v, int n) { v = std::int16_t(std::clamp<int>(v, 1, n)); };
    clampInto(s.CCSpeed, 13);
    clampInto(s.CCParity, 5);
    clampInto(s.CCDataBits, 4);
    clampInto(s.CCStopBits, 3);
    // Port 3, speed 6, parity 1, data bits 4 and stop bits 1 give "On: COM 3, 9600, n, 8, 1".
    // Every table entry except the stop bits carries its own separator.
    return QStringLiteral("On: COM ") + QString::number(s.CCPort) + QStringLiteral(", ") +
           QString::fromLatin1(speeds[s.CCSpeed - 1]) + QString::fromLatin1(parities[s.CCParity - 1]) +
           QString::fromLatin1(dataBits[s.CCDataBits - 1]) + QString::fromLatin1(stopBits[s.CCStopBits - 1]);
}

namespace layout {
QRect leftHalf(int row)
{
    const QRect r = fullRow(row);
    // kWidth 201 splits into 100 on the left and 101 on the right: leftHalf(1) spans x 15 to 115,
    // and rightHalf(1) starts at 115.
    return {r.left(), r.top(), kWidth / 2, kHeight};
}
QRect rightHalf(int row)
{
    const QRect l = leftHalf(row);
    const int left = l.left() + l.width();
    return {left, l.top(), kWidth - l.width(), kHeight};
}
// Gives 11 points at k 1; at k 0.8, 8.8 rounds to 9.
int buttonPointSize(double k) { return int(platform::nearestInt(k * 11)); }
} // namespace layout

} // namespace orvello::setup
