#pragma once

// Character styles of the selection and the alignment of the whole script.

#include "platform/richedit/richtext.h"

class QWidget;

namespace orvello {

enum class CharStyle { Bold, Italic, Underline, StrikeThru };

// Bold, italic and underline go on only where none of the selection has
// them; strikethrough comes off only where all of it is struck through.
void toggleStyle(platform::RichText& doc, CharStyle style);

// Every paragraph takes the alignment; the selection is put back. The box,
// when given, takes no input meanwhile.
void alignAll(platform::RichText& doc, platform::Alignment alignment, QWidget* box = nullptr);

} // namespace orvello
