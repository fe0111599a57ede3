#pragma once

// The closed-caption settings: six list indices counted from 1, an on/off
// status and five codes in caret notation ("^M" stays two characters).

#include "shared_state/shared_state.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orvello::setup {

enum class CaptionList { Port, Speed, Parity, DataBits, StopBits, Flow };
inline constexpr int kCaptionLists = 6;
inline constexpr int kCaptionCodes = 5; // start, stop, line start, line stop, reset

std::int16_t& captionIndex(Settings& s, CaptionList list);
int captionListSize(CaptionList list);
// The words for an index already in range ("COM 3:", "9600", "Even", ...).
QString captionListText(CaptionList list, int index);
QString& captionCode(Settings& s, int code); // 0..4
const QString& captionCode(const Settings& s, int code);

QString captionStatusText(const Settings& s); // "On" only for exactly 1

// Brings every index into its list, writing the settings.
void clampCaptionIndices(Settings& s);
void toggleCaptionActive(Settings& s);
// Next entry, wrapping past the last; returns the new words.
QString stepCaptionList(Settings& s, CaptionList list);

// At most one code editor is open; an edit not saved is dropped.
class CaptionCodeEditor {
public:
    // Returns the code to put in the text box.
    QString open(const Settings& s, int code);
    void close() { open_.reset(); }
    // Stores the text unchanged and closes; false when no editor was open.
    bool save(Settings& s, const QString& text);
    std::optional<int> openCode() const { return open_; }

private:
    std::optional<int> open_;
};

} // namespace orvello::setup
