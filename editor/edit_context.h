#pragma once

// What the editor's commands work on: the editor box, the hidden staging box,
// the font pickers' current values, the shared state and the services.

#include "shared_state/shared_state.h"

#include <QString>

#include <functional>

namespace platform {
struct Platform;
class RichEdit;
class RichText;
} // namespace platform

namespace orvello {

class clsUndo;

struct EditContext {
    platform::Platform& platform;
    AppState& state;
    platform::RichEdit& rtb1;
    platform::RichText& rtb2;        // hidden staging box, empty between commands
    std::function<QString()> fontName;     // the font picker's current font name
    std::function<QString()> fontSizeText; // the size list's text
    clsUndo* undo = nullptr;               // the editor's undo tracker, once made
};

// The size list's value: its leading number, 0 when there is none.
double fontSizeValue(const EditContext& c);

// The editor zoom, applied again after commands that replace the editor's rich text.
void applyEditorZoom(EditContext& c);

} // namespace orvello
