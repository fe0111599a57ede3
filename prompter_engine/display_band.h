#pragma once

namespace prompter {

// The rows of a prompter display, H rows high, that the script scrolls
// through: a band from display row BandTop down to row H - BandBottomMargin.
// Running forward, CurrentRow is the script row at the band's bottom row; in
// reverse, the one at its top row.
inline constexpr int BandTop = 10;
inline constexpr int BandBottomMargin = 10;

// The band's bottom display row (H - 10).
inline constexpr int bandBottom(int displayHeight) { return displayHeight - BandBottomMargin; }
// Rows from the band's top row to its bottom row (H - 20): how far CurrentRow
// moves when the run turns round.
inline constexpr int bandSpan(int displayHeight) { return bandBottom(displayHeight) - BandTop; }
// The rows the band holds (H - 19): the first screen fills them.
inline constexpr int bandRows(int displayHeight) { return bandSpan(displayHeight) + 1; }

// Rows below the band that go along: a forward step's shift moves the band
// and 4 rows below it (H - 15 rows), a reverse step's the band and 1 (H - 18),
// and a jump draws the band and 2 (H - 17).
inline constexpr int ForwardShiftExtraRows = 4;
inline constexpr int ReverseShiftExtraRows = 1;
inline constexpr int JumpExtraRows = 2;

} // namespace prompter
