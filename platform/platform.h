#pragma once

namespace platform {

// Sets the process environment the drawing code relies on. Call before the
// QApplication is created and before any text is drawn:
//  - one screen pixel is one image pixel (no high-DPI scaling);
//  - large glyphs are cached instead of filled as paths, which needs the
//    FreeType cache off as well, or glyphs above 64 pixels vanish on Qt 6.4;
//  - no display and no platform chosen: fall back to offscreen.
void prepareEnvironment();

} // namespace platform
