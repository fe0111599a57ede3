#pragma once

// The editor's clipboard commands. Paste goes through the hidden staging box:
// tabs become blanks, black or white text that would vanish on the editor's
// background turns to the visible one, and font and size become the editor's
// current ones before the text reaches the editor.

#include "editor/edit_context.h"
#include "platform/surface/color.h"

namespace orvello {

void SelectAll_Click(EditContext& c);
void Cut_Click(EditContext& c);
void Copy_Click(EditContext& c);
void Paste_Click(EditContext& c);

// Gives every character of colour source in box the colour target: the whole
// text first, then chunks of chunk characters, single characters only inside
// chunks of mixed colour.
void BlackWhiteFlip(platform::RichText& box, platform::Color source, platform::Color target, int chunk);

} // namespace orvello
