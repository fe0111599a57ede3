/*
 * Maps each of the six caption lists to its index field in Settings, its size and its display
 * words, and maps each code number to one of five code strings. Indices count from 1. clampInto
 * writes an in-range index back before stepping. captionListText clamps only its own copy, so an
 * out-of-range index still reads as the nearest entry. CaptionCodeEditor remembers which code is
 * open between open and save.
 */
#include "setup/caption_settings.h"

#include <algorithm>
#include <array>

namespace orvello::setup {

namespace {
// Entry i of each table is list index i+1, and each table's length matches what captionListSize
// returns for its list.
const std::array<const char*, 13> kSpeeds{"110", "300", "1200", "2400", "4800", "9600", "19200",
                                          "38400", "57600", "115200", "230400", "460800", "921600"};
const std::array<const char*, 5> kParities{"None", "Even", "Odd", "Mark", "Space"};
const std::array<const char*, 4> kDataBits{"5", "6", "7", "8"};
const std::array<const char*, 3> kStopBits{"1", "1.5", "2"};
const std::array<const char*, 4> kFlows{"None", "Xon/Xoff", "RTS", "RTS + Xon/Xoff"};

// Writes the clamped value back into the settings: an index of 0 or -3 becomes 1, and a Speed
// index of 20 becomes 13.
void clampInto(Settings& s, CaptionList list)
{
    std::int16_t& v = captionIndex(s, list);
    v = std::int16_t(std::clamp<int>(v, 1, captionListSize(list)));
}
} // namespace

std::int16_t& captionIndex(Settings& s, CaptionList list)
{
    // Flow breaks out to the return after the switch, so Flow and any value outside the listed
    // enumerators both give CCFlow.
    switch (list) {
    case CaptionList::Port: return s.CCPort;
    case CaptionList::Speed: return s.CCSpeed;
    case CaptionList::Parity: return s.CCParity;
    case CaptionList::DataBits: return s.CCDataBits;
    case CaptionList::StopBits: return s.CCStopBits;
    case CaptionList::Flow: break;
    }
    return s.CCFlow;
}

int captionListSize(CaptionList list)
{
    switch (list) {
    case CaptionList::Port: return 10;
    case CaptionList::Speed: return 13;
    case CaptionList::Parity: return 5;
    case CaptionList::DataBits: return 4;
    case CaptionList::StopBits: return 3;
    case CaptionList::Flow: break;
    }
    return 4;
}

QString captionListText(CaptionList list, int index)
{
    // The index is clamped and then shifted to a 0-based table position: Port index 3 gives i = 2
    // and "COM 3:", while index 0 reads as the first entry.
    const int i = std::clamp(index, 1, captionListSize(list)) - 1;
    switch (list) {
    case CaptionList::Port: return QStringLiteral("COM %1:").arg(i + 1);
    case CaptionList::Speed: return QString::fromLatin1(kSpeeds[i]);
    case CaptionList::Parity: return QString::fromLatin1(kParities[i]);
    case CaptionList::DataBits: return QString::fromLatin1(kDataBits[i]);
    case CaptionList::StopBits: return QString::fromLatin1(kStopBits[i]);
    case CaptionList::Flow: break;
    }
    return QString::fromLatin1(kFlows[i]);
}

// Every code outside 0..3, negative ones included, gives the reset code.
QString& captionCode(Settings& s, int code)
{
    switch (code) {
    case 0: return s.CCStartCode;
    case 1: return s.CCStopCode;
    case 2: return s.CCLineStartCode;
    case 3: return s.CCLineStopCode;
    default: return s.CCResetCode;
    }
}

// Reuses the non-const mapping; the cast only picks a member reference and nothing is written
// through it.
const QString& captionCode(const Settings& s, int code) { return captionCode(const_cast<Settings&>(s), code); }

QString captionStatusText(const Settings& s) { return s.CCActive == 1 ? QStringLiteral("On") : QStringLiteral("Off"); }

void clampCaptionIndices(Settings& s)
{
    // Relies on kCaptionLists being the count of CaptionList enumerators, taken in order from 0.
    for (int l = 0; l < kCaptionLists; ++l)
        clampInto(s, CaptionList(l));
}

void toggleCaptionActive(Settings& s) { s.CCActive = s.CCActive == 1 ? 0 : 1; }

QString stepCaptionList(Settings& s, CaptionList list)
{
    // Clamping first means a stored 0 becomes 1 and then steps to 2. Parity at 5 steps to 6, which
    // exceeds 5 and wraps to 1, "None".
    clampInto(s, list);
    std::int16_t& v = captionIndex(s, list);
    v = std::int16_t(v + 1);
    if (v > captionListSize(list))
        v = 1;
    return captionListText(list, v);
}

QString CaptionCodeEditor::open(const Settings& s, int code)
{
    open_ = code;
    return captionCode(s, code);
}

bool CaptionCodeEditor::save(Settings& s, const QString& text)
{
    // Without a prior open there is no target, so the settings stay untouched.
    if (!open_)
        return false;
    captionCode(s, *open_) = text;
    // Clearing after the store makes a second save without a new open return false.
    open_.reset();
    return true;
}

} // namespace orvello::setup
