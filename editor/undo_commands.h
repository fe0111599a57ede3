#pragma once

// The editor's Undo and Redo commands: one step of the undo tracker, then the
// editor's font, zoom, scroll position and caret put in order.

#include "editor/edit_context.h"

namespace orvello {

void Undo_Click(EditContext& c);
void Redo_Click(EditContext& c);

} // namespace orvello
