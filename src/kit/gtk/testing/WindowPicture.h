#pragma once
// Pictures of windows drawn as the display would draw them, for the display tests' reference
// pictures. For programs linked with the backend itself; never part of the display module.

#include "kit/WindowTypes.h"
#include "kit/gtk/CairoPainter.h"

namespace orrin::kit::gtk {

// Draws `window`'s control tree into a new image through the same painter the display uses,
// laying it out first where needed. The window's thread. Null when the window has no paint
// manager or tree. Works on any backend (the tests' reference pictures are made this way).
[[nodiscard]] SurfacePtr RenderWindow(HWND window, int scale = 1);

}  // namespace orrin::kit::gtk
